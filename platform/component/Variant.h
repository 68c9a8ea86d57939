#pragma once
// The small variant type of the component ABI: what a dispatch call, an event or a property bag
// passes. It keeps the automation type of the value (a 16-bit whole number is not a 32-bit one)
// and holds an object by a counted reference. Accessors read the value as stored, widening
// numbers; the coercions that automation applies to arguments belong to the callee.

#include <QString>
#include <cstdint>
#include <utility>

#include "platform/component/Unknown.h"

namespace component {

enum VarType : uint16_t {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,  // with DISP_E_PARAMNOTFOUND: an optional argument that was left out
  VT_BOOL = 11,
  VT_VARIANT = 12,  // in type descriptions only: any of the others
  VT_UNKNOWN = 13,
  VT_VOID = 24,          // in type descriptions only: no value
  VT_USERDEFINED = 29,   // in type descriptions only: an enumeration or object type named beside it
};

inline constexpr int32_t DISP_E_PARAMNOTFOUND = int32_t(0x80020004u);

class Variant {
 public:
  Variant() = default;
  Variant(int32_t v) : vt_(VT_I4) { i4_ = v; }
  Variant(double v) : vt_(VT_R8) { r8_ = v; }
  Variant(bool v) : vt_(VT_BOOL) { b_ = v; }
  Variant(const QString& s) : vt_(VT_BSTR), str_(s) {}
  Variant(const char* s) : vt_(VT_BSTR), str_(QString::fromUtf8(s)) {}

  static Variant Short(int16_t v) { Variant r; r.vt_ = VT_I2; r.i2_ = v; return r; }
  static Variant Long(int32_t v) { return Variant(v); }
  static Variant Single(float v) { Variant r; r.vt_ = VT_R4; r.r4_ = v; return r; }
  static Variant Double(double v) { return Variant(v); }
  static Variant Date(double v) { Variant r; r.vt_ = VT_DATE; r.r8_ = v; return r; }
  static Variant Bool(bool v) { return Variant(v); }
  static Variant String(const QString& s) { return Variant(s); }
  static Variant Null() { Variant r; r.vt_ = VT_NULL; return r; }
  static Variant Missing() { Variant r; r.vt_ = VT_ERROR; r.i4_ = DISP_E_PARAMNOTFOUND; return r; }
  // An object reference (null means Nothing); the variant holds its own reference.
  static Variant Object(IUnknown* object) {
    Variant r;
    r.vt_ = VT_DISPATCH;
    r.obj_ = object;
    if (object) object->AddRef();
    return r;
  }

  Variant(const Variant& o) : vt_(o.vt_), str_(o.str_) {
    CopyScalar(o);
    if (IsObject() && obj_) obj_->AddRef();
  }
  Variant(Variant&& o) noexcept : vt_(o.vt_), str_(std::move(o.str_)) {
    CopyScalar(o);
    o.vt_ = VT_EMPTY;
    o.obj_ = nullptr;
  }
  Variant& operator=(const Variant& o) {
    if (this != &o) {
      Variant copy(o);
      Swap(copy);
    }
    return *this;
  }
  Variant& operator=(Variant&& o) noexcept {
    Variant moved(std::move(o));
    Swap(moved);
    return *this;
  }
  ~Variant() {
    if (IsObject() && obj_) obj_->Release();
  }

  VarType Type() const { return vt_; }
  bool IsEmpty() const { return vt_ == VT_EMPTY; }
  bool IsNull() const { return vt_ == VT_NULL; }
  bool IsMissing() const { return vt_ == VT_ERROR && i4_ == DISP_E_PARAMNOTFOUND; }
  bool IsObject() const { return vt_ == VT_DISPATCH || vt_ == VT_UNKNOWN; }
  bool IsString() const { return vt_ == VT_BSTR; }
  bool IsNumber() const {
    return vt_ == VT_I2 || vt_ == VT_I4 || vt_ == VT_R4 || vt_ == VT_R8 || vt_ == VT_DATE || vt_ == VT_BOOL;
  }

