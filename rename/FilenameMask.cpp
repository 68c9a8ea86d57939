#include "rename/FilenameMask.h"

#include <sys/stat.h>

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <random>

#include "platform/os/FileName.h"
#include "shell/Rounding.h"

namespace FilenameMask {

namespace {

const QString kMissingSeparator = QStringLiteral(", ");

// The tags that shift the clock by whole hours, "<tza1>" .. "<tza23>" and "<tzs1>" .. "<tzs23>",
// made once: every row of a proposal looks for all of them.
struct TzTags {
  QString ahead[24];
  QString behind[24];
  TzTags() {
    for (int n = 1; n <= 23; ++n) {
      ahead[n] = QStringLiteral("<tza") + QString::number(n) + u'>';
      behind[n] = QStringLiteral("<tzs") + QString::number(n) + u'>';
    }
  }
};
const TzTags& ShiftTags() {
  static const TzTags tags;
  return tags;
}

// Week of the year with Sunday as the first day and the week holding 1 January as week 1.
int WeekOfYear(const QDate& d) {
  const int jan1 = QDate(d.year(), 1, 1).dayOfWeek() % 7;  // Sunday = 0
  return (d.dayOfYear() - 1 + jan1) / 7 + 1;
}

// Puts the value in place of the tag found at `at`, in the text itself (no copies of its parts);
// an empty value that is not allowed names the tag as missing.
// (The text is a QString or a TagText.)
template <class Text, class Tag>
void ReplaceAt(Text& text, qsizetype at, Tag tag, const QString& value, bool emptyAllowed, QString& missing) {
  if (value.isEmpty() && !emptyAllowed) {
    if (!missing.isEmpty()) missing += kMissingSeparator;
    missing += tag;
  }
  text.replace(at, tag.size(), value);
}

// A text in which many tags are looked for, one after the other, with few of them there: the
// places of its "<" are kept, and since every tag begins with "<", a tag is compared at those few
// places only. The first place that holds it is the first occurrence a search of the whole text
// finds; the places are taken again after every replacement, which may bring or take a "<".
class TagText {
 public:
  explicit TagText(const QString& text) : text_(text) { Index(); }
  qsizetype Find(QLatin1String tag) const {
    if (tag.isEmpty() || tag.front() != '<') return text_.indexOf(tag);
    const char16_t* text = reinterpret_cast<const char16_t*>(text_.constData());
    const char* want = tag.data();
    for (const qsizetype at : opens_) {
      if (text_.size() - at < tag.size()) continue;
      qsizetype k = 1;
      while (k < tag.size() && text[at + k] == char16_t(uchar(want[k]))) ++k;
      if (k == tag.size()) return at;
    }
    return -1;
  }
  void replace(qsizetype at, qsizetype length, const QString& value) {
    text_.replace(at, length, value);
    Index();
  }
  QString Take() { return std::move(text_); }

