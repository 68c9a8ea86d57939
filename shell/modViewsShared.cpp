#include "shell/modViewsShared.h"

#include <QFileInfo>

#include "platform/imaging/ImageObject.h"
#include "platform/ui/UiService.h"
#include "shell/frmAbout.h"
#include "shell/modFile.h"
#include "shell/modGlobals.h"

namespace modViews {

bool ValidImage(const QString& sPath, bool bAsk) {
  // Nothing here reaches the error window: every failure is simply an invalid image.
  bool readable = false;
  try {
    int width = 0, height = 0, kind = 0;
    imaging::ImageObject image;
    image.Utilities().GetImageInfo(sPath, width, height, kind);
    readable = kind > 0;
  } catch (...) {
  }
  return readable || UnreadableImage(sPath, bAsk);
}

bool UnreadableImage(const QString& sPath, bool bAsk) {
  try {
    // Start-up lists and shows files silently.
    if (frmAbout::IsVisible()) return false;

    // It is the browsed directory that decides whether the whole operation can go on, whatever
    // directory the path names.
    if (!modFile::FolderExists(CurrentDirectory)) {
      ui::MsgBox("Directory " + CurrentDirectory + " is missing or offline.", ui::Buttons::OK,
                 ui::Icon::Exclamation);
      CancelRequested = true;
      return false;
    }

    // Hidden files (dot-files) and folders are not found by the file test, so they count as
    // missing.
    const QFileInfo fi(sPath);
    const bool found = fi.exists() && fi.isFile() && !modFile::IsHidden(sPath);
    const QString reason = found ? QStringLiteral(" is invalid.") : QStringLiteral(" is missing.");
    if (bAsk) {
      if (ui::MsgBox(sPath + reason + "\r\n\r\nContinue?", ui::Buttons::YesNo, ui::Icon::Question) ==
          ui::Answer::No) {
        CancelRequested = true;
      }
    } else {
      ui::MsgBox(sPath + reason, ui::Buttons::OK, ui::Icon::Exclamation);
    }
  } catch (...) {
  }
  return false;
}

}  // namespace modViews
