/*
 * Joins a text box widget and a mask model into one automation control. A container's calls enter
 * at Invoke, are checked against the type library and go to Get, Put or Call, which work on the
 * box or the model. Events run the other way, from the box through a shared link to the txt_
 * handlers and RaiseEvent, and on to the site; what a handler leaves in the arguments is copied
 * back to the box. Container code may close or release the control while it runs, so references
 * are held around such calls and the box and link are tested again afterwards.
 */
#include "maskedit/control/MaskedTextBox.h"

#include <QApplication>
#include <QHideEvent>
#include <QShowEvent>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "maskedit/control/Coerce.h"
#include "maskedit/control/Server.h"
#include "maskedit/control/TypeLibrary.h"
#include "platform/error/RuntimeError.h"
#include "platform/component/StdObjects.h"
#include "platform/ui/Twips.h"

namespace velmira {

using component::ComPtr;
using component::DISPID;
using component::HRESULT;
using V = component::Variant;

// The text box's callbacks reach the control through this link, which the control cuts when it
// closes: the box may outlive it for a moment (deleted later when it closes inside an event).
struct MaskedTextBox::Link {
  // Null once Close has run. The relays test it before they touch the control, and the interface
  // methods read it as the sign that the control is closed.
  MaskedTextBox* box = nullptr;
};

// The control's surface, the widget the container places. It only tells the control of its
// extent changes and of being shown, hidden and painted.
class MaskedTextBox::Surface : public QWidget {
 public:
  // The surface takes no focus by click or Tab; setFocus on it goes to the text box, which the
  // constructor makes its focus proxy.
  explicit Surface(MaskedTextBox* owner) : owner_(owner) { setFocusPolicy(Qt::NoFocus); }
  // Close clears this before the surface is deleted, which may happen later, so events that arrive
  // in between find no control.
  MaskedTextBox* owner_;

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    // This also runs when ChangeExtent resizes the surface; SurfaceResized recognises that case
    // and leaves the extent alone.
    if (owner_) owner_->SurfaceResized();
  }
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, as when a window is minimised or restored,
    // and raise nothing. Show and Hide stand for changes made within the program.
    if (owner_ && !event->spontaneous()) owner_->RaiseEvent(eventid::Show);
  }
  void hideEvent(QHideEvent* event) override {
    QWidget::hideEvent(event);
    if (owner_ && !event->spontaneous()) owner_->RaiseEvent(eventid::Hide);
  }
  void paintEvent(QPaintEvent*) override {
    // Nothing to draw: the surface holds only the text box, which paints itself.
    if (owner_) owner_->RaiseEvent(eventid::Paint);
  }
};

namespace {

// By-reference arguments carry numbers; they are read back without regional settings.
const MaskLocale& Plain() {
  // Built at the first use and then shared by the four readers below.
  static const MaskLocale locale = MaskLocale::English();
  return locale;
}

// What a handler left in a by-reference argument, read back as the argument's type; a value
// that no longer fits keeps the old one.
int16_t ShortArg(const V& v, int16_t old) {
  try {
    // A handler that sets a key code to 70000 causes error 6 in ToShort, and the caller goes on
    // with the code it had. Null and unreadable texts end the same way.
    return ToShort(ToLong(v, Plain()));
  } catch (const RuntimeError&) {
    return old;
  }
}
int32_t LongArg(const V& v, int32_t old) {
  try {
    return ToLong(v, Plain());
  } catch (const RuntimeError&) {
    return old;
  }
}
bool BoolArg(const V& v, bool old) {
  try {
    return ToBool(v, Plain());
  } catch (const RuntimeError&) {
    return old;
  }
}
float SingleArg(const V& v, float old) {
  try {
    return ToSingle(v, Plain());
  } catch (const RuntimeError&) {
    return old;
  }
}

// Colours travel as signed Longs: 0x80000005 goes out as -2147483643, and ToColor turns that back
// into the same bits.
V Color(uint32_t c) { return V::Long(int32_t(c)); }

// With the top bit set these name system colours, not RGB values. ReadProperties and
// WriteProperties must use the same defaults, or a colour that a bag leaves out as default would
// load as another one.
constexpr uint32_t kWindowBackground = 0x80000005u;
constexpr uint32_t kWindowText = 0x80000008u;

}  // namespace

