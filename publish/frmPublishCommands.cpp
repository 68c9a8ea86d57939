// The publish window's commands and links: Publish, the destination folder, Explore, Update,
// View and the background image.
#include <QImageReader>
#include <QPlainTextEdit>

#include "browser/FileCommands.h"
#include "browser/modViews.h"
#include "platform/os/FileName.h"
#include "platform/ui/ActiveLink.h"
#include "platform/ui/UiService.h"
#include "publish/PublishFiles.h"
#include "publish/frmPublish.h"
#include "shell/Command.h"
#include "shell/IgnoreErrors.h"
#include "shell/frmCommonDialog.h"
#include "shell/modFile.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "shell/modViewsValidImage.h"

namespace {

// Carries out the publish window's commands, running each handler's body inside Command and
// reporting progress and outcome through SetStatus. Explore and View work from the destination
// text as it stands at the click, and let their link jump only once the target is found. Update
// and the background link cancel their jump at once, since the click itself does the work. The
// background choice lives in both the link's tip text and the registry, and the page builder reads
// the tip text.
const QString kNoBackground = QStringLiteral("Background Image Not Defined");

// A background the pages can show: a JPEG the imaging component reads, or a bitmap or GIF whose
// header Qt's reader understands (the dialog offers all three).
bool ReadableBackground(const QString& path) {
  // Lower-cased for the comparison only, so "PHOTO.GIF" takes the Qt branch while the file is
  // still opened under its own spelling.
  const QString lower = path.toLower();
  if (lower.endsWith(QLatin1String(".bmp")) || lower.endsWith(QLatin1String(".dib")) ||
      lower.endsWith(QLatin1String(".gif"))) {
    // A path that is no regular file goes to the general check instead of being opened by the
    // reader.
    if (!publishfiles::IsFile(path)) return modViews::ValidImage(path, false);
    QImageReader reader(path);
    if (reader.canRead() && reader.size().isValid()) return true;
    return modViews::UnreadableImage(path, false);
  }
  return modViews::ValidImage(path, false);
}

}  // namespace

void frmPublish::RefreshIfChanged() {
  // Called after cancelled and partly failed runs too, because pages put in place before a cancel
  // stay in the folder.
  if (CurrentDirectoryChanged) modViews::RefreshDirectory(false, false);
}

void frmPublish::mnuPublish_Click() {
  Command("frmPublish.mnuPublish_Click", [&] {
    SetStatus(QStringLiteral("Publishing file(s)  "));
    const bool ok = Publish();
    // Failed files take precedence over the return value, so a run that reached its end still
    // shows which files failed.
    if (!FailedFiles.isEmpty()) SetStatus(fileCommands::FailureStatus(QStringLiteral("Publish"), FailedFiles));
    else SetStatus(ok ? QStringLiteral("Publish complete  ") : QStringLiteral("Publish cancelled  "));
    RefreshIfChanged();
  });
}

void frmPublish::urlDestinationDirectory_Click() {
  Command("frmPublish.urlDestinationDirectory_Click", [&] {
    SetStatus(QStringLiteral("Select destination directory  "));
    const QString folder =
        modFile::DirBrowser(this, QStringLiteral("Publish: Select destination directory"), DestinationText(), true);
    // An empty result means no folder was picked; the destination text then stays as it was.
    if (!folder.isEmpty()) {
      SetDestinationText(folder);
      SetStatus(QStringLiteral("Select destination directory complete  "));
    } else {
      SetStatus(QStringLiteral("Select destination directory cancelled  "));
    }
  });
}

void frmPublish::urlExplore_BeforeJump(bool& Cancel) {
  Command("frmPublish.urlExplore_BeforeJump", [&] {
    const QString D = modFile::QualifyPath(DestinationText());
    bool exists = false;
    // An error during the check leaves exists false, so an unreachable folder leads to the same
    // question as a missing one.
    IgnoreErrors([&] { exists = modFile::FolderExists(D); });
    if (!exists) {
      if (ui::MsgBox(QStringLiteral("Destination directory ") + os::ShownName(D) +
                         QStringLiteral(" does not exist.\r\nDo you want to create it?"),
                     ui::Buttons::YesNo, ui::Icon::Question) != ui::Answer::Yes) {
        Cancel = true;
        return;
      }
      QString folder = D;
      // A successful return is not enough: the folder must also be found under D, the exact text
      // the link is about to open.
      if (!modFile::MakeDir(folder) || !modFile::FolderExists(D)) {
        ui::MsgBox(QStringLiteral("Unable to create directory.\r\nCheck destination directory setting."), ui::Buttons::OK,
                   ui::Icon::Exclamation);
        Cancel = true;
        return;
      }
    }
    SetStatus(QStringLiteral("Explore destination directory  "));
    // The folder as found: this system's opener does not trim the blanks the text may hold.
    urlExplore->Address = D;
  });
}

