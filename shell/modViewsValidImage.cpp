#include "shell/modViewsValidImage.h"

#include <QFileInfo>

#include "platform/imaging/ImageObject.h"
#include "platform/os/FileName.h"
#include "platform/ui/UiService.h"
#include "shell/IgnoreErrors.h"
#include "shell/frmAbout.h"
#include "shell/modFile.h"
#include "shell/modGlobals.h"

namespace modViews {

bool ValidImage(const QString& sPath, bool bAsk) { return ReadableImage(sPath) || UnreadableImage(sPath, bAsk); }

bool ReadableImage(const QString& sPath) {
  // Nothing here reaches the error window: every failure is simply an invalid image.
  bool readable = false;
  IgnoreErrors([&] {
    int width = 0, height = 0, kind = 0;
    imaging::ImageObject image;
    image.Utilities().GetImageInfo(sPath, width, height, kind);
    readable = kind > 0;
  });
  return readable;
}

bool UnreadableImage(const QString& sPath, bool bAsk, const QString& failure) {
  IgnoreErrors([&] {
    // Start-up lists and shows files silently.
    if (frmAbout::IsVisible()) return;

    // It is the browsed directory that decides whether the whole operation can go on, whatever
    // directory the path names.
    if (!modFile::FolderExists(CurrentDirectory)) {
      ui::MsgBox("Directory " + os::ShownName(CurrentDirectory) + " is missing or offline.", ui::Buttons::OK,
                 ui::Icon::Exclamation);
      CancelRequested = true;
      return;
    }

    // Hidden files (dot-files) and folders are not found by the file test, so they count as
    // missing.
    const bool found = os::IsRegularFile(sPath) && !modFile::IsHidden(sPath);
    const QString reason = !found                              ? QStringLiteral(" is missing.")
                           : imaging::IsMemoryFailure(failure) ? QStringLiteral(" is too large for the memory available.")
                                                               : QStringLiteral(" is invalid.");
    if (bAsk) {
      if (ui::MsgBox(os::ShownName(sPath) + reason + "\r\n\r\nContinue?", ui::Buttons::YesNo, ui::Icon::Question) ==
          ui::Answer::No) {
        CancelRequested = true;
      }
    } else {
      ui::MsgBox(os::ShownName(sPath) + reason, ui::Buttons::OK, ui::Icon::Exclamation);
    }
  });
  return false;
}

}  // namespace modViews
