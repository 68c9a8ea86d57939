#pragma once
// The small component ABI that Lumora shares with the control libraries it loads.
//
// A control library is a shared object that exports four C entry points (see Server below) and
// hands out reference-counted objects through abstract interfaces. Both sides are built by the
// same compiler against the same Qt, so the interfaces are plain C++ abstract classes and may
// pass QString and QWidget* across; no C++ exception ever crosses the boundary: a failure comes
// back as an HRESULT, and a member's refusal as DISP_E_EXCEPTION with an ExcepInfo that carries
// the automation error number and its description.

#include <QString>
#include <QUuid>
#include <cstdint>

#include "platform/component/Unknown.h"
#include "platform/component/Variant.h"

class QWidget;
class QMimeData;
class QImage;
class QFont;

namespace component {

// How a member is reached through IDispatch::Invoke.
enum InvokeKind : uint16_t {
  DISPATCH_METHOD = 1,
  DISPATCH_PROPERTYGET = 2,
  DISPATCH_PROPERTYPUT = 4,
  DISPATCH_PROPERTYPUTREF = 8,
};

// A member's refusal: the automation error number (6, 13, 93, 380, ...) and its description.
struct ExcepInfo {
  int32_t number = 0;
  QString source;
  QString description;
};

struct TypeLibrary;

// Late binding by dispatch identifier. The arguments are passed in their declared order (the
// first argument first); a put or putref passes the new value last. Every argument is passed
// by reference: the callee may write into it, which is how events hand values back.
class IDispatch : public IUnknown {
 public:
  // The identifier of a member or event by name, compared without regard to case.
  virtual HRESULT GetIDOfName(const QString& name, DISPID* id) = 0;
  virtual HRESULT Invoke(DISPID id, uint16_t kind, Variant* args, int count, Variant* result,
                         ExcepInfo* excep) = 0;
  // The type library that describes this object's class.
  virtual const TypeLibrary* GetTypeLibrary() = 0;

 protected:
  ~IDispatch() = default;
};

class IClassFactory : public IUnknown {
 public:
  virtual HRESULT CreateInstance(IUnknown* outer, const QUuid& iid, void** object) = 0;
  virtual HRESULT LockServer(bool lock) = 0;

 protected:
  ~IClassFactory() = default;
};

// Reaches a library's type library without creating an instance (the class object offers it).
class ITypeLibProvider : public IUnknown {
 public:
  virtual const TypeLibrary* GetTypeLibrary() = 0;

 protected:
  ~ITypeLibProvider() = default;
};

// The named values a container keeps for one control instance in its form description.
// Read gives the stored value, or the default when the name is absent; Write stores a value,
// the default telling the bag what it may leave out. Names compare without regard to case.
class IPropertyBag {
 public:
  virtual HRESULT Read(const QString& name, const Variant& defaultValue, Variant* value) = 0;
  virtual HRESULT Write(const QString& name, const Variant& value, const Variant& defaultValue) = 0;

 protected:
  ~IPropertyBag() = default;
};

// What a container offers each control it holds.
class IControlSite : public IUnknown {
 public:
  // A stored property changed through the control's own member (the member's name).
  virtual void OnPropertyChanged(const QString& name) = 0;
  // Raises an event of the control's default source interface at the container. Returns after
  // the container's handler; what the handler wrote into args is what the control goes on with.
  virtual void FireEvent(DISPID id, Variant* args, int count) = 0;
  // The input focus entered (true) or left (false) the control as a whole.
  virtual void OnFocus(bool gotFocus) = 0;
  // Shows a menu of the container for the control; omitted arguments are Variant::Missing().
  virtual HRESULT ShowPopupMenu(Variant* args, int count) = 0;

 protected:
  ~IControlSite() = default;
};

// The container's side of a control object: its site, its surface, its stored properties and
// its extent. Extents are in twips.
class IControl : public IUnknown {
 public:
  virtual HRESULT SetSite(IControlSite* site) = 0;
  // The control's surface; the container parents and places it. Owned by the control.
  virtual QWidget* Widget() = 0;
  virtual HRESULT Load(IPropertyBag* bag) = 0;
  virtual HRESULT Save(IPropertyBag* bag) = 0;
  virtual HRESULT SetExtent(int32_t widthTwips, int32_t heightTwips) = 0;
  virtual HRESULT GetExtent(int32_t* widthTwips, int32_t* heightTwips) = 0;
  // Drops the site and destroys the surface; the object answers nothing afterwards.
  virtual HRESULT Close() = 0;

 protected:
  ~IControl() = default;
};

// Told by a font object after each change of one of its attributes.
class IFontNotify {
 public:
  virtual void FontChanged() = 0;

 protected:
  ~IFontNotify() = default;
};

// The standard font object: shared by reference between a container and its controls.
class IFont : public IUnknown {
 public:
  virtual QString Name() = 0;
  virtual void SetName(const QString& name) = 0;
  virtual double Size() = 0;  // points
  virtual void SetSize(double points) = 0;
  virtual bool Bold() = 0;
  virtual void SetBold(bool bold) = 0;
  virtual bool Italic() = 0;
  virtual void SetItalic(bool italic) = 0;
  virtual bool Underline() = 0;
  virtual void SetUnderline(bool underline) = 0;
  virtual bool Strikethrough() = 0;
  virtual void SetStrikethrough(bool strikethrough) = 0;
  virtual int16_t Weight() = 0;  // 400 regular, 700 bold
  virtual void SetWeight(int16_t weight) = 0;
  virtual QFont ToQFont() = 0;
  virtual void Advise(IFontNotify* sink) = 0;
  virtual void Unadvise(IFontNotify* sink) = 0;

 protected:
  ~IFont() = default;
};

// The standard picture object (a mouse icon, for instance).
class IPicture : public IUnknown {
 public:
  virtual QImage Image() = 0;

 protected:
  ~IPicture() = default;
};

// The data of a drag and drop, handed between a control and its container unopened.
class IDataObject : public IUnknown {
 public:
  virtual QMimeData* MimeData() = 0;

 protected:
  ~IDataObject() = default;
};

// The entry points every control library exports.
extern "C" {
using DllGetClassObjectFn = HRESULT (*)(const QUuid* clsid, const QUuid* iid, void** object);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();
}

}  // namespace component
