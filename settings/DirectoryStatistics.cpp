/*
 * Turns byte counts, row counts, dates and file paths into the strings that the
 * favorite-directories window shows, and asks the file system when a folder was last written and
 * whether it can be listed. Every size passes through MegabytesText and then Grouped, so the grid
 * and the status bar round and group alike. Nothing is kept between calls.
 */
#include "settings/DirectoryStatistics.h"

#include <QLocale>
#include <dirent.h>
#include <sys/stat.h>

#include "platform/os/FileName.h"
#include "shell/Rounding.h"
#include "shell/modFile.h"

namespace DirectoryStatistics {

namespace {

// The first character of a locale format that is neither a letter nor a blank: its separator.
QChar SeparatorOf(const QString& format, QChar fallback) {
  for (QChar c : format) {
    // The apostrophe is skipped because Qt date formats quote literal text with it. "dd.MM.yyyy"
    // gives '.', and a format of letters and blanks alone gives the fallback.
    if (!c.isLetter() && !c.isSpace() && c != '\'') return c;
  }
  return fallback;
}

QString Grouped(double value) {
  QString text = FormatNumber(value, QStringLiteral("#,###,##0"));
  const QString separator = QLocale().groupSeparator();
  if (separator != QStringLiteral(",")) text.replace(',', separator);
  return text;
}

}  // namespace

QString MegabytesText(double bytes) { return Grouped(bytes / 1024.0 / 1024.0); }

QString DateText(const QDateTime& when) {
  const QLocale locale;
  const QChar d = SeparatorOf(locale.dateFormat(QLocale::ShortFormat), '/');
  const QChar t = SeparatorOf(locale.timeFormat(QLocale::ShortFormat), ':');
  const QDate date = when.date();
  const QTime time = when.time();
  // Midnight and noon both leave 0 and are shown as 12. Hour 21 becomes 9, and AM or PM is chosen
  // later from the 24-hour value.
  int hour = time.hour() % 12;
  if (hour == 0) hour = 12;
  auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
  return two(date.month()) + d + two(date.day()) + d + QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0')) +
         ' ' + two(hour) + t + two(time.minute()) + t + two(time.second()) +
         (time.hour() < 12 ? QStringLiteral(" AM") : QStringLiteral(" PM"));
}

QDateTime FolderDate(const QString& qualifiedPath) {
  QString path = modFile::UnQualifyPath(qualifiedPath);
  if (path.isEmpty()) path = QStringLiteral("/");
  struct stat st;
  if (!os::StatPath(path, &st)) return {};
  return QDateTime::fromSecsSinceEpoch(qint64(st.st_mtim.tv_sec));
}

bool FolderPresent(const QString& qualifiedPath) {
  if (qualifiedPath.isEmpty()) return false;
  DIR* d = ::opendir(os::PathBytes(qualifiedPath).constData());
  if (!d) return false;
  const bool any = ::readdir(d) != nullptr;
  ::closedir(d);
  return any;
}

QString DirectoriesText(int64_t rows) {
  return QString::number(rows) + (rows == 1 ? QStringLiteral(" directory  ") : QStringLiteral(" directories  "));
}

QString FilesText(double files) { return QString::number(qint64(files)) + QStringLiteral(" file(s)  "); }

QString SizeText(double bytes) { return MegabytesText(bytes) + QStringLiteral(" MB  "); }

QString FolderOfFile(const QString& filePath) {
  const qsizetype slash = filePath.lastIndexOf('/');
  // Keeps the slash, so "/a/b.jpg" gives "/a/"; a name without a slash gives an empty string.
  return slash < 0 ? QString() : filePath.left(slash + 1);
}

}  // namespace DirectoryStatistics
