#include "shell/modStartup.h"

#include <QDir>
#include <QScrollArea>
#include <QStandardPaths>
#include <unistd.h>

#include "browser/frmLumora.h"
#include "browser/modViews.h"
#include "platform/component/TrustedLoader.h"
#include "platform/imaging/ImageView.h"
#include "platform/os/FileName.h"
#include "platform/registry/Reg.h"
#include "platform/ui/Application.h"
#include "platform/ui/Twips.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/ui/UiService.h"
#include "shell/Rounding.h"
#include "shell/RuntimeError.h"
#include "shell/clsTooltip.h"
#include "shell/frmAbout.h"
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
  // A folder named without its closing "/" is that folder, not a file of its parent.
  if (!text.endsWith('/') && os::IsFolder(text)) text += '/';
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

void RestoreFavorites() {
  Guard("modStartup.RestoreFavorites", [] {
    frmLumora* f = frmLumora::Form();
    registry::Reg& r = registry::SettingsObject();
    r.hkey = registry::HiveUser;
    r.keypath = QString::fromUtf8(modGlobals::ProgramKey) + "Favorite Directories";
    if (!r.keyexists()) return;
    const QStringList names = r.enumvalues();
    if (r.resultcode == registry::ResultNothingToEnumerate) return;
    // Item 0, the separator, stays first; the favorites follow in the store's order.
    for (const QString& name : names) f->LoadFavoritesItem(name);
  });
}

void SetToolBar() {
  Guard("modStartup.SetToolBar", [] {
    frmLumora* f = frmLumora::Form();
    ui::Toolbar* t = f->tolTop;
    t->AllowCustomize = false;
    t->SetImageList(&f->imlTop);
    t->Clear();
    for (int i = 0; i < 22; ++i) t->Add();
    t->Button(1)->SetStyle(4);
    struct Row {
      int index;
      const char* key;
      int picture;
      const char* tip;
      bool enabled;
    };
    static const Row rows[] = {
        {2, "OpenDir", 1, "Open Directory...", true},
        {3, "Favorites", 2, "Manage Favorites...", true},
        {5, "Move", 3, "Move Selected File(s)...", false},
        {6, "Delete", 4, "Delete Selected File(s)...", false},
        {7, "Rename", 5, "Rename Selected File(s)...", false},
        {9, "Publish", 6, "Publish Selected File(s)...", false},
        {10, "Print", 7, "Print Selected File(s)...", false},
        {12, "Edit", 8, "Edit", false},
        {14, "RotateLeft", 9, "Rotate Left Selected File(s) (Lossless)", false},
        {15, "RotateRight", 10, "Rotate Right Selected File(s) (Lossless)", false},
        {17, "List", 11, "List Selected File(s)", false},
        {18, "SlideShow", 12, "Slide Show Selected File(s)", false},
        {20, "Wallpaper", 13, "WallPaper Desktop", false},
        {22, "LumoraSettings", 14, "Lumora Settings...", true},
    };
    static const int separators[] = {4, 8, 11, 13, 16, 19, 21};
    int r = 0, s = 0;
    for (int i = 2; i <= 22; ++i) {
      if (r < int(std::size(rows)) && rows[r].index == i) {
        ui::ToolbarButton* b = t->Button(i);
        b->SetKey(QString::fromLatin1(rows[r].key));
        b->SetImage(rows[r].picture);
        b->SetStyle(0);
        b->SetToolTipText(QString::fromLatin1(rows[r].tip));
        b->SetValue(0);
        b->SetEnabled(rows[r].enabled);
        ++r;
      } else if (s < int(std::size(separators)) && separators[s] == i) {
        t->Button(i)->SetStyle(3);
        ++s;
      }
    }
  });
}

void SetImgX() {
  Guard("modStartup.SetImgX", [] {
    frmLumora* f = frmLumora::Form();
    imaging::ImageView* m = f->ImgXMain;
    m->setVisible(true);
    m->SetBorderStyle(0);
    m->SetBackColor(ui::SysColorAppWorkspace);
    m->SetBorderWidth(0);
    m->SetDisplayOption('G', 0);
    m->SetDisplayOption('B', 0);
    m->SetDisplayOption('C', 1);
    m->SetAutoZoom(true);
    m->SetCenterImage(true);
    m->SetDisplayOption('D', 0);
    m->setFocusPolicy(Qt::NoFocus);  // no tab stop: the keyboard stays with the file list
    m->SetDisplayOption('A', 0);
    m->SetDisplayOption('E', 1);
    m->SetDisplayOption('F', 1);
    m->SetUndoLevels(0);

    const double cursor = GetRegistry("Main", "Cursor", 0, "Long").toDouble();
    if (cursor == double(imaging::kToolPan)) {
      m->SetMouseTool(imaging::kToolPan);
      f->mnuPopUpImagePan->setChecked(true);
    } else if (cursor == double(imaging::kToolMagnifier)) {
      m->SetMouseTool(imaging::kToolMagnifier);
      f->mnuPopUpImageMagnifier->setChecked(true);
    } else {
      m->SetMouseTool(imaging::kToolZoom);
      f->mnuPopUpImageZoom->setChecked(true);
    }

    imaging::ImageView* t = f->imgXThumbnail[0];
    t->setVisible(false);
    t->SetBorderStyle(5);
    t->SetBackColor(modViews::ThumbnailPlain);
    t->SetBorderWidth(3);
    t->SetBorderColor(t->BackColor());  // the template starts without highlight
    t->SetDisplayOption('G', 0);
    t->SetDisplayOption('B', 0);
    t->SetDisplayOption('C', 1);
    t->SetAutoZoom(true);
    t->SetCenterImage(true);
    t->SetDisplayOption('D', 0);
    t->setFocusPolicy(Qt::NoFocus);
    t->SetDisplayOption('A', 0);
    t->SetProgressEvents(false);
    t->SetDisplayOption('E', 1);
    t->SetDisplayOption('F', 1);
    t->SetUndoLevels(0);
  });
}

