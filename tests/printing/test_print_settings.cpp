// The settings frame of the print window driven with real keys and clicks: the boxes store as
// they change and come back from the store when left empty, Fill to Margins, the interlocked
// pair, the colour pickers, and the agreement of the controls and the store after every step.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QAbstractButton>
#include <QTest>
#include <random>

#include "PrintWindowFixture.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ColorPicker.h"
#include "printing/PrintSettingsText.h"
#include "shell/Rounding.h"

using namespace print_test;

namespace {

class PrintSettingsTest : public PrintWindowTest {
 protected:
  frmPrintImages* Shown() {
    frmPrintImages* f = Open();
    if (f) {
      f->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(f));
    }
    return f;
  }
  static QLineEdit* Edit(const std::unique_ptr<component::ControlHost>& box) {
    return box->Widget()->findChild<QLineEdit*>();
  }
  static void Focus(const std::unique_ptr<component::ControlHost>& box) {
    box->SetFocus();
    QApplication::processEvents();
  }
  static void Click(ui::CheckBox* c) { QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(6, c->height() / 2)); }
};

TEST_F(PrintSettingsTest, TypedEntriesAreStoredKeystrokeByKeystroke) {
  frmPrintImages* f = Shown();
  ASSERT_NE(f, nullptr);
  Focus(f->mskWidth);
  QTest::keyClick(Edit(f->mskWidth), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(Edit(f->mskWidth), Qt::Key_Delete);
  EXPECT_EQ(Stored("Print Width"), QString("<missing>")) << "an empty entry stores nothing";
  QStringList stored;
  for (const char* key : {"1", "2", ".", "5"}) {
    QTest::keyClicks(Edit(f->mskWidth), key);
    stored << Stored("Print Width");
  }
  EXPECT_EQ(stored, (QStringList{"1", "12", "12", "12.5"}));

  // 0.25 is stored without its zero.
  Focus(f->mskSpacing);
  QTest::keyClick(Edit(f->mskSpacing), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(Edit(f->mskSpacing), "0.25");
  EXPECT_EQ(Stored("Spacing"), QString(".25"));

  // Deleting the height's entry stores nothing but marks the settings changed; leaving the box
  // brings back the value stored last (the default 6 on a fresh store).
  f->bSettingsChanged = false;
  Focus(f->mskHeight);
  EXPECT_EQ(Edit(f->mskHeight)->selectedText(), QString("6")) << "entering a box selects its entry";
  QTest::keyClick(Edit(f->mskHeight), Qt::Key_Delete);
  EXPECT_EQ(f->mskHeight->Get("Text").StringValue(), QString());
  EXPECT_EQ(Stored("Print Height"), QString("<missing>"));
  EXPECT_TRUE(f->bSettingsChanged);
  Focus(f->mskDuplicates);
  EXPECT_EQ(Box(f->mskHeight), 6);
  EXPECT_EQ(Stored("Print Height"), QString("6"));
  EXPECT_TRUE(sb.errors.reports.isEmpty()) << sb.errors.reports.join("\n").toStdString();
}

TEST_F(PrintSettingsTest, AnInvalidPasteIsNeverStoredAndTheStoredValueComesBack) {
  Store("Print Width", "5");
  Store("Spacing", ".5");
  frmPrintImages* f = Shown();
  ASSERT_NE(f, nullptr);
  // A paste puts its text in unfiltered. The width box keeps the focus on its invalid entry.
  Focus(f->mskWidth);
  Edit(f->mskWidth)->setText("1e5");
  EXPECT_EQ(f->mskWidth->Get("Text").StringValue(), QString());
  EXPECT_EQ(Stored("Print Width"), QString("5"));
  Focus(f->mskSpacing);
  EXPECT_TRUE(Edit(f->mskWidth)->hasFocus());
  // Emptied, it lets the focus go and takes the stored value back.
  Edit(f->mskWidth)->clear();
  Focus(f->mskSpacing);
  EXPECT_EQ(Box(f->mskWidth), 5);
  // The others drop it and are refilled from the store.
  for (auto* box : {&f->mskSpacing, &f->mskDuplicates}) {
    Focus(*box);
    Edit(*box)->setText("1e5");
    EXPECT_EQ((*box)->Get("Text").StringValue(), QString());
    Focus(f->mskHeight);
  }
  EXPECT_EQ(Box(f->mskSpacing), 0.5);
  EXPECT_EQ(Box(f->mskDuplicates), 1);
  EXPECT_EQ(Stored("Spacing"), QString(".5"));
}

TEST_F(PrintSettingsTest, BeforeActivationBoxesStoreNothingWhileCheckBoxesDo) {
  frmPrintImages* f = Shown();
  ASSERT_NE(f, nullptr);
  f->bActivated = false;
  f->bSettingsChanged = false;
  f->mskWidth->Put("Value", 7.0);
  EXPECT_EQ(Stored("Print Width"), QString("<missing>"));
  EXPECT_FALSE(f->bSettingsChanged);
  f->chkCenter->SetValue(0);
  EXPECT_EQ(Stored("Center"), QString("0"));
  EXPECT_TRUE(f->bSettingsChanged);
}

TEST_F(PrintSettingsTest, FillToMarginsDisablesTheSizeBoxesAndKeepsTheirValues) {
  frmPrintImages* f = Shown();
  ASSERT_NE(f, nullptr);
  Click(f->chkFillToMargins);
  EXPECT_EQ(Stored("Fill To Margins"), QString("1"));
  EXPECT_FALSE(f->mskWidth->Widget()->isEnabled() && Edit(f->mskWidth)->isEnabled());
  EXPECT_FALSE(f->mskHeight->Widget()->isEnabled() && Edit(f->mskHeight)->isEnabled());
  EXPECT_TRUE(Edit(f->mskSpacing)->isEnabled());
  EXPECT_EQ(Box(f->mskWidth), 4);
  EXPECT_EQ(Box(f->mskHeight), 6);
  Click(f->chkFillToMargins);
  EXPECT_EQ(Stored("Fill To Margins"), QString("0"));
  EXPECT_TRUE(Edit(f->mskWidth)->isEnabled());
  // Stored checked, the window opens with the size boxes disabled.
  f->close();
  Store("Fill to Margins", "1");
  frmPrintImages::Entry();
  EXPECT_FALSE(Edit(f->mskWidth)->isEnabled());
}

TEST_F(PrintSettingsTest, TheInterlockedPairThroughEveryStateWithRealClicks) {
  frmPrintImages* f = Shown();
  ASSERT_NE(f, nullptr);
  ui::CheckBox* M = f->chkMaximizePrintsPerPage;
  ui::CheckBox* O = f->chkOnePrintPerPage;
  struct Case {
    int m, o;
    bool clickM;
    int wantM, wantO;
  };
  const Case cases[] = {
      {0, 0, true, 1, 0},  {0, 0, false, 0, 1}, {1, 0, true, 0, 0}, {1, 0, false, 2, 1}, {0, 1, true, 1, 2},
      {0, 1, false, 0, 0}, {1, 2, true, 0, 1},  {1, 2, false, 2, 1}, {2, 1, true, 1, 2}, {2, 1, false, 1, 0},
  };
  for (const Case& c : cases) {
    f->bActivated = false;  // put the state without interlocking
    M->SetValue(c.m);
    O->SetValue(c.o);
    f->bActivated = true;
    Click(c.clickM ? M : O);
    const std::string what = std::to_string(c.m) + "," + std::to_string(c.o) + (c.clickM ? " click M" : " click O");
    EXPECT_EQ(M->Value(), c.wantM) << what;
    EXPECT_EQ(O->Value(), c.wantO) << what;
    EXPECT_EQ(Stored("Maximize Prints Per Page"), QString::number(c.wantM)) << what;
    EXPECT_EQ(Stored("One Print Per Page"), QString::number(c.wantO)) << what;
  }
}

TEST_F(PrintSettingsTest, PickersStoreTheChosenColourAndOpenTheFullDialogOnTheCurrentOne) {
  frmPrintImages* f = Shown();
  ASSERT_NE(f, nullptr);
  f->cpkPrintBackground->ShowPalette();
  auto* grey = f->cpkPrintBackground->Palette()->findChild<QAbstractButton*>("color25");
  ASSERT_NE(grey, nullptr);
  QTest::mouseClick(grey, Qt::LeftButton);
  EXPECT_EQ(f->cpkPrintBackground->PickedColor(), 8421504u);
  EXPECT_EQ(Stored("Print Background"), QString("8421504"));
  sb.ui.colors.push_back(255);
  f->cpkPrintBackground->ShowColorDialog();
  ASSERT_EQ(sb.ui.colorRequests.size(), 1u);
  EXPECT_TRUE(sb.ui.colorRequests[0].fullOpen);
  EXPECT_EQ(sb.ui.colorRequests[0].color, 8421504u);
  EXPECT_EQ(Stored("Print Background"), QString("255"));
  // A system colour (top bit set) is stored so that it reads back as the same colour.
  f->cpkPageBackground->SetPickedColor(0x8000000F);
  EXPECT_EQ(Stored("Page Background"), QString("-2147483633"));
  f->close();
  frmPrintImages::Entry();
  EXPECT_EQ(f->cpkPageBackground->PickedColor(), 0x8000000Fu);
  EXPECT_EQ(Stored("Page Background"), QString("-2147483633"));
}

// Random typing, pasting, clicks and focus changes (fixed seed): after every step each control
// and "Print Images" agree, but for a box that holds an empty or invalid entry.
TEST_F(PrintSettingsTest, ControlsAndStoreAgreeAfterEveryStep) {
  frmPrintImages* f = Shown();
  ASSERT_NE(f, nullptr);
  std::unique_ptr<component::ControlHost>* boxes[4] = {&f->mskWidth, &f->mskHeight, &f->mskSpacing, &f->mskDuplicates};
  const char* boxNames[4] = {"Print Width", "Print Height", "Spacing", "Duplicates"};
  const char* boxDefaults[4] = {"4", "6", "0.25", "1"};
  const std::pair<ui::CheckBox*, const char*> checks[] = {
      {f->chkFillToMargins, "Fill To Margins"}, {f->chkMaximizePrintsPerPage, "Maximize Prints Per Page"},
      {f->chkOnePrintPerPage, "One Print Per Page"}, {f->chkCenter, "Center"},
      {f->chkRotateImageForBestFit, "Rotate Image For Best Fit"}, {f->chkShowFilename, "Show Filename"}};
  const int checkDefaults[] = {0, 1, 0, 1, 1, 0};
  const char* pieces[] = {"1", "2", "0", ".", "5", "9", "99.99", "1e5", "-3", "abc", ""};
  std::mt19937 rng(20261214);
  for (int step = 0; step < 150; ++step) {
    const int box = int(rng() % 4);
    switch (rng() % 6) {
      case 0: Focus(*boxes[box]); break;
      case 1:
        if (Edit(*boxes[box])->isEnabled()) {
          Focus(*boxes[box]);
          QTest::keyClicks(Edit(*boxes[box]), pieces[rng() % 6]);
        }
        break;
      case 2:
        if (Edit(*boxes[box])->isEnabled()) {
          Focus(*boxes[box]);
          QTest::keyClick(Edit(*boxes[box]), Qt::Key_Backspace);
        }
        break;
      case 3:
        // A paste: the text goes in unfiltered.
        if (Edit(*boxes[box])->isEnabled()) {
          Focus(*boxes[box]);
          Edit(*boxes[box])->setText(pieces[rng() % 11]);
        }
        break;
      default: {
        ui::CheckBox* c = checks[rng() % 6].first;
        Click(c);
        break;
      }
    }
    for (int i = 0; i < 4; ++i) {
      if ((*boxes[i])->Get("Text").StringValue().isEmpty()) continue;
      const double stored = LeadingNumber(modRegistry::GetString("Print Images", boxNames[i], boxDefaults[i]));
      EXPECT_EQ(Box(*boxes[i]), stored) << "step " << step << " " << boxNames[i];
    }
    for (size_t i = 0; i < 6; ++i) {
      const double stored = modRegistry::GetLong("Print Images", checks[i].second, checkDefaults[i]);
      EXPECT_EQ(checks[i].first->Value(), stored) << "step " << step << " " << checks[i].second;
    }
    if (HasFailure()) break;
  }
}

}  // namespace
