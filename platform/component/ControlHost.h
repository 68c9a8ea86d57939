#pragma once
// The container side of one control of a control library, as a Lumora dialog holds it: created
// by class identifier, loaded from the dialog's stored description, embedded in the dialog,
// driven by member name or dispatch identifier, and heard through event handlers.
//
//   mskCropWidth = component::ControlHost::Create("Velmira.MaskedTextBox", page);
//   mskCropWidth->On("Change", [this](component::Variant*, int) { CropChanged = true; });
//   mskCropWidth->On("LostFocus", [this](component::Variant*, int) { mskCropWidth_LostFocus(); });
//   mskCropWidth->Load({{"inputformat", 1}, {"mask", "##.##"}});
//   mskCropWidth->Move(240, 600, 1095, 375);
//   mskCropWidth->Put("Value", 2.5);
//   QString t = mskCropWidth->Get("Text").StringValue();
//
// The owner keeps the host in a member declared after everything its handlers use, so that
// the control is gone before they are: a control raises events (Hide) while its window is
// being destroyed.
//
// Failures throw RuntimeError: 429 when the class cannot be created, the member's own
// error (380, 13, ...) when it refuses, 438 for a member it does not have.

#include <QHash>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <vector>

#include "platform/component/Com.h"
#include "platform/component/PropertyBag.h"
#include "platform/component/TypeInfo.h"

class QMenu;
class QWidget;

namespace component {

// A container's menu, as a control's PopupMenu hands it back to the container.
inline constexpr QUuid IID_IHostMenu{0xea6e8edb, 0xe18a, 0x43c8, 0x84, 0x43, 0x16, 0x5a, 0xac, 0x49, 0xd2, 0x8c};
class IHostMenu : public IUnknown {
 public:
  virtual QMenu* Menu() = 0;

 protected:
  ~IHostMenu() = default;
};
// Wraps a menu of the container so that it can be passed to a control (one reference).
IHostMenu* CreateHostMenu(QMenu* menu);

class ControlHost {
 public:
  // Creates the control and embeds its surface in parent. Deleting the host closes the control
  // and removes its surface.
  static std::unique_ptr<ControlHost> Create(const QString& progId, QWidget* parent);
  ~ControlHost();
  ControlHost(const ControlHost&) = delete;
  ControlHost& operator=(const ControlHost&) = delete;

  // Hands the control its stored properties; "_extentx" and "_extenty" (hundredths of a
  // millimetre) are the container's own and give the control's extent.
  void Load(const PropertyBag& stored);
  // Writes the extent and the control's stored properties into bag.
  void Save(PropertyBag& bag);

  QWidget* Widget() const;
  IDispatch* Dispatch() const { return dispatch_.get(); }
  IControl* Control() const { return control_.get(); }

  // Placement inside the parent, in twips.
  void Move(double left, double top, double width, double height);
  void SetExtent(int32_t widthTwips, int32_t heightTwips);
  int32_t ExtentWidth() const;
  int32_t ExtentHeight() const;
  void SetFocus();

  // Members by name (without regard to case) or dispatch identifier.
  DISPID IdOf(const QString& member) const;
  Variant Get(const QString& member, std::vector<Variant> args = {});
  void Put(const QString& member, const Variant& value, std::vector<Variant> args = {});
  void PutRef(const QString& member, const Variant& object);
  Variant Call(const QString& member, std::vector<Variant> args = {});
  Variant Invoke(DISPID id, uint16_t kind, std::vector<Variant>& args);

  // Event handlers, by the event's name in the control's event interface, or "GotFocus" and
  // "LostFocus", the focus events the container adds to every control. The arguments are the
  // event's, by reference: what a handler writes into them goes back to the control.
  using Handler = std::function<void(Variant* args, int count)>;
  void On(const QString& event, Handler handler);
  void On(DISPID event, Handler handler);
  // The event's identifier in the control's event interface.
  DISPID EventId(const QString& event) const;

  // Change notices of stored properties, by member name.
  std::function<void(const QString& name)> onPropertyChanged;
  // Replaces the framework's own pop-up menu (the control's PopupMenu arguments, five of them,
  // omitted ones Missing).
  std::function<void(Variant* args, int count)> onPopupMenu;

 private:
  class Site;
  ControlHost();
  void FireEvent(DISPID id, Variant* args, int count);
  void Focus(bool gotFocus);
  void PopupMenu(Variant* args, int count);

  std::unique_ptr<Site> site_;
  ComPtr<IDispatch> dispatch_;
  ComPtr<IControl> control_;
  const InterfaceDesc* events_ = nullptr;
  QHash<DISPID, Handler> handlers_;
  Handler gotFocus_;
  Handler lostFocus_;
};

}  // namespace component
