/*
 * Converts between the component side's variants, the plain C++ types the control's properties
 * take and the mask engine's own value type. Most numeric conversions go through NumberOf, which
 * reads texts by the locale passed in, and then apply their own rounding and range test. A value
 * that does not convert or does not fit raises a run-time error instead of being clipped. ToText
 * goes through the engine's value type, so the engine's text rules decide how a value is written.
 */
#include "maskedit/control/Coerce.h"

#include <cmath>
#include <limits>

#include "platform/error/RuntimeError.h"
#include "maskedit/engine/NumberText.h"

namespace velmira {

using component::VarType;

namespace {

// The number a value stands for, as automation reads it: numbers and Booleans as they are,
// texts when they are numeric (or read "True"/"False"), Empty as 0.
double NumberOf(const component::Variant& v, const MaskLocale& locale) {
  switch (v.Type()) {
    case component::VT_EMPTY: return 0;
    case component::VT_NULL: RaiseError(errInvalidUseOfNull);
    case component::VT_BSTR: {
      if (const std::optional<double> d = ParseNumber(v.StringValue(), locale)) return *d;
      const QString t = v.StringValue().trimmed();
      // True counts as -1 in automation, so ToLong of the text "True" gives -1, not 1.
      if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return -1;
      if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return 0;
      RaiseError(errTypeMismatch);
    }
    default:
      if (v.IsNumber()) return v.Number();
      RaiseError(errTypeMismatch);
  }
}

}  // namespace

int32_t ToLong(const component::Variant& v, const MaskLocale& locale) {
  if (v.Type() == component::VT_I2 || v.Type() == component::VT_I4) return v.LongValue();
  // Whole-number conversions round halves to the even neighbour.
  const double r = std::nearbyint(NumberOf(v, locale));
  // NaN fails both comparisons, so without the isfinite test it would reach the cast, which is
  // undefined for it. The test sees the rounded value: 2147483647.4 passes as 2147483647, while
  // 2147483647.5 rounds up and is refused.
  if (!std::isfinite(r) || r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max())
    RaiseError(errOverflow);
  return int32_t(r);
}

int16_t ToShort(int32_t value) {
  if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max())
    RaiseError(errOverflow);
  return int16_t(value);
}

bool ToBool(const component::Variant& v, const MaskLocale& locale) {
  if (v.Type() == component::VT_BOOL) return v.BoolValue();
  // Nothing is rounded here: 0.4 is True, although ToLong makes it 0.
  return NumberOf(v, locale) != 0;
}

double ToDouble(const component::Variant& v, const MaskLocale& locale) { return NumberOf(v, locale); }

float ToSingle(const component::Variant& v, const MaskLocale& locale) {
  const double d = NumberOf(v, locale);
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) RaiseError(errOverflow);
  return float(d);
}

QString ToText(const component::Variant& v, const MaskLocale& locale) {
  if (v.Type() == component::VT_R4) return VariantText(Variant::FromDouble(double(v.Number())), locale);
  return VariantText(ToEngine(v), locale);
}

uint32_t ToColor(const component::Variant& v, const MaskLocale& locale) {
  if (v.Type() == component::VT_I2 || v.Type() == component::VT_I4) return uint32_t(v.LongValue());
  const double r = std::nearbyint(NumberOf(v, locale));
  // Both readings of a 32-bit pattern are accepted: 0x80000005 may come as 2147483653 or as
  // -2147483643.
  if (!std::isfinite(r) || r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<uint32_t>::max())
    RaiseError(errOverflow);
  // A negative double goes through int32_t because a direct cast to unsigned is undefined; -1
  // becomes 0xFFFFFFFF.
  return r < 0 ? uint32_t(int32_t(r)) : uint32_t(r);
}

Variant ToEngine(const component::Variant& v) {
  switch (v.Type()) {
    case component::VT_EMPTY: return Variant();
    case component::VT_NULL: return Variant::Null();
    case component::VT_I2:
    case component::VT_I4: return Variant::FromLong(v.LongValue());
    case component::VT_R4:
    case component::VT_R8: return Variant::FromDouble(v.Number());
    case component::VT_DATE: return Variant::FromDate(v.Number());
    case component::VT_BSTR: return Variant::FromString(v.StringValue());
    case component::VT_BOOL: return Variant::FromBool(v.BoolValue());
    // The pointer does not cross over: the engine learns only that there was an object, and
    // FromEngine gives back a null one.
    case component::VT_DISPATCH:
    case component::VT_UNKNOWN: return Variant::Object();
    default: RaiseError(errTypeMismatch);
  }
}

component::Variant FromEngine(const Variant& v) {
  switch (v.type()) {
    case Variant::Type::Empty: return component::Variant();
    case Variant::Type::Null: return component::Variant::Null();
    case Variant::Type::Boolean: return component::Variant::Bool(v.Number() != 0);
    case Variant::Type::Long: return component::Variant::Long(int32_t(v.Number()));
    case Variant::Type::Double: return component::Variant::Double(v.Number());
    case Variant::Type::Date: return component::Variant::Date(v.Number());
    case Variant::Type::String: return component::Variant::String(v.String());
    case Variant::Type::Object: return component::Variant::Object(nullptr);
  }
  return component::Variant();
}

}  // namespace velmira
