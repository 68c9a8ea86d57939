#pragma once
// MaskedTextBox, the one control class of Velmira: a surface entirely covered by one native
// text box `txt`, driven by its container through dispatch identifiers. The mask engine keeps
// the entry's rules (InputFormat, Mask, Text, Value, OnInvalidEntry); this class adds the
// frame around it: the members that pass straight through to `txt`, the keystroke filter and
// the focus-loss handling, the event relays, the sizing rule and the stored properties.

#include <QPointer>
#include <memory>

#include "maskedit/control/TextBox.h"
#include "maskedit/engine/MaskedTextModel.h"
#include "platform/component/Com.h"

namespace velmira {

class MaskedTextBox final : public component::IDispatch, public component::IControl {
 public:
  // Needs a running QApplication; the new object carries one reference.
  MaskedTextBox();

  component::HRESULT QueryInterface(const QUuid& iid, void** object) override;
  uint32_t AddRef() override;
  uint32_t Release() override;

  component::HRESULT GetIDOfName(const QString& name, component::DISPID* id) override;
  component::HRESULT Invoke(component::DISPID id, uint16_t kind, component::Variant* args, int count,
                            component::Variant* result, component::ExcepInfo* excep) override;
  const component::TypeLibrary* GetTypeLibrary() override;

  component::HRESULT SetSite(component::IControlSite* site) override;
  QWidget* Widget() override;
  component::HRESULT Load(component::IPropertyBag* bag) override;
  component::HRESULT Save(component::IPropertyBag* bag) override;
  component::HRESULT SetExtent(int32_t widthTwips, int32_t heightTwips) override;
  component::HRESULT GetExtent(int32_t* widthTwips, int32_t* heightTwips) override;
  component::HRESULT Close() override;

 private:
  class Surface;
  struct Link;

  ~MaskedTextBox();

  component::Variant Get(component::DISPID id, component::Variant* args, int count);
  void Put(component::DISPID id, component::Variant* args, int count);
  void Call(component::DISPID id, component::Variant* args, int count);
  void PropertyChanged(const char* name);
  void PutMouseIcon(const component::Variant& value);

  // Fires an event at the container; false when the control was closed meanwhile.
  bool RaiseEvent(component::DISPID id, component::Variant* args = nullptr, int count = 0);

  void txt_Change();
  void txt_KeyDown(int16_t& KeyCode, int16_t& Shift);
  void txt_KeyPress(int16_t& KeyAscii);
  void txt_KeyUp(int16_t& KeyCode, int16_t& Shift);
  void txt_GotFocus();
  void txt_LostFocus();
  void txt_Validate(bool& Cancel);
  void txt_Mouse(component::DISPID id, int16_t& Button, int16_t& Shift, float& X, float& Y);

  void UserControl_Resize();
  void ChangeExtent(int32_t widthTwips, int32_t heightTwips);
  void SurfaceResized();

  void ReadProperties(component::IPropertyBag* bag);
  void WriteProperties(component::IPropertyBag* bag);

  uint32_t refs_ = 1;
  std::shared_ptr<Link> link_;
  QPointer<Surface> surface_;
  QPointer<TextBox> txt;
  std::unique_ptr<MaskedTextModel> model;
  // The control's own font: the defaults of the stored font properties.
  component::ComPtr<component::IFont> font_;
  component::ComPtr<component::IControlSite> site_;
  int32_t mlngResizeDepth = 0;
  int32_t extentWidth_ = 1215;
  int32_t extentHeight_ = 315;
  bool applyingExtent_ = false;
  bool focusReported_ = false;
  int eventDepth_ = 0;
};

}  // namespace velmira