// Builds the parts in the order they need each other: the link, the default font, the surface, the
// text box inside it, and the model that works on the box. The relays are connected last, when
// everything they lead to exists.
MaskedTextBox::MaskedTextBox() : link_(std::make_shared<Link>()) {
  link_->box = this;
  // Counted until the destructor runs; DllCanUnloadNow answers S_FALSE as long as the count is
  // above zero.
  ServerObjectCreated();
  // The application's font at creation is kept as the default for the stored font properties. It
  // is not given to the text box here; ReadProperties does that when the bag holds no font.
  font_ = ComPtr<component::IFont>::Adopt(component::CreateStdFont(QApplication::font()));

  surface_ = new Surface(this);
  surface_->resize(ui::TwipsToPixelsX(extentWidth_), ui::TwipsToPixelsY(extentHeight_));
  txt = new TextBox(surface_);
  txt->move(0, 0);
  // A starting size in twips, 1440 to the inch: at 96 dpi a pixel is 15 twips, which makes 81 by
  // 21 pixels. UserControl_Resize fits the box to the control once the extent changes.
  txt->resize(ui::TwipsToPixelsX(1215), ui::TwipsToPixelsY(315));
  surface_->setFocusProxy(txt);

  model = std::make_unique<MaskedTextModel>(*txt, MaskEnvironment::System());
  // The control owns the model, so the model's callbacks may hold this directly. The text box can
  // outlive the control, which is why its relays go through the link.
  model->onPropertyChanged = [this](const QString& name) { PropertyChanged(name.toUtf8().constData()); };
  model->onChange = [this] { RaiseEvent(eventid::Change); };

  // The relays: each raises the event with the arguments it received, by reference.
  const std::shared_ptr<Link> link = link_;
  // Each relay keeps its own copy of the shared pointer, so the Link stays readable after the
  // control and its link_ are gone.
  TextBox::Events& on = txt->on;
  // This relay raises no event itself: the change goes to the model, and the container's Change
  // comes from the model's onChange.
  on.change = [link] {
    if (link->box) link->box->txt_Change();
  };
  on.keyDown = [link](int16_t& k, int16_t& s) {
    if (link->box) link->box->txt_KeyDown(k, s);
  };
  on.keyPress = [link](int16_t& k) {
    if (link->box) link->box->txt_KeyPress(k);
  };
  on.keyUp = [link](int16_t& k, int16_t& s) {
    if (link->box) link->box->txt_KeyUp(k, s);
  };
  on.dblClick = [link] {
    if (link->box) link->box->RaiseEvent(eventid::DblClick);
  };
  on.gotFocus = [link] {
    if (link->box) link->box->txt_GotFocus();
  };
  on.lostFocus = [link] {
    if (link->box) link->box->txt_LostFocus();
  };
  on.validate = [link](bool& cancel) {
    if (link->box) link->box->txt_Validate(cancel);
  };
  on.mouseDown = [link](int16_t& b, int16_t& s, float& x, float& y) {
    if (link->box) link->box->txt_Mouse(eventid::MouseDown, b, s, x, y);
  };
  on.mouseMove = [link](int16_t& b, int16_t& s, float& x, float& y) {
    if (link->box) link->box->txt_Mouse(eventid::MouseMove, b, s, x, y);
  };
  on.mouseUp = [link](int16_t& b, int16_t& s, float& x, float& y) {
    if (link->box) link->box->txt_Mouse(eventid::MouseUp, b, s, x, y);
  };
  on.oleCompleteDrag = [link](int32_t& effect) {
    // Reading back uses the local array and the caller's variables, not the control, so link->box
    // is tested just once, before the event.
    if (!link->box) return;
    V a[] = {V::Long(effect)};
    link->box->RaiseEvent(eventid::OLECompleteDrag, a, 1);
    effect = LongArg(a[0], effect);
  };
  on.oleDragDrop = [link](component::IDataObject* data, int32_t& effect, int16_t& button, int16_t& shift, float& x,
                          float& y) {
    if (!link->box) return;
    V a[] = {V::Object(data), V::Long(effect), V::Short(button), V::Short(shift), V::Single(x), V::Single(y)};
    link->box->RaiseEvent(eventid::OLEDragDrop, a, 6);
    // The data object in slot 0 is not read back, so the values that a handler may change start at
    // index 1.
    effect = LongArg(a[1], effect);
    button = ShortArg(a[2], button);
    shift = ShortArg(a[3], shift);
    x = SingleArg(a[4], x);
    y = SingleArg(a[5], y);
  };
  on.oleDragOver = [link](component::IDataObject* data, int32_t& effect, int16_t& button, int16_t& shift, float& x,
                          float& y, int16_t& state) {
    if (!link->box) return;
    V a[] = {V::Object(data), V::Long(effect), V::Short(button), V::Short(shift),
             V::Single(x),    V::Single(y),    V::Short(state)};
    link->box->RaiseEvent(eventid::OLEDragOver, a, 7);
    effect = LongArg(a[1], effect);
    button = ShortArg(a[2], button);
    shift = ShortArg(a[3], shift);
    x = SingleArg(a[4], x);
    y = SingleArg(a[5], y);
    state = ShortArg(a[6], state);
  };
  on.oleGiveFeedback = [link](int32_t& effect, bool& defaultCursors) {
    if (!link->box) return;
    V a[] = {V::Long(effect), V::Bool(defaultCursors)};
    link->box->RaiseEvent(eventid::OLEGiveFeedback, a, 2);
    effect = LongArg(a[0], effect);
    defaultCursors = BoolArg(a[1], defaultCursors);
  };
  on.oleSetData = [link](component::IDataObject* data, int16_t& format) {
    if (!link->box) return;
    V a[] = {V::Object(data), V::Short(format)};
    link->box->RaiseEvent(eventid::OLESetData, a, 2);
    format = ShortArg(a[1], format);
  };
  on.oleStartDrag = [link](component::IDataObject* data, int32_t& allowed) {
    if (!link->box) return;
    V a[] = {V::Object(data), V::Long(allowed)};
    link->box->RaiseEvent(eventid::OLEStartDrag, a, 2);
    allowed = LongArg(a[1], allowed);
  };
}

MaskedTextBox::~MaskedTextBox() {
  // Takes the surface down when the container did not call Close itself. After an earlier Close,
  // the link and the site are already cleared and setting them again changes nothing.
  Close();
  ServerObjectDestroyed();
}

// --- IUnknown ---------------------------------------------------------------------------------

HRESULT MaskedTextBox::QueryInterface(const QUuid& iid, void** object) {
  if (!object) return component::E_POINTER;
  // The three identifiers share one pointer, so that every query for IUnknown gives the same
  // address, by which COM tells whether two interfaces belong to one object.
  if (iid == component::IID_IUnknown || iid == component::IID_IDispatch || iid == IID__MaskedTextBox) {
    *object = static_cast<component::IDispatch*>(this);
  } else if (iid == component::IID_IControl) {
    *object = static_cast<component::IControl*>(this);
  } else {
    *object = nullptr;
    return component::E_NOINTERFACE;
  }
  AddRef();
  return component::S_OK;
}

