/*
 * Reads a text through a date mask and writes a date through one. The parser walks mask and text
 * side by side: a run of one token letter collects characters, then CheckToken tests them,
 * LiteralStep passes what follows and Closing ends the round, until Build makes a date of the
 * fields. FormatDate walks the mask alone. M means month or minute depending on its neighbours,
 * and both directions must keep the same rule for this, or a written date would not read back.
 */
#include "maskedit/engine/DateParser.h"

#include <QStringView>
#include <QTime>

#include "platform/error/RuntimeError.h"
#include "maskedit/engine/OleDate.h"

namespace velmira {

namespace {

bool IsTokenLetter(QChar c) {
  const char16_t u = c.unicode();
  return u == u'D' || u == u'M' || u == u'Y' || u == u'H' || u == u'S';
}

// Upper-cases one character at a time, so that text and mask keep their lengths and the
// positions of the formatter and the parser stay in step.
QString Upper(const QString& s) {
  QString r = s;
  for (QChar& ch : r) ch = ch.toUpper();
  return r;
}

bool MarkerAt(const QString& upperMask, qsizetype i) {
  const QStringView rest = QStringView(upperMask).mid(std::min(i, upperMask.size()));
  return rest.startsWith(u"AMPM") || rest.startsWith(u"AM/PM");
}

bool IsTwelveHourMask(const QString& upperMask) {
  return upperMask.contains(u"AMPM") || upperMask.contains(u"AM/PM");
}

QString NameAt(const QStringList& names, int i) { return i < names.size() ? names[i] : QString(); }

int DigitValue(const QString& digits) {
  int v = 0;
  for (QChar c : digits) v = v * 10 + (c.unicode() - u'0');
  return v;
}

bool InRange(QChar c, char16_t lo, char16_t hi) { return c.unicode() >= lo && c.unicode() <= hi; }

// One object serves one parse, because Run starts from the initial field values and does not reset
// them. ti_ and mi_ are the next unread places in text and mask; v_ holds the characters read for
// the run of letters in token_. env_ is a reference, so the environment must outlive the parser.
class Parser {
 public:
  Parser(const QString& text, const QString& mask, const MaskEnvironment& env)
      : env_(env), t_(Upper(text)), m_(Upper(mask)) {}

  DateParse Run() {
    if (t_.isEmpty() || m_.isEmpty()) return {true, 0};
    twelve_ = IsTwelveHourMask(m_);
    for (;;) {
      bool hasC = mi_ < m_.size();
      QChar c = hasC ? m_[mi_] : QChar();
      if (!token_.isEmpty() && hasC && IsTokenLetter(c) && c != token_[0]) {
        // A different token letter follows directly: the token ends with no literal between.
        hasC = false;
        c = QChar();
        // Tells LiteralStep that there is nothing to consume: in "hhmm" the first M stays unread
        // and opens the next run.
        boundary_ = true;
      }
      // Set before CheckToken runs, so that an M run in front of the colon, as in "mm:ss", already
      // counts as minutes.
      if (hasC && c == u':') minutes_ = true;
      if (hasC && IsTokenLetter(c)) {
        if (!ended_ && ti_ < t_.size()) v_ += t_[ti_++];
        token_ += c;
        ++mi_;
        // The text ran out with mask left. The token is still tested as a beginning, but Closing
        // stops before Build: with "5/3/200" and "d/m/yyyy" this keeps the unfinished year from
        // passing as the year 200.
        if (ti_ >= t_.size() && mi_ < m_.size()) ended_ = true;
        continue;
      }
      // The designator also works backwards: an M run directly before it, as in "mmAMPM", must
      // find marker_ set when CheckToken looks at it.
      if (MarkerAt(m_, mi_)) {
        marker_ = true;
        minutes_ = false;
      }
      Step s = token_.isEmpty() ? Step::Go : CheckToken();
      if (s == Step::Go) s = LiteralStep(hasC, c);
      if (s == Step::Go) s = Closing();
      switch (s) {
        case Step::Go: break;
        case Step::Fail: return {false, 0};
        case Step::Stop: return {true, 0};
        case Step::Done: return {true, result_};
      }
    }
  }

 private:
  // Go carries on, Fail means the text contradicts the mask, Stop means it fits so far but names
  // no date, and Done means result_ holds the date.
  enum class Step { Go, Fail, Stop, Done };

