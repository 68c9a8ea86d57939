#pragma once
// The base of the component ABI: result codes, interface identifiers and the reference-counted
// IUnknown that every object of a control library derives from.

#include <QUuid>
#include <cstdint>

namespace component {

using HRESULT = int32_t;
using DISPID = int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = int32_t(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = int32_t(0x80004002u);
inline constexpr HRESULT E_POINTER = int32_t(0x80004003u);
inline constexpr HRESULT E_FAIL = int32_t(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = int32_t(0x8000FFFFu);
inline constexpr HRESULT E_INVALIDARG = int32_t(0x80070057u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = int32_t(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = int32_t(0x80040111u);
inline constexpr HRESULT SELFREG_E_TYPELIB = int32_t(0x80040200u);
inline constexpr HRESULT SELFREG_E_CLASS = int32_t(0x80040201u);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = int32_t(0x80020003u);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = int32_t(0x80020005u);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = int32_t(0x80020006u);
inline constexpr HRESULT DISP_E_EXCEPTION = int32_t(0x80020009u);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = int32_t(0x8002000Eu);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = int32_t(0x8002000Fu);

inline constexpr bool Succeeded(HRESULT hr) { return hr >= 0; }
inline constexpr bool Failed(HRESULT hr) { return hr < 0; }

// The well-known dispatch identifiers.
inline constexpr DISPID DISPID_VALUE = 0;
inline constexpr DISPID DISPID_FONT = -512;
inline constexpr DISPID DISPID_UNKNOWN = -1;

// Interface identifiers of the ABI itself.
inline constexpr QUuid IID_IUnknown{0x2623539f, 0xb715, 0x4f77, 0x80, 0x55, 0xc7, 0xa9, 0x4d, 0x66, 0x61, 0x80};
inline constexpr QUuid IID_IDispatch{0x0b7725ad, 0xa290, 0x43e8, 0x86, 0x87, 0xde, 0x5b, 0x3d, 0xde, 0x8b, 0x70};
inline constexpr QUuid IID_IClassFactory{0xaa3fdd11, 0xc1ad, 0x4b1f, 0x88, 0x1e, 0x25, 0xbf, 0x5d, 0xa0, 0x42, 0x6c};
inline constexpr QUuid IID_IControl{0xea70ee7d, 0x2177, 0x42a7, 0xbb, 0xfe, 0x63, 0xa2, 0x05, 0xf7, 0xba, 0x75};
inline constexpr QUuid IID_IControlSite{0x26ab4f6c, 0xecfb, 0x4d9c, 0xaa, 0x4c, 0x7e, 0xa8, 0xe9, 0xe7, 0x8f, 0x60};
inline constexpr QUuid IID_IFont{0x373d380b, 0x8593, 0x4944, 0x89, 0x32, 0x24, 0x2d, 0x67, 0xea, 0x47, 0x52};
inline constexpr QUuid IID_IPicture{0xc22f3d6d, 0x78a4, 0x46c0, 0xb6, 0x70, 0x3c, 0x7e, 0x07, 0x6f, 0x19, 0xf1};
inline constexpr QUuid IID_IDataObject{0xcc0cf2fa, 0x995a, 0x4abd, 0x97, 0xa4, 0x4b, 0x18, 0x57, 0xee, 0x25, 0x22};
inline constexpr QUuid IID_ITypeLibProvider{0x171874d6, 0x99d7, 0x49c3, 0x96, 0x58, 0x40, 0xab, 0xc8, 0x84, 0xc8, 0xbe};

class IUnknown {
 public:
  // Returns S_OK with an added reference in *object, or E_NOINTERFACE with *object null.
  virtual HRESULT QueryInterface(const QUuid& iid, void** object) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

 protected:
  ~IUnknown() = default;
};

// An object that offers one interface (besides IUnknown) and deletes itself with its last
// reference; it starts with one reference, its creator's.
template <class Interface, const QUuid& Iid>
class SingleInterfaceObject : public Interface {
 public:
  HRESULT QueryInterface(const QUuid& iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == Iid) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t AddRef() override { return ++refs_; }
  uint32_t Release() override {
    const uint32_t r = --refs_;
    if (r == 0) delete this;
    return r;
  }

 protected:
  virtual ~SingleInterfaceObject() = default;

 private:
  uint32_t refs_ = 1;
};

}  // namespace component