uint32_t MaskedTextBox::AddRef() { return ++refs_; }

uint32_t MaskedTextBox::Release() {
  // The new count is kept in a local variable because refs_ no longer exists after the delete.
  const uint32_t r = --refs_;
  if (r == 0) delete this;
  return r;
}

// --- IDispatch --------------------------------------------------------------------------------

HRESULT MaskedTextBox::GetIDOfName(const QString& name, DISPID* id) {
  if (!id) return component::E_POINTER;
  for (const component::MemberDesc& m : MaskedTextBoxInterface().members) {
    // Names are matched without regard to case, as automation callers expect. The accessors of one
    // property share its id, so the first match will do; Invoke picks the accessor by kind.
    if (name.compare(QLatin1String(m.name), Qt::CaseInsensitive) == 0) {
      *id = m.id;
      return component::S_OK;
    }
  }
  *id = component::DISPID_UNKNOWN;
  return component::DISP_E_UNKNOWNNAME;
}

const component::TypeLibrary* MaskedTextBox::GetTypeLibrary() { return &TypeLib(); }

// Finds the member, checks the arguments, runs the accessor and turns each exception into a result
// code, so that no C++ exception crosses the interface. All checks on the argument count and on
// missing arguments come before the box or the model is touched.
HRESULT MaskedTextBox::Invoke(DISPID id, uint16_t kind, V* args, int count, V* result, component::ExcepInfo* excep) {
  // A closed control refuses the call, since the accessors use txt and the model without testing
  // them again.
  if (!txt || !link_->box) return component::E_UNEXPECTED;
  if (count < 0 || (count > 0 && !args)) return component::E_INVALIDARG;
  // The accessor the call asks for; a get may come as a method call too.
  const component::MemberDesc* member = nullptr;
  // When kind asks for several accessors, the order of this list decides: with get and method both
  // set, a property get is taken before a method of the same id. Once a member is found, the
  // remaining kinds are skipped.
  for (uint16_t want : {uint16_t(component::DISPATCH_PROPERTYGET), uint16_t(component::DISPATCH_METHOD),
                        uint16_t(component::DISPATCH_PROPERTYPUT), uint16_t(component::DISPATCH_PROPERTYPUTREF)}) {
    if (!(kind & want) || member) continue;
    for (const component::MemberDesc& m : MaskedTextBoxInterface().members)
      if (m.id == id && m.kind == want) member = &m;
  }
  if (!member) return component::DISP_E_MEMBERNOTFOUND;
  const int declared = int(member->params.size());
  int required = 0;
  for (const component::ParamDesc& p : member->params)
    if (!p.optional) ++required;
  // Too few and too many arguments are both refused here, so the index into params in the loop
  // further down stays within the declared ones.
  if (count < required || count > declared) return component::DISP_E_BADPARAMCOUNT;
  // A put's value is its last argument, and must be there.
  if (member->kind & (component::DISPATCH_PROPERTYPUT | component::DISPATCH_PROPERTYPUTREF)) {
    // The value is tested on its own because the shift below relies on the last argument being the
    // value.
    if (count == 0 || args[count - 1].IsMissing()) return component::DISP_E_PARAMNOTOPTIONAL;
    if (count < declared) {
      // Only the optional arguments before the value may be left out: move the value last.
      std::vector<V> full(size_t(declared), V::Missing());
      // A put of Value without its mask arrives as {5} and becomes {Missing, 5}, so Put finds the
      // mask at index 0 and the value at the end.
      full.back() = args[count - 1];
      for (int i = 0; i + 1 < count; ++i) full[size_t(i)] = args[i];
      // The second call passes as many arguments as are declared, so it cannot come back to this
      // branch. Passing member->kind instead of kind makes it choose the same accessor.
      return Invoke(id, member->kind, full.data(), declared, result, excep);
    }
  }
  // An argument marked as missing still counts in count, so a required one can be absent although
  // the count was right.
  for (int i = 0; i < count; ++i)
    if (args[i].IsMissing() && !member->params[size_t(i)].optional) return component::DISP_E_PARAMNOTOPTIONAL;

  // Keeps the object alive through the call: a container's event handler may release it.
  ComPtr<component::IDispatch> self = ComPtr<component::IDispatch>::Share(this);
  try {
    V r;
    switch (member->kind) {
      case component::DISPATCH_PROPERTYGET: r = Get(id, args, count); break;
      case component::DISPATCH_METHOD: Call(id, args, count); break;
      // A put and a put by reference end in the same function; Put decides by property what kind
      // of value it takes.
      default: Put(id, args, count); break;
    }
    // The caller's variable is written only after the accessor has succeeded, so a failed call
    // leaves it as it was. After a put or a method it receives Empty.
    if (result) *result = std::move(r);
    return component::S_OK;
  } catch (const RuntimeError& e) {
    // The error number and text travel in excep. A caller that passes none learns only that an
    // exception occurred.
    if (excep) {
      excep->number = e.Number();
      excep->source = QStringLiteral("Velmira");
      excep->description = e.Description();
    }
    return component::DISP_E_EXCEPTION;
  } catch (const std::bad_alloc&) {
    if (excep) {
      excep->number = errOutOfMemory;
      excep->source = QStringLiteral("Velmira");
      excep->description = StandardErrorDescription(errOutOfMemory);
    }
    return component::DISP_E_EXCEPTION;
  } catch (...) {
    // The logic_error of Get, Put and Call ends here too: it means that the type library lists a
    // member for which the switch has no case.
    return component::E_FAIL;
  }
}