  Step LiteralStep(bool hasC, QChar c) {
    if (marker_) {
      const qsizetype rest = t_.size() - ti_;
      if (rest == 0) return Step::Stop;
      if (rest == 1) return (t_[ti_] == u'A' || t_[ti_] == u'P') ? Step::Stop : Step::Fail;
      const QStringView designator = QStringView(t_).mid(ti_, 2);
      if (designator == u"AM") {
        // Converts the hour read so far to 24 hours: 12 AM becomes 0, 12 PM stays 12 and 3 PM
        // becomes 15.
        if (hour_ == 12) hour_ = 0;
      } else if (designator == u"PM") {
        if (hour_ >= 1 && hour_ <= 11) hour_ += 12;
      } else {
        return Step::Fail;
      }
      ti_ += 2;
      const QStringView restMask = QStringView(m_).mid(mi_);
      if (restMask.startsWith(u"AMPM")) mi_ += 4;
      else if (restMask.startsWith(u"AM/P")) mi_ = std::min(mi_ + 5, m_.size());
      return Step::Go;
    }
    if (boundary_) {
      boundary_ = false;
      return Step::Go;
    }
    const bool maskLeft = mi_ < m_.size();
    const bool textLeft = ti_ < t_.size();
    if (maskLeft && textLeft && m_[mi_] != t_[ti_]) return Step::Fail;
    if (maskLeft) {
      ++mi_;
      if (textLeft) ++ti_;
    } else if (textLeft) {
      return Step::Fail;  // the text is longer than the mask
    }
    // A colon just passed makes the next M run minutes and another literal ends that, so in "h:m
    // d/m" the last M is a month.
    minutes_ = hasC && c == u':';
    return Step::Go;
  }

  Step Closing() {
    if (ended_) return Step::Stop;
    token_.clear();
    v_.clear();
    if (mi_ >= m_.size()) return ti_ < t_.size() ? Step::Fail : Build();
    if (ti_ >= t_.size()) return Step::Stop;
    return Step::Go;
  }

  // Takes the next text character into v_ when it may still belong to a one-letter token.
  template <typename Accept>
  void Extend(Accept accept) {
    if (ti_ < t_.size() && v_.size() == 1 && accept(v_[0], t_[ti_])) v_ += t_[ti_++];
  }

  // Keeps the year between 50 years before and 49 years after the current one. In 2024, 73 gives
  // 2073 and 74 gives 1974; in 2060, 9 gives 2109 and 10 gives 2010.
  int TwoDigitYear(int value) const {
    const int current = env_.Now().date().year();
    const int last = current % 100;
    int year = current - last + value;
    if (last >= 50 && value < last - 50) year += 100;
    if (last < 50 && value >= last + 50) year -= 100;
    return year;
  }

  // Runs longer than the known forms are accepted without a look at their characters, just as
  // FormatDate copies such runs out unchanged.
  Step CheckToken() {
    const char16_t letter = token_[0].unicode();
    const qsizetype n = token_.size();
    switch (letter) {
      case u'Y':
        if (n == 1) return Step::Fail;
        if (n >= 5) return Step::Go;
        if (!IsAllDigits(v_)) return Step::Fail;
        year_ = n == 2 ? TwoDigitYear(DigitValue(v_)) : DigitValue(v_);
        return Step::Go;
      case u'D':
        if (n == 3) return AbbreviatedName(false);
        if (n == 4) return FullName(false);
        if (n >= 5) return Step::Go;
        return CheckDay(n);
      case u'M':
        if (n == 3) return AbbreviatedName(true);
        if (n == 4) return FullName(true);
        if (n >= 5) return Step::Go;
        if (minutes_ || marker_) return CheckMinute(n);
        return CheckMonth(n);
      case u'H':
        if (n >= 3) return Step::Go;
        return CheckHour(n);
      case u'S':
        if (n >= 3) return Step::Go;
        return CheckSecond(n);
      default:
        return Step::Go;
    }
  }

  Step CheckDay(qsizetype n) {
    if (!IsAllDigits(v_)) return Step::Fail;
    if (n == 1) {
      // "15" is taken whole, but of "32" only the 3 is taken and the 2 is left for what follows in
      // the mask.
      Extend([](QChar v, QChar next) {
        return ((v == u'1' || v == u'2') && InRange(next, u'0', u'9')) ||
               (v == u'3' && InRange(next, u'0', u'1'));
      });
      day_ = DigitValue(v_);
      return (day_ == 0 || day_ > 31) ? Step::Fail : Step::Go;
    }
    day_ = DigitValue(v_);
    // With two mask letters, a single character means that the text has ended: 0 to 3 can still
    // begin a day, 4 to 9 cannot. A finished "00" is refused.
    if ((v_.size() == 2 && day_ == 0) || (v_.size() == 1 && day_ > 3) || day_ > 31) return Step::Fail;
    return Step::Go;
  }

