import { patcherCheck, patcherRun } from "../../api/launcher";
import { usePatcherStore } from "../../stores/patcher";

/**
 * Checks the folder against the manifest and, when files must be fetched (downloaded or
 * replaced; deletions alone start no run), runs the patch; a finished run clears the mark of a
 * changed client language. `onPatching` runs before the patch run starts. Failures reach the
 * caller.
 */
export async function checkAndPatch(
  folder: string,
  manifestUrl: string,
  locale: string,
  steps: { onPatching: () => void; afterCheck?: () => void },
): Promise<void> {
  const summary = await patcherCheck(folder, manifestUrl, locale);
  steps.afterCheck?.();
  if (summary.filesToDownload > 0 || summary.filesToReplace > 0) {
    steps.onPatching();
    await patcherRun(folder, manifestUrl, locale);
    usePatcherStore.getState().setLocaleDirty(false);
  }
}