V MaskedTextBox::Get(DISPID id, V* args, int count) {
  const MaskLocale& locale = model->Environment().locale;
  switch (id) {
    // The five 16-bit properties of the box are widened with their sign.
    case dispid::Appearance: return V::Long(txt->Appearance());
    case dispid::BackColor: return Color(txt->BackColor());
    case dispid::BorderStyle: return V::Long(txt->BorderStyle());
    case dispid::Enabled: return V::Bool(txt->Enabled());
    case dispid::Font: return V::Object(txt->Font());
    case dispid::FontBold: return V::Bool(txt->FontBold());
    case dispid::FontItalic: return V::Bool(txt->FontItalic());
    case dispid::FontName: return V::String(txt->FontName());
    case dispid::FontSize: return V::Single(txt->FontSize());
    case dispid::FontStrikethru: return V::Bool(txt->FontStrikethru());
    case dispid::FontUnderline: return V::Bool(txt->FontUnderline());
    case dispid::ForeColor: return Color(txt->ForeColor());
    case dispid::HideSelection: return V::Bool(txt->HideSelection());
    case dispid::hWnd: return V::Long(txt->HWnd());
    case dispid::InputFormat: return V::Long(model->InputFormat());
    case dispid::Mask: return V::String(model->Mask());
    case dispid::MaxLength: return V::Long(txt->MaxLength());
    case dispid::MouseIcon: return V::Object(txt->MouseIcon());
    case dispid::MousePointer: return V::Long(txt->MousePointer());
    case dispid::MultiLine: return V::Bool(txt->MultiLine());
    case dispid::OLEDragMode: return V::Long(txt->OLEDragMode());
    case dispid::OLEDropMode: return V::Long(txt->OLEDropMode());
    case dispid::OnInvalidEntry: return V::Long(model->OnInvalidEntry());
    // Stays a Short, unlike the five widened ones. Put has no case for this property, nor for
    // MultiLine and hWnd.
    case dispid::ScrollBars: return V::Short(txt->ScrollBars());
    case dispid::SelLength: return V::Long(txt->SelLength());
    case dispid::SelStart: return V::Long(txt->SelStart());
    case dispid::SelText: return V::String(txt->SelText());
    // The model's text can differ from what the box shows: it reads empty while the entry is
    // marked invalid. The raw entry is txt->text().
    case dispid::Text: return V::String(model->Text());
    case dispid::ToolTipText: return V::String(txt->ToolTipText());
    case dispid::Value: {
      // count is tested first because Invoke lets args be null when there are no arguments.
      const QString mask = count > 0 && !args[0].IsMissing() ? ToText(args[0], locale) : QString();
      return FromEngine(model->Value(mask));
    }
    default: throw std::logic_error("member without a get");
  }
}

void MaskedTextBox::Put(DISPID id, V* args, int count) {
  const MaskLocale& locale = model->Environment().locale;
  // Invoke refuses a put without arguments, so count is at least 1 here and the value is the last
  // one.
  const V& v = args[count - 1];
  // A pass-through put: convert (a 16-bit property refuses what does not fit with error 6
  // before anything happens), write the box, then tell the container.
  switch (id) {
    case dispid::Appearance:
      txt->SetAppearance(ToShort(ToLong(v, locale)));
      return PropertyChanged("Appearance");
    case dispid::BackColor:
      txt->SetBackColor(ToColor(v, locale));
      return PropertyChanged("BackColor");
    case dispid::BorderStyle:
      txt->SetBorderStyle(ToShort(ToLong(v, locale)));
      return PropertyChanged("BorderStyle");
    case dispid::Enabled:
      txt->SetEnabled(ToBool(v, locale));
      return PropertyChanged("Enabled");
    case dispid::Font: {
      if (!v.IsObject()) RaiseError(errTypeMismatch);
      // Nothing is an object and so has the right kind, but it is no usable font: it gets the
      // error for an invalid value. A value that is no object, or an object without IFont, is a
      // type mismatch.
      if (!v.ObjectValue()) RaiseError(errInvalidPropertyValue);
      // Adopt takes over the reference that QueryObject returns, so it is given back when font
      // goes out of scope.
      ComPtr<component::IFont> font =
          ComPtr<component::IFont>::Adopt(v.QueryObject<component::IFont>(component::IID_IFont));
      if (!font) RaiseError(errTypeMismatch);
      txt->SetFont(font.get());
      return PropertyChanged("Font");
    }
    case dispid::FontBold:
      txt->SetFontBold(ToBool(v, locale));
      return PropertyChanged("FontBold");
    case dispid::FontItalic:
      txt->SetFontItalic(ToBool(v, locale));
      return PropertyChanged("FontItalic");
    case dispid::FontName:
      txt->SetFontName(ToText(v, locale));
      return PropertyChanged("FontName");
    case dispid::FontSize:
      txt->SetFontSize(ToSingle(v, locale));
      return PropertyChanged("FontSize");
    case dispid::FontStrikethru:
      txt->SetFontStrikethru(ToBool(v, locale));
      return PropertyChanged("FontStrikethru");
    case dispid::FontUnderline:
      txt->SetFontUnderline(ToBool(v, locale));
      return PropertyChanged("FontUnderline");
    case dispid::ForeColor:
      txt->SetForeColor(ToColor(v, locale));
      return PropertyChanged("ForeColor");
    // This property, Mask, OnInvalidEntry, Text and Value belong to the model. It has its own
    // callback for telling the container, set in the constructor, so these cases do not call
    // PropertyChanged.
    case dispid::InputFormat: return model->SetInputFormat(ToLong(v, locale));
    case dispid::Mask: return model->SetMask(ToText(v, locale));
    case dispid::MaxLength:
      txt->SetMaxLength(ToLong(v, locale));
      return PropertyChanged("MaxLength");
    case dispid::MouseIcon: return PutMouseIcon(v);
    case dispid::MousePointer:
      txt->SetMousePointer(ToShort(ToLong(v, locale)));
      return PropertyChanged("MousePointer");
    case dispid::OLEDragMode:
      txt->SetOLEDragMode(ToShort(ToLong(v, locale)));
      return PropertyChanged("OLEDragMode");
    case dispid::OLEDropMode:
      txt->SetOLEDropMode(ToShort(ToLong(v, locale)));
      return PropertyChanged("OLEDropMode");
    case dispid::OnInvalidEntry: return model->SetOnInvalidEntry(ToLong(v, locale));
    case dispid::SelLength:
      txt->SetSelLength(ToLong(v, locale));
      return PropertyChanged("SelLength");
    case dispid::SelStart:
      txt->SetSelStart(ToLong(v, locale));
      return PropertyChanged("SelStart");
    case dispid::SelText:
      // The box reports the change of its text (and the control raises Change) before this
      // returns.
      txt->SetSelText(ToText(v, locale));
      // Container code has run by now and the box may be gone, in which case there is no change
      // left to report.
      if (!txt) return;
      return PropertyChanged("SelText");
    case dispid::Text: return model->SetText(ToText(v, locale));
    case dispid::ToolTipText:
      txt->SetToolTipText(ToText(v, locale));
      return PropertyChanged("ToolTipText");
    case dispid::Value: {
      const QString mask = count > 1 && !args[0].IsMissing() ? ToText(args[0], locale) : QString();
      return model->SetValue(ToEngine(v), mask);
    }
    default: throw std::logic_error("member without a put");
  }
}

