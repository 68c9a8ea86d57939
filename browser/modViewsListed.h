#pragma once
// The main window's file list as the tool windows see it: the listed names in list order, and
// the selection of listed entries by name. The tool windows use this instead of the list widget.

#include <QStringList>

#include "platform/ui/FileListBox.h"

namespace modViews {

// The names of the main window's list, in list order; empty while no main window is loaded.
QStringList ListedFiles();

// Selects every entry of the main window's list whose name equals one of `names` without regard
// to letter case, in one step; the other entries keep their state. The names are matched through
// a hash of lower-cased names, so a long list and a long name list take linear time.
void SelectListedFiles(const QStringList& names);

// Lists the folder again keeping the selection, as RefreshDirectory(false, true), and selects
// every entry whose name equals one of `names` without regard to case too, in the same pass:
// SelectListedFiles after the listing without a second pass over a long list, and without a
// second round of the selection's consequences.
void RefreshDirectorySelecting(const QStringList& names);

// After a rename run in CurrentDirectory: lists the folder again keeping the selection, and
// selects the files of `renamed` under their new names and the entries named in `others` (the
// run's files that kept their names), as RefreshDirectorySelecting with all those names would.
// When the run's renames are all that changed in the folder and the list is in name order,
// the listing takes them in (ui::FileListBox::TakeRenames) and each entry keeps its selection
// under its new name, without matching every name again; otherwise the folder is listed anew.
void RefreshDirectoryRenamed(const ui::FileListBox::Renames& renamed, const QStringList& others);

}  // namespace modViews
