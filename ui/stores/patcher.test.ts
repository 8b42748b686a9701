import { describe, expect, it } from "vitest";
import { appConfig } from "../config";
import { usePatcherStore } from "./patcher";

const summary = {
  filesToDownload: 1,
  filesToReplace: 0,
  filesToSkip: 3,
  filesToDelete: 0,
  bytesTotal: 10,
  manifestVersion: "1",
};
const progress = {
  currentFile: "a.MPQ",
  fileBytesDone: 1,
  fileBytesTotal: 2,
  overallBytesDone: 1,
  overallBytesTotal: 2,
  bytesPerSec: 1,
  status: "downloading",
};

describe("PatcherStore", () => {
  it("starts idle with the build's manifest address and nothing else", () => {
    expect(usePatcherStore.getState()).toMatchObject({
      manifestUrl: appConfig.manifestUrl,
      phase: "idle",
      summary: null,
      progress: null,
      errorMessage: null,
      localeDirty: false,
    });
  });

  it.each([true, false])("reset clears the page state and leaves localeDirty %s and the manifest alone", (dirty) => {
    const s = usePatcherStore.getState();
    s.setPhase("done");
    s.setSummary(summary);
    s.setProgress(progress);
    s.setError("operation cancelled by user");
    s.setLocaleDirty(dirty);
    usePatcherStore.getState().reset();
    expect(usePatcherStore.getState()).toMatchObject({
      manifestUrl: appConfig.manifestUrl,
      phase: "idle",
      summary: null,
      progress: null,
      errorMessage: null,
      localeDirty: dirty,
    });
  });

  it("each operation replaces only its own field", () => {
    const s = usePatcherStore.getState();
    s.setSummary(summary);
    s.setError("boom");
    s.setPhase("error");
    expect(usePatcherStore.getState()).toMatchObject({ phase: "error", summary, errorMessage: "boom", progress: null });
  });
});
