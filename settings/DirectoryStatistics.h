#pragma once
// The texts of the favorite-directories manager's statistics: sizes in whole megabytes, folder
// dates, the totals of the status bar, and the folder of a found file. Pure functions of the
// default locale (QLocale()), whose thousands separator and date and time separators they use.

#include <QDateTime>
#include <QString>
#include <cstdint>

namespace DirectoryStatistics {

// Bytes in whole megabytes (1024 * 1024 bytes), halves away from zero, thousands grouped with
// the locale's separator: 1572864 -> "2", 400000 -> "0", 1294597529 -> "1,235".
QString MegabytesText(double bytes);

// A date and time as two-digit month, day, four-digit year, the hour of the 12-hour clock,
// minutes, seconds and "AM" or "PM", with the locale's date and time separators:
// 7 March 2004 21:05:02 -> "03/07/2004 09:05:02 PM".
QString DateText(const QDateTime& when);

// The last-write time of a folder (local time), read through the exact bytes of its path with
// its trailing "/" taken off; invalid when it cannot be read.
QDateTime FolderDate(const QString& qualifiedPath);

// A folder is present when it can be listed (its own "." is always there then); a folder that
// is missing, is a file or cannot be read is not.
bool FolderPresent(const QString& qualifiedPath);

// The status texts of the totals.
QString DirectoriesText(int64_t rows);  // "1 directory  ", "3 directories  "
QString FilesText(double files);        // "12 file(s)  "
QString SizeText(double bytes);         // "1,235 MB  "

// The folder of a found file: the path up to and including its last "/". The name before it is
// kept exactly (blanks, newlines and bytes that are not UTF-8 included).
QString FolderOfFile(const QString& filePath);

}  // namespace DirectoryStatistics