  Step CheckHour(qsizetype n) {
    if (!IsAllDigits(v_)) return Step::Fail;
    if (n == 1) {
      const bool twelve = twelve_;
      Extend([twelve](QChar v, QChar next) {
        if (twelve) return v == u'1' && InRange(next, u'0', u'2');
        return (v == u'1' && InRange(next, u'0', u'9')) || (v == u'2' && InRange(next, u'0', u'3'));
      });
      hour_ = DigitValue(v_);
      return (twelve_ ? hour_ > 12 : hour_ > 23) ? Step::Fail : Step::Go;
    }
    hour_ = DigitValue(v_);
    if (twelve_) {
      // A lone 0 or 1 can still become 01 to 12. A finished "00" is no hour on a 12-hour clock,
      // while the 24-hour branch takes it as midnight.
      if ((v_.size() == 1 && hour_ > 1) || (v_.size() == 2 && hour_ == 0) || hour_ > 12) return Step::Fail;
    } else if ((v_.size() == 1 && hour_ > 2) || hour_ > 23) {
      return Step::Fail;
    }
    return Step::Go;
  }

  // A leading 0 is not extended: of "07" a one-letter token takes just the 0. FormatDate likewise
  // writes one-letter fields without a leading zero.
  static bool ExtendsSixty(QChar v, QChar next) {
    return InRange(v, u'1', u'5') && InRange(next, u'0', u'9');
  }

  Step CheckSecond(qsizetype n) {
    if (!IsAllDigits(v_)) return Step::Fail;
    if (n == 1) {
      Extend(ExtendsSixty);
      second_ = DigitValue(v_);
      return second_ > 59 ? Step::Fail : Step::Go;
    }
    second_ = DigitValue(v_);
    return ((v_.size() == 1 && second_ > 5) || second_ > 59) ? Step::Fail : Step::Go;
  }

  Step CheckMinute(qsizetype n) {
    if (!IsAllDigits(v_)) return Step::Fail;
    if (n == 1) {
      Extend(ExtendsSixty);
      minute_ = DigitValue(v_);
      return minute_ > 59 ? Step::Fail : Step::Go;
    }
    minute_ = DigitValue(v_);
    return ((v_.size() == 1 && minute_ > 5) || minute_ > 59) ? Step::Fail : Step::Go;
  }

  Step CheckMonth(qsizetype n) {
    if (!IsAllDigits(v_)) return Step::Fail;
    auto monthExtension = [](QChar v, QChar next) { return v == u'1' && InRange(next, u'0', u'2'); };
    if (month_ == 0) {
      if (n == 1) {
        Extend(monthExtension);
        month_ = DigitValue(v_);
        return (month_ == 0 || month_ > 12) ? Step::Fail : Step::Go;
      }
      month_ = DigitValue(v_);
      if ((v_.size() == 2 && month_ == 0) || (v_.size() == 1 && month_ > 1) || month_ > 12) return Step::Fail;
      return Step::Go;
    }
    // The month is already known from an earlier token: this one must agree with it.
    if (n == 2) {
      if (v_.size() == 2) return DigitValue(v_) == month_ ? Step::Go : Step::Fail;
      // The text ended after one digit: with March known, "0" can become "03", but "1" could only
      // lead to 10, 11 or 12.
      if ((v_ == u"0" && month_ <= 9) || (v_ == u"1" && month_ >= 10)) return Step::Go;
      return Step::Fail;
    }
    Extend(monthExtension);
    if (v_.size() == 2) return DigitValue(v_) == month_ ? Step::Go : Step::Fail;
    if (v_ == u"1" && month_ >= 10) {
      // Unfinished: the letter goes back to the mask and is compared as the next literal.
      --mi_;
      token_.clear();
      v_.clear();
      return Step::Go;
    }
    return DigitValue(v_) == month_ ? Step::Go : Step::Fail;
  }

  // The locale's names, upper-cased, made once per parse when the first name token needs them.
  const QStringList& Candidates(bool month, bool abbreviated) {
    QStringList& names = names_[(month ? 2 : 0) + (abbreviated ? 1 : 0)];
    if (names.isEmpty()) {
      const MaskLocale& l = env_.locale;
      const QStringList& source = month ? (abbreviated ? l.monthAbbreviations : l.monthNames)
                                        : (abbreviated ? l.dayAbbreviations : l.dayNames);
      const int count = month ? 12 : 7;
      // A short locale list is filled up with empty names, so that an index made from month_ stays
      // inside the list.
      for (int i = 0; i < count; ++i) names << Upper(NameAt(source, i));
    }
    return names;
  }

