#include "browser/ToolbarPictures.h"

#include "platform/ui/ThemeIcons.h"

namespace ToolbarPictures {

// Each name says what its button does, so that the toolbar reads like the user's other programs;
// where a theme names no such job, the nearest common one stands in (a jump for a move, text
// being typed for a rename, a painter's palette for the editor).
QVector<QIcon> Make() {
  return ui::ThemeIcons({{"folder-open", QStyle::SP_DirOpenIcon},
                         {"user-bookmarks", QStyle::SP_DirLinkIcon},
                         {"go-jump", QStyle::SP_ArrowForward},
                         {"edit-delete", QStyle::SP_TrashIcon},
                         {"insert-text", QStyle::SP_FileDialogContentsView},
                         {"web-browser", QStyle::SP_DriveNetIcon},
                         {"document-print", QStyle::SP_FileIcon},
                         {"applications-graphics", QStyle::SP_FileDialogInfoView},
                         {"object-rotate-left", QStyle::SP_ArrowLeft},
                         {"object-rotate-right", QStyle::SP_ArrowRight},
                         {"x-office-spreadsheet", QStyle::SP_FileDialogDetailedView},
                         {"x-office-presentation", QStyle::SP_MediaPlay},
                         {"preferences-desktop-wallpaper", QStyle::SP_DesktopIcon},
                         {"preferences-system", QStyle::SP_ComputerIcon}});
}

}  // namespace ToolbarPictures
