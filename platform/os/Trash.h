#pragma once
// Deleting the user's files goes to the desktop's trash, the one the file managers share
// (files/ and info/ folders with a .trashinfo record per file): the home trash under
// $XDG_DATA_HOME/Trash for files on the home volume, $topdir/.Trash/$uid or $topdir/.Trash-$uid
// for files on other volumes. A file is never copied between volumes to reach a trash: where its
// volume has none, the caller is told so and asks the user before deleting it for good.

#include <QString>

namespace os {

enum class TrashStatus {
  Trashed,   // the file is in a trash and can be restored from there
  NoTrash,   // its volume has no usable trash; the file is untouched
  Failed,    // the file could not be moved (missing, permission, ...); untouched
};

struct TrashOutcome {
  TrashStatus status = TrashStatus::Failed;
  QString error;       // what went wrong, for the user
  QString trashedAs;   // the file's path inside the trash when Trashed
};

// Moves one file to the trash of its volume.
TrashOutcome MoveToTrash(const QString& path);

// The trash folder (holding files/ and info/) that MoveToTrash would use for the file, creating
// it when it is missing; "" when there is none.
QString TrashFolderFor(const QString& path);

// Removes a file for good; false with a reason when it could not.
bool DeletePermanently(const QString& path, QString* error);

// The Path= text of a .trashinfo record: percent-encoded, "/" kept.
QByteArray EncodeTrashPath(const QString& path);

}  // namespace os