  // The range of candidates to try: a month name that follows a known month must be that month.
  void CandidateRange(bool month, int count, int* first, int* last) const {
    *first = 0;
    *last = count - 1;
    if (month && month_ >= 1 && month_ <= 12) *first = *last = month_ - 1;
  }

  void SetName(bool month, int index) {
    if (month) month_ = index + 1;
    else weekday_ = index + 1;  // i January 2001 is weekday i, Monday first
  }

  // The mask letters take at most four characters, whatever the length of the name, so ti_ is
  // corrected afterwards: WEDNESDAY needs five more characters, while MAY gives one back.
  Step FullName(bool month) {
    const QStringList& names = Candidates(month, false);
    int first, last;
    CandidateRange(month, static_cast<int>(names.size()), &first, &last);
    for (int i = first; i <= last; ++i) {
      const QString& n = names[i];
      if (!ended_) {
        if (n.size() < 4) {
          if (v_.startsWith(n)) {
            ti_ -= v_.size() - n.size();  // the characters beyond the name belong to what follows
            SetName(month, i);
            return Step::Go;
          }
        } else {
          const qsizetype k = n.size() - 4;
          const qsizetype rest = t_.size() - ti_;
          if (rest < k) {
            if (n.startsWith(v_ + t_.mid(ti_))) return Step::Stop;
          } else if (v_ + t_.mid(ti_, k) == n) {
            ti_ += k;
            SetName(month, i);
            return Step::Go;
          }
        }
      } else {
        if (n.startsWith(v_)) return Step::Stop;
        if (n.size() < 4 && v_.startsWith(n)) {
          ti_ -= v_.size() - n.size();
          // The character given back is unread text again, so the text has not ended after all: in
          // "MAY/" the slash goes on to LiteralStep.
          ended_ = false;
          SetName(month, i);
          return Step::Go;
        }
      }
    }
    return Step::Fail;
  }

  // An abbreviation has to equal the characters of the token exactly. Once the text has ended, a
  // beginning such as "MA" is enough to keep the entry open.
  Step AbbreviatedName(bool month) {
    const QStringList& names = Candidates(month, true);
    int first, last;
    CandidateRange(month, static_cast<int>(names.size()), &first, &last);
    for (int i = first; i <= last; ++i) {
      const QString& n = names[i];
      if (!ended_) {
        if (v_ == n) {
          SetName(month, i);
          return Step::Go;
        }
      } else if (n.startsWith(v_)) {
        return Step::Stop;
      }
    }
    return Step::Fail;
  }

  // Whatever cannot be built here ends in Stop and not in Fail, so "31/02/2024" still fits
  // "dd/mm/yyyy" but names no date. A date needs day, month and year together.
  Step Build() {
    const bool datePart = day_ > 0 || month_ > 0 || year_ > 0;
    if (datePart && !(day_ > 0 && month_ > 0 && year_ > 0)) return Step::Stop;
    const bool timePart = hour_ > 0 || minute_ > 0 || second_ > 0;
    if (!datePart && !timePart) return Step::Stop;
    // A time alone is placed on day 0. Midnight alone was turned away above, since its value would
    // be 0, the same as for no date.
    const QDate date = datePart ? QDate(year_, month_, day_) : QDate(1899, 12, 30);
    // The date type starts with the year 100; a smaller year names no date.
    if (!date.isValid() || date.year() < 100) return Step::Stop;
    // A weekday name that does not belong to the date leaves the entry without a date.
    if (weekday_ != 0 && date.dayOfWeek() != weekday_) return Step::Stop;
    result_ = ToOleDate(date, hour_, minute_, second_);
    return Step::Done;
  }

