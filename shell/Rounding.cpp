#include "shell/Rounding.h"

#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <limits>

#include "shell/RuntimeError.h"

double RoundHalfEven(double value) {
  if (!std::isfinite(value)) return value;
  double r = std::nearbyint(value);  // default rounding mode: to nearest, ties to even
  return r == 0 ? 0.0 : r;
}

int RoundToLong(double value) {
  double r = RoundHalfEven(value);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) RaiseError(errOverflow);
  return static_cast<int>(r);
}

int16_t RoundToInteger(double value) {
  double r = RoundHalfEven(value);
  if (!(r >= -32768.0 && r <= 32767.0)) RaiseError(errOverflow);
  return static_cast<int16_t>(r);
}

namespace {
// Parses a number at text[pos]; returns the end position or -1 when no digits were found.
int ScanNumber(const QString& text, int pos, double* out) {
  const int n = text.size();
  int i = pos;
  std::string buf;
  if (i < n && (text[i] == '+' || text[i] == '-')) buf += char(text[i++].unicode());
  bool digits = false;
  while (i < n && text[i].isDigit() && text[i].unicode() < 128) { buf += char(text[i++].unicode()); digits = true; }
  if (i < n && text[i] == '.') {
    int j = i + 1;
    std::string frac = ".";
    bool fd = false;
    while (j < n && text[j].unicode() < 128 && text[j].isDigit()) { frac += char(text[j++].unicode()); fd = true; }
    if (fd || digits) { buf += frac; i = j; digits = digits || fd; }
  }
  if (!digits) return -1;
  if (i < n && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
    int j = i + 1;
    std::string ex = "e";
    if (j < n && (text[j] == '+' || text[j] == '-')) ex += char(text[j++].unicode());
    bool ed = false;
    while (j < n && text[j].unicode() < 128 && text[j].isDigit()) { ex += char(text[j++].unicode()); ed = true; }
    if (ed) { buf += ex; i = j; }
  }
  // Read as the C locale reads numbers: Qt sets LC_NUMERIC from the environment, and a plain
  // strtod would then stop at the '.' wherever decimals are written with a comma.
  static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
  *out = strtod_l(buf.c_str(), nullptr, c);
  return i;
}
}  // namespace

double LeadingNumber(const QString& text) {
  int i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  double v = 0;
  if (ScanNumber(text, i, &v) < 0) return 0;
  return v;
}

bool IsNumericText(const QString& text) {
  QString t = text.trimmed();
  if (t.isEmpty()) return false;
  double v = 0;
  return ScanNumber(t, 0, &v) == t.size();
}

QString FormatNumber(double value, const QString& pattern) {
  int point = pattern.indexOf('.');
  QString intPart = point < 0 ? pattern : pattern.left(point);
  QString fracPart = point < 0 ? QString() : pattern.mid(point + 1);
  int minFrac = fracPart.count('0');
  int maxFrac = minFrac + fracPart.count('#');
  int minInt = intPart.count('0');
  bool grouping = intPart.contains(',');

  // Round half away from zero at maxFrac decimals, working on the decimal text so that
  // 0.05 and the like are not disturbed by binary representation.
  bool negative = value < 0;
  double a = std::fabs(value);
  QString kept;
  if (maxFrac == 0 && std::isfinite(a) && a < 0x1p52) {
    // A whole number (the most common pattern, a figure a row in the lists): below 2^52 the
    // fraction a - floor(a) is exact, and it is at least one half exactly when its decimal
    // expansion starts with 5 or more, so no decimal text of the value is needed.
    double whole = std::floor(a);
    if (a - whole >= 0.5) whole += 1;
    kept = QString::number(qint64(whole));
  } else {
    // Decide rounding from the exact decimal expansion of the double.
    QString exact = QString::number(a, 'f', std::min(maxFrac + 17, 60));
    int dot = exact.indexOf('.');
    QString whole = exact.left(dot);
    QString frac = exact.mid(dot + 1);
    kept = whole + frac.left(maxFrac);
    bool roundUp = frac.size() > maxFrac && frac[maxFrac] >= '5';
    if (roundUp) {
      int k = kept.size() - 1;
      while (k >= 0) {
        if (kept[k] == '9') { kept[k] = '0'; --k; }
        else { kept[k] = QChar(kept[k].unicode() + 1); break; }
      }
      if (k < 0) kept.prepend('1');
    }
  }
  QString w = kept.left(kept.size() - maxFrac);
  QString f = kept.right(maxFrac);
  while (f.size() > minFrac && f.endsWith('0')) f.chop(1);
  // Strip leading zeros of the whole part down to minInt digits.
  int lead = 0;
  while (lead < w.size() - 1 && w[lead] == '0') ++lead;
  w = w.mid(lead);
  if (w == "0" && minInt == 0) w.clear();
  while (w.size() < minInt) w.prepend('0');
  if (grouping && w.size() > 3) {
    QString g;
    int c = 0;
    for (int i = w.size() - 1; i >= 0; --i) {
      g.prepend(w[i]);
      if (++c % 3 == 0 && i > 0) g.prepend(',');
    }
    w = g;
  }
  QString out = w;
  if (!f.isEmpty() || pattern.contains('.')) {
    if (!f.isEmpty()) out += '.' + f;
    else if (minFrac == 0 && maxFrac > 0) out += '.';
  }
  bool allZero = true;
  for (QChar ch : kept) if (ch != '0') { allZero = false; break; }
  if (negative && !allZero) out.prepend('-');
  return out;
}

QString FormatQuotient(double numerator, int divisor, const QString& pattern) {
  const int point = pattern.indexOf('.');
  const QString fracPart = point < 0 ? QString() : pattern.mid(point + 1);
  const int maxFrac = int(fracPart.count('0') + fracPart.count('#'));
  int scale = 1;
  for (int i = 0; i < maxFrac && scale <= divisor; ++i) scale *= 10;
  if (divisor <= 0 || scale > divisor || divisor % scale != 0 || !std::isfinite(numerator) ||
      std::fabs(numerator) >= 0x1p52)
    return FormatNumber(numerator / divisor, pattern);
  // Whole steps and the remainder of a step: fmod is exact, and so are the subtraction and the
  // division of a multiple of the step below 2^52.
  const double step = divisor / scale;
  const double a = std::fabs(numerator);
  const double rest = std::fmod(a, step);
  double steps = (a - rest) / step;
  if (2 * rest >= step) steps += 1;  // halves away from zero
  // The steps as a decimal of maxFrac places: its nearest double is within a far smaller distance
  // of it than half a step, so FormatNumber gives it back as it stands.
  const double rounded = steps / scale;
  return FormatNumber(numerator < 0 ? -rounded : rounded, pattern);
}
