#pragma once
// The filename-mask tag language of the rename window and the proposal of one file's new name,
// as plain functions without widgets: the window calls them once per listed file and paints what
// they return.
//
// Every expansion step takes the text so far and returns the new text; the tags that found no data
// are appended to `missing` ("<make>, <model>"), which the caller empties before each file.

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <sys/stat.h>

#include "shell/modEXIF.h"

namespace FilenameMask {

// One row of the tag guide: the tag and its description, both empty for a separator row.
struct TagGuideRow {
  QString Tag;
  QString Description;
};

// The 53 rows of the tag guide in order.
const QList<TagGuideRow>& TagGuide();

// Replaces the first occurrence of `tag` (exact, case-sensitive) by `value`; an empty value with
// `emptyAllowed` off records the tag as missing. A text without the tag is returned unchanged.
QString ReplaceTag(const QString& text, const QString& tag, const QString& value, bool emptyAllowed,
                   QString& missing);

// Drops the last character of a text longer than one character.
QString StripRightChar(const QString& text);

// Reads a date text (the EXIF form "2024:02:29 23:59:59", ISO forms, or the locale's short or long
// date-and-time form). nullopt when it is no real date, including the all-zero and blank dates
// that cameras with an unset clock write.
std::optional<QDateTime> ReadDateText(const QString& dateText);

// True for a date text that stands for no date at all: empty, blanks, or only zeros and separators.
bool IsNoDate(const QString& dateText);

// Expands the date, time and time-zone tags. `modified` stands in for a missing date when
// `useModifiedDate` is on; a date text that is no real date counts as missing. Day and month names
// come from the default QLocale.
QString ProcessDates(const QString& mask, const QString& dateText, const QDateTime& modified,
                     bool useModifiedDate, QString& missing);

// Expands the fifteen EXIF tags from the record. metField, when given, is set to whether the text
// held any of them.
QString ProcessEXIF(const QString& mask, const ExifInfo& exif, QString& missing, bool* metField = nullptr);
// Whether the mask names any of those fifteen tags (a reader of the record needs its other tags
// only then, unless the date tags themselves spell one: see FileExpansion::MetExifFields).
bool NamesExifFields(const QString& mask);

// Expands the six counter tags and "<random>"; `random` is the drawn value, 0 <= random < 1.
QString ProcessIndex(const QString& mask, int32_t counter, float random, QString& missing);

// The next value of the program's pseudo-random generator, 0 <= r < 1, seeded once per run.
float NextRandom();

// The whole number `value` with at least `digits` digits, zeros added on the left.
QString NumberPattern(int64_t value, int digits);

// The counter's start from the counter box text: the number at its beginning, rounded, 0 when
// there is none; nullopt when it does not fit the 32-bit counter.
std::optional<int32_t> StartCounter(const QString& startIndexText);

// Whether `name` (with its extension) is one plain file name that is safe to create: no "/",
// NUL or control character, not beginning with ".", at most 255 bytes in the file-name encoding,
// and surviving the round trip through that encoding unchanged.
bool IsSafeFileName(const QString& name);

// The modified date of the listed file `name` in `directory` (ending in "/"), or nullopt when it
// does not count as found: missing, no regular file (a folder, a FIFO, a device), hidden (a
// dot-file), or a name that does not survive the file-name encoding. Never opens the file.
std::optional<QDateTime> StatListedFile(const QString& directory, const QString& name);
// The two halves of StatListedFile, for a reader that looks the file up itself (once, for its
// date and its EXIF record alike): whether the listed name can count as found at all, and the
// modified date from the file's status (nullopt for no regular file).
bool IsListedFileName(const QString& name);
std::optional<QDateTime> ListedFileModified(const struct stat& status);

// The names that a proposal is checked against: the main window's list and the proposals of the
// rows above, both lower-cased.
class NameChecks {
 public:
  explicit NameChecks(const QStringList& listedNames);
  // "<No Change>", "<Exists>", "<Duplicate>" or the name itself; a name is remembered for the rows
  // below.
  QString Check(const QString& proposedName, const QString& ownName);

 private:
  QSet<QString> m_listed;
  QSet<QString> m_proposed;
};

// The inputs of one row.
struct RowInputs {
  QString Name;                         // the file's current name, as listed
  std::optional<QDateTime> Modified;    // nullopt: the file is not found
  ExifInfo Exif;                        // read only when the mask holds "<"
  bool UseModifiedDate = false;
};

// The outcome of one row.
struct RowResult {
  QString Proposal;       // the name with ".jpg" or a status text beginning with "<"
  QString MissingTags;    // ", "-joined
  QString Error;          // the counter's overflow ("frmRename.Apply - Overflow"), to be reported
  bool Abort = false;     // the counter overflowed: the proposal ends here, this row stays empty
};

// Proposes one row: expands the mask (advancing `counter` when the mask holds "<"), then checks
// the result. `random` is drawn by the caller once per expanded row.
RowResult ProposeRow(const QString& mask, const RowInputs& in, int32_t& counter, float random,
                     NameChecks& checks);

// The part of a row's expansion that the file alone decides: its date and EXIF tags, with the
// tags found missing so far. Pure work on the inputs, safe on a worker thread, so that a long
// proposal makes it ahead of its loop; the counter, the random number and the checks follow the
// rows' order and stay in the loop (ProposeExpanded).
struct FileExpansion {
  QString Text;
  QString MissingTags;
  bool MetExifFields = false;  // the text held one of the fifteen EXIF tags after the dates
};
FileExpansion ExpandFileTags(const QString& mask, const RowInputs& in);

// ProposeRow for a row whose file tags are expanded already: `found` is whether the file counts
// as found, `name` its listed name, `expanded` what ExpandFileTags made of the same mask and file
// (unused when the file is not found or the mask holds no "<").
RowResult ProposeExpanded(const QString& mask, bool found, const QString& name, const FileExpansion& expanded,
                          int32_t& counter, float random, NameChecks& checks);

}  // namespace FilenameMask
