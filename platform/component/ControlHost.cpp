/*
 * Holds one control for a dialog and carries calls both ways. Create obtains the object, takes its
 * dispatch and control interfaces, gives it a site and embeds its widget. Calls by member name are
 * resolved to an identifier and go through Invoke, which turns failures into runtime errors. In
 * the other direction the control calls the Site, which forwards to the host's handlers and stops
 * their exceptions. On destruction the host first detaches the site, then closes the control and
 * releases it.
 */
#include "platform/component/ControlHost.h"

#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <QtGlobal>
#include <cmath>

#include "platform/component/Automation.h"
#include "platform/component/TypeInfo.h"
#include "platform/ui/Twips.h"

namespace component {

namespace {

class HostMenu final : public SingleInterfaceObject<IHostMenu, IID_IHostMenu> {
 public:
  explicit HostMenu(QMenu* menu) : menu_(menu) {}
  QMenu* Menu() override { return menu_.data(); }

 private:
  // Does not own the menu: the pointer turns null when the QMenu is destroyed, and PopupMenu then
  // shows nothing.
  QPointer<QMenu> menu_;
};

// The container's own extent values are in hundredths of a millimetre.
int32_t HimetricToTwips(double himetric) { return int32_t(std::lround(himetric * 1440.0 / 2540.0)); }
int32_t TwipsToHimetric(double twips) { return int32_t(std::lround(twips * 2540.0 / 1440.0)); }

}  // namespace

IHostMenu* CreateHostMenu(QMenu* menu) { return new HostMenu(menu); }

// The site the control talks back to. It belongs to its host; the control's references keep
// nothing alive.
class ControlHost::Site final : public IControlSite {
 public:
  explicit Site(ControlHost* host) : host_(host) {}
  HRESULT QueryInterface(const QUuid& iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IControlSite) {
      *object = static_cast<IControlSite*>(this);
      // Returns the pointer without AddRef, since this object keeps no count.
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Fixed values: the host's unique_ptr alone decides the lifetime, and a Release by the control
  // never deletes the site.
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }

  void OnPropertyChanged(const QString& name) override {
    if (host_ && host_->onPropertyChanged) Guarded([&] { host_->onPropertyChanged(name); });
  }
  void FireEvent(DISPID id, Variant* args, int count) override {
    if (host_) Guarded([&] { host_->FireEvent(id, args, count); });
  }
  void OnFocus(bool gotFocus) override {
    if (host_) Guarded([&] { host_->Focus(gotFocus); });
  }
  // The control gets S_OK whether or not a menu was shown, even if the handler threw.
  HRESULT ShowPopupMenu(Variant* args, int count) override {
    if (host_) Guarded([&] { host_->PopupMenu(args, count); });
    return S_OK;
  }

  // Set to null by ~ControlHost before it closes the control; the callbacks above test it for that
  // reason.
  ControlHost* host_;

