/*
 * Keeps the entry's format, mask, text and value in agreement and refuses by throwing when a write
 * would break that. SetValue turns its argument into text and hands it to SetText, which checks it
 * before it reaches the box. A box whose text really changes then calls TxtChange, which checks
 * again, recolours and raises Change, so Change comes before the "Text" notice. The fore colour is
 * shared state: Text reads the invalid colour as an empty entry. The date format also relies on
 * mdtmValue, which is handed to the full checks and read by Value.
 */
#include "maskedit/engine/MaskedTextModel.h"

#include <algorithm>

#include "maskedit/engine/DateParser.h"
#include "maskedit/engine/MaskEngine.h"
#include "maskedit/engine/NumberText.h"

namespace velmira {

namespace {
// A numeric mask without its sign position: the pattern that numbers are formatted through.
QString PatternOf(const QString& mask) { return mask.startsWith(u'-') ? mask.mid(1) : mask; }
}  // namespace

// The box is held by reference, so it must outlive the model.
MaskedTextModel::MaskedTextModel(TextBoxPort& box, MaskEnvironment environment)
    : txt(box), env(std::move(environment)) {}

void MaskedTextModel::Notify(const QString& name) {
  if (onPropertyChanged) onPropertyChanged(name);
}

// The new format is stored first because SetText and SetMask read it from the member. Should
// SetMask refuse the empty mask too, the new format stays but its notice is not sent.
void MaskedTextModel::SetInputFormat(int32_t venuInputFormat) {
  mdtmValue = 0;
  menuInputFormat = venuInputFormat;
  // Clearing takes the empty branch of SetText, which does no check against the old mask.
  if (venuInputFormat == mtbNumeric && !IsNumeric(txt.Text(), env.locale)) SetText(QString());
  // A mask that does not suit the new format, or that the text does not fit, is dropped.
  if (!TextMatchesMask(txt.Text(), mstrMask, menuInputFormat, env, &mdtmValue)) SetMask(QString());
  Notify(QStringLiteral("InputFormat"));
}

// The mask is tested on its own first, then against the text in the box. If only the second test
// fails, the old mask stays but the text is coloured invalid, so Text reads as empty until
// TxtChange or an accepted mask recolours it.
void MaskedTextModel::SetMask(const QString& vstrMask) {
  if (!IsValidMask(vstrMask, menuInputFormat, env)) RaiseError(errInvalidPattern);
  if (TextMatchesMask(txt.Text(), vstrMask, menuInputFormat, env, &mdtmValue)) {
    mstrMask = vstrMask;
    Notify(QStringLiteral("Mask"));
    txt.SetForeColor(kValidColor);
  } else {
    txt.SetForeColor(kInvalidColor);
    RaiseError(errInvalidPropertyValue);
  }
}

QString MaskedTextModel::Text() const {
  if (txt.ForeColor() == kInvalidColor) return QString();
  switch (menuInputFormat) {
    case mtbText:
    case mtbDate:
      return txt.Text();
    case mtbNumeric: {
      // The number is rewritten from its value, so a text parsed as 7.50 reads back as "7.5".
      const std::optional<double> v = ParseNumber(CompletePartialNumber(txt.Text(), env.locale), env.locale);
      return v ? NumberText(*v, env.locale) : QString();
    }
    default:
      return QString();
  }
}

void MaskedTextModel::SetText(const QString& vstrText) {
  // Clearing is accepted in all formats and under any mask, without a check.
  if (vstrText.isEmpty()) {
    txt.SetText(QString());
    Notify(QStringLiteral("Text"));
    return;
  }
  if (menuInputFormat == mtbNumeric) {
    const std::optional<double> number = ParseNumber(vstrText, env.locale);
    if (!number) RaiseError(errInvalidPropertyValue);
    QString r = QStringLiteral("0");
    if (mstrMask.isEmpty()) {
      r = NumberText(*number, env.locale);
    } else if (*number != 0) {
      // The number rounded to the decimals the mask allows. A number that rounds to nothing
      // through the mask (0.001 through "##.##") is taken as zero.
      const QString formatted = FormatNumberPattern(*number, PatternOf(mstrMask), env.locale);
      // 0.001 through "##.##" formats as a lone ".", which ParseNumber would refuse, so the digit
      // test has to come before the parse.
      if (std::any_of(formatted.begin(), formatted.end(), [](QChar c) { return c.isDigit(); })) {
        const std::optional<double> rounded = ParseNumber(formatted, env.locale);
        if (!rounded) RaiseError(errOverflow);
        // Parsing and rewriting removes what the pattern leaves behind: 12 formats as "12." and is
        // stored as "12".
        r = NumberText(*rounded, env.locale);
      }
    }
    // At the very end of the range of a double, 15 significant digits round beyond it; such a
    // text would never read back as a number.
    if (!IsNumeric(r, env.locale)) RaiseError(errOverflow);
    // The mask is tested on the rounded text: 12.345 under "##.##" is checked as "12.35", so
    // surplus decimals alone are no reason to refuse.
    if (!mstrMask.isEmpty() && !TextMatchesMask(r, mstrMask, mtbNumeric, env))
      RaiseError(errInvalidPropertyValue);
    txt.SetText(r);
    Notify(QStringLiteral("Text"));
    return;
  }
  // The check comes before the write, so a refused text never reaches the box.
  if (!TextMatchesMask(vstrText, mstrMask, menuInputFormat, env, &mdtmValue))
    RaiseError(errInvalidPropertyValue);
  txt.SetText(vstrText);
  Notify(QStringLiteral("Text"));
}

// Without a mask the result has the type of the format: text, double or date. With a mask it is
// text, and numbers and dates are formatted through that mask instead of the stored one.
Variant MaskedTextModel::Value(const QString& vstrMask) const {
  if (vstrMask.isEmpty()) {
    switch (menuInputFormat) {
      case mtbText:
        return Variant::FromString(txt.Text());  // the raw text, also while it is shown invalid
      case mtbNumeric: {
        const std::optional<double> v = ParseNumber(Text(), env.locale);
        // Text gives "" for an entry that is coloured invalid, so such an entry ends here too
        // instead of yielding a number.
        if (!v) RaiseError(errTypeMismatch);
        return Variant::FromDouble(*v);
      }
      case mtbDate:
        return Variant::FromDate(mdtmValue);
      default:
        return Variant();
    }
  }
  switch (menuInputFormat) {
    case mtbText:
      // A text has no value behind it that could be formatted anew, so only the entry's own mask
      // is accepted.
      if (vstrMask != mstrMask) RaiseError(errInvalidPropertyValue);
      return Variant::FromString(Text());
    case mtbNumeric: {
      const std::optional<double> v = ParseNumber(Text(), env.locale);
      if (!v) RaiseError(errTypeMismatch);
      return Variant::FromString(FormatNumberPattern(*v, PatternOf(vstrMask), env.locale));
    }
    case mtbDate:
      return Variant::FromString(FormatDate(mdtmValue, vstrMask, env.locale));
    default:
      return Variant();
  }
}

void MaskedTextModel::SetValue(const Variant& vvntValue, const QString& vstrMask) {
  const bool isDate = vvntValue.type() == Variant::Type::Date;
  if (vstrMask.isEmpty()) {
    switch (menuInputFormat) {
      case mtbText:
      case mtbNumeric:
        SetText(VariantText(vvntValue, env.locale));
        return;
      case mtbDate:
        // A date is written through the stored mask, because its plain date text need not fit that
        // mask.
        if (isDate && !mstrMask.isEmpty()) SetText(FormatDate(vvntValue.Number(), mstrMask, env.locale));
        else SetText(VariantText(vvntValue, env.locale));
        return;
      default:
        return;
    }
  }
  switch (menuInputFormat) {
    case mtbText:
      if (vstrMask != mstrMask) RaiseError(errInvalidPropertyValue);
      SetText(VariantText(vvntValue, env.locale));
      return;
    case mtbNumeric: {
      double number = 0;
      // VariantNumber turns down dates, null and objects, so with a mask these all give the same
      // error, whereas the path without a mask raises the errors of VariantText.
      if (!VariantNumber(vvntValue, env.locale, &number)) RaiseError(errInvalidPropertyValue);
      SetText(NumberText(number, env.locale));
      return;
    }
    case mtbDate: {
      // An empty mask formats a date as its date text.
      if (isDate) {
        SetText(FormatDate(vvntValue.Number(), mstrMask, env.locale));
      } else {
        // Two masks are at work: vstrMask tells how to read the incoming text, and mstrMask how
        // the entry writes the date.
        const DateParse parsed = ParseDateText(VariantText(vvntValue, env.locale), vstrMask, env);
        SetText(FormatDate(parsed.date, mstrMask, env.locale));
      }
      return;
    }
    default:
      return;
  }
}

void MaskedTextModel::SetOnInvalidEntry(int32_t venuOnInvalidEntry) {
  menuOnInvalidEntry = venuOnInvalidEntry;
  Notify(QStringLiteral("OnInvalidEntry"));
}

void MaskedTextModel::TxtChange() {
  // The check and the colour come before onChange, so a handler that reads Text sees the state of
  // the new text.
  const bool valid = TextMatchesMask(txt.Text(), mstrMask, menuInputFormat, env, &mdtmValue);
  txt.SetForeColor(valid ? kValidColor : kInvalidColor);
  if (onChange) onChange();
}

bool MaskedTextModel::CheckText() {
  // Unlike TxtChange, this neither recolours the text nor raises Change.
  return TextMatchesMask(txt.Text(), mstrMask, menuInputFormat, env, &mdtmValue);
}

bool MaskedTextModel::FitsSoFar(const QString& candidate) const {
  // No date is handed over here, so trying out a keystroke leaves mdtmValue alone.
  return TextMatchesMaskSoFar(candidate, mstrMask, menuInputFormat, env);
}

QString MaskedTextModel::DeleteCandidate(const QString& text, int selStart, int selLength) {
  const qsizetype n = text.size();
  const qsizetype s = std::clamp<qsizetype>(selStart, 0, n);
  const qsizetype l = std::clamp<qsizetype>(selLength, 0, n - s);
  // A selection is removed as a whole; at the end of the text nothing follows the caret, so the
  // text stays as it is. Otherwise the character after the caret goes: "abc" with the caret at 1
  // gives "ac".
  if (l > 0 || s == n) return text.left(s) + text.mid(s + l);
  return text.left(s) + text.mid(s + 1);
}

QString MaskedTextModel::KeyPressCandidate(const QString& text, int selStart, int selLength,
                                           char16_t keyAscii) {
  const qsizetype n = text.size();
  const qsizetype s = std::clamp<qsizetype>(selStart, 0, n);
  const qsizetype l = std::clamp<qsizetype>(selLength, 0, n - s);
  if (keyAscii == 8) {
    // Backspace takes the character before the caret: "abc" with the caret at 2 gives "ac". With a
    // selection only the selection goes, and at the start without one nothing changes.
    if (s != 0 && l == 0) return text.left(s - 1) + text.mid(s);
    return text.left(s) + text.mid(s + l);
  }
  return text.left(s) + QChar(keyAscii) + text.mid(s + l);
}

}  // namespace velmira