// Nothing and Empty both leave picture null, and the box is then given a null picture. A number or
// a text raises error 13, as does an object that is no picture. ReadProperties uses this method
// too, so loading also reports MouseIcon to a site that is already set.
void MaskedTextBox::PutMouseIcon(const V& value) {
  ComPtr<component::IPicture> picture;
  if (value.IsObject() && value.ObjectValue()) {
    picture = ComPtr<component::IPicture>::Adopt(value.QueryObject<component::IPicture>(component::IID_IPicture));
    if (!picture) RaiseError(errTypeMismatch);
  } else if (!value.IsObject() && !value.IsEmpty()) {
    RaiseError(errTypeMismatch);
  }
  txt->SetMouseIcon(picture.get());
  PropertyChanged("MouseIcon");
}

void MaskedTextBox::Call(DISPID id, V* args, int count) {
  switch (id) {
    case dispid::OLEDrag: return txt->OLEDrag();
    case dispid::Refresh: return txt->Refresh();
    case dispid::PopupMenu: {
      // Handed on as received: an argument left out stays left out.
      V all[5] = {V::Missing(), V::Missing(), V::Missing(), V::Missing(), V::Missing()};
      for (int i = 0; i < count && i < 5; ++i) all[i] = args[i];
      // The site shows the menu; without one the call does nothing and still succeeds.
      if (!site_) return;
      ComPtr<component::IControlSite> site = site_;
      site->ShowPopupMenu(all, 5);
      return;
    }
    default: throw std::logic_error("member that is no method");
  }
}

void MaskedTextBox::PropertyChanged(const char* name) {
  if (!site_) return;
  // The local reference keeps the site alive during the call, because a Close from inside it
  // resets site_.
  ComPtr<component::IControlSite> site = site_;
  // While the depth is above zero, Close puts off deleting the surface, which may have an event of
  // its own still running further up the stack. The members used after the call are kept alive by
  // the reference that Invoke or Load holds.
  ++eventDepth_;
  site->OnPropertyChanged(QString::fromUtf8(name));
  --eventDepth_;
}

// Sends an event to the site and tells whether the control is still usable afterwards. The site
// gets the caller's own array, so values that a handler writes there can be read back. On false
// the caller must return without using the box or the model.
bool MaskedTextBox::RaiseEvent(DISPID id, V* args, int count) {
  // Without a site no handler runs: the arguments stay as they were, and the caller carries on as
  // long as the box exists.
  if (!site_) return txt != nullptr;
  // The container may release the control, or close it, from inside its handler.
  ComPtr<component::IDispatch> self = ComPtr<component::IDispatch>::Share(this);
  ComPtr<component::IControlSite> site = site_;
  ++eventDepth_;
  site->FireEvent(id, args, count);
  --eventDepth_;
  // Worked out while self still holds the control, so the members can be read even if the handler
  // released the last outside reference.
  return txt && link_->box;
}

// --- The text box's handlers ------------------------------------------------------------------

void MaskedTextBox::txt_Change() { model->TxtChange(); }

void MaskedTextBox::txt_KeyDown(int16_t& KeyCode, int16_t& Shift) {
  // Delete is judged by the text it would leave.
  if (KeyCode == 46 && !model->AcceptsDelete(txt->text(), txt->SelStart(), txt->SelLength())) KeyCode = 0;
  // A refused Delete still raises KeyDown, with KeyCode 0. The container has the last word, since
  // whatever it leaves in the array goes back to the box.
  V a[] = {V::Short(KeyCode), V::Short(Shift)};
  if (!RaiseEvent(eventid::KeyDown, a, 2)) return;
  KeyCode = ShortArg(a[0], KeyCode);
  Shift = ShortArg(a[1], Shift);
}

