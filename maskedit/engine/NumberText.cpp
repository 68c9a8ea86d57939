/*
 * Converts between doubles and text with the separators of the given locale. Reading goes through
 * ParseNumber, which rebuilds the text in plain ASCII form for from_chars. Writing starts from the
 * 15 significant digits of SignificantDigits; PositionalParts splits them into whole and decimal
 * digits, and the public functions add sign, separator or exponent. Rounding works on these
 * decimal digits and not on the binary value, so 1.005 counts as exactly 1.005. No state is kept
 * between calls.
 */
#include "maskedit/engine/NumberText.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace velmira {

namespace {

// Only ASCII digits pass, because the callers narrow the character to a char; QChar::isDigit would
// also let in digits of other scripts.
bool IsAsciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }
bool IsBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

// The decimal digits of a finite, non-zero magnitude rounded to 15 significant digits:
// digits "d1d2...d15" and the exponent e of d1, so that the value is d1.d2d3... x 10^e.
struct Digits15 {
  std::string digits;
  int exponent = 0;
};

Digits15 SignificantDigits(double magnitude) {
  char buf[64];
  // A precision of 14 gives one digit before the point and 14 after it, 15 in all. 123.456 becomes
  // "1.23456000000000e+02", that is exponent 2.
  auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 14);
  std::string s(buf, res.ptr);  // "d.ddddddddddddddde+XX"
  Digits15 d;
  const auto e = s.find('e');
  for (size_t i = 0; i < e; ++i)
    if (s[i] != '.') d.digits += s[i];
  d.exponent = std::stoi(s.substr(e + 1));
  return d;
}

// The digits of a value in positional form: integer digits (at least "0") and decimals (without
// trailing zeros), from the 15-significant-digit decimal form.
void PositionalParts(double magnitude, std::string* whole, std::string* frac) {
  whole->clear();
  frac->clear();
  if (magnitude == 0) {
    whole->assign(1, '0');
    return;
  }
  Digits15 d = SignificantDigits(magnitude);
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  // 123.456 has exponent 2, so three digits stand before the point: "123" and "456".
  const int point = d.exponent + 1;  // digits before the decimal point
  const int n = static_cast<int>(d.digits.size());
  // 0.05 has exponent -2, so point is -1 and one zero goes before the digit: "0" and "05". In the
  // next case 1200, stripped to "12" with point 4, gets its two zeros back.
  if (point <= 0) {
    whole->assign(1, '0');
    *frac = std::string(-point, '0') + d.digits;
  } else if (point >= n) {
    *whole = d.digits + std::string(point - n, '0');
  } else {
    *whole = d.digits.substr(0, point);
    *frac = d.digits.substr(point);
  }
}

}  // namespace

// Copies the accepted characters into buf in the form from_chars reads, so "1,234.5" becomes
// "1234.5" in the English locale. Whatever is left over at the end makes the whole text no number.
std::optional<double> ParseNumber(const QString& text, const MaskLocale& locale) {
  const int n = text.size();
  int i = 0;
  while (i < n && IsBlank(text[i])) ++i;
  int end = n;
  while (end > i && IsBlank(text[end - 1])) --end;

  std::string buf;
  if (i < end && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
    // A plus sign is read but not copied, since from_chars does not accept one in front.
    if (text[i] == QLatin1Char('-')) buf += '-';
    ++i;
  }
  bool digits = false;
  // Integer digits, with group separators anywhere after the first digit.
  while (i < end) {
    if (IsAsciiDigit(text[i])) {
      buf += char(text[i].unicode());
      // The group separator can be null, as FromQLocale leaves it when it equals the decimal
      // separator; a null one must not match a character of the text.
      digits = true;
    } else if (digits && !locale.groupSeparator.isNull() && text[i] == locale.groupSeparator) {
      // a separator between groups is only read, never kept
    } else {
      break;
    }
    ++i;
  }
  if (i < end && text[i] == locale.decimalSeparator) {
    buf += '.';
    ++i;
    while (i < end && IsAsciiDigit(text[i])) {
      buf += char(text[i].unicode());
      digits = true;
      ++i;
    }
  }
  // A lone sign or separator, or an empty text, stops here.
  if (!digits) return std::nullopt;
  if (i < end && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
    std::string ex = "e";
    int j = i + 1;
    if (j < end && (text[j] == QLatin1Char('-') || text[j] == QLatin1Char('+'))) {
      if (text[j] == QLatin1Char('-')) ex += '-';
      ++j;
    }
    bool exDigits = false;
    while (j < end && IsAsciiDigit(text[j])) {
      ex += char(text[j].unicode());
      exDigits = true;
      ++j;
    }
    // An "e" without digits after it, as in "1e", refuses the text instead of being ignored.
    if (!exDigits) return std::nullopt;
    buf += ex;
    i = j;
  }
  // Catches inner blanks, a second decimal separator and group separators among the decimals.
  if (i != end) return std::nullopt;

  // from_chars wants the mantissa without a trailing lone point in some forms; "12." is fine.
  double value = 0;
  const char* first = buf.data();
  const char* last = buf.data() + buf.size();
  auto res = std::from_chars(first, last, value, std::chars_format::general);
  // A value such as 1e400 comes back with an error code and is refused, not turned into infinity.
  if (res.ec != std::errc() || res.ptr != last || !std::isfinite(value)) return std::nullopt;
  if (value == 0) value = 0;  // no negative zero
  return value;
}