  // The value as stored: numbers widened (true is -1), 0 for anything that is not a number.
  double Number() const {
    switch (vt_) {
      case VT_I2: return i2_;
      case VT_I4: return i4_;
      case VT_R4: return r4_;
      case VT_R8:
      case VT_DATE: return r8_;
      case VT_BOOL: return b_ ? -1 : 0;
      default: return 0;
    }
  }
  int32_t LongValue() const { return vt_ == VT_I2 ? i2_ : vt_ == VT_I4 ? i4_ : int32_t(Number()); }
  int16_t ShortValue() const { return vt_ == VT_I2 ? i2_ : int16_t(LongValue()); }
  bool BoolValue() const { return vt_ == VT_BOOL ? b_ : Number() != 0; }
  // The text of a string; "" for anything else.
  const QString& StringValue() const { return str_; }
  IUnknown* ObjectValue() const { return IsObject() ? obj_ : nullptr; }
  int32_t ErrorValue() const { return vt_ == VT_ERROR ? i4_ : 0; }

  // The object as one of its interfaces, with a reference the caller releases; null when the
  // variant holds no object or the object lacks the interface.
  template <class T>
  T* QueryObject(const QUuid& iid) const {
    void* p = nullptr;
    if (ObjectValue() && ObjectValue()->QueryInterface(iid, &p) == 0) return static_cast<T*>(p);
    return nullptr;
  }

  bool operator==(const Variant& o) const {
    if (vt_ != o.vt_) return false;
    switch (vt_) {
      case VT_EMPTY:
      case VT_NULL: return true;
      case VT_BSTR: return str_ == o.str_;
      case VT_DISPATCH:
      case VT_UNKNOWN: return obj_ == o.obj_;
      case VT_ERROR: return i4_ == o.i4_;
      case VT_BOOL: return b_ == o.b_;
      default: return Number() == o.Number();
    }
  }
  bool operator!=(const Variant& o) const { return !(*this == o); }

 private:
  void CopyScalar(const Variant& o) {
    switch (o.vt_) {
      case VT_I2: i2_ = o.i2_; break;
      case VT_I4:
      case VT_ERROR: i4_ = o.i4_; break;
      case VT_R4: r4_ = o.r4_; break;
      case VT_R8:
      case VT_DATE: r8_ = o.r8_; break;
      case VT_BOOL: b_ = o.b_; break;
      case VT_DISPATCH:
      case VT_UNKNOWN: obj_ = o.obj_; break;
      default: r8_ = 0; break;
    }
  }
  void Swap(Variant& o) noexcept {
    std::swap(vt_, o.vt_);
    std::swap(str_, o.str_);
    std::swap(raw_, o.raw_);
  }

  VarType vt_ = VT_EMPTY;
  union {
    int16_t i2_;
    int32_t i4_;
    float r4_;
    double r8_;
    bool b_;
    IUnknown* obj_;
    unsigned char raw_[8] = {};
  };
  QString str_;
};

// A counted reference to an interface, released when it goes.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Takes over a reference the caller already holds (from QueryInterface or a creator).
  static ComPtr Adopt(T* p) {
    ComPtr r;
    r.p_ = p;
    return r;
  }
  // Adds a reference of its own.
  static ComPtr Share(T* p) {
    if (p) p->AddRef();
    return Adopt(p);
  }
  ComPtr(const ComPtr& o) : p_(o.p_) {
    if (p_) p_->AddRef();
  }
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ComPtr& operator=(ComPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~ComPtr() { Reset(); }
  void Reset() {
    if (p_) std::exchange(p_, nullptr)->Release();
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For out-parameters: releases what it held and gives the slot.
  void** Out() {
    Reset();
    return reinterpret_cast<void**>(&p_);
  }

 private:
  T* p_ = nullptr;
};

}  // namespace component