void MaskedTextBox::txt_KeyPress(int16_t& KeyAscii) {
  // KeyAscii carries a UTF-16 code unit in 16 signed bits: U+FFFD arrives as -3, and the casts
  // restore 0xFFFD for the mask test. A refused character becomes 0 before the container sees it.
  if (!model->AcceptsKeyPress(txt->text(), txt->SelStart(), txt->SelLength(), char16_t(uint16_t(KeyAscii))))
    KeyAscii = 0;
  V a[] = {V::Short(KeyAscii)};
  if (!RaiseEvent(eventid::KeyPress, a, 1)) return;
  KeyAscii = ShortArg(a[0], KeyAscii);
}

void MaskedTextBox::txt_KeyUp(int16_t& KeyCode, int16_t& Shift) {
  V a[] = {V::Short(KeyCode), V::Short(Shift)};
  if (!RaiseEvent(eventid::KeyUp, a, 2)) return;
  KeyCode = ShortArg(a[0], KeyCode);
  Shift = ShortArg(a[1], Shift);
}

// Serves MouseDown, MouseMove and MouseUp, which differ only in their id. The coordinates are
// passed on unconverted; the box sits at the surface's origin, so they hold for the control as
// well.
void MaskedTextBox::txt_Mouse(DISPID id, int16_t& Button, int16_t& Shift, float& X, float& Y) {
  V a[] = {V::Short(Button), V::Short(Shift), V::Single(X), V::Single(Y)};
  if (!RaiseEvent(id, a, 4)) return;
  Button = ShortArg(a[0], Button);
  Shift = ShortArg(a[1], Shift);
  X = SingleArg(a[2], X);
  Y = SingleArg(a[3], Y);
}

void MaskedTextBox::txt_Validate(bool& Cancel) {
  // The mask is not consulted here: the container alone decides whether to cancel, and an invalid
  // entry is dealt with in txt_LostFocus.
  V a[] = {V::Bool(Cancel)};
  if (!RaiseEvent(eventid::Validate, a, 1)) return;
  Cancel = BoolArg(a[0], Cancel);
}

// The container's own focus events: one GotFocus when the focus enters the control and one
// LostFocus when it has really left, after the control has dealt with an invalid entry.
void MaskedTextBox::txt_GotFocus() {
  // The flag pairs the two focus events. When an invalid entry pulls the focus back, the box gains
  // it again while the flag is still set, so the container hears no second GotFocus.
  if (focusReported_ || !site_) return;
  // Set before the call, so that a focus change made by the container's handler already finds it.
  focusReported_ = true;
  ComPtr<component::IControlSite> site = site_;
  ++eventDepth_;
  site->OnFocus(true);
  --eventDepth_;
}

// Checks the entry, acts on an invalid one as OnInvalidEntry says, raises InvalidEntry, and
// reports the loss of focus last. Each step can run container code, so the control is tested
// before the next.
void MaskedTextBox::txt_LostFocus() {
  if (!model->CheckText()) {
    switch (model->OnInvalidEntry()) {
      case mtbKeepFocus:
        txt->setFocus(Qt::OtherFocusReason);
        // Runs the pending events before InvalidEntry is raised. Their handlers may close the
        // control, which is one reason for the test after the switch.
        QCoreApplication::processEvents();
        break;
      case mtbFocusSelect:
        txt->setFocus(Qt::OtherFocusReason);
        txt->setSelection(0, int(txt->text().size()));
        QCoreApplication::processEvents();
        break;
      // mtbDoNothing comes here, and so does any stored setting other than the two above, since
      // loading takes it untested.
      default:
        // While the entry shows the invalid colour Text reads empty: the entry is cleared.
        txt->SetText(model->Text());
        break;
    }
    if (!txt || !link_->box) return;
    // Raised after the focus or the text has been dealt with, so the handler sees the outcome. If
    // it closes the control, there is no site left to tell of the lost focus.
    if (!RaiseEvent(eventid::InvalidEntry)) return;
  } else if (model->InputFormat() == mtbNumeric) {
    // A valid number is shown in its canonical form.
    txt->SetText(model->Text());
    if (!txt || !link_->box) return;
  }
  // If the box has the focus again, nothing is reported and the flag stays set, so the container
  // hears of the loss when the focus really goes.
  if (focusReported_ && !txt->hasFocus() && site_) {
    focusReported_ = false;
    ComPtr<component::IControlSite> site = site_;
    ++eventDepth_;
    site->OnFocus(false);
    --eventDepth_;
  }
}

// --- Sizing -----------------------------------------------------------------------------------

// The box covers the control, and the control takes whatever size the box settled at. Setting
// the control's extent enters this handler again before it returns; only the outermost call
// raises Resize, so the container gets one per change.
void MaskedTextBox::UserControl_Resize() {
  if (!txt) return;
  ++mlngResizeDepth;
  // Height goes first, then width. If the box is asked for 100 twips and settles at 285,
  // ChangeExtent stores 285 and enters this method again; the box then keeps 285, ChangeExtent
  // finds nothing to change, and the nesting ends.
  txt->SetHeightTwips(extentHeight_);
  if (txt) ChangeExtent(extentWidth_, txt->HeightTwips());
  if (txt) txt->SetWidthTwips(extentWidth_);
  if (txt) ChangeExtent(txt->WidthTwips(), extentHeight_);
  // The depth is still 1 while the container handles Resize, so an extent it sets there runs at
  // depth 2 and raises no further Resize.
  if (mlngResizeDepth == 1) RaiseEvent(eventid::Resize);
  --mlngResizeDepth;
}