  const MaskEnvironment& env_;
  const QString t_;
  const QString m_;
  qsizetype ti_ = 0;
  qsizetype mi_ = 0;
  QString token_;
  QString v_;
  bool twelve_ = false;
  bool marker_ = false;
  bool minutes_ = false;
  bool boundary_ = false;
  bool ended_ = false;
  int day_ = 0, month_ = 0, year_ = 0, hour_ = 0, minute_ = 0, second_ = 0;
  int weekday_ = 0;
  double result_ = 0;
  QStringList names_[4];  // weekdays, weekday abbreviations, months, month abbreviations
};

QString TwoDigits(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

}  // namespace

bool IsAllDigits(const QString& s) {
  if (s.isEmpty()) return false;
  for (QChar c : s)
    if (!InRange(c, u'0', u'9')) return false;
  return true;
}

DateParse ParseDateText(const QString& text, const QString& mask, const MaskEnvironment& env) {
  return Parser(text, mask, env).Run();
}

QString FormatDate(double date, const QString& mask, const MaskLocale& locale) {
  if (mask.isEmpty()) return DateText(date, locale);
  DateParts p;
  if (!FromOleDate(date, &p)) RaiseError(errOverflow);

  const QString upper = Upper(mask);
  const bool twelve = IsTwelveHourMask(upper);
  // Hours 0 and 12 are both written as 12, and 15 as 3. The designator has to tell them apart, so
  // it is chosen from p.hour and not from this value.
  const int hour = twelve ? (p.hour % 12 == 0 ? 12 : p.hour % 12) : p.hour;
  const int weekday = p.date.dayOfWeek() - 1;  // Monday first
  const int month = p.date.month() - 1;

  QString out;
  bool minutes = false;  // follows the parser: next to a ":" M and MM are minutes
  bool marker = false;   // after the designator they are minutes too
  const qsizetype n = upper.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = upper[i];
    if (IsTokenLetter(c)) {
      qsizetype j = i;
      while (j < n && upper[j] == c) ++j;
      const qsizetype len = j - i;
      const bool colonNext = j < n && upper[j] == u':';
      const bool markerNext = MarkerAt(upper, j);
      // Looks both ways, at what was passed and at what follows, so that "hh:mm" and "mm:ss" both
      // write the minute.
      const bool asMinutes = minutes || marker || colonNext || markerNext;
      QString field;
      bool hasField = true;
      switch (c.unicode()) {
        case u'D':
          if (len == 1) field = QString::number(p.date.day());
          else if (len == 2) field = TwoDigits(p.date.day());
          else if (len == 3) field = NameAt(locale.dayAbbreviations, weekday);
          else if (len == 4) field = NameAt(locale.dayNames, weekday);
          else hasField = false;
          break;
        case u'M':
          if (len == 1) field = QString::number(asMinutes ? p.minute : p.date.month());
          else if (len == 2) field = TwoDigits(asMinutes ? p.minute : p.date.month());
          else if (len == 3) field = NameAt(locale.monthAbbreviations, month);
          else if (len == 4) field = NameAt(locale.monthNames, month);
          else hasField = false;
          break;
        case u'Y':
          if (len == 2) field = TwoDigits(p.date.year() % 100);
          else if (len == 4) field = QStringLiteral("%1").arg(p.date.year(), 4, 10, QLatin1Char('0'));
          else hasField = false;
          break;
        case u'H':
          if (len == 1) field = QString::number(hour);
          else if (len == 2) field = TwoDigits(hour);
          else hasField = false;
          break;
        case u'S':
          if (len == 1) field = QString::number(p.second);
          else if (len == 2) field = TwoDigits(p.second);
          else hasField = false;
          break;
      }
      // Copied from mask and not from upper, to keep the case of the letters; i is the same place
      // in both because Upper keeps the length.
      out += hasField ? field : mask.mid(i, len);
      if (colonNext) minutes = true;
      if (markerNext) {
        marker = true;
        minutes = false;
      }
      i = j;
      continue;
    }
    // A marker begins with A, which is no token letter, so it is caught here first; jumping over
    // it whole keeps its M letters from being read as a field.
    if (MarkerAt(upper, i)) {
      marker = true;
      minutes = false;
      out += p.hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
      i += QStringView(upper).mid(i).startsWith(u"AMPM") ? 4 : 5;
      continue;
    }
    out += mask[i];
    // After a designator, marker alone already makes every one- or two-letter M run minutes.
    if (!marker) minutes = c == u':';
    ++i;
  }
  return out;
}

QString DateText(double date, const MaskLocale& locale) {
  DateParts p;
  if (!FromOleDate(date, &p)) RaiseError(errOverflow);
  // Needed by both kinds of result: it is the whole text on day 0 and the second half on a day
  // with a time.
  const QString time = locale.textLocale.toString(QTime(p.hour, p.minute, p.second), locale.timeFormat);
  if (p.date == QDate(1899, 12, 30)) return time;
  QString text = locale.textLocale.toString(p.date, locale.shortDateFormat);
  if (p.hour != 0 || p.minute != 0 || p.second != 0) text += QLatin1Char(' ') + time;
  return text;
}

}  // namespace velmira
