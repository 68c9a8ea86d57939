#include "shell/modStartup.h"

#include <QDir>
#include <QStandardPaths>
#include <unistd.h>

#include "platform/registry/Reg.h"
#include "platform/ui/UiService.h"
#include "shell/RuntimeError.h"
#include "shell/frmError.h"
#include "shell/modFile.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"

namespace modStartup {

void PurgeRegistry(int16_t version) {
  Guard("modStartup.PurgeRegistry", [&] {
    double stored = modRegistry::GetRegistry("Registration", "Version", 0, "Long").toDouble();
    if (stored != double(version)) {
      registry::Reg& r = registry::SettingsObject();
      r.hkey = registry::HiveUser;
      r.keypath = QString::fromUtf8(modGlobals::ProgramKey);
      if (r.keyexists()) {
        const QStringList names = r.enumkeys();
        if (r.resultcode != registry::ResultNothingToEnumerate) {
          for (const QString& name : names) {
            r.keypath = QString::fromUtf8(modGlobals::ProgramKey) + name;
            if (!r.keypath.contains("Registration")) r.deletekey();
          }
        }
        ui::MsgBox("New Lumora version detected.\r\nPrevious settings have been cleared to maintain compatibility.",
                   ui::Buttons::OK, ui::Icon::Information);
      }
    }
    modRegistry::SetRegistry("Registration", "Version", int(version));
  });
}

QString JoinArguments(const QStringList& arguments) { return arguments.join(' '); }

void TakeCommandLine(const QString& commandLine) {
  QString text = PluckString(commandLine.trimmed(), "\"", true);
  int p = text.lastIndexOf('/');
  if (p < 0) return;
  modRegistry::SetRegistry("Main", "Last File", text.mid(p + 1));
  modRegistry::SetRegistry("Main", "Directory", modFile::QualifyPath(text.left(p)));
}

void GetDirs() {
  Guard("modStartup.GetDirs", [] {
    QString def = modFile::QualifyPath(AppPath());
    CurrentDirectory = modFile::QualifyPath(modRegistry::GetString("Main", "Directory", def));
    // The folder for files the program writes itself (the wallpaper bitmap).
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty()) data = QDir::homePath() + "/.local/share";
    WindowsDirectory = modFile::QualifyPath(data + "/Torvane Consulting/Lumora");
    QString w = WindowsDirectory;
    modFile::MakeDir(w);
  });
}

void SetAuthor() {
  Guard("modStartup.SetAuthor", [] {
    modRegistry::SetRegistry("About", "Version", AboutVersion);
    modRegistry::SetRegistry("About", "Email", AboutEmail);
    modRegistry::SetRegistry("About", "Web Page", AboutWebPage);
  });
}

void FindGoodStartupDir() {
  if (modFile::FolderExists(CurrentDirectory)) return;
  CurrentDirectory = modFile::QualifyPath(AppPath());
  if (modFile::FolderExists(CurrentDirectory)) return;
  CurrentDirectory = modFile::QualifyPath(QDir::homePath());
  if (modFile::FolderExists(CurrentDirectory)) return;
  ::_exit(1);  // nowhere to start: end at once, nothing saved
}

void Main(const QString& commandLine) {
  Guard("modStartup.Main", [&] {
    PurgeRegistry(int16_t(modGlobals::SettingsVersion));
    TakeCommandLine(commandLine);
    GetDirs();
    SetAuthor();
    FindGoodStartupDir();
  });
}

}  // namespace modStartup