void MaskedTextBox::ChangeExtent(int32_t widthTwips, int32_t heightTwips) {
  widthTwips = std::max(0, widthTwips);
  heightTwips = std::max(0, heightTwips);
  // This comparison ends the recursion with UserControl_Resize: once the box keeps the size it was
  // given, there is nothing left to apply.
  if (!surface_ || (widthTwips == extentWidth_ && heightTwips == extentHeight_)) return;
  extentWidth_ = widthTwips;
  extentHeight_ = heightTwips;
  // A visible surface gets its resize event inside resize(); the flag marks it as the control's
  // own doing, so SurfaceResized does not start a second round.
  applyingExtent_ = true;
  surface_->resize(ui::TwipsToPixelsX(widthTwips), ui::TwipsToPixelsY(heightTwips));
  applyingExtent_ = false;
  UserControl_Resize();
}

// A container that sizes the surface directly (a layout) changes the extent too.
void MaskedTextBox::SurfaceResized() {
  if (applyingExtent_ || !surface_) return;
  const QSize s = surface_->size();
  // Qt holds back the resize event of a hidden widget until it is shown, when the flag is long
  // cleared; this test catches it. It also protects the exact extent: at 15 twips a pixel, 1220
  // twips make 81 pixels, which would read back as 1215.
  if (s == QSize(ui::TwipsToPixelsX(extentWidth_), ui::TwipsToPixelsY(extentHeight_))) return;
  extentWidth_ = int32_t(std::lround(ui::PixelsToTwipsX(s.width())));
  extentHeight_ = int32_t(std::lround(ui::PixelsToTwipsY(s.height())));
  UserControl_Resize();
}

// --- IControl ---------------------------------------------------------------------------------

HRESULT MaskedTextBox::SetSite(component::IControlSite* site) {
  // The reference is held until another site is set or Close runs. Events raised before the first
  // site is set go nowhere.
  site_ = ComPtr<component::IControlSite>::Share(site);
  return component::S_OK;
}

// The container places the widget but does not own it: Close deletes it.
QWidget* MaskedTextBox::Widget() { return surface_.data(); }

HRESULT MaskedTextBox::Load(component::IPropertyBag* bag) {
  if (!txt || !link_->box) return component::E_UNEXPECTED;
  // Without a bag the properties stay as the constructor left them; even the defaults in
  // ReadProperties are not applied.
  if (!bag) return component::S_OK;
  // Setting properties can raise events such as Change, and a handler may release the control in
  // the middle of the load.
  ComPtr<component::IDispatch> self = ComPtr<component::IDispatch>::Share(this);
  try {
    ReadProperties(bag);
  } catch (...) {
    return component::E_FAIL;
  }
  return component::S_OK;
}

HRESULT MaskedTextBox::Save(component::IPropertyBag* bag) {
  if (!txt || !link_->box) return component::E_UNEXPECTED;
  if (!bag) return component::E_POINTER;
  try {
    WriteProperties(bag);
  } catch (...) {
    return component::E_FAIL;
  }
  return component::S_OK;
}

HRESULT MaskedTextBox::SetExtent(int32_t widthTwips, int32_t heightTwips) {
  if (!txt || !link_->box) return component::E_UNEXPECTED;
  ComPtr<component::IDispatch> self = ComPtr<component::IDispatch>::Share(this);
  // The box may settle at another size than the one asked for, and the call still succeeds.
  // GetExtent gives the size that came out.
  ChangeExtent(widthTwips, heightTwips);
  return component::S_OK;
}

HRESULT MaskedTextBox::GetExtent(int32_t* widthTwips, int32_t* heightTwips) {
  if (!widthTwips || !heightTwips) return component::E_POINTER;
  *widthTwips = extentWidth_;
  *heightTwips = extentHeight_;
  return component::S_OK;
}

HRESULT MaskedTextBox::Close() {
  // The link is cut first: from here on the relays do nothing, and Invoke, Load, Save and
  // SetExtent answer E_UNEXPECTED.
  link_->box = nullptr;
  // The site goes before the surface, so the container hears nothing of the hiding or loss of
  // focus that the deletion causes.
  site_.Reset();
  // The surface may already be gone, deleted together with the container's parent widget.
  // Otherwise it takes the text box inside it along.
  if (surface_) {
    surface_->owner_ = nullptr;
    // Inside one of its own events the surface cannot go at once.
    if (eventDepth_ > 0) surface_->deleteLater();
    else delete surface_.data();
  }
  return component::S_OK;
}

// --- Stored properties ------------------------------------------------------------------------

