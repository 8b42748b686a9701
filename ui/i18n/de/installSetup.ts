// Texts of the "installSetup." keys.
export default {
  "installSetup.welcome.title": "Willkommen bei Brisvale",
  "installSetup.welcome.subtitle":
    "Hast du bereits einen World of Warcraft Cataclysm 4.3.4 Client oder sollen wir einen für dich installieren?",
  "installSetup.welcome.haveTitle": "Ich habe bereits WoW",
  "installSetup.welcome.haveBlurb":
    "Wähle den vorhandenen Ordner mit Wow.exe und Data/. Der Launcher übernimmt die Brisvale-Patches.",
  "installSetup.welcome.installTitle": "WoW für mich installieren",
  "installSetup.welcome.installBlurb":
    "Wähle einen Zielordner. Der Launcher lädt rund 19 GB herunter und richtet alles ein.",
  "installSetup.dialogTitleHave": "Wähle deinen WoW-Ordner (muss Wow.exe und Data/ enthalten)",
  "installSetup.dialogTitleFresh": "Wähle den Installationsort (~19 GB, muss dauerhaft sein)",
  "installSetup.pickHave.title": "Dieser Ordner geht nicht",
  "installSetup.pickHave.helper": "Bitte einen Ordner wählen, der Wow.exe und Data/ enthält.",
  "installSetup.pickInstall.title": "Dieser Ordner geht nicht",
  "installSetup.pickInstall.helper": "Wähle bitte einen dauerhaften Ordner für die Installation.",
  "installSetup.pickAgain": "Anderen Ordner wählen",
  "installSetup.back": "Zurück",
  "installSetup.cancel": "Abbrechen",
  "installSetup.badPath.downloads":
    "Der Downloads-Ordner ist temporär — Windows und Browser räumen dort regelmäßig auf. Bitte einen dauerhaften Pfad wählen, z.B. C:\\Games\\Brisvale.",
  "installSetup.badPath.desktop":
    "Bitte WoW nicht auf dem Desktop installieren — jede Spieldatei wird sonst zum Desktop-Symbol. Lieber einen dedizierten Ordner wie C:\\Games\\Brisvale nutzen.",
  "installSetup.badPath.documents":
    "Dokumente werden oft im Hintergrund mit OneDrive synchronisiert. 19 GB MPQs würden deinen Cloud-Speicher fluten. Bitte einen Ordner außerhalb von Dokumente wählen.",
  "installSetup.badPath.onedrive":
    "OneDrive würde versuchen 19 GB WoW-Dateien in die Cloud hochzuladen — langsam und teuer. Bitte einen Ordner außerhalb von OneDrive wählen.",
  "installSetup.badPath.programFiles":
    "Programme braucht Adminrechte und Windows Defender ist dort besonders aggressiv, was MPQ-Dateien still beschädigt. Bitte einen Ordner außerhalb von Programme wählen (z.B. C:\\Games\\Brisvale).",
  "installSetup.badPath.windowsDir": "Das ist das Windows-Systemverzeichnis. Bitte einen anderen Ort wählen.",
  "installSetup.badPath.driveRoot":
    "WoW bitte nicht direkt ins Laufwerks-Stammverzeichnis legen. Wähle einen Unterordner wie C:\\Games\\Brisvale.",
} satisfies Record<string, string>;
