// The control's stored properties: loading from a dialog's description (names in any case) and
// saving the 25 properties in their order with their defaults.

#include "platform/component/StdObjects.h"
#include "test_control_support.h"

using namespace velmira_test;
using component::PropertyBag;
using component::Variant;

namespace {

class ControlPersistence : public ControlTest {};

const QStringList kStored = {
    "Appearance", "BackColor", "BorderStyle", "Enabled", "Font", "FontBold", "FontItalic", "FontName", "FontSize",
    "FontStrikethru", "FontUnderline", "ForeColor", "InputFormat", "Mask", "MaxLength", "MouseIcon", "MousePointer",
    "OLEDragMode", "OLEDropMode", "OnInvalidEntry", "SelLength", "SelStart", "SelText", "Text", "ToolTipText"};

// The bag the control writes itself, without the container's extent.
PropertyBag Saved(Form& f) {
  PropertyBag bag;
  EXPECT_EQ(f.msk->Control()->Save(&bag), component::S_OK);
  return bag;
}

TEST_F(ControlPersistence, AnEmptyBagLoadsTheDefaults) {
  Form f(PropertyBag{}, false);
  f.Take();
  f.msk->Load(PropertyBag{});
  // Loading always sets the mouse icon through the control's own property.
  EXPECT_EQ(f.Take(), QStringList{"notice:MouseIcon"});
  EXPECT_EQ(f.Get("InputFormat"), Variant(0));
  EXPECT_EQ(f.Get("Mask"), Variant(""));
  EXPECT_EQ(f.Get("OnInvalidEntry"), Variant(0));
  EXPECT_EQ(f.Get("Text"), Variant(""));
  EXPECT_EQ(f.Get("Appearance"), Variant(1));
  EXPECT_EQ(f.Get("BorderStyle"), Variant(1));
  EXPECT_EQ(uint32_t(f.Get("BackColor").LongValue()), 0x80000005u);
  EXPECT_EQ(uint32_t(f.Get("ForeColor").LongValue()), 0x80000008u);
  EXPECT_EQ(f.Get("Enabled"), Variant::Bool(true));
  EXPECT_EQ(f.Get("MaxLength"), Variant(0));
  EXPECT_EQ(f.Get("MouseIcon").ObjectValue(), nullptr);
}

TEST_F(ControlPersistence, LowerCaseNamesLoadAsTheDialogsStoreThem) {
  auto font = component::ComPtr<component::IFont>::Adopt(component::CreateStdFont("MS Sans Serif", 9.75));
  Form f(PropertyBag{{"_extentx", 1931},
                     {"_extenty", 661},
                     {"font", Variant::Object(font.get())},
                     {"fontsize", 9.75},
                     {"forecolor", 0},
                     {"inputformat", 1},
                     {"mask", "##.##"},
                     {"oninvalidentry", 1}},
         false);
  f.msk->Load(PropertyBag{{"_extentx", 1931},
                          {"_extenty", 661},
                          {"font", Variant::Object(font.get())},
                          {"fontsize", 9.75},
                          {"forecolor", 0},
                          {"inputformat", 1},
                          {"mask", "##.##"},
                          {"oninvalidentry", 1}});
  EXPECT_EQ(f.Get("InputFormat"), Variant(1));
  EXPECT_EQ(f.Get("Mask"), Variant("##.##"));
  EXPECT_EQ(f.Get("OnInvalidEntry"), Variant(1));
  EXPECT_EQ(f.Get("Font").ObjectValue(), font.get());
  EXPECT_FLOAT_EQ(float(f.Get("FontSize").Number()), 9.75f);
  EXPECT_EQ(f.ForeColor(), 0u);
  // The container's extent in hundredths of a millimetre: 1095 x 375 twips.
  EXPECT_EQ(f.msk->ExtentWidth(), 1095);
  EXPECT_EQ(f.msk->ExtentHeight(), 375);
}

TEST_F(ControlPersistence, AStoredTextThatDoesNotMatchLoadsRed) {
  Form f(PropertyBag{}, false);
  f.Take();
  f.msk->Load(PropertyBag{{"Text", "123"}, {"Mask", "##.##"}, {"InputFormat", 1}, {"ForeColor", 0x00FF00}});
  EXPECT_EQ(f.Txt()->text(), "123");
  EXPECT_EQ(f.ForeColor(), 255u);  // the check's colour, not the stored one
  EXPECT_EQ(f.Get("Text"), Variant(""));
  EXPECT_EQ(f.Take(), (QStringList{"notice:MouseIcon", "Change"}));
  // Saved as it is shown: the raw text, and the validity colour.
  const PropertyBag saved = Saved(f);
  EXPECT_EQ(saved.Value("Text"), Variant("123"));
  EXPECT_EQ(saved.Value("ForeColor"), Variant(255));
}

TEST_F(ControlPersistence, AMaskThatCouldNotBeWrittenStillLoads) {
  Form f(PropertyBag{{"Mask", "#-#"}, {"InputFormat", 1}, {"Text", "5"}});
  f.Show();
  EXPECT_EQ(f.Get("Mask"), Variant("#-#"));
  // Every check fails now: nothing can be typed or deleted.
  f.Txt()->setCursorPosition(1);
  f.Type("1");
  f.Key(Qt::Key_Backspace);
  EXPECT_EQ(f.Txt()->text(), "5");
}

TEST_F(ControlPersistence, SavingWritesTheTwentyFivePropertiesInOrder) {
  Form f(NumericBag("##.##", 2));
  f.Put("Value", 2.5);
  f.Put("ToolTipText", "Width");
  f.Put("SelStart", 1);
  f.Put("SelLength", 2);
  const PropertyBag saved = Saved(f);
  EXPECT_EQ(saved.Names(), kStored);
  EXPECT_EQ(saved.Value("Appearance"), Variant::Short(1));
  EXPECT_EQ(saved.Value("InputFormat"), Variant(1));
  EXPECT_EQ(saved.Value("Mask"), Variant("##.##"));
  EXPECT_EQ(saved.Value("OnInvalidEntry"), Variant(2));
  EXPECT_EQ(saved.Value("Text"), Variant("2.5"));
  EXPECT_EQ(saved.Value("SelStart"), Variant(1));
  EXPECT_EQ(saved.Value("SelLength"), Variant(2));
  EXPECT_EQ(saved.Value("SelText"), Variant(".5"));
  EXPECT_EQ(saved.Value("ToolTipText"), Variant("Width"));
  EXPECT_EQ(saved.Value("ForeColor"), Variant(0));

  // The container's own save puts its extent first; a bag that keeps only what differs from
  // the defaults holds what this instance changed.
  PropertyBag differs;
  differs.omitDefaults = true;
  f.msk->Save(differs);
  EXPECT_EQ(differs.Names(), (QStringList{"_ExtentX", "_ExtentY", "ForeColor", "InputFormat", "Mask", "OnInvalidEntry",
                                          "SelLength", "SelStart", "SelText", "Text", "ToolTipText"}));
}

TEST_F(ControlPersistence, ReadingThenWritingKeepsTheValues) {
  PropertyBag stored;
  stored.Set("BorderStyle", Variant::Short(0));
  stored.Set("MaxLength", 8);
  stored.Set("MousePointer", Variant::Short(2));
  stored.Set("OLEDropMode", Variant::Short(2));
  stored.Set("ToolTipText", "Height");
  stored.Set("Enabled", false);
  Form f(stored);
  const PropertyBag saved = Saved(f);
  for (const QString& name : stored.Names()) EXPECT_EQ(saved.Value(name), stored.Value(name)) << name.toStdString();
  EXPECT_EQ(saved.Value("ForeColor"), Variant(int32_t(0x80000008)));  // no text was loaded
}

}  // namespace