void MaskedTextBox::ReadProperties(component::IPropertyBag* bag) {
  const MaskLocale& locale = model->Environment().locale;
  auto read = [bag](const char* name, const V& byDefault) {
    V v;
    // A property that the bag cannot supply counts as one that has its default value.
    if (component::Failed(bag->Read(QString::fromUtf8(name), byDefault, &v))) return byDefault;
    return v;
  };
  // A stored value that cannot be converted, or that the box refuses, leaves the box as it is.
  auto row = [this](const auto& apply) {
    // Tested for each row, because an earlier row may have raised an event whose handler closed
    // the control.
    if (!txt || !link_->box) return;
    // Reading and converting happen inside apply, so their run-time errors skip just this row. Any
    // other exception ends the load, and Load returns E_FAIL.
    try {
      apply();
    } catch (const RuntimeError&) {
    }
  };
  row([&] { txt->SetAppearance(ToShort(ToLong(read("Appearance", V::Short(1)), locale))); });
  row([&] { txt->SetBackColor(ToColor(read("BackColor", Color(kWindowBackground)), locale)); });
  row([&] { txt->SetBorderStyle(ToShort(ToLong(read("BorderStyle", V::Short(1)), locale))); });
  row([&] { txt->SetEnabled(ToBool(read("Enabled", V::Bool(true)), locale)); });
  // The font object first; the single font attributes then override its attributes one by one.
  row([&] {
    const V v = read("Font", V::Object(font_.get()));
    ComPtr<component::IFont> f = ComPtr<component::IFont>::Adopt(v.QueryObject<component::IFont>(component::IID_IFont));
    if (f) txt->SetFont(f.get());
  });
  // The fallback is the attribute of font_, not of the font just loaded, to match WriteProperties:
  // a bag that leaves out defaults has no FontBold when it equalled that of font_.
  row([&] { txt->SetFontBold(ToBool(read("FontBold", V::Bool(font_->Bold())), locale)); });
  row([&] { txt->SetFontItalic(ToBool(read("FontItalic", V::Bool(font_->Italic())), locale)); });
  row([&] { txt->SetFontName(ToText(read("FontName", V::String(font_->Name())), locale)); });
  row([&] { txt->SetFontSize(ToSingle(read("FontSize", V::Single(float(font_->Size()))), locale)); });
  row([&] { txt->SetFontStrikethru(ToBool(read("FontStrikethru", V::Bool(font_->Strikethrough())), locale)); });
  row([&] { txt->SetFontUnderline(ToBool(read("FontUnderline", V::Bool(font_->Underline())), locale)); });
  row([&] { txt->SetForeColor(ToColor(read("ForeColor", Color(kWindowText)), locale)); });
  // Format, mask and setting are taken as stored, without any test.
  row([&] { model->LoadInputFormat(ToLong(read("InputFormat", V::Long(mtbText)), locale)); });
  // Format and mask must be in place before the Text row, since the box's change handler judges
  // the text by them.
  row([&] { model->LoadMask(ToText(read("Mask", V::String(QString())), locale)); });
  row([&] { txt->SetMaxLength(ToLong(read("MaxLength", V::Long(0)), locale)); });
  row([&] { PutMouseIcon(read("MouseIcon", V::Object(nullptr))); });
  row([&] { txt->SetMousePointer(ToShort(ToLong(read("MousePointer", V::Short(0)), locale))); });
  row([&] { txt->SetOLEDragMode(ToShort(ToLong(read("OLEDragMode", V::Short(0)), locale))); });
  row([&] { txt->SetOLEDropMode(ToShort(ToLong(read("OLEDropMode", V::Short(0)), locale))); });
  row([&] { model->LoadOnInvalidEntry(ToLong(read("OnInvalidEntry", V::Long(mtbDoNothing)), locale)); });
  row([&] { txt->SetSelLength(ToLong(read("SelLength", V::Long(0)), locale)); });
  row([&] { txt->SetSelStart(ToLong(read("SelStart", V::Long(0)), locale)); });
  // Whatever this puts into the box, the Text row that follows sets the whole content.
  row([&] { txt->SetSelText(ToText(read("SelText", V::String(QString())), locale)); });
  // The raw text, straight into the box: its change handler checks it and colours it.
  row([&] { txt->SetText(ToText(read("Text", V::String(QString())), locale)); });
  row([&] { txt->SetToolTipText(ToText(read("ToolTipText", V::String(QString())), locale)); });
}

void MaskedTextBox::WriteProperties(component::IPropertyBag* bag) {
  // Each value goes to the bag with its default, so that a bag can leave out what equals it. Names
  // and defaults must therefore agree with the rows of ReadProperties, or a left-out property
  // would come back changed.
  auto write = [bag](const char* name, const V& value, const V& byDefault) {
    bag->Write(QString::fromUtf8(name), value, byDefault);
  };
  write("Appearance", V::Short(txt->Appearance()), V::Short(1));
  write("BackColor", Color(txt->BackColor()), Color(kWindowBackground));
  write("BorderStyle", V::Short(txt->BorderStyle()), V::Short(1));
  write("Enabled", V::Bool(txt->Enabled()), V::Bool(true));
  write("Font", V::Object(txt->Font()), V::Object(font_.get()));
  write("FontBold", V::Bool(txt->FontBold()), V::Bool(font_->Bold()));
  write("FontItalic", V::Bool(txt->FontItalic()), V::Bool(font_->Italic()));
  write("FontName", V::String(txt->FontName()), V::String(font_->Name()));
  write("FontSize", V::Single(txt->FontSize()), V::Single(float(font_->Size())));
  write("FontStrikethru", V::Bool(txt->FontStrikethru()), V::Bool(font_->Strikethrough()));
  write("FontUnderline", V::Bool(txt->FontUnderline()), V::Bool(font_->Underline()));
  write("ForeColor", Color(txt->ForeColor()), Color(kWindowText));
  write("InputFormat", V::Long(model->InputFormat()), V::Long(mtbText));
  write("Mask", V::String(model->Mask()), V::String(QString()));
  write("MaxLength", V::Long(txt->MaxLength()), V::Long(0));
  write("MouseIcon", V::Object(txt->MouseIcon()), V::Object(nullptr));
  write("MousePointer", V::Short(txt->MousePointer()), V::Short(0));
  write("OLEDragMode", V::Short(txt->OLEDragMode()), V::Short(0));
  write("OLEDropMode", V::Short(txt->OLEDropMode()), V::Short(0));
  write("OnInvalidEntry", V::Long(model->OnInvalidEntry()), V::Long(mtbDoNothing));
  write("SelLength", V::Long(txt->SelLength()), V::Long(0));
  write("SelStart", V::Long(txt->SelStart()), V::Long(0));
  write("SelText", V::String(txt->SelText()), V::String(QString()));
  // The raw entry is stored, not model->Text(), which reads empty for an invalid entry. An invalid
  // entry thus survives saving and loading, and the change handler marks it again.
  write("Text", V::String(txt->text()), V::String(QString()));
  write("ToolTipText", V::String(txt->ToolTipText()), V::String(QString()));
}

}  // namespace velmira
