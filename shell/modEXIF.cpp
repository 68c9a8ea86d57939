#include "shell/modEXIF.h"

#include <QFileInfo>
#include <sys/stat.h>
#include <cmath>
#include <iterator>
#include <optional>

#include "platform/imaging/Codec.h"
#include "platform/imaging/Metadata.h"
#include "platform/os/FileName.h"
#include "shell/Rounding.h"
#include "shell/RuntimeError.h"
#include "shell/modRegistry.h"
#include "shell/modViewsValidImage.h"

namespace modEXIF {
namespace {

// A number rounded to one decimal, halves to the even neighbour.
double RoundOneDecimal(double v) { return RoundHalfEven(v * 10.0) / 10.0; }

// The shortest decimal text of a number, with a point and without a zero before it (0.5 is
// ".5", -0.5 is "-.5"), as the number-to-text conversion of the record has always written it.
QString ShortestText(double v) {
  if (v == 0) return QStringLiteral("0");
  QString t = QString::number(v, 'g', 15);
  if (t.contains('e') || t.contains('E')) t = QString::number(v, 'f', 15);
  if (t.contains('.')) {
    while (t.endsWith('0')) t.chop(1);
    if (t.endsWith('.')) t.chop(1);
  }
  if (t.startsWith("0.")) t.remove(0, 1);
  else if (t.startsWith("-0.")) t.remove(1, 1);
  return t;
}

// A number rounded to tenths (halves to the even neighbour) as a whole number of tenths k, when
// it is below 10^14 in size. Then k and the number nearest k / 10 are exact to far less than a
// twentieth: the shortest decimal text of that number is k / 10 written out, and the display
// pattern "0.0" gives back k / 10 as it stands, so both texts are written from k directly.
// Nothing for larger numbers, infinities and NaN.
std::optional<qint64> RoundedTenths(double v) {
  const double tenths = RoundHalfEven(v * 10.0);
  if (!(std::fabs(tenths) < 1e14)) return std::nullopt;
  return qint64(tenths);
}

// k / 10 written with sign, whole part and one decimal when `pattern` (the display pattern
// "0.0"); otherwise its shortest text: no zero before the point, no point for a whole number.
QString TenthsText(qint64 k, bool pattern) {
  if (k == 0) return pattern ? QStringLiteral("0.0") : QStringLiteral("0");
  char16_t buffer[24];
  char16_t* end = buffer + std::size(buffer);
  char16_t* p = end;
  quint64 a = k < 0 ? quint64(-k) : quint64(k);
  const char16_t decimal = char16_t(u'0' + a % 10);
  if (pattern || decimal != u'0') {
    *--p = decimal;
    *--p = u'.';
  }
  a /= 10;
  if (a == 0 && pattern) *--p = u'0';
  for (; a != 0; a /= 10) *--p = char16_t(u'0' + a % 10);
  if (k < 0) *--p = u'-';
  return QString(reinterpret_cast<const QChar*>(p), qsizetype(end - p));
}

}  // namespace

QString OneDecimalTextByPattern(double v) {
  return FormatNumber(LeadingNumber(ShortestText(RoundOneDecimal(v))), "0.0");
}

QString RoundedNumberTextByPattern(double v) { return ShortestText(RoundOneDecimal(v)); }

QString TenthsTextByPattern(double v) { return FormatNumber(RoundOneDecimal(v), "0.0"); }

QString OneDecimalNumberText(double v) {
  const std::optional<qint64> k = RoundedTenths(v);
  return k ? TenthsText(*k, true) : OneDecimalTextByPattern(v);
}

QString RoundedNumberTextOf(double v) {
  const std::optional<qint64> k = RoundedTenths(v);
  return k ? TenthsText(*k, false) : RoundedNumberTextByPattern(v);
}

QString TenthsTextOf(double v) {
  const std::optional<qint64> k = RoundedTenths(v);
  return k ? TenthsText(*k, true) : TenthsTextByPattern(v);
}

int16_t RoundWholeNumber(double dValue) {
  int16_t result = 0;
  Guard("modEXIF.RoundWholeNumber", [&] { result = RoundToInteger(RoundOneDecimal(dValue)); });
  return result;
}

QString ShutterText(const QString& displayText) {
  const QString t = displayText.trimmed();
  const int slash = t.indexOf('/');
  if (slash < 0) return t;
  const double n = LeadingNumber(t.left(slash).trimmed());
  const double d = LeadingNumber(t.mid(slash + 1).trimmed());
  if (n == 0 || d == 0) return QString();
  const double v = n / d;
  if (v < 1) return "1/" + QString::number(RoundWholeNumber(1.0 / v));
  return TenthsTextOf(v);
}

QString OneDecimalText(const QString& displayText) {
  if (displayText.isEmpty()) return QString();
  return OneDecimalNumberText(LeadingNumber(displayText));
}

QString RoundedNumberText(const QString& displayText) {
  if (displayText.isEmpty()) return QString();
  return RoundedNumberTextOf(LeadingNumber(displayText));
}

ExifInfo GetEXIF(const QString& sPath) {
  ExifInfo info;
  Guard("modExif.GetEXIF", [&] {
    const ExifTexts texts = ReadExifTexts(sPath);
    info = ExifFromTexts(texts, texts.HasExif ? int(modRegistry::GetLong("General", "EXIF Date", 0)) : 0);
  });
  return info;
}

// The tags the record uses, the dates first.
const std::vector<int>& RecordTags() {
  static const std::vector<int> tags = {36867, 36868, 306,   271,   272,   305,   33434, 33437,
                                        34850, 37383, 37380, 34855, 37386, 37382, 37385, 37381};
  return tags;
}

int DateTag(int dateChoice) { return dateChoice == 1 ? 36868 : dateChoice == 2 ? 306 : 36867; }

ExifTexts ReadExifTexts(const QString& sPath) {
  try {
    return ExifTextsOf(imaging::ReadJpegFile(sPath));
  } catch (...) {
    return ExifTexts();
  }
}

ExifTexts ExifTextsOf(const imaging::JpegFileRead& file, const std::vector<int>* onlyTags) {
  ExifTexts out;
  if (file.isJpeg) {
    out.Width = file.header.shownWidth();
    out.Height = file.header.shownHeight();
    out.Kind = file.header.kind;
    out.Measured = true;
  }
  if (file.found && S_ISREG(file.status.st_mode)) out.Bytes = file.status.st_size;
  if (!file.isJpeg || file.exifUnread) return out;

  const std::vector<int>& tags = onlyTags ? *onlyTags : RecordTags();
  imaging::Metadata meta;
  meta.LoadExif(reinterpret_cast<const uint8_t*>(file.exif.constData()), size_t(file.exif.size()), tags);
  if (!meta.ExifPresent()) return out;
  out.HasExif = true;
  for (int tag : tags) out.Tags.insert(tag, meta.GetTag(tag, 23).DisplayText);
  return out;
}

ExifInfo ExifFromTexts(const ExifTexts& texts, int dateChoice) {
  ExifInfo info;
  info.Dimensions = texts.Measured ? QString::number(texts.Width) + " x " + QString::number(texts.Height)
                                   : QStringLiteral("?");
  info.FileSizeKb = texts.Bytes >= 0 ? FormatNumber(double(texts.Bytes) / 1024.0, "###,###,##0") : QStringLiteral("?");
  if (!texts.HasExif) return info;

  info.HasExif = true;
  const int dateTag = DateTag(dateChoice);
  auto text = [&](int tag) { return texts.Tags.value(tag); };

  info.DateTaken = text(dateTag).trimmed();
  info.Make = text(271).trimmed();
  info.Model = text(272).trimmed();
  info.Firmware = text(305).trimmed();
  info.Shutter = ShutterText(text(33434));
  info.FStop = OneDecimalText(text(33437));
  info.ExposureProgram = text(34850).trimmed();
  info.Meter = text(37383).trimmed();
  info.ExposureBias = OneDecimalText(text(37380));
  info.Iso = text(34855).trimmed();
  info.FocalLength = RoundedNumberText(text(37386));
  info.SubjectDistance = OneDecimalText(text(37382));
  info.Flash = text(37385).trimmed();
  info.MaxAperture = OneDecimalText(text(37381));
  return info;
}

QString EXIFToolTip(const QString& sPath) {
  QString tip;
  Guard("modEXIF.EXIFToolTip", [&] {
    if (!modViews::ValidImage(sPath, false)) return;
    const ExifInfo e = GetEXIF(sPath);
    struct Line {
      const char* sw;
      const char* label;
      const QString* field;
      bool needsExif;
    };
    const Line lines[] = {
        {"Dimensions", "Dimensions: ", &e.Dimensions, false},
        {"Size", "Size (KB): ", &e.FileSizeKb, false},
        {"Date", "Date: ", &e.DateTaken, true},
        {"Make", "Make: ", &e.Make, true},
        {"Model", "Model: ", &e.Model, true},
        {"Firmware", "Firmware: ", &e.Firmware, true},
        {"Shutter", "Shutter (sec): ", &e.Shutter, true},
        {"FStop", "FStop: ", &e.FStop, true},
        {"Exposure Program", "Exposure Program: ", &e.ExposureProgram, true},
        {"Meter", "Meter: ", &e.Meter, true},
        {"EV", "EV: ", &e.ExposureBias, true},
        {"ISO", "ISO: ", &e.Iso, true},
        {"Focal Length", "Focal Length (mm): ", &e.FocalLength, true},
        {"Subject Distance", "Subject Distance (m): ", &e.SubjectDistance, true},
        {"Flash", "Flash: ", &e.Flash, true},
        {"Max Aperture", "Max Aperture: ", &e.MaxAperture, true},
    };
    bool any = false;
    for (const Line& l : lines) {
      if (l.needsExif && !e.HasExif) continue;
      if (!modRegistry::GetBool("Tooltip", l.sw, true)) continue;
      if (any) tip += "\r\n";
      tip += QString::fromLatin1(l.label) + *l.field;
      any = true;
    }
    if (!any) tip = QStringLiteral(" ");
  });
  return tip;
}

}  // namespace modEXIF
