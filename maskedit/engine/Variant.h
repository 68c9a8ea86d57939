#pragma once
// The typed value that the control's Value property reads and writes: empty, null, a Boolean, a
// whole number, a double, a date (a date value, see OleDate.h), a text, or an object reference
// that the engine never looks into.

#include <QString>
#include <cstdint>

#include "maskedit/engine/MaskEnvironment.h"

namespace velmira {

class Variant {
 public:
  enum class Type { Empty, Null, Boolean, Long, Double, Date, String, Object };

  Variant() = default;
  static Variant Null() { return Variant(Type::Null, 0); }
  static Variant FromBool(bool b) { return Variant(Type::Boolean, b ? -1 : 0); }
  static Variant FromLong(int32_t v) { return Variant(Type::Long, v); }
  static Variant FromDouble(double v) { return Variant(Type::Double, v); }
  static Variant FromDate(double v) { return Variant(Type::Date, v); }
  static Variant FromString(const QString& s) {
    Variant v(Type::String, 0);
    v.text_ = s;
    return v;
  }
  static Variant Object() { return Variant(Type::Object, 0); }

  Type type() const { return type_; }
  bool IsEmpty() const { return type_ == Type::Empty; }
  // The number of a Boolean (-1 or 0), whole number, double or date.
  double Number() const { return number_; }
  const QString& String() const { return text_; }

  bool operator==(const Variant& o) const {
    return type_ == o.type_ && number_ == o.number_ && text_ == o.text_;
  }

 private:
  Variant(Type t, double n) : type_(t), number_(n) {}
  Type type_ = Type::Empty;
  double number_ = 0;
  QString text_;
};

// The text of a value: a number as its number text, a date as its date text, a Boolean as
// "True" or "False", empty as "". Null raises "Invalid use of Null" (94), an object "Type
// mismatch" (13), a number that is not finite or a date out of range "Overflow" (6).
QString VariantText(const Variant& v, const MaskLocale& locale);

// Whether a value reads as a number: numbers, Booleans and empty do, texts when they are
// numeric; dates, null and objects do not. *number receives the value when it does.
bool VariantNumber(const Variant& v, const MaskLocale& locale, double* number);

}  // namespace velmira
