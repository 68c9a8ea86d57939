/*
 * Turns a typed value into text or into a number for the entry. VariantText raises an error for
 * what has no text, while VariantNumber reports failure through its result and then leaves the
 * target untouched.
 */
#include "maskedit/engine/Variant.h"

#include <cmath>

#include "platform/error/RuntimeError.h"
#include "maskedit/engine/DateParser.h"
#include "maskedit/engine/NumberText.h"

namespace velmira {

QString VariantText(const Variant& v, const MaskLocale& locale) {
  switch (v.type()) {
    case Variant::Type::Empty: return QString();
    case Variant::Type::Null: RaiseError(errInvalidUseOfNull);
    case Variant::Type::Boolean:
      // The text of a Boolean is a word, but VariantNumber reads the same value as -1 or 0.
      return v.Number() != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case Variant::Type::Long:
    case Variant::Type::Double:
      // NumberText would write infinity or NaN as "0", so they are refused first.
      if (!std::isfinite(v.Number())) RaiseError(errOverflow);
      return NumberText(v.Number(), locale);
    case Variant::Type::Date: return DateText(v.Number(), locale);
    case Variant::Type::String: return v.String();
    case Variant::Type::Object: RaiseError(errTypeMismatch);
  }
  RaiseError(errTypeMismatch);
}

bool VariantNumber(const Variant& v, const MaskLocale& locale, double* number) {
  switch (v.type()) {
    case Variant::Type::Empty:
      *number = 0;
      return true;
    case Variant::Type::Boolean:
    case Variant::Type::Long:
    case Variant::Type::Double:
      if (!std::isfinite(v.Number())) return false;
      *number = v.Number();
      return true;
    case Variant::Type::String: {
      const std::optional<double> d = ParseNumber(v.String(), locale);
      if (!d) return false;
      *number = *d;
      return true;
    }
    // A date is not taken as a number, although it is stored as one.
    default:
      return false;
  }
}

}  // namespace velmira