void frmPublish::urlUpdate_BeforeJump(bool& Cancel) {
  // Set before Command runs, so that every way out, the early return included, leaves the jump
  // cancelled.
  Cancel = true;
  Command("frmPublish.urlUpdate_BeforeJump", [&] {
    // With no stored setting the default true applies and the question is asked; a stored false
    // skips the message box altogether.
    if (GetRegistry(QStringLiteral("General"), QStringLiteral("Confirm Publish"), true, QStringLiteral("Boolean")).toBool() &&
        ui::MsgBox(QStringLiteral("Update web pages?"), ui::Buttons::OKCancel, ui::Icon::Question) != ui::Answer::OK) {
      SetStatus(QStringLiteral("Update web pages cancelled  "));
      return;
    }
    SetStatus(QStringLiteral("Updating web pages  "));
    // The pages are built only if the thumbnails succeeded, because CreateWebPages leaves out a
    // row whose thumbnail is not there.
    const bool ok = UpdateThumbs() && CreateWebPages();
    if (!FailedFiles.isEmpty())
      SetStatus(fileCommands::FailureStatus(QStringLiteral("Update web pages"), FailedFiles));
    else SetStatus(ok ? QStringLiteral("Update web pages complete  ") : QStringLiteral("Update web pages cancelled  "));
    RefreshIfChanged();
  });
}

void frmPublish::urlView_Click(bool& Cancel) {
  Command("frmPublish.urlView_Click", [&] {
    SetStatus(QStringLiteral("View web pages  "));
    QString D;
    bool found = false;
    // If this fails, found stays false and the click ends in the message below, with the jump
    // cancelled.
    IgnoreErrors([&] {
      D = modFile::QualifyPath(DestinationText());
      found = publishfiles::IsFile(D + QStringLiteral("index.htm"));
    });
    if (found) {
      urlView->Address = D + QStringLiteral("index.htm");
      SetStatus(QStringLiteral("View web pages complete  "));
      return;
    }
    ui::MsgBox(os::ShownName(D) +
                   QStringLiteral("index.htm does not exist.\r\nUse the Publish or Update command to re-create web pages."),
               ui::Buttons::OK, ui::Icon::Information);
    SetStatus(QStringLiteral("View web pages cancelled  "));
    Cancel = true;
  });
}

void frmPublish::urlBackground_BeforeJump(bool& Cancel) {
  Cancel = true;
  Command("frmPublish.urlBackground_BeforeJump", [&] {
    bool failed = false;
    QString chosen;
    const auto step = [&](const auto& body) {
      if (!failed && !IgnoreErrors(body)) failed = true;
    };
    step([&] {
      CommonDialog& dlg = frmCommonDialog::dlgMain();
      // Makes a cancelled dialog raise an error, which step turns into failed; chosen is then
      // still empty, as it is assigned only after ShowOpen returns.
      dlg.CancelError = true;
      dlg.DialogTitle = AppTitle() + QStringLiteral(" - Select Background");
      const QString stored =
          GetRegistry(QStringLiteral("Publish"), QStringLiteral("Web Page Background Image"), QString(), QStringLiteral("String"))
              .toString();
      // A slash tells a real path from the placeholder: "Background Image Not Defined" has none,
      // so the dialog then opens in the current directory with no file name.
      if (stored.contains(QLatin1Char('/'))) {
        dlg.FileName = stored;
        dlg.InitDir = dlg.FileName;
      } else {
        dlg.InitDir = CurrentDirectory;
        dlg.FileName = QString();
      }
      dlg.Flags = cdlOFNExplorer | cdlOFNFileMustExist | cdlOFNHideReadOnly;
      dlg.Filter = QStringLiteral("All Images|*.bmp;*.jpg;*.gif;|Bitmaps (*.bmp;*.dib)|*.bmp;*.dib|GIF Images (*.gif)|*.gif"
                                  "|JPEG Images (*.jpg;*.jpeg)|*.jpg;*.jpeg|All Files (*.*)|*.*");
      dlg.ShowOpen();
      chosen = dlg.FileName;
    });
    // Outside step, so the dialog is unloaded after a cancel or an error as well.
    IgnoreErrors([] { frmCommonDialog::Unload(); });
    // Stays the placeholder unless a readable image was chosen, so cancelling the dialog is also
    // how an existing background is removed.
    QString path = kNoBackground;
    if (failed || chosen.isEmpty()) {
      SetStatus(QStringLiteral("Background cancelled or removed  "));
    } else if (ReadableBackground(chosen)) {
      SetStatus(QStringLiteral("Background selected "));
      path = chosen;
    } else {
      SetStatus(QStringLiteral("Invalid background  "));
    }
    // More than a hint: PageSettings takes the background path from this tip text, and a favorite
    // saves it, so it must match the registry value written next.
    urlBackground->SetTipText(path);
    SetRegistry(QStringLiteral("Publish"), QStringLiteral("Web Page Background Image"), path);
  });
}