QString NumberText(double value, const MaskLocale& locale) {
  if (value == 0 || !std::isfinite(value)) return QStringLiteral("0");
  const bool negative = value < 0;
  Digits15 d = SignificantDigits(std::fabs(value));
  QString out = negative ? QStringLiteral("-") : QString();
  // The exponent is taken after rounding, so 999999999999999.9 counts as 1E+15. Exponents -4 to 14
  // are written out: 0.0001 stays as it is, while 0.00001 becomes "1E-05".
  if (d.exponent < -4 || d.exponent >= 15) {
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    out += QChar(d.digits[0]);
    if (d.digits.size() > 1) {
      out += locale.decimalSeparator;
      out += QString::fromLatin1(d.digits.substr(1));
    }
    const int e = std::abs(d.exponent);
    out += d.exponent < 0 ? QStringLiteral("E-") : QStringLiteral("E+");
    if (e < 10) out += QLatin1Char('0');
    out += QString::number(e);
    return out;
  }
  return PlainNumberText(value, locale);
}

QString PlainNumberText(double value, const MaskLocale& locale) {
  if (value == 0 || !std::isfinite(value)) return QStringLiteral("0");
  std::string whole, frac;
  PositionalParts(std::fabs(value), &whole, &frac);
  QString out = value < 0 ? QStringLiteral("-") : QString();
  out += QString::fromLatin1(whole);
  if (!frac.empty()) {
    out += locale.decimalSeparator;
    out += QString::fromLatin1(frac);
  }
  return out;
}

// The "." in the pattern is fixed, whatever the locale; the output uses the locale's separator.
QString FormatNumberPattern(double value, const QString& pattern, const MaskLocale& locale) {
  const int point = pattern.indexOf(QLatin1Char('.'));
  const int decimals = point < 0 ? 0 : static_cast<int>(pattern.mid(point + 1).count(QLatin1Char('#')));

  std::string whole, frac;
  if (std::isfinite(value)) PositionalParts(std::fabs(value), &whole, &frac);
  else whole = "0";

  // Round at the wanted number of decimals, halves away from zero (the magnitude rounds up).
  std::string kept = whole + frac.substr(0, std::min<size_t>(frac.size(), decimals));
  // Padding makes kept end in exactly as many decimals as wanted, which the split into w and f
  // below relies on.
  if (static_cast<int>(frac.size()) < decimals) kept += std::string(decimals - frac.size(), '0');
  // The first dropped digit alone decides. 9.996 with two decimals keeps "999" and drops a 6; the
  // carry turns all three into zeros, and a 1 is put in front: "1000", which splits into "10" and
  // "00".
  if (static_cast<int>(frac.size()) > decimals && frac[decimals] >= '5') {
    int k = static_cast<int>(kept.size()) - 1;
    for (; k >= 0; --k) {
      if (kept[k] == '9') {
        kept[k] = '0';
      } else {
        ++kept[k];
        break;
      }
    }
    if (k < 0) kept.insert(kept.begin(), '1');
  }
  std::string w = kept.substr(0, kept.size() - decimals);
  std::string f = kept.substr(kept.size() - decimals);
  // Judged on the rounded digits, so that -0.001 with two decimals gets no minus sign.
  const bool zero = kept.find_first_not_of('0') == std::string::npos;
  size_t lead = w.find_first_not_of('0');
  w = lead == std::string::npos ? std::string() : w.substr(lead);
  while (!f.empty() && f.back() == '0') f.pop_back();

  QString out;
  if (value < 0 && !zero) out += QLatin1Char('-');
  out += QString::fromLatin1(w);
  if (point >= 0) {
    // The separator is written even when no decimals remain, so callers must be ready for "12." or
    // a lone ".".
    out += locale.decimalSeparator;
    out += QString::fromLatin1(f);
  }
  return out;
}

}  // namespace velmira
