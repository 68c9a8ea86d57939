#pragma once
// Path and string helpers. A directory text always ends in one "/", so that a file's path is
// the directory text followed by the file name.

#include <QString>

class QWidget;
namespace os {
class Folder;
}

namespace modFile {

// Trims blanks, cuts the text before its first NUL and ends it in one "/". The caller's
// variable receives the result too.
QString QualifyPath(QString& path);
QString QualifyPath(const QString& path);
// Removes one trailing "/".
QString UnQualifyPath(const QString& path);
// The name without its last extension; a name without a point is an invalid-argument error.
QString StripFileNameExt(const QString& fileName);
// Creates every missing level of the folder; true when it exists afterwards. The caller's
// variable receives the unqualified path.
bool MakeDir(QString& folderPath);
// Clears the read-only state (the owner's write bit) of a file; false only when it stays so.
bool ClearReadAttr(const QString& filePath);
// The same for a file named in a folder opened once for a run over its files.
bool ClearReadAttr(const os::Folder& folder, const QString& fileName);
// Lets the user pick a folder; the folder qualified, or "" when cancelled or unavailable.
QString DirBrowser(QWidget* owner, const QString& prompt, const QString& initialFolder, bool extended);

// True when the path names an existing, listable folder.
bool FolderExists(const QString& path);
// True when a file is read-only: it lacks the owner's write bit.
bool IsReadOnly(const QString& filePath);
// Hidden files are dot-files.
bool IsHidden(const QString& filePath);

}  // namespace modFile

// Removes the first (or every) occurrence of a text, comparing case-sensitively.
QString PluckString(const QString& text, const QString& remove, bool all);
