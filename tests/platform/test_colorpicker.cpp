// The colour picker: the 48-colour palette, the full dialog opened through the dialog service on
// the picked colour, Change on every new colour, and system colours kept as numbers and mapped
// only when painted.

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QToolButton>

#include "Fakes.h"
#include "platform/ui/ColorPicker.h"
#include "platform/ui/Twips.h"

namespace {

struct Picker {
  Picker() {
    QObject::connect(&picker, &ui::ColorPicker::Change, [this](uint32_t c) {
      changes.push_back(c);
      EXPECT_EQ(picker.PickedColor(), c);  // the new colour is in place when Change comes
    });
  }
  ui::ColorPicker picker;
  std::vector<uint32_t> changes;
};

// Red, green, blue as written in hexadecimal to the OLE number (blue, green, red from high to low).
uint32_t FromRgb(uint32_t rgb) { return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF); }

struct SwatchCase {
  int number;    // 1..48, row by row
  uint32_t rgb;  // as red, green, blue
};
void PrintTo(const SwatchCase& c, std::ostream* os) { *os << "color" << c.number; }

class ColorPickerPalette : public testing::TestWithParam<SwatchCase> {};

TEST_P(ColorPickerPalette, AClickOnASwatchPicksItsColourAndClosesThePalette) {
  Picker p;
  p.picker.SetPickedColor(FromRgb(0x123456));
  p.changes.clear();
  p.picker.resize(120, 24);
  p.picker.show();
  QTest::mouseClick(&p.picker, Qt::LeftButton);  // drops the palette down
  ASSERT_TRUE(p.picker.Palette()->isVisible());
  auto* swatch = p.picker.Palette()->findChild<QToolButton*>(QString("color%1").arg(GetParam().number));
  ASSERT_NE(swatch, nullptr);
  QTest::mouseClick(swatch, Qt::LeftButton);
  EXPECT_EQ(p.picker.PickedColor(), FromRgb(GetParam().rgb));
  EXPECT_EQ(p.changes, (std::vector<uint32_t>{FromRgb(GetParam().rgb)}));
  EXPECT_FALSE(p.picker.Palette()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Cases, ColorPickerPalette,
                         testing::Values(SwatchCase{1, 0xFFFFFF}, SwatchCase{2, 0xFFC0C0}, SwatchCase{8, 0xFFC0FF},
                                         SwatchCase{9, 0xE0E0E0}, SwatchCase{18, 0xFF0000}, SwatchCase{23, 0x0000FF},
                                         SwatchCase{27, 0xC04000}, SwatchCase{41, 0x000000},
                                         SwatchCase{43, 0x804040}, SwatchCase{48, 0x400040}));

TEST(ColorPicker, OtherOpensTheFullDialogOnThePickedColourAndTakesWhatItGives) {
  testing_support::ScriptedUi ui;
  Picker p;
  p.picker.SetPickedColor(0x00FF8040);
  p.changes.clear();
  p.picker.show();
  ui.colors.push_back(0x00102030);
  QTest::mouseClick(&p.picker, Qt::LeftButton);
  auto* other = p.picker.Palette()->findChild<QPushButton*>("other");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->text(), "Other...");
  QTest::mouseClick(other, Qt::LeftButton);
  ASSERT_EQ(ui.colorRequests.size(), 1u);
  EXPECT_TRUE(ui.colorRequests[0].fullOpen);
  EXPECT_EQ(ui.colorRequests[0].color, 0x00FF8040u);
  EXPECT_EQ(p.picker.PickedColor(), 0x00102030u);
  EXPECT_EQ(p.changes, (std::vector<uint32_t>{0x00102030u}));
}

// The drop-down is made when it first drops down; a caption given before then, and one given
// after, are both on its button, and the dialog opens from it.
TEST(ColorPicker, TheOtherButtonsCaptionGivenBeforeAndAfterTheFirstDropDownIsTheOneShown) {
  testing_support::ScriptedUi ui;
  Picker p;
  p.picker.SetOtherButtonCaption("More Colours...");
  EXPECT_EQ(p.picker.OtherButtonCaption(), "More Colours...");
  p.picker.show();
  QTest::mouseClick(&p.picker, Qt::LeftButton);
  ASSERT_TRUE(p.picker.Palette()->isVisible());
  auto* other = p.picker.Palette()->findChild<QPushButton*>("other");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->text(), "More Colours...");
  p.picker.SetOtherButtonCaption("Custom...");
  EXPECT_EQ(other->text(), "Custom...");
  EXPECT_EQ(p.picker.OtherButtonCaption(), "Custom...");
  ui.colors.push_back(0x00ABCDEF);
  QTest::mouseClick(other, Qt::LeftButton);
  EXPECT_EQ(ui.colorRequests.size(), 1u);
  EXPECT_EQ(p.picker.PickedColor(), 0x00ABCDEFu);
}

TEST(ColorPicker, ACancelledDialogLeavesTheColourAndTheHandlerOfBeforeShowColorDialogDecidesWhatOpens) {
  testing_support::ScriptedUi ui;
  Picker p;
  p.picker.SetPickedColor(255);
  p.changes.clear();
  QObject::connect(&p.picker, &ui::ColorPicker::BeforeShowColorDialog, [](bool* full, uint32_t* color) {
    EXPECT_TRUE(*full);
    EXPECT_EQ(*color, 255u);
    *full = false;
    *color = 65280;
  });
  ui.colors.push_back(-1);
  p.picker.ShowColorDialog();
  ASSERT_EQ(ui.colorRequests.size(), 1u);
  EXPECT_FALSE(ui.colorRequests[0].fullOpen);
  EXPECT_EQ(ui.colorRequests[0].color, 65280u);
  EXPECT_EQ(p.picker.PickedColor(), 255u);
  EXPECT_TRUE(p.changes.empty());
}

TEST(ColorPicker, ColourSetByCodeRaisesChangeOnlyWhenItDiffers) {
  Picker p;
  p.picker.SetPickedColor(16777215);
  p.picker.SetPickedColor(16777215);
  p.picker.SetColor(0);
  EXPECT_EQ(p.changes, (std::vector<uint32_t>{16777215u, 0u}));
  EXPECT_EQ(p.picker.Color(), 0u);
}

TEST(ColorPicker, ASystemColourIsKeptAsItsNumberAndPaintedAsThePalettesColour) {
  Picker p;
  p.picker.SetPickedColor(ui::SysColorHighlight);
  EXPECT_EQ(p.picker.PickedColor(), ui::SysColorHighlight);
  p.picker.resize(160, 30);
  const QImage shot = p.picker.grab().toImage();
  const QColor painted = shot.pixelColor(shot.width() / 4, shot.height() / 2);
  EXPECT_EQ(painted.rgb(), ui::FromOleColor(ui::SysColorHighlight).rgb());
  // Read as a plain number it would be almost black.
  EXPECT_NE(painted.rgb(), QColor(0x0D, 0, 0).rgb());
}

}  // namespace
