#pragma once
// The view engine of the main window. This header holds the directory listing, the selection
// and the state of the menus, the toolbar and the status bar that follows from them, and brings
// in the rest of the module: the main view (modViewsMainView.h) and the image check every
// window runs (shell/modViewsValidImage.h).

#include <QString>
#include <QStringList>
#include <cstdint>

#include "browser/modViewsMainView.h"
#include "shell/modViewsValidImage.h"

namespace ui { class FileListBox; }

namespace modViews {

// Border colours of a thumbnail view: the button-shadow system colour when plain, pure red
// when highlighted. No other value is ever written.
inline constexpr uint32_t ThumbnailPlain = 0x80000010;
inline constexpr uint32_t ThumbnailHighlighted = 255;

// Lists CurrentDirectory again: sorts, restores the selection, and reloads the view as the
// flags say. bNewDir: select the first file when nothing else is selected and always reload
// the view. bKeep (with bNewDir false): never reload, only rebuild SelectedFiles.
void RefreshDirectory(bool bNewDir, bool bKeep);

// Makes the entry whose full path (CurrentDirectory & name) is exactly path the only selected
// one of the file list (none when no entry has it) and rebuilds SelectedFiles.
void SelectOnlyFile(const QString& path);
// Rebuilds SelectedFiles from the highlighted thumbnails, or else the selected list entries,
// corrects the list's current entry and refreshes the command state.
void UpdateSelected();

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
QStringList SortedNames(ui::FileListBox& files, int sortBy, int sortOrder);
// The sort keys of one file.
QString SizeKey(qint64 bytes, const QString& name);
QString DateKey(qint64 modifiedSecondsSinceEpoch, const QString& name);

}  // namespace modViews
