#pragma once
// The file steps of publishing, each through a staged file in the target's folder renamed over
// the target (os::StagedFile), so that a failure or a killed run leaves the old file whole.

#include <QByteArray>
#include <QString>

namespace publishfiles {

// Puts a copy of source in place of target, keeping target's permission bits when it exists
// (else source's). False with the system's description in *error; target is then untouched.
bool CopyOver(const QString& source, const QString& target, QString* error);
// True when both paths name one file (device and inode), however they are spelled.
bool SameFile(const QString& a, const QString& b);
// True when path names a regular file (a link to one counts).
bool IsFile(const QString& path);
// The byte length of a regular file, -1 when there is none.
long long FileBytes(const QString& path);

}  // namespace publishfiles