 private:
  void Index() {
    opens_.clear();
    for (qsizetype i = 0; i < text_.size(); ++i)
      if (text_[i] == u'<') opens_.push_back(i);
  }
  QString text_;
  QVarLengthArray<qsizetype, 16> opens_;
};

// Replaces a tag as ReplaceTag does, making its value only when the text holds the tag: a mask
// holds a few of the many tags, and a value (a day's name from the locale, a padded number) costs
// more than looking for its tag.
template <class Value>
void PutTag(TagText& text, QLatin1String tag, Value&& value, bool emptyAllowed, QString& missing) {
  const qsizetype at = text.Find(tag);
  if (at < 0) return;
  ReplaceAt(text, at, tag, value(), emptyAllowed, missing);
}

}  // namespace

const QList<TagGuideRow>& TagGuide() {
  static const QList<TagGuideRow> rows = {
      {"<0>", "Counter, (0-9)"},
      {"<00>", "Counter, (00-99)"},
      {"<000>", "Counter, (000-999)"},
      {"<0000>", "Counter, (0000-9999)"},
      {"<00000>", "Counter, (00000-99999)"},
      {"<000000>", "Counter, (000000-999999)"},
      {"<random>", "Random, (000000-999999)"},
      {"", ""},
      {"<d>", "Day, (1-31)"},
      {"<dd>", "Day, (01-31)"},
      {"<sun>", "Day, (Sun-Sat)"},
      {"<sunday>", "Day, (Sunday-Saturday)"},
      {"<w>", "Day, (1-7)"},
      {"<ww>", "Day, (01-07)"},
      {"<j>", "Day, (1-366)"},
      {"<jj>", "Day, (01-366)"},
      {"<jjj>", "Day, (001-366)"},
      {"<m>", "Month, (1-12) "},
      {"<mm>", "Month, (01-12)"},
      {"<jan>", "Month, (Jan-Dec)"},
      {"<january>", "Month, (January-December)"},
      {"<q>", "Quarter, (1-4)"},
      {"<qq>", "Quarter, (01-04)"},
      {"<yy>", "Year, (2 digits)"},
      {"<yyyy>", "Year, (4 digits)"},
      {"<h12>", "Hour, (1-12)"},
      {"<hh12>", "Hour, (01-12)"},
      {"<h24>", "Hour, (1-23)"},
      {"<hh24>", "Hour, (01-23)"},
      {"<n>", "Minute, (1-59)"},
      {"<nn>", "Minute, (01-59)"},
      {"<s>", "Second, (1-59)"},
      {"<ss>", "Second, (01-59)"},
      {"<ap>", "AM/PM, (a-p)"},
      {"<AP>", "AM/PM, (A-P)"},
      {"<tza#>", "Time Zone Add Hour (1-23)"},
      {"<tzs#>", "Time Zone Subtract Hour (1-23)"},
      {"", ""},
      {"<dimensions>", "Width x Height"},
      {"<size>", "Size (KB)"},
      {"<make>", "Manufacturer"},
      {"<model>", "Model"},
      {"<firmware>", "Firmware"},
      {"<shutter>", "Shutter (Denominator)"},
      {"<fstop>", "FStop"},
      {"<expp>", "Exposure Program"},
      {"<meter>", "Meter"},
      {"<ev>", "EV"},
      {"<iso>", "ISO"},
      {"<focal>", "Focal Length"},
      {"<sd>", "Subject Distance"},
      {"<flash>", "Flash Used"},
      {"<maxaper>", "Maximum Aperture"},
  };
  return rows;
}

QString ReplaceTag(const QString& text, const QString& tag, const QString& value, bool emptyAllowed,
                   QString& missing) {
  const qsizetype at = text.indexOf(tag, 0, Qt::CaseSensitive);
  if (at < 0) return text;
  QString out = text;
  ReplaceAt(out, at, tag, value, emptyAllowed, missing);
  return out;
}

QString StripRightChar(const QString& text) { return text.size() > 1 ? text.left(text.size() - 1) : text; }

bool IsNoDate(const QString& dateText) {
  for (QChar c : dateText) {
    if (c == u'0' || c == u' ' || c == u':' || c == u'-' || c == u'/' || c == u'.' || c == u'T') continue;
    return false;
  }
  return true;
}

std::optional<QDateTime> ReadDateText(const QString& dateText) {
  const QString s = dateText.trimmed();
  if (IsNoDate(s)) return std::nullopt;
  // Date and time are read apart and joined without a time zone, so that no local clock change
  // (a time skipped in spring) can make a camera's date unreadable or move it.
  qsizetype split = -1;
  for (qsizetype i = 0; i < s.size() && split < 0; ++i)
    if (s[i] == u' ' || s[i] == u'T') split = i;
  const QString datePart = split < 0 ? s : s.left(split);
  const QString timePart = split < 0 ? QString() : s.mid(split + 1).trimmed();
  QDate d;
  // A camera's own form, four digits, two and two between colons (or dashes), is read as it
  // stands; reading it through a date format costs more than the rest of a name's proposal.
  const auto digits = [&](qsizetype from, qsizetype count) {
    int v = 0;
    for (qsizetype i = from; i < from + count; ++i) {
      const char16_t c = datePart[i].unicode();
      if (c < u'0' || c > u'9') return -1;
      v = v * 10 + int(c - u'0');
    }
    return v;
  };
  const bool plain = datePart.size() == 10 && datePart[4] == datePart[7] &&
                     (datePart[4] == u':' || datePart[4] == u'-') && digits(0, 4) >= 0 && digits(5, 2) >= 0 &&
                     digits(8, 2) >= 0;
  if (plain) {
    d = QDate(digits(0, 4), digits(5, 2), digits(8, 2));
  } else {
    for (const char* form : {"yyyy:MM:dd", "yyyy-MM-dd"}) {
      d = QDate::fromString(datePart, QLatin1String(form));
      if (d.isValid()) break;
    }
  }
  if (d.isValid()) {
    if (timePart.isEmpty()) return QDateTime(d, QTime(0, 0), Qt::UTC);
    // The camera's clock, "HH:mm:ss", is read as it stands too; every other form, and a clock
    // that is no time of day, goes the whole way below.
    if (timePart.size() == 8 && timePart[2] == u':' && timePart[5] == u':') {
      const auto two = [&](qsizetype at) {
        const char16_t a = timePart[at].unicode(), b = timePart[at + 1].unicode();
        return a >= u'0' && a <= u'9' && b >= u'0' && b <= u'9' ? int(a - u'0') * 10 + int(b - u'0') : -1;
      };
      const int h = two(0), m = two(3), sec = two(6);
      if (h >= 0 && m >= 0 && sec >= 0 && QTime::isValid(h, m, sec)) return QDateTime(d, QTime(h, m, sec), Qt::UTC);
    }
    // Tools write the clock with fractions of a second, a "Z" or an offset from UTC
    // ("03:18:27.250Z", "03:18:27+02:00"). The name takes the clock as the camera showed it, like
    // every other date here: the fraction and the zone are checked and then left aside.
    // One per thread: dates are read on the workers that read a proposal's records ahead.
    static thread_local const QRegularExpression clock(QStringLiteral(
        "^(\\d{2}:\\d{2}(?::\\d{2})?)(?:[.,]\\d{1,9})?\\s*(?:Z|[+-](\\d{2}):?(\\d{2}))?$"));
    const QRegularExpressionMatch m = clock.match(timePart);
    if (!m.hasMatch()) return std::nullopt;
    const bool fraction = m.capturedEnd(1) < timePart.size() && (timePart[m.capturedEnd(1)] == u'.' ||
                                                                 timePart[m.capturedEnd(1)] == u',');
    if (fraction && m.capturedLength(1) != 8) return std::nullopt;  // a fraction only after the seconds
    if (m.hasCaptured(2) && (m.captured(2).toInt() > 14 || m.captured(3).toInt() > 59)) return std::nullopt;
    for (const char* form : {"HH:mm:ss", "HH:mm"}) {
      const QTime t = QTime::fromString(m.captured(1), QLatin1String(form));
      if (t.isValid()) return QDateTime(d, t, Qt::UTC);
    }
    return std::nullopt;
  }
  const QLocale loc;
  for (QLocale::FormatType f : {QLocale::ShortFormat, QLocale::LongFormat}) {
    const QDateTime dt = loc.toDateTime(s, f);
    if (dt.isValid()) return QDateTime(dt.date(), dt.time(), Qt::UTC);
    const QDate dOnly = loc.toDate(s, f);
    if (dOnly.isValid()) return QDateTime(dOnly, QTime(0, 0), Qt::UTC);
  }
  return std::nullopt;
}

QString NumberPattern(int64_t value, int digits) {
  const bool negative = value < 0;
  const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(value) : uint64_t(value);
  QString s = QString::number(magnitude).rightJustified(digits, u'0');
  return negative ? u'-' + s : s;
}

QString ProcessDates(const QString& mask, const QString& dateText, const QDateTime& modified,
                     bool useModifiedDate, QString& missing) {
  // A date text that is no real date (zeros or blanks from an unset camera clock, a day that does
  // not exist, text that is no date at all) counts as no date: the fallback applies.
  std::optional<QDateTime> date = ReadDateText(dateText);
  if (!date && useModifiedDate && modified.isValid())
    date = QDateTime(modified.date(), modified.time(), Qt::UTC);

  int64_t shiftHours = 0;
  if (mask.contains(QLatin1String("<tz"))) {
    const TzTags& tags = ShiftTags();
    for (int n = 1; n <= 23; ++n) {
      if (mask.contains(tags.ahead[n])) shiftHours += n;
      if (mask.contains(tags.behind[n])) shiftHours -= n;
    }
  }
  if (date) *date = date->addSecs(shiftHours * 3600);

  TagText tagged(mask);
  auto put = [&](const char* tag, auto&& value) {
    PutTag(tagged, QLatin1String(tag), [&] { return date ? QString(value()) : QString(); }, false, missing);
  };
  const QLocale loc;
  const QDate d = date ? date->date() : QDate();
  const QTime t = date ? date->time() : QTime();
  const int h12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
  const QString ap = t.hour() < 12 ? QStringLiteral("a") : QStringLiteral("p");
  put("<d>", [&] { return QString::number(d.day()); });
  put("<dd>", [&] { return NumberPattern(d.day(), 2); });
  put("<sun>", [&] { return loc.dayName(d.dayOfWeek(), QLocale::ShortFormat); });
  put("<sunday>", [&] { return loc.dayName(d.dayOfWeek(), QLocale::LongFormat); });
  put("<w>", [&] { return QString::number(d.dayOfWeek() % 7 + 1); });
  put("<ww>", [&] { return QString::number(WeekOfYear(d)); });
  put("<j>", [&] { return QString::number(d.dayOfYear()); });
  put("<jj>", [&] { return NumberPattern(d.dayOfYear(), 2); });
  put("<jjj>", [&] { return NumberPattern(d.dayOfYear(), 3); });
  put("<m>", [&] { return QString::number(d.month()); });
  put("<mm>", [&] { return NumberPattern(d.month(), 2); });
  put("<jan>", [&] { return loc.monthName(d.month(), QLocale::ShortFormat); });
  put("<january>", [&] { return loc.monthName(d.month(), QLocale::LongFormat); });
  put("<q>", [&] { return QString::number((d.month() - 1) / 3 + 1); });
  put("<qq>", [&] { return NumberPattern((d.month() - 1) / 3 + 1, 2); });
  put("<yy>", [&] { return NumberPattern(((d.year() % 100) + 100) % 100, 2); });
  put("<yyyy>", [&] { return NumberPattern(d.year(), 4); });
  put("<h12>", [&] { return StripRightChar(QString::number(h12) + ap); });
  put("<hh12>", [&] { return StripRightChar(NumberPattern(h12, 2) + ap); });
  put("<h24>", [&] { return QString::number(t.hour()); });
  put("<hh24>", [&] { return NumberPattern(t.hour(), 2); });
  put("<n>", [&] { return QString::number(t.minute()); });
  put("<nn>", [&] { return NumberPattern(t.minute(), 2); });
  put("<s>", [&] { return QString::number(t.second()); });
  put("<ss>", [&] { return NumberPattern(t.second(), 2); });
  put("<ap>", [&] { return ap; });
  put("<AP>", [&] { return ap.toUpper(); });
  QString text = tagged.Take();

  if (text.contains(QLatin1String("<tz"))) {
    const TzTags& tags = ShiftTags();
    for (int n = 1; n <= 23; ++n) {
      text = ReplaceTag(text, tags.ahead[n], QString(), true, missing);
      text = ReplaceTag(text, tags.behind[n], QString(), true, missing);
    }
  }
  return text;
}

namespace {
const char* const kExifFieldTags[] = {"<dimensions>", "<size>", "<make>",  "<model>", "<firmware>",
                                      "<shutter>",    "<fstop>", "<expp>",  "<meter>", "<ev>",
                                      "<iso>",        "<focal>", "<sd>",    "<flash>", "<maxaper>"};
}  // namespace

bool NamesExifFields(const QString& mask) {
  return std::any_of(std::begin(kExifFieldTags), std::end(kExifFieldTags),
                     [&](const char* tag) { return mask.contains(QLatin1String(tag)); });
}

QString ProcessEXIF(const QString& mask, const ExifInfo& exif, QString& missing, bool* metField) {
  if (metField) *metField = NamesExifFields(mask);
  QString shutter = exif.Shutter;
  if (shutter.contains(u'/')) {
    const qsizetype at = shutter.indexOf(QLatin1String("1/"));
    if (at >= 0) shutter.remove(at, 2);
  }
  // In the order of kExifFieldTags.
  const QString* const fields[] = {&exif.Dimensions,      &exif.FileSizeKb,   &exif.Make,         &exif.Model,
                                   &exif.Firmware,        &shutter,           &exif.FStop,        &exif.ExposureProgram,
                                   &exif.Meter,           &exif.ExposureBias, &exif.Iso,          &exif.FocalLength,
                                   &exif.SubjectDistance, &exif.Flash,        &exif.MaxAperture};
  static_assert(std::size(fields) == std::size(kExifFieldTags));
  TagText text(mask);
  for (size_t i = 0; i < std::size(fields); ++i)
    PutTag(text, QLatin1String(kExifFieldTags[i]), [&] { return *fields[i]; }, false, missing);
  return text.Take();
}

QString ProcessIndex(const QString& mask, int32_t counter, float random, QString& missing) {
  TagText text(mask);
  static const char* const kCounters[] = {"<0>", "<00>", "<000>", "<0000>", "<00000>", "<000000>"};
  int digits = 1;
  for (const char* tag : kCounters) {
    PutTag(text, QLatin1String(tag), [&] { return NumberPattern(counter, digits); }, false, missing);
    ++digits;
  }
  const int64_t drawn = std::clamp<int64_t>(int64_t(std::floor(double(random) * 1000000.0)), 0, 999999);
  PutTag(text, QLatin1String("<random>"), [&] { return NumberPattern(drawn, 6); }, false, missing);
  return text.Take();
}

float NextRandom() {
  static std::mutex lock;
  static std::mt19937 generator{std::random_device{}()};
  std::lock_guard guard(lock);
  return std::uniform_real_distribution<float>(0.0f, 1.0f)(generator);
}

std::optional<int32_t> StartCounter(const QString& startIndexText) {
  qsizetype i = 0;
  while (i < startIndexText.size() && startIndexText[i] == u' ') ++i;
  bool negative = false;
  if (i < startIndexText.size() && (startIndexText[i] == u'-' || startIndexText[i] == u'+'))
    negative = startIndexText[i++] == u'-';
  double value = 0;
  for (; i < startIndexText.size() && startIndexText[i].isDigit() && startIndexText[i].unicode() < 128; ++i)
    value = value * 10 + (startIndexText[i].unicode() - u'0');
  if (i < startIndexText.size() && startIndexText[i] == u'.') {
    double scale = 0.1;
    for (++i; i < startIndexText.size() && startIndexText[i].unicode() >= u'0' && startIndexText[i].unicode() <= u'9'; ++i, scale /= 10)
      value += scale * (startIndexText[i].unicode() - u'0');
  }
  value = RoundHalfEven(negative ? -value : value);
  if (value < double(std::numeric_limits<int32_t>::min()) || value > double(std::numeric_limits<int32_t>::max()))
    return std::nullopt;
  return int32_t(value);
}

bool IsSafeFileName(const QString& name) {
  if (name.isEmpty() || name.startsWith(u'.')) return false;
  bool ascii = true;
  for (QChar c : name) {
    if (c == u'/' || c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
    if (c.unicode() < 0x80) continue;
    ascii = false;
    if (c.category() == QChar::Other_Control) return false;
  }
  // Plain ASCII is its own encoding, a byte a character: only its length can fail.
  if (ascii) return name.size() <= 255;
  const QByteArray encoded = QFile::encodeName(name);
  return encoded.size() <= 255 && !encoded.contains('\0') && QFile::decodeName(encoded) == name;
}

bool IsListedFileName(const QString& name) {
  if (name.isEmpty() || name.startsWith(u'.') || name.contains(u'/') || name.contains(QChar(0))) return false;
  // The listed name is the text of the bytes the system gave (os::PathText): the same bytes
  // reach the same file, and a text that is no such name reaches no other file.
  return os::PathText(os::PathBytes(name)) == name;
}

std::optional<QDateTime> ListedFileModified(const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  const qint64 ms = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
  // In the system's zone, from a zone kept per thread: local-time conversions of their own take
  // one process-wide lock and look at the zone file again each time, which stalls the threads
  // reading a long list side by side. The date and time of day are the same.
  thread_local const QTimeZone zone = QTimeZone::systemTimeZone();
  return QDateTime::fromMSecsSinceEpoch(ms, zone);
}

std::optional<QDateTime> StatListedFile(const QString& directory, const QString& name) {
  if (!IsListedFileName(name)) return std::nullopt;
  struct stat st {};
  if (!os::StatPath(directory + name, &st)) return std::nullopt;
  return ListedFileModified(st);
}

NameChecks::NameChecks(const QStringList& listedNames) {
  m_listed.reserve(listedNames.size());
  // A proposal usually gives every listed file a name of its own.
  m_proposed.reserve(listedNames.size());
  for (const QString& n : listedNames) m_listed.insert(n.toLower());
}

QString NameChecks::Check(const QString& proposedName, const QString& ownName) {
  const QString lower = proposedName.toLower();
  // The first listed entry equal to the name decides; its lower-cased text is the name's, so
  // "<No Change>" exactly when the name is the row's own name in another case.
  if (m_listed.contains(lower)) return lower == ownName.toLower() ? QStringLiteral("<No Change>") : QStringLiteral("<Exists>");
  if (m_proposed.contains(lower)) return QStringLiteral("<Duplicate>");
  m_proposed.insert(lower);
  return proposedName;
}

FileExpansion ExpandFileTags(const QString& mask, const RowInputs& in) {
  FileExpansion e;
  e.Text = ProcessDates(mask, in.Exif.DateTaken, in.Modified.value_or(QDateTime()), in.UseModifiedDate, e.MissingTags);
  e.Text = ProcessEXIF(e.Text, in.Exif, e.MissingTags, &e.MetExifFields);
  return e;
}

RowResult ProposeRow(const QString& mask, const RowInputs& in, int32_t& counter, float random,
                     NameChecks& checks) {
  const FileExpansion expanded = in.Modified && mask.contains(u'<') ? ExpandFileTags(mask, in) : FileExpansion{};
  return ProposeExpanded(mask, in.Modified.has_value(), in.Name, expanded, counter, random, checks);
}

RowResult ProposeExpanded(const QString& mask, bool found, const QString& name, const FileExpansion& expanded,
                          int32_t& counter, float random, NameChecks& checks) {
  RowResult r;
  if (!found) {
    r.Proposal = QStringLiteral("<Does not exist>");
    return r;
  }
  QString text = mask;
  if (text.contains(u'<')) {
    if (counter == std::numeric_limits<int32_t>::max()) {
      r.Error = QStringLiteral("frmRename.Apply - Overflow");
      r.Abort = true;
      return r;
    }
    r.MissingTags = expanded.MissingTags;
    text = ProcessIndex(expanded.Text, counter, random, r.MissingTags);
    ++counter;
  }
  const QString proposed = text + QStringLiteral(".jpg");
  const bool blank = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == u' '; });
  if (blank || text.contains(u'<') || text.contains(u'>') || !IsSafeFileName(proposed)) {
    r.Proposal = QStringLiteral("<Invalid>");
    return r;
  }
  r.Proposal = checks.Check(proposed, name);
  return r;
}

}  // namespace FilenameMask
