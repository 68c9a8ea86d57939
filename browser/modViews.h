#pragma once
// The view engine of the main window: the directory listing and the selection, the one entry
// to the main view (LoadJPGs) with image mode and thumbnail mode, and the state of the menus,
// the toolbar and the status bar that follows from them.

#include <QString>
#include <QStringList>
#include <cstdint>

#include "shell/modViewsValidImage.h"

class FileListBox;

namespace modViews {

// Border colours of a thumbnail view: the button-shadow system colour when plain, pure red
// when highlighted. No other value is ever written.
inline constexpr uint32_t ThumbnailPlain = 0x80000010;
inline constexpr uint32_t ThumbnailHighlighted = 255;

// Lists CurrentDirectory again: sorts, restores the selection, and reloads the view as the
// flags say. bNewDir: select the first file when nothing else is selected and always reload
// the view. bKeep (with bNewDir false): never reload, only rebuild SelectedFiles.
void RefreshDirectory(bool bNewDir, bool bKeep);

// Rebuilds SelectedFiles from the highlighted thumbnails, or else the selected list entries,
// corrects the list's current entry and refreshes the command state.
void UpdateSelected();

// The one entry to the main view. bReset empties the view and rebuilds the selection first
// (and sets bOut). bOut loads the selection; without it what is loaded is only laid out again.
void LoadJPGs(bool bReset, bool& bOut);
inline void LoadJPGs(bool bReset, bool&& bOut) {
  bool out = bOut;
  LoadJPGs(bReset, out);
}

// Shows the one selected file (bLoad) or lays out the image already shown.
void ImageMode(bool bLoad);
// Shows the selected files as thumbnails (bLoad) or places the existing ones again.
void ThumbnailMode(bool bLoad);

// Enables the file commands that the listing and the selection allow, words the toolbar's
// tooltips for files or for thumbnails, and writes the file counts to the status bar.
void SetMenusandButtons();
// Locks or unlocks every top menu and every toolbar button.
void ToggleMenus(bool bEnabled);
// Rebuilds the status panels for image mode (at most one entry selected) or thumbnail mode.
void SetMainStatus();

// The names of a listed directory in the order of "General"/"Sort By" (0 name, 1 size,
// 2 modified date) and "General"/"Sort Order" (1 descending). Size and date sort by keys of
// fixed-width digits, "|" and the name.
QStringList SortedNames(FileListBox& files, int sortBy, int sortOrder);
// The sort keys of one file.
QString SizeKey(qint64 bytes, const QString& name);
QString DateKey(qint64 modifiedSecondsSinceEpoch, const QString& name);

// True while image mode loads a file or thumbnail mode runs.
bool IsLayoutBusy();

}  // namespace modViews