void PlaceMainWindow() {
  frmLumora* f = frmLumora::Form();
  const double sw = ui::ScreenWidthTwips(), sh = ui::ScreenHeightTwips();
  auto get = [](const char* name, double def) { return GetRegistry("Main", name, def, "Long").toDouble(); };
  // First run: 93 % of the screen at the top left corner, then the client area that leaves,
  // centred. Stored values give the stored rectangle both times.
  f->MoveTwips(get("Left", 0), get("Top", 0), get("Width", 0.93 * sw), get("Height", 0.93 * sh));
  const double cw = f->ScaleWidthTwips(), ch = f->ScaleHeightTwips();
  f->MoveTwips(get("Left", (sw - cw) / 2), get("Top", (sh - ch) / 2), get("Width", cw), get("Height", ch));
  ui::KeepTitleBarOnScreen(*f);
  // 0 normal, 1 minimised, 2 maximised; anything else leaves the window normal.
  f->SetWindowState(RoundToLong(get("Window State", 2)));
}

void Main(const QString& commandLine) {
  // The main window exists, hidden, from the first moment: the settings and every shared
  // window may refer to it.
  frmLumora* f = frmLumora::Form();
  // Start-up runs before the event loop, outside every handler: it is a job of the main window
  // all the same, whose first load lets events run. A close of the window in one of those passes
  // stops the load and is carried out once start-up has returned.
  ui::JobScope job(f);
  Guard("modStartup.Main", [&] {
    PurgeRegistry(int16_t(modGlobals::SettingsVersion));
    TakeCommandLine(commandLine);
    GetDirs();
    SetAuthor();
    // A fresh profile: the masked-edit control installed beside the program is entered in this
    // user's component registry, so that the windows built on it work from the first start.
    // Nothing is said here when it cannot be: those windows report it when they need the control.
    component::RegisterIfMissing(QStringLiteral("Velmira.MaskedTextBox"), AppPath() + "Velmira.so", nullptr);

    frmAbout::Entry(true);
    frmAbout::AddStatusDot();
    frmAbout::AddStatusDot();

    PlaceMainWindow();
    // Key preview is always on: the window sees every key of its controls first.
    SetToolBar();
    if (!SharedTooltip) SharedTooltip = new clsTooltip;
    frmAbout::AddStatusDot();

    f->ActiveSizerMain->SizerOptionA = 5;
    f->ActiveSizerMain->SetSplitterLayout(
        GetRegistry("Main", "Splitter", f->ActiveSizerMain->SplitterLayout(), "String").toString());
    f->ActiveSizerRight->SizerOptionB = 0;
    f->ActiveSizerRight->SetBackColor(ui::SysColorAppWorkspace);

    f->picMain->hide();
    QPalette pp = f->picMain->palette();
    pp.setColor(QPalette::Window, ui::FromOleColor(ui::SysColorAppWorkspace));
    f->picMain->setPalette(pp);
    SetImgX();
    f->vsvThumbs->hide();
    QPalette vp = f->vsvThumbs->palette();
    vp.setColor(QPalette::Window, ui::FromOleColor(ui::SysColorAppWorkspace));
    f->vsvThumbs->setPalette(vp);
    f->vsvThumbs->widget()->setPalette(vp);
    f->vsvThumbs->widget()->setAutoFillBackground(true);

    // Ordinary, archived and read-only JPEG files are listed; hidden and system ones are not.
    f->filFiles.Pattern = QStringLiteral("*.jpg");
    f->filFiles.Hidden = false;
    f->filFiles.System = false;

    RestoreFavorites();
    FindGoodStartupDir();
    modViews::RefreshDirectory(false, false);

    // Shown, but nothing can be clicked while the first view loads.
    f->show();
    f->setEnabled(false);
    modViews::SetMainStatus();
    modViews::LoadJPGs(false, true);
    frmAbout::AddStatusDot();
    frmAbout::Unload();
    modViews::SetMenusandButtons();
    f->setEnabled(true);
  });
}

}  // namespace modStartup
