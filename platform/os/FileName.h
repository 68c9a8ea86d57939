#pragma once
// File names are bytes. Linux gives no promise that they are UTF-8 (a Latin-1 name from an old
// camera card or a zip is common), so the program carries every path as text that maps back to
// exactly the bytes the system gave:
// - valid UTF-8 decodes as usual;
// - every byte that is not part of valid UTF-8 becomes the lone surrogate U+DC80..U+DCFF (the
//   byte plus U+DC00), which no valid UTF-8 decodes to, so no two names share one text.
// Every call that hands a path to the system goes through PathBytes, every name read from the
// system through PathText; QFile::encodeName and QFileInfo's file tests would turn an escaped
// byte into "?" or U+FFFD and reach another file. ShownName is the form for people to read.

#include <QByteArray>
#include <QString>
#include <QStringList>

struct stat;

namespace os {

// The text of a name or path as the system gave it (lossless).
QString PathText(const char* bytes, qsizetype size);
QString PathText(const QByteArray& bytes);
QString PathText(const char* nulTerminated);
// The exact bytes of a path held as text. Text that came from PathText gives back its bytes;
// a lone surrogate of any other origin becomes bytes that are not UTF-8 (never another name).
QByteArray PathBytes(const QString& path);
// The same bytes written into buffer with a closing NUL when both fit in capacity bytes: their
// number, or -1 when they do not fit. A run over thousands of names converts each one without
// taking memory from the heap.
qsizetype PathBytesInto(const QString& path, char* buffer, qsizetype capacity);

// The name as a person reads it: every character that would change how the text around it
// reads is shown as an escape: a byte that is not UTF-8, a C0 control and DEL as "\xHH"; a C1
// control, a bidi mark, embedding, override or isolate, a zero-width character and the line and
// paragraph separators as "\uHHHH" (the character's code point). The rest stands as it is.
QString ShownName(const QString& path);
QStringList ShownNames(const QStringList& paths);
// Names for a message: the first `most` shown as above, one a line (a name may hold ", " and
// would read as two), then a line "and N more" for the rest, so that a long list stays short.
// Names already shown pass unchanged (showing is idempotent).
QString ShownNameList(const QStringList& paths, qsizetype most);
// The same in one line, for a status bar: the names are separated by " / ", which no file name
// can hold, so no name reads as two.
QString ShownNameLine(const QStringList& names, qsizetype most);

// The file tests through the exact bytes. stat follows links.
bool StatPath(const QString& path, struct stat* st);
bool PathExists(const QString& path);
bool IsRegularFile(const QString& path);
bool IsFolder(const QString& path);

}  // namespace os
