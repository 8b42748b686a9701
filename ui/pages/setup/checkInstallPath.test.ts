import { describe, expect, it } from "vitest";
import { checkInstallPath } from "./checkInstallPath";

describe("checkInstallPath", () => {
  it.each([
    ["C:\\Users\\A\\Downloads\\WoW", "downloads"],
    ["d:\\games\\DOWNLOADS", "downloads"],
    ["/home/a/Downloads/wow", "downloads"],
    ["C:\\Users\\A\\Desktop", "desktop"],
    ["C:\\Users\\A\\Documents\\Desktop", "desktop"],
    ["C:\\Users\\A\\Documents\\WoW", "documents"],
    ["E:\\OneDrive - Firm\\WoW", "onedrive"],
    ["C:\\Program Files\\WoW", "programFiles"],
    ["C:\\Program Files (x86)\\WoW", "programFiles"],
    ["C:\\Windows\\Games", "windowsDir"],
    ["C:Windows", "windowsDir"],
    ["D:", "driveRoot"],
    ["D:\\", "driveRoot"],
    ["d:/", "driveRoot"],
  ])("%s is refused as %s", (path, reason) => {
    expect(checkInstallPath(path)).toEqual({ ok: false, reason });
  });

  it.each([
    "D:\\Games\\Desktopper",
    "C:\\Games\\Brisvale",
    "/home/a/games/wow",
    "D:\\MyDocuments\\WoW",
    "C:\\Program Filesystem\\x",
  ])("%s is fine", (path) => {
    expect(checkInstallPath(path)).toEqual({ ok: true });
  });
});
