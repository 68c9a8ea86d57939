/*
 * Decides whether a mask can be used and whether a text fits it, in full or as far as it has been
 * typed. Text masks are compiled into elements and matched with backtracking, numeric masks are
 * reduced to counts of places, and date masks go to the date parser. TextMatchesMask checks the
 * mask on each call before comparing, and the keystroke check leads back to it for text and
 * numbers.
 */
#include "maskedit/engine/MaskEngine.h"

#include <vector>

#include "platform/error/RuntimeError.h"
#include "maskedit/engine/DateParser.h"
#include "maskedit/engine/NumberText.h"
#include "maskedit/engine/OleDate.h"

namespace velmira {

namespace {

// One position of a wildcard pattern.
struct Element {
  enum Kind { Literal, AnyOne, AnyRun, Digit, Group } kind = Literal;
  QChar ch;                   // Literal
  bool negated = false;       // Group
  qsizetype listStart = 0;    // Group: the list inside the brackets, in the pattern
  qsizetype listLength = 0;
};

// The end (one past) of the position that starts at i: a group reaches to its "]", or to the
// end of the pattern when it is not closed.
qsizetype PositionEnd(const QString& pattern, qsizetype i) {
  if (pattern[i] != u'[') return i + 1;
  const qsizetype close = pattern.indexOf(u']', i + 1);
  return close < 0 ? pattern.size() : close + 1;
}

// The elements hold positions in pattern and not copies, so matching needs the same string again.
// "[!a-c]" gives a negated group with listStart 2 and listLength 3.
std::vector<Element> Compile(const QString& pattern) {
  std::vector<Element> out;
  qsizetype i = 0;
  while (i < pattern.size()) {
    const QChar c = pattern[i];
    Element e;
    const qsizetype end = PositionEnd(pattern, i);
    if (c == u'[') {
      e.kind = Element::Group;
      qsizetype start = i + 1;
      const qsizetype stop = pattern[end - 1] == u']' && end - 1 > i ? end - 1 : end;
      if (start < stop && pattern[start] == u'!') {
        e.negated = true;
        ++start;
      }
      e.listStart = start;
      e.listLength = stop - start;
    } else if (c == u'?') {
      e.kind = Element::AnyOne;
    } else if (c == u'*') {
      e.kind = Element::AnyRun;
    } else if (c == u'#') {
      e.kind = Element::Digit;
    } else {
      e.ch = c;
    }
    out.push_back(e);
    i = end;
  }
  return out;
}

bool InList(const QString& pattern, const Element& e, QChar c) {
  const qsizetype end = e.listStart + e.listLength;
  for (qsizetype i = e.listStart; i < end;) {
    // A hyphen makes a range only between two characters of the list: "a-c-e" holds the range a to
    // c, a hyphen and an e.
    if (i + 2 < end && pattern[i + 1] == u'-') {
      if (c.unicode() >= pattern[i].unicode() && c.unicode() <= pattern[i + 2].unicode()) return true;
      i += 3;
    } else {
      if (c == pattern[i]) return true;
      ++i;
    }
  }
  return false;
}

bool ElementMatches(const QString& pattern, const Element& e, QChar c) {
  switch (e.kind) {
    case Element::Literal: return c == e.ch;
    case Element::AnyOne: return true;
    case Element::Digit: return c.unicode() >= u'0' && c.unicode() <= u'9';
    case Element::Group: return InList(pattern, e, c) != e.negated;
    case Element::AnyRun: return false;
  }
  return false;
}

bool NumericMatches(const QString& text, const QString& mask, const MaskLocale& locale) {
  if (text.isEmpty()) return true;
  const std::optional<double> value = ParseNumber(CompletePartialNumber(text, locale), locale);
  if (!value) return false;
  if (mask.isEmpty()) return true;

  // Places are counted on the positional number text, so leading zeros, trailing decimal zeros
  // and a lone decimal point never count.
  QString t = PlainNumberText(*value, locale);
  QString m = mask;
  if (m.startsWith(u'-')) {
    // A minus sign in the mask permits a negative number without requiring one, and it counts as
    // no place on either side.
    m.remove(0, 1);
    if (t.startsWith(u'-')) t.remove(0, 1);
  } else if (t.startsWith(u'-')) {
    return false;
  }
  if (t.startsWith(u'0')) t.remove(0, 1);

  const qsizetype tPoint = t.indexOf(locale.decimalSeparator);
  const qsizetype tInt = tPoint < 0 ? t.size() : tPoint;
  const qsizetype tDec = tPoint < 0 ? 0 : t.size() - tPoint - 1;
  const qsizetype mPoint = m.indexOf(u'.');
  const qsizetype mInt = mPoint < 0 ? m.size() : mPoint;
  const qsizetype mDec = mPoint < 0 ? 0 : m.size() - mPoint - 1;
  // The counts are upper limits: "##.#" takes 12.5 and 7, but not 123 or 1.25.
  return tInt <= mInt && tDec <= mDec;
}

}  // namespace

bool WildcardMatches(const QString& text, const QString& pattern) {
  const std::vector<Element> elements = Compile(pattern);
  const size_t m = elements.size();
  const qsizetype n = text.size();
  // Greedy match that falls back to the last "*": linear in practice, never exponential.
  size_t p = 0;
  qsizetype t = 0;
  size_t starP = SIZE_MAX;
  qsizetype starT = 0;
  while (t < n) {
    if (p < m && elements[p].kind == Element::AnyRun) {
      starP = p++;
      starT = t;
    } else if (p < m && ElementMatches(pattern, elements[p], text[t])) {
      ++p;
      ++t;
    } else if (starP != SIZE_MAX) {
      // After a mismatch the last "*" takes one more character and the rest is tried again. With
      // "aab" and "*ab", the b of the pattern meets the second a, so the run grows to "a" and the
      // match succeeds.
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < m && elements[p].kind == Element::AnyRun) ++p;
  // The text is used up, so an element still left lacks the character it needs.
  return p == m;
}

// Lets the first keystrokes of a number pass ParseNumber. The comparison uses the locale's
// separator: with a comma, "-," becomes "-0,0".
QString CompletePartialNumber(const QString& text, const MaskLocale& locale) {
  const QString point(locale.decimalSeparator);
  if (text == u"-") return QStringLiteral("-0");
  if (text == point) return QStringLiteral("0") + point + QStringLiteral("0");
  if (text == QStringLiteral("-") + point) return QStringLiteral("-0") + point + QStringLiteral("0");
  return text;
}

bool IsValidMask(const QString& mask, int32_t format, const MaskEnvironment& env) {
  switch (format) {
    case mtbText: {
      qsizetype i = 0;
      while (i < mask.size()) {
        if (mask[i] == u'[') {
          // Jumping over the whole group keeps a "[" inside a list from opening another one.
          const qsizetype close = mask.indexOf(u']', i + 1);
          if (close < 0) return false;
          i = close + 1;
        } else {
          ++i;
        }
      }
      return true;
    }
    case mtbNumeric: {
      bool point = false;
      for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        if (c == u'#') continue;
        if (c == u'.' && !point) {
          point = true;
          continue;
        }
        if (c == u'-' && i == 0) continue;
        return false;
      }
      return true;
    }
    case mtbDate: {
      if (mask.isEmpty()) return true;
      // A mask is usable when the present moment, written through it, reads back as a date.
      QString now;
      try {
        now = FormatDate(ToOleDate(env.Now()), mask, env.locale);
      } catch (const RuntimeError&) {
        return false;
      }
      // A mask without a year, such as "d/m", gives 0 here and is refused, because the parser
      // builds a date only from day, month and year together.
      return ParseDateText(now, mask, env).date > 0;
    }
    default:
      return false;
  }
}

bool TextMatchesMask(const QString& text, const QString& mask, int32_t format,
                     const MaskEnvironment& env, double* storedDate) {
  if (!IsValidMask(mask, format, env)) return false;
  switch (format) {
    case mtbText:
      if (text.isEmpty() || mask.isEmpty()) return true;
      return WildcardMatches(text, mask);
    case mtbNumeric:
      return NumericMatches(text, mask, env.locale);
    case mtbDate: {
      if (text.isEmpty() || mask.isEmpty()) return true;
      const double date = ParseDateText(text, mask, env).date;
      // Stored even when it is 0; the early return above leaves the caller's variable as it was.
      if (storedDate) *storedDate = date;
      // Dates before day 0 have negative values, so the test is for zero and not for a positive
      // number.
      return date != 0;
    }
    default:
      return false;
  }
}

bool TextMatchesMaskSoFar(const QString& text, const QString& mask, int32_t format,
                          const MaskEnvironment& env) {
  switch (format) {
    case mtbText: {
      // The beginning of the mask with as many positions as the text has characters.
      qsizetype end = 0;
      // A group counts as one position: for a text of two characters and "[a-c]##", end moves to 5
      // and then to 6, and the text is matched against "[a-c]#".
      for (qsizetype count = 0; count < text.size() && end < mask.size(); ++count)
        end = PositionEnd(mask, end);
      return TextMatchesMask(text, mask.left(end), mtbText, env);
    }
    case mtbNumeric:
      // The place counts are upper limits, so an unfinished number can take the full check.
      return TextMatchesMask(text, mask, mtbNumeric, env);
    case mtbDate:
      // Asks whether the text is consistent and not whether it names a date, so "5/" passes for
      // "d/m/yyyy".
      return ParseDateText(text, mask, env).consistent;
    default:
      return true;
  }
}

}  // namespace velmira
