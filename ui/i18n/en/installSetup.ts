// Texts of the "installSetup." keys.
export default {
  "installSetup.welcome.title": "Welcome to Brisvale",
  "installSetup.welcome.subtitle":
    "Do you already have a World of Warcraft Cataclysm 4.3.4 client, or shall we install one for you?",
  "installSetup.welcome.haveTitle": "I already have WoW",
  "installSetup.welcome.haveBlurb":
    "Pick the existing folder containing Wow.exe and Data/. The launcher will sync the Brisvale patches.",
  "installSetup.welcome.installTitle": "Install WoW for me",
  "installSetup.welcome.installBlurb":
    "Pick a destination folder. The launcher will download about 19 GB and set everything up.",
  "installSetup.dialogTitleHave": "Pick your existing WoW folder (must contain Wow.exe and Data/)",
  "installSetup.dialogTitleFresh": "Pick where to install WoW (~19 GB, must be a permanent location)",
  "installSetup.pickHave.title": "Couldn't use that folder",
  "installSetup.pickHave.helper": "Pick a folder that already contains Wow.exe and Data/.",
  "installSetup.pickInstall.title": "Couldn't use that folder",
  "installSetup.pickInstall.helper": "Pick a permanent folder for the install.",
  "installSetup.pickAgain": "Pick another folder",
  "installSetup.back": "Back",
  "installSetup.cancel": "Cancel",
  "installSetup.badPath.downloads":
    "Downloads is a temporary folder — Windows and browsers will clean files up over time. Pick somewhere permanent like C:\\Games\\Brisvale.",
  "installSetup.badPath.desktop":
    "Don't install WoW on your desktop — every game file will become a desktop icon. Pick a dedicated folder like C:\\Games\\Brisvale.",
  "installSetup.badPath.documents":
    "Documents is often synced to OneDrive in the background. 19 GB of MPQs will eat your cloud storage. Pick a folder outside of Documents.",
  "installSetup.badPath.onedrive":
    "OneDrive will try to sync 19 GB of WoW files to the cloud, which is slow and expensive. Pick a folder outside any OneDrive-managed location.",
  "installSetup.badPath.programFiles":
    "Program Files needs admin rights and Windows Defender treats it more aggressively, which silently corrupts MPQ files. Pick a folder outside Program Files (like C:\\Games\\Brisvale).",
  "installSetup.badPath.windowsDir": "That's the Windows system folder. Pick somewhere else.",
  "installSetup.badPath.driveRoot":
    "Don't install WoW directly into the drive root. Pick a subfolder like C:\\Games\\Brisvale.",
} as const satisfies Record<string, string>;
