import { authLogout } from "../../api/cms";
import { stripErrorPrefix } from "./stripErrorPrefix";

/**
 * The native sign-out the player chose (the header, the settings page, the start-up notice): its
 * error text when it failed, else null. A failure means the remembered session could not be
 * forgotten and may come back at the next start, so the page the player lands on says so.
 */
export async function sendSignOut(): Promise<string | null> {
  try {
    await authLogout();
    return null;
  } catch (error) {
    return stripErrorPrefix(error);
  }
}