 private:
  // A handler's failure must not travel into the control's code: the handlers report their
  // own errors, and anything that still escapes stops here.
  template <class F>
  static void Guarded(const F& f) {
    try {
      f();
    } catch (const std::exception& e) {
      qWarning("control event handler failed: %s", e.what());
    } catch (...) {
      qWarning("control event handler failed");
    }
  }
};

ControlHost::ControlHost() : site_(std::make_unique<Site>(this)) {}

std::unique_ptr<ControlHost> ControlHost::Create(const QString& progId, QWidget* parent) {
  QUuid clsid;
  ComPtr<IUnknown> object = CreateObject(progId, &clsid);
  // If a later step throws, this pointer destroys the half-built host; its destructor skips
  // closing while control_ is still empty.
  auto host = std::unique_ptr<ControlHost>(new ControlHost);
  void* p = nullptr;
  if (Failed(object->QueryInterface(IID_IDispatch, &p))) throw RuntimeError(errCannotCreateObject, StandardErrorDescription(errCannotCreateObject) + ": " + progId + " is not automatable");
  // QueryInterface hands over a counted reference, so Adopt takes it without adding another. That
  // also lets p be reused for the next query.
  host->dispatch_ = ComPtr<IDispatch>::Adopt(static_cast<IDispatch*>(p));
  if (Failed(object->QueryInterface(IID_IControl, &p))) throw RuntimeError(errCannotCreateObject, StandardErrorDescription(errCannotCreateObject) + ": " + progId + " is not a control");
  host->control_ = ComPtr<IControl>::Adopt(static_cast<IControl*>(p));
  // Finds the event interface by the class ID that CreateObject reported. Without a match events_
  // stays null, and EventId then throws for any name.
  if (const TypeLibrary* lib = host->dispatch_->GetTypeLibrary()) {
    for (const CoClassDesc& c : lib->classes)
      if (c.clsid == clsid) host->events_ = c.defaultSource;
  }
  // The site comes first, so that the control can talk to its container while it loads.
  host->control_->SetSite(host->site_.get());
  if (QWidget* w = host->control_->Widget()) {
    // Qt hides a widget when its parent changes, so show() has to follow.
    w->setParent(parent);
    w->show();
  }
  return host;
}

ControlHost::~ControlHost() {
  // Comes first: SetSite and Close may make the control raise events, and with no host behind the
  // site they are dropped instead of reaching a host being destroyed.
  site_->host_ = nullptr;
  if (control_) {
    control_->SetSite(nullptr);
    control_->Close();
  }
  control_.Reset();
  dispatch_.Reset();
}

void ControlHost::Load(const PropertyBag& stored) {
  // A copy, because the control's Load takes a bag it may modify, while stored is const.
  PropertyBag bag = stored;
  // The extent is applied before the control reads its properties, and only when both values are
  // present; otherwise the current extent stays.
  if (bag.Contains("_ExtentX") && bag.Contains("_ExtentY"))
    SetExtent(HimetricToTwips(bag.Value("_ExtentX").Number()), HimetricToTwips(bag.Value("_ExtentY").Number()));
  const HRESULT hr = control_->Load(&bag);
  if (Failed(hr)) throw RuntimeError(errAutomation);
}

void ControlHost::Save(PropertyBag& bag) {
  bag.Set("_ExtentX", Variant::Long(TwipsToHimetric(ExtentWidth())));
  bag.Set("_ExtentY", Variant::Long(TwipsToHimetric(ExtentHeight())));
  const HRESULT hr = control_->Save(&bag);
  if (Failed(hr)) throw RuntimeError(errAutomation);
}

QWidget* ControlHost::Widget() const { return control_ ? control_->Widget() : nullptr; }

// Only the position is set on the widget. The size goes through the control's SetExtent, so the
// control decides how its surface follows.
void ControlHost::Move(double left, double top, double width, double height) {
  if (QWidget* w = Widget()) w->move(ui::TwipsToPixelsX(left), ui::TwipsToPixelsY(top));
  SetExtent(int32_t(std::lround(width)), int32_t(std::lround(height)));
}

void ControlHost::SetExtent(int32_t widthTwips, int32_t heightTwips) {
  if (Failed(control_->SetExtent(widthTwips, heightTwips)))
    throw RuntimeError(errAutomation);
}

int32_t ControlHost::ExtentWidth() const {
  int32_t w = 0, h = 0;
  control_->GetExtent(&w, &h);
  return w;
}

int32_t ControlHost::ExtentHeight() const {
  int32_t w = 0, h = 0;
  control_->GetExtent(&w, &h);
  return h;
}

void ControlHost::SetFocus() {
  if (QWidget* w = Widget()) w->setFocus(Qt::OtherFocusReason);
}

// Throws for an unknown name, so the callers below never invoke with DISPID_UNKNOWN from a failed
// lookup.
DISPID ControlHost::IdOf(const QString& member) const {
  DISPID id = DISPID_UNKNOWN;
  if (Failed(dispatch_->GetIDOfName(member, &id)))
    throw RuntimeError(errObjectDoesNotSupport);
  return id;
}

Variant ControlHost::Invoke(DISPID id, uint16_t kind, std::vector<Variant>& args) {
  // Keeps the control alive through the call, whatever its events do to this host.
  ComPtr<IDispatch> dispatch = dispatch_;
  Variant result;
  ExcepInfo excep;
  // The callee may write into args. Get, Put and Call pass their own copies, so a caller who needs
  // values handed back must call Invoke with its own vector.
  const HRESULT hr = dispatch->Invoke(id, kind, args.data(), int(args.size()), &result, &excep);
  if (Failed(hr)) ThrowInvokeFailure(hr, excep);
  return result;
}

Variant ControlHost::Get(const QString& member, std::vector<Variant> args) {
  // Both kinds are offered, so a name can be read whether the control implements it as a property
  // or as a method.
  return Invoke(IdOf(member), DISPATCH_PROPERTYGET | DISPATCH_METHOD, args);
}

void ControlHost::Put(const QString& member, const Variant& value, std::vector<Variant> args) {
  // The new value goes last, after any index arguments: index 2 and value 7 are passed as {2, 7}.
  args.push_back(value);
  Invoke(IdOf(member), DISPATCH_PROPERTYPUT, args);
}

void ControlHost::PutRef(const QString& member, const Variant& object) {
  std::vector<Variant> args{object};
  Invoke(IdOf(member), DISPATCH_PROPERTYPUTREF, args);
}

Variant ControlHost::Call(const QString& member, std::vector<Variant> args) {
  return Invoke(IdOf(member), DISPATCH_METHOD, args);
}

DISPID ControlHost::EventId(const QString& event) const {
  if (events_)
    for (const MemberDesc& m : events_->members)
      if (event.compare(QLatin1String(m.name), Qt::CaseInsensitive) == 0) return m.id;
  throw RuntimeError(errObjectDoesNotSupport);
}

void ControlHost::On(const QString& event, Handler handler) {
  // The two focus names are caught before the lookup, because they reach the host through OnFocus
  // and not as identifiers of the control's event interface. An event with either name there can
  // only be handled through its identifier.
  if (event.compare(QLatin1String("GotFocus"), Qt::CaseInsensitive) == 0) gotFocus_ = std::move(handler);
  else if (event.compare(QLatin1String("LostFocus"), Qt::CaseInsensitive) == 0) lostFocus_ = std::move(handler);
  else On(EventId(event), std::move(handler));
}

// One handler per event: a second call for the same identifier replaces the first.
void ControlHost::On(DISPID event, Handler handler) { handlers_.insert(event, std::move(handler)); }

void ControlHost::FireEvent(DISPID id, Variant* args, int count) {
  const auto it = handlers_.constFind(id);
  if (it == handlers_.constEnd() || !*it) return;
  // A copy: the handler may replace itself.
  const Handler handler = *it;
  handler(args, count);
}

void ControlHost::Focus(bool gotFocus) {
  // Copied for the same reason as in FireEvent: the handler may assign a new one while it runs.
  const Handler handler = gotFocus ? gotFocus_ : lostFocus_;
  if (handler) handler(nullptr, 0);
}

void ControlHost::PopupMenu(Variant* args, int count) {
  // A handler set here takes over completely, including the checks on the arguments.
  if (onPopupMenu) return onPopupMenu(args, count);
  if (count < 1) return;
  ComPtr<IHostMenu> menu = ComPtr<IHostMenu>::Adopt(args[0].QueryObject<IHostMenu>(IID_IHostMenu));
  if (!menu || !menu->Menu()) return;
  // X and Y are twips inside the control; without them the menu opens at the pointer.
  QPoint at = QCursor::pos();
  // The menu is argument 0, X is 2 and Y is 3, so a position needs at least four arguments. If
  // either coordinate is missing, both are ignored.
  if (count >= 4 && !args[2].IsMissing() && !args[3].IsMissing() && Widget())
    at = Widget()->mapToGlobal(QPoint(ui::TwipsToPixelsX(args[2].Number()), ui::TwipsToPixelsY(args[3].Number())));
  // exec returns only when the menu is closed, so the control waits in ShowPopupMenu until then.
  menu->Menu()->exec(at);
}

}  // namespace component
