// The control's frame, driven by dispatch as the program's dialogs drive it: the pass-through
// members and their change notices, the read-only members, the 16-bit overflow, the default
// member, the sizing rule, the pop-up menu and the relays.

#include <QDragEnterEvent>
#include <QMimeData>

#include "platform/component/Automation.h"
#include "platform/component/StdObjects.h"
#include "test_control_support.h"

using namespace velmira_test;
using component::Variant;

namespace {

// Drives one masked text box through its host's Get, Put, PutRef, Call and Invoke, then compares
// the answers with the inner QLineEdit and with the events the form recorded. Take() returns that
// record and empties it, so a call just before the step under test drops what setup left behind,
// and the next call can check the exact order. Tests that type keys or depend on the shown layout
// call Show() first. The last test does without Form because it has to destroy the host itself
// while still holding the dispatch object.
class ControlInterface : public ControlTest {};

// The error number a call fails with; 0 when it succeeds.
int ErrorOf(const std::function<void()>& call) {
  // Only RuntimeError is turned into a number; another kind of exception passes through and fails
  // the test.
  try {
    call();
  } catch (const RuntimeError& e) {
    return e.Number();
  }
  return 0;
}

TEST_F(ControlInterface, BackColorReachesTheBoxBeforeItsOneNotice) {
  Form f;
  uint32_t atNotice = 0;
  // Reads the property while the Put is still running, so atNotice holds what a host would see
  // from inside the notice. It stays 0 if no notice comes.
  f.onNotice = [&](const QString&) { atNotice = uint32_t(f.Get("BackColor").LongValue()); };
  f.Take();
  f.Put("BackColor", int32_t(0x00336699));
  EXPECT_EQ(f.Take(), QStringList{"notice:BackColor"});
  EXPECT_EQ(atNotice, 0x00336699u);
  // The low byte of the colour is red: 0x00336699 splits into red 0x99, green 0x66 and blue 0x33,
  // and QColor takes red first.
  EXPECT_EQ(f.Txt()->palette().color(QPalette::Base), QColor(0x99, 0x66, 0x33));
}

TEST_F(ControlInterface, SixteenBitPropertiesRefuseWhatDoesNotFitWithOverflow) {
  Form f;
  for (const char* name : {"Appearance", "BorderStyle", "MousePointer", "OLEDragMode", "OLEDropMode"}) {
    const Variant before = f.Get(name);
    f.Take();
    // A signed 16-bit value ends at 32767 and -32768, so both numbers overflow (error 6). The old
    // value must survive and no notice may be sent.
    EXPECT_EQ(ErrorOf([&] { f.Put(name, 40000); }), 6) << name;
    EXPECT_EQ(ErrorOf([&] { f.Put(name, -40000); }), 6) << name;
    EXPECT_EQ(f.Get(name), before) << name;
    EXPECT_TRUE(f.Take().isEmpty()) << name;
    // A value that fits but that the box does not know is the box's own refusal.
    EXPECT_EQ(ErrorOf([&] { f.Put(name, 50); }), 380) << name;
    EXPECT_TRUE(f.Take().isEmpty()) << name;
  }
  // The values of each enumeration are its own: 1 is manual dropping but automatic dragging.
  f.Put("OLEDropMode", 1);
  f.Put("OLEDragMode", 1);
  EXPECT_TRUE(f.Txt()->acceptDrops());
  EXPECT_TRUE(f.Txt()->dragEnabled());
  EXPECT_EQ(f.Take(), (QStringList{"notice:OLEDropMode", "notice:OLEDragMode"}));
}

TEST_F(ControlInterface, ReadOnlyMembersReadTheirFixedValues) {
  Form f;
  const Variant hide = f.Get("HideSelection");
  const Variant multi = f.Get("MultiLine");
  const Variant bars = f.Get("ScrollBars");
  EXPECT_EQ(hide, Variant::Bool(true));
  EXPECT_EQ(multi, Variant::Bool(false));
  // Type and value are checked apart: the member has to answer a 16-bit integer, not just any
  // zero.
  EXPECT_EQ(bars.Type(), component::VT_I2);
  EXPECT_EQ(bars.ShortValue(), 0);
  // Writing a read-only member fails with 438, the same number an unknown name gives below, so a
  // caller can't tell the two apart by the number.
  for (const char* name : {"HideSelection", "MultiLine", "ScrollBars", "hWnd"})
    EXPECT_EQ(ErrorOf([&] { f.Put(name, 1); }), 438) << name;
  EXPECT_EQ(f.Get("hWnd").LongValue(), int32_t(f.Txt()->winId()));
  EXPECT_EQ(ErrorOf([&] { f.Get("NoSuchMember"); }), 438);
}

TEST_F(ControlInterface, TheDefaultMemberIsText) {
  Form f(NumericBag());
  f.Put("Text", "007.5");
  std::vector<Variant> none;
  // Invoking by DISPID_VALUE skips the lookup by name. The numeric format drops the leading zeros
  // on reading, so "007.5" comes back as "7.5".
  const Variant byDefault = f.msk->Invoke(component::DISPID_VALUE, component::DISPATCH_PROPERTYGET, none);
  EXPECT_EQ(byDefault, Variant("7.5"));
  EXPECT_EQ(f.msk->IdOf("text"), component::DISPID_VALUE);
}

TEST_F(ControlInterface, PuttingSelTextRaisesChangeBeforeItReturns) {
  Form f;
  f.Put("Text", "abc");
  // Start 1 and length 1 select the "b" of "abc", which the new text then replaces to give "aXYc".
  f.Put("SelStart", 1);
  f.Put("SelLength", 1);
  f.Take();
  f.Put("SelText", "XY");
  EXPECT_EQ(f.Txt()->text(), "aXYc");
  EXPECT_EQ(f.Take(), (QStringList{"Change", "notice:SelText"}));
}

TEST_F(ControlInterface, ForeColorReadsTheValidityColourAfterTyping) {
  Form f(NumericBag());
  f.Show();
  f.Put("ForeColor", int32_t(0x123456));
  EXPECT_EQ(f.ForeColor(), 0x123456u);
  // A valid entry sets the colour to 0, overwriting the 0x123456 put just before.
  f.Type("5");
  EXPECT_EQ(f.ForeColor(), 0u);
  f.Put("ForeColor", 255);  // the host can make the entry read as invalid
  // Text goes by the colour: with 255 (pure red) it reads empty, although "5" was typed and
  // nothing has removed it.
  EXPECT_EQ(f.Text(), "");
}

TEST_F(ControlInterface, PassThroughMembersReachTheBoxAndNotifyByName) {
  Form f;
  f.Take();
  f.Put("MaxLength", 3);
  f.Put("ToolTipText", "Width in inches");
  f.Put("Enabled", false);
  f.Put("FontBold", true);
  f.Put("FontSize", 12.0);
  f.Put("FontName", "Serif");
  f.Put("OnInvalidEntry", 7);  // any number is kept
  EXPECT_EQ(f.Take(), (QStringList{"notice:MaxLength", "notice:ToolTipText", "notice:Enabled", "notice:FontBold",
                                   "notice:FontSize", "notice:FontName", "notice:OnInvalidEntry"}));
  EXPECT_EQ(f.Txt()->maxLength(), 3);
  EXPECT_EQ(f.Txt()->toolTip(), "Width in inches");
  EXPECT_FALSE(f.Txt()->isEnabled());
  EXPECT_TRUE(f.Txt()->font().bold());
  EXPECT_DOUBLE_EQ(f.Txt()->font().pointSizeF(), 12.0);
  EXPECT_EQ(f.Get("FontName"), Variant("Serif"));
  EXPECT_EQ(f.Get("OnInvalidEntry"), Variant(7));
  // A negative length is refused with 380, and text that is no number fails conversion with 13.
  // The empty Take() afterwards covers both: a failed Put sends no notice.
  EXPECT_EQ(ErrorOf([&] { f.Put("MaxLength", -1); }), 380);
  EXPECT_EQ(ErrorOf([&] { f.Put("SelStart", "abc"); }), 13);
  EXPECT_TRUE(f.Take().isEmpty());
}

TEST_F(ControlInterface, FontIsSharedByReference) {
  Form f;
  auto font = component::ComPtr<component::IFont>::Adopt(component::CreateStdFont("Serif", 9.75));
  f.msk->PutRef("Font", Variant::Object(font.get()));
  // Compares pointers, not font values: the control must hand back the very object it was given.
  EXPECT_EQ(f.Get("Font").ObjectValue(), font.get());
  // A change made through the object shows in the box, and one made through the control
  // shows in the object.
  font->SetItalic(true);
  EXPECT_TRUE(f.Txt()->font().italic());
  f.Put("FontUnderline", true);
  EXPECT_TRUE(font->Underline());
  EXPECT_EQ(ErrorOf([&] { f.msk->PutRef("Font", Variant::Object(nullptr)); }), 380);
}

TEST_F(ControlInterface, OneResizePerOuterSizeChangeAtTheBoxSize) {
  Form f;
  f.Show();
  f.Take();
  // 370 twips is no whole number of pixels; the box settles at one, and the control with it.
  f.msk->SetExtent(1500, 370);
  EXPECT_EQ(f.Take(), QStringList{"Resize"});
  // Converts pixels back to twips, 1440 to the inch. At 96 dpi a pixel is 15 twips, so 370 would
  // be 24.67 pixels, while a box 25 pixels high reads as 375.
  const int32_t boxHeight = int32_t(std::lround(f.Txt()->height() * 1440.0 / f.Txt()->logicalDpiY()));
  EXPECT_EQ(f.msk->ExtentHeight(), boxHeight);
  EXPECT_NE(f.msk->ExtentHeight(), 370);
  EXPECT_EQ(f.Txt()->size(), f.msk->Widget()->size());
  f.msk->SetExtent(2000, 500);
  EXPECT_EQ(f.Take(), QStringList{"Resize"});
  // Putting back the extent the control already has must raise no Resize.
  f.msk->SetExtent(f.msk->ExtentWidth(), f.msk->ExtentHeight());
  EXPECT_TRUE(f.Take().isEmpty());
  // A layout that sizes the surface directly is an extent change too.
  f.msk->Widget()->resize(150, 30);
  EXPECT_EQ(f.Take(), QStringList{"Resize"});
  EXPECT_EQ(f.Txt()->size(), QSize(150, 30));
}

TEST_F(ControlInterface, PopupMenuHandsOnOmittedArguments) {
  Form f;
  std::vector<Variant> received;
  f.msk->onPopupMenu = [&](Variant* args, int count) { received.assign(args, args + count); };
  auto menu = component::ComPtr<component::IHostMenu>::Adopt(component::CreateHostMenu(nullptr));
  f.msk->Call("PopupMenu", {Variant::Object(menu.get())});
  // One argument was passed but five arrive, the omitted ones marked as missing rather than zero.
  // The assertion stops the test before the indexing below could run past the end.
  ASSERT_EQ(received.size(), 5u);
  EXPECT_EQ(received[0].ObjectValue(), menu.get());
  for (size_t i = 1; i < 5; ++i) EXPECT_TRUE(received[i].IsMissing()) << i;
  // A gap in the middle keeps its place: 300.0 still arrives at index 3, and the unpassed last
  // argument is missing as well.
  f.msk->Call("PopupMenu", {Variant::Object(menu.get()), 2, Variant::Missing(), 300.0});
  EXPECT_EQ(received[1], Variant(2));
  EXPECT_TRUE(received[2].IsMissing());
  EXPECT_EQ(received[3], Variant(300.0));
  EXPECT_TRUE(received[4].IsMissing());
  // The menu itself can't be left out: without it the call fails with 450.
  EXPECT_EQ(ErrorOf([&] { f.msk->Call("PopupMenu"); }), 450);
}

TEST_F(ControlInterface, ManualDropRaisesDragEventsWhoseEffectDecides) {
  Form f;
  f.Put("OLEDropMode", 1);
  f.Show();
  int32_t effectToGive = 0;
  QList<int> states;
  f.handler = [&](const QString& name, Variant* args, int count) {
    if (name == "OLEDragOver") {
      ASSERT_EQ(count, 7);
      states << args[6].ShortValue();
      // The handler answers by writing into the argument array: the effect in args[1] decides
      // whether the box accepts the drag. args[6] is the state, 0 for both enter events here.
      args[1] = Variant::Long(effectToGive);
    }
  };
  QMimeData data;
  data.setText("4.5");
  QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(f.Txt(), &refused);
  EXPECT_FALSE(refused.isAccepted());
  effectToGive = 1;
  // A second event is built because acceptance is stored in the event object. sendEvent delivers
  // at once, so the result can be read on the next line.
  QDragEnterEvent taken(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(f.Txt(), &taken);
  EXPECT_TRUE(taken.isAccepted());
  EXPECT_EQ(states, (QList<int>{0, 0}));
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(f.Txt(), &drop);
  // The container does the dropping in manual mode: the box itself takes nothing.
  EXPECT_EQ(f.Txt()->text(), "");
  EXPECT_TRUE(f.Take().contains("OLEDragDrop"));
}

TEST_F(ControlInterface, ClosedControlAnswersNothing) {
  QDialog dialog;
  std::unique_ptr<component::ControlHost> host = component::ControlHost::Create("Velmira.MaskedTextBox", &dialog);
  // This extra reference keeps the dispatch object alive after the host is gone; the QPointer
  // below turns null once the widget is destroyed.
  component::ComPtr<component::IDispatch> kept = component::ComPtr<component::IDispatch>::Share(host->Dispatch());
  QPointer<QWidget> surface = host->Widget();
  host.reset();
  EXPECT_TRUE(surface.isNull());
  std::vector<Variant> none;
  Variant result;
  component::ExcepInfo excep;
  // The raw Invoke returns a result code, so the refusal of the closed control can be compared
  // directly.
  EXPECT_EQ(kept->Invoke(component::DISPID_VALUE, component::DISPATCH_PROPERTYGET, none.data(), 0, &result, &excep),
            component::E_UNEXPECTED);
}

}  // namespace
