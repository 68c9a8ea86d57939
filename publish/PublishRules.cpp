/*
 * Turns slider values, stored settings, typed characters and row counters into the limits, flags
 * and texts of the publish window. The functions change no shared state, so they can be called in
 * any order. Clamp takes its bounds from RangeOf, the suffix check reuses the character set of the
 * typing filter, and the results text is put together from the dimension and kilobyte texts.
 */
#include "publish/PublishRules.h"

#include <algorithm>

#include "shell/Rounding.h"

namespace publishrules {

SliderRange RangeOf(Slider slider) {
  switch (slider) {
    case Slider::Size: return {0, 5000, 50, 500};
    case Slider::Compression: return {0, 99, 5, 5};
    case Slider::Sharpen: return {0, 50, 5, 5};
    case Slider::Gamma: return {-50, 50, 5, 5};
    case Slider::Columns: return {1, 25, 1, 1};
    case Slider::ThumbnailSize: return {50, 500, 50, 50};
  }
  // Only a value from outside the enumeration gets here; its empty range makes Clamp return 0.
  return {0, 0, 1, 1};
}

int Clamp(Slider slider, long long value) {
  const SliderRange r = RangeOf(slider);
  // Clamping is done in long long, before the narrowing to int, so a stored 5000000000 gives the
  // maximum and not a wrapped number.
  return int(std::clamp<long long>(value, r.minimum, r.maximum));
}

QString SliderLabel(Slider slider, int value) {
  const QString n = QString::number(value);
  switch (slider) {
    case Slider::Size:
      return value <= 0 ? QStringLiteral("Size = Original Size") : QStringLiteral("Size = ") + n + QStringLiteral(" Pixels");
    case Slider::Compression: return QStringLiteral("Compression = ") + n + QStringLiteral("%");
    case Slider::Sharpen: return QStringLiteral("Sharpen = ") + n + QStringLiteral("%");
    case Slider::Gamma: return QStringLiteral("Gamma = ") + n + QStringLiteral("%");
    case Slider::Columns: return QStringLiteral("Columns = ") + n;
    case Slider::ThumbnailSize: return QStringLiteral("Thumb Size = ") + n + QStringLiteral(" Pixels");
  }
  return QString();
}

int CheckValue(long long stored) { return stored == 0 ? 0 : 1; }

int WindowStateValue(long long stored) { return stored == 2 ? 2 : 0; }

bool Refuses(Filter filter, QChar c) {
  // The destination is a path of this system: "/" separates its folders and "\" is what the
  // user would type by mistake for it.
  static const QString destination = QStringLiteral("\"*\\<>?|");
  static const QString suffix = QStringLiteral("\"'*+,/:<>?[\\]|");
  return (filter == Filter::Destination ? destination : suffix).contains(c);
}

QString RefusalText(QChar c) { return QStringLiteral("The ") + c + QStringLiteral(" character is not allowed."); }

QChar BadSuffixCharacter(const QString& suffix) {
  for (QChar c : suffix) {
    const ushort u = c.unicode();
    // The filter's set holds printable characters only, so the control ranges are tested by
    // number.
    if (u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F) || Refuses(Filter::Suffix, c)) return c;
  }
  return QChar();
}

QString KilobytesText(double bytes) { return FormatNumber(bytes / 1024.0, QStringLiteral("#,###,##0")); }

QString TotalSizeText(double bytes) {
  return FormatNumber(bytes / 1024.0 / 1024.0, QStringLiteral("#,###,##0")) + QStringLiteral(" MB  ");
}

QString TotalFilesText(int rows) { return QString::number(rows) + QStringLiteral(" file(s)  "); }

QString DimensionsText(int width, int height) {
  return QString::number(width) + QStringLiteral(" x ") + QString::number(height);
}

QString ResultsText(int width, int height, double bytes) {
  return DimensionsText(width, height) + QStringLiteral(", ") + KilobytesText(bytes) + QStringLiteral(" KB");
}

int HalfRowProgress(int half, int n) {
  // Without rows there is no share to compute, and the division below would be by zero.
  if (n <= 0) return 0;
  // With n = 4 there are 8 halves: half 1 is 12.5 and gives 12, half 3 is 37.5 and gives 38, half
  // 8 gives 100.
  return int(RoundHalfEven(double(half) / (2.0 * n) * 100.0));
}

int RowProgress(int i, int n) {
  if (n <= 0) return 0;
  return int(RoundHalfEven(double(i) / double(n) * 100.0));
}

// Compression 5 gives 95 and 99 gives 1; the bounds matter only for values beyond the slider's
// range.
int QualityFor(int compression) { return std::clamp(100 - compression, 1, 100); }

double GammaFactor(int gamma) { return 1.0 + double(gamma) / 100.0; }

int LongerSide(int width, int height) { return width > height ? width : height; }

}  // namespace publishrules
