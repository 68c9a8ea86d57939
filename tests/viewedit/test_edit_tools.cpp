// The editor's mouse tools: the pop-up menu and the stored tool, the crop selection held to the
// stored proportion (the arithmetic by table, and a real drag), Reverse Crop Ratio, the Crop and
// Red Eye buttons following the selection, the wheel zoom, the EXIF tooltip over the picture,
// the zoom window (placement, drawing, moving) and the tool windows stepping back around
// questions.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>
#include <turbojpeg.h>

#include "Fakes.h"
#include "JpegFixtures.h"
#include "platform/imaging/ImageView.h"
#include "platform/ui/Balloon.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Twips.h"
#include "shell/clsTooltip.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "viewedit/EditTools.h"
#include "viewedit/frmEdit.h"
#include "viewedit/frmZoom.h"
#include "support/Patience.h"

using namespace testing_support;

namespace {

// ---------------------------------------------------------------------------------------------
// The arithmetic

struct LockCase {
  // Height divided by width of the selection to hold, so at 4 / 6 a drag 300 wide becomes 200
  // high.
  double r;
  // (x1, y1) is the corner where the drag began and stays put; (x2, y2) is the pointer, of which
  // LockRatio moves at most one coordinate in these cases.
  int x1, y1, x2, y2;
  int wantX2, wantY2;
};
// GoogleTest finds this by its parameter type, so it must stay in the same namespace as LockCase;
// without it a failing case is named by its raw bytes.
void PrintTo(const LockCase& c, std::ostream* os) {
  *os << "r" << c.r << " (" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ")";
}
class RatioLock : public ::testing::TestWithParam<LockCase> {};

// LockRatio changes the end point in place, so the test hands it copies and leaves the shared
// parameter alone.
TEST_P(RatioLock, KeepsTheProportionOnTheSideThePointerWent) {
  const LockCase& c = GetParam();
  int x2 = c.x2, y2 = c.y2;
  edittools::LockRatio(c.r, c.x1, c.y1, x2, y2);
  EXPECT_EQ(x2, c.wantX2);
  EXPECT_EQ(y2, c.wantY2);
}

// The side that asks for the larger selection is kept and the other is stretched away from the
// start. From (100,100) to (400,150) the width 300 asks for a height of 200, more than the 50
// dragged, so y2 becomes 300. To (110,400) the height 300 asks for a width of 450, so x2 becomes
// 550. Dragging up or left keeps that direction: 60 to the left gives 40 upwards, y2 = 60. With no
// sideways movement at all, as in (100,160), the width grows to the right.
INSTANTIATE_TEST_SUITE_P(
    Drags, RatioLock,
    ::testing::Values(
        // Crop 4 x 6 on a landscape picture: r = 4 / 6.
        LockCase{4.0 / 6, 100, 100, 400, 150, 400, 300}, LockCase{4.0 / 6, 100, 100, 110, 400, 550, 400},
        LockCase{4.0 / 6, 100, 100, 40, 90, 40, 60}, LockCase{4.0 / 6, 100, 100, 90, 40, 10, 40},
        LockCase{4.0 / 6, 100, 100, 100, 160, 190, 160},
        // The same crop on a portrait picture: r = 6 / 4.
        LockCase{1.5, 0, 0, 200, 100, 200, 300},
        // Halves go to the even neighbour: 3 x 0.5 = 1.5 -> 2, 5 x 0.5 = 2.5 -> 2.
        LockCase{0.5, 0, 0, 3, 1, 3, 2}, LockCase{0.5, 0, 0, 5, 1, 5, 2},
        // A ratio of no proportion at all changes nothing; an extreme one stays in range.
        LockCase{0, 10, 10, 50, 20, 50, 20}, LockCase{1e-300, 0, 0, 5, 400, 1000000000, 400},
        LockCase{1e300, 0, 0, 400, 5, 400, 1000000000}));

struct CropCase {
  const char* width;
  const char* height;
  int imageWidth, imageHeight;
  // The expected height over width, in the same sense as LockCase's r; 0 stands for no proportion,
  // which leaves a drag freehand.
  double want;
};
// The texts are printed in quotes so that an empty one, or one with a leading space, can be told
// apart in a failure message.
void PrintTo(const CropCase& c, std::ostream* os) {
  *os << '"' << c.width << "\" x \"" << c.height << "\" on " << c.imageWidth << "x" << c.imageHeight;
}
class CropProportion : public ::testing::TestWithParam<CropCase> {};

// The stored pair describes an upright crop, width by height. On a 2000 x 3000 picture \"4\" and
// \"6\" give 6 / 4 = 1.5; on 3000 x 2000 the crop is turned and gives 4 / 6.
TEST_P(CropProportion, IsTheStoredUprightProportionTurnedForALandscapeOrSquarePicture) {
  const CropCase& c = GetParam();
  EXPECT_DOUBLE_EQ(edittools::CropRatio(c.width, c.height, c.imageWidth, c.imageHeight), c.want);
}

// Texts are read by their leading number, so \" 5x\" counts as 5 and 7 / 5 = 1.4 on an upright
// picture. A zero, a word or an empty text on either side gives 0 instead of a division by zero or
// a nonsense ratio. A picture of 0 x 0 is treated like a square one, that is, as landscape.
INSTANTIATE_TEST_SUITE_P(Texts, CropProportion,
                         ::testing::Values(CropCase{"4", "6", 3000, 2000, 4.0 / 6}, CropCase{"4", "6", 2000, 3000, 1.5},
                                           CropCase{"4", "6", 500, 500, 4.0 / 6}, CropCase{"0", "6", 3000, 2000, 0},
                                           CropCase{"abc", "6", 3000, 2000, 0}, CropCase{"4", "", 3000, 2000, 0},
                                           CropCase{" 5x", "7", 2000, 3000, 1.4},
                                           CropCase{"99.99", "0.01", 2000, 3000, 0.01 / 99.99},
                                           CropCase{"99.99", "0.01", 3000, 2000, 99.99 / 0.01},
                                           CropCase{"4", "6", 0, 0, 4.0 / 6}));

// The increment is a percentage of the current zoom for an amount of 3: 1.0 with 10 and 3 gives
// 1.1. The result is then held to 0.01..1000, so 900 with 50 and 3, which would be 1350, stops at
// 1000. An increment of 0 leaves the zoom as it is.
TEST(WheelZoom, StepsByTheIncrementAndStaysBetweenAHundredthAndAThousand) {
  struct Case { double zoom, increment, amount, want; };
  const Case cases[] = {{1.0, 10, 3, 1.1},        {1.0, 10, -3, 0.9},        {900, 50, 3, 1000},
                        {0.011, 10, -30, 0.01},   {1.0, 10, 30000, 1000},    {1.0, 10, -30000, 0.01},
                        {2.0, 0, 3, 2.0},         {500, 10, 30000, 1000}};
  for (const Case& c : cases)
    EXPECT_NEAR(edittools::WheelZoom(c.zoom, c.increment, c.amount), c.want, 1e-12)
        << c.zoom << " " << c.increment << " " << c.amount;
}

// At magnification 2 a window of 200 x 120 shows 100 x 60 pixels, and around (500,300) that starts
// at (450,270). At 3 the size 66.7 x 33.3 rounds to 67 x 33, and the starts 66.5 and 83.5 go to
// the even neighbours 66 and 84. The region is not cut at the picture's edge: around (5,5) it
// starts at (-10,-4), and whoever draws it must cope with that.
TEST(ZoomRegion, IsTheWindowsInsideDividedByTheMagnificationAroundThePoint) {
  struct Case { double m; int W, H, x, y; edittools::Region want; };
  const Case cases[] = {{2, 200, 120, 500, 300, {450, 270, 100, 60}},
                        {3, 200, 100, 100, 100, {66, 84, 67, 33}},
                        {10, 300, 180, 5, 5, {-10, -4, 30, 18}},
                        // No enlargement at all is shown 1:1.
                        {0, 200, 100, 100, 100, {0, 50, 200, 100}},
                        {-4, 200, 100, 100, 100, {0, 50, 200, 100}},
                        {std::nan(""), 200, 100, 100, 100, {0, 50, 200, 100}}};
  for (const Case& c : cases) {
    const edittools::Region r = edittools::ZoomRegion(c.m, c.W, c.H, c.x, c.y);
    EXPECT_EQ(r, c.want) << c.m << ": " << r.left << "," << r.top << " " << r.width << "x" << r.height;
  }
}

// ---------------------------------------------------------------------------------------------
// The editor

// A picture whose every pixel differs from its neighbours.
QByteArray Pixels(int w, int h, std::vector<unsigned char>* raw = nullptr) {
  std::vector<unsigned char> px(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The index is worked out in size_t, like the buffer's size, so that a large picture does
      // not overflow an int.
      unsigned char* p = &px[(size_t(y) * w + x) * 3];
      // The casts keep the low byte, so the values wrap round at 256. The channels use different
      // multipliers: one step right from (0,0) gives 37, 5, 29, one step down gives 11, 53, 29. A
      // view that is off by a pixel therefore shows another colour.
      p[0] = (unsigned char)(x * 37 + y * 11);
      p[1] = (unsigned char)(x * 5 + y * 53);
      p[2] = (unsigned char)((x ^ y) * 29);
    }
  // These are the values before encoding; JPEG is lossy, so the decoded picture need not match
  // them exactly.
  if (raw) *raw = px;
  // 4:4:4 keeps the colour at full resolution; a subsampled file would share it between
  // neighbouring pixels and blur the differences the pattern is made for.
  return EncodeJpeg(px, w, h, TJPF_RGB, TJSAMP_444, 95);
}

// Runs the real editor form on a picture written to a temporary folder. Settings a test needs at
// opening are stored before Open; mouse input then goes to the form's picture view in image
// coordinates, which At translates.
class EditTools : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order, so the sandbox outlives the main window and the
  // folder, and TearDown can still read its error reports.
  Sandbox sb;
  FakeMainWindow main;
  QTemporaryDir dir;

  void SetUp() override {
    // The tooltip is a global that lives on from test to test, so it is created once; Destroy then
    // clears whatever an earlier test bound to a view.
    if (!SharedTooltip) SharedTooltip = new clsTooltip;
    SharedTooltip->Destroy();
  }
  void TearDown() override {
    // The balloon goes first, while the view it may be bound to still exists.
    SharedTooltip->Destroy();
    if (frmEdit::Form()) {
      // The confirmation is switched off before Unload so that closing the form does not depend on
      // an answer to a question.
      modRegistry::SetRegistry("Save", "Exit Confirm", 0);
      frmEdit::Unload();
      // The form may still be there when Unload returns. Waiting until Form() is null keeps this
      // test's editor from being taken for the next one's.
      EXPECT_TRUE(QTest::qWaitFor([] { return frmEdit::Form() == nullptr; }, testing_support::kPatienceMs));
    }
    // An error report that a test did not look for fails it here, with the texts joined into the
    // message.
    EXPECT_TRUE(sb.errors.reports.isEmpty()) << sb.errors.reports.join("\n").toStdString();
  }

  // Returns a form that is activated and exposed, ready for mouse events. It can return null:
  // ASSERT macros need a void function, so the failure is only recorded here and callers must
  // check the pointer themselves.
  frmEdit* Open(int w = 300, int h = 200) {
    CurrentDirectory = dir.path() + "/";
    EXPECT_TRUE(WriteFile(dir.path() + "/a.jpg", Pixels(w, h)));
    frmEdit::Entry(dir.path() + "/a.jpg", nullptr);
    frmEdit* f = frmEdit::Form();
    EXPECT_NE(f, nullptr);
    // The platform may not have delivered the activation yet. It is run by hand in that case, and
    // bActivated keeps it from running a second time here.
    if (f && !f->bActivated) f->Form_Activate();
    if (f) {
      EXPECT_TRUE(QTest::qWaitForWindowExposed(f));
    }
    return f;
  }
  static ui::ToolbarButton* B(frmEdit* f, const char* key) { return f->tolTop->Button(key); }
  static QString Stored(const char* section, const char* name) {
    return modRegistry::GetRegistry(section, name, "", "String").toString();
  }
  // The view point showing image point p.
  static QPoint At(frmEdit* f, QPointF p) {
    // ImageRect is where the view places the picture, which may be away from its corner when the
    // picture is centred. At zoom 2 with a left edge of 30, image x = 41 lies at view x = 30 + 82
    // = 112.
    const QRectF r = f->ImgXEdit->ImageRect();
    const double z = f->ImgXEdit->ZoomFactor();
    return QPoint(int(std::lround(r.left() + p.x() * z)), int(std::lround(r.top() + p.y() * z)));
  }
  // The pointer moving over the picture with no button down.
  static void Move(frmEdit* f, QPointF p) {
    const QPointF at = At(f, p);
    QMouseEvent move(QEvent::MouseMove, at, f->ImgXEdit->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers at once, so the form's handlers have run when Move returns and the caller
    // can check the result directly.
    QApplication::sendEvent(f->ImgXEdit, &move);
  }
  static void Drag(frmEdit* f, QPointF from, QPointF to) {
    QTest::mousePress(f->ImgXEdit, Qt::LeftButton, Qt::NoModifier, At(f, from));
    // The stop halfway makes the selection follow more than one move, so a proportion applied to
    // an already adjusted end point would show up. The release is at the last move's point and
    // adds no distance.
    QTest::mouseMove(f->ImgXEdit, At(f, (from + to) / 2));
    QTest::mouseMove(f->ImgXEdit, At(f, to));
    QTest::mouseRelease(f->ImgXEdit, Qt::LeftButton, Qt::NoModifier, At(f, to));
  }
  // Right-clicks the picture; `choose` runs while the pop-up menu is open and returns the item
  // to take (nullptr dismisses it). Returns whether the menu appeared.
  static bool RightClick(frmEdit* f, const std::function<QAction*(QMenu*)>& choose) {
    bool shown = false;
    // The timer has to be set before the click: the open menu holds the click in its own event
    // loop, and it is that loop which runs this function. Set afterwards, it would find no menu.
    QTimer::singleShot(0, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      shown = true;
      QAction* a = choose(menu);
      // The menu is closed before the item is triggered, so the item's handler runs with no pop-up
      // in its way. Closing alone chooses nothing, hence the explicit trigger.
      menu->close();
      if (a) a->trigger();
    });
    QTest::mouseClick(f->ImgXEdit, Qt::RightButton, Qt::NoModifier, At(f, {50, 50}));
    return shown;
  }
};

TEST_F(EditTools, ThePopUpMenuChoosesAndStoresTheToolAndShowsReverseCropRatioOnlyForSelect) {
  frmEdit* f = Open();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->ImgXEdit->MouseTool(), imaging::kToolZoom);
  EXPECT_EQ(f->ImgXEdit->MouseToolOption(), 1);
  // Starts with the opposite of the expected value, so the check below cannot pass unless the menu
  // really opened and was looked at.
  bool reverseShown = true;
  ASSERT_TRUE(RightClick(f, [&](QMenu* m) {
    EXPECT_EQ(m, f->mnuPopUp);
    // Joined by \"or\" because neither the item nor its separator may show; the Select case below
    // uses \"and\" because both must.
    reverseShown = f->mnuPopUpReverseCropRatio->isVisible() || f->mnuPopUpReverseCropRatioSep->isVisible();
    return f->mnuPopUpSelect;
  }));
  EXPECT_FALSE(reverseShown);
  EXPECT_EQ(Stored("Edit", "Cursor"), "1");
  EXPECT_EQ(f->ImgXEdit->MouseTool(), imaging::kToolSelect);
  EXPECT_EQ(f->ImgXEdit->MouseToolOption(), 0);
  EXPECT_TRUE(f->mnuPopUpSelect->isChecked());
  EXPECT_FALSE(f->mnuPopUpZoom->isChecked());
  ASSERT_TRUE(RightClick(f, [&](QMenu*) {
    reverseShown = f->mnuPopUpReverseCropRatio->isVisible() && f->mnuPopUpReverseCropRatioSep->isVisible();
    return f->mnuPopUpPan;
  }));
  EXPECT_TRUE(reverseShown);
  EXPECT_EQ(Stored("Edit", "Cursor"), "2");
  // This reads the action's own visible flag, which holds even while the menu is closed: leaving
  // Select hides the item at once, not at the next opening.
  EXPECT_FALSE(f->mnuPopUpReverseCropRatio->isVisible());
  struct Step { QAction* item; int tool; const char* stored; };
  for (const Step& s : {Step{f->mnuPopUpMagnifier, imaging::kToolMagnifier, "12"},
                        Step{f->mnuPopUpZoom, imaging::kToolZoom, "3"}}) {
    ASSERT_TRUE(RightClick(f, [&](QMenu*) { return s.item; }));
    EXPECT_EQ(f->ImgXEdit->MouseTool(), s.tool);
    EXPECT_EQ(Stored("Edit", "Cursor"), s.stored);
    // The four tools exclude one another, so the test checks that the old mark is gone as well as
    // that the new one is set.
    for (QAction* a : {f->mnuPopUpZoom, f->mnuPopUpPan, f->mnuPopUpMagnifier, f->mnuPopUpSelect})
      EXPECT_EQ(a->isChecked(), a == s.item) << a->text().toStdString();
  }
  // Fit and Normal change the zoom, never the tool.
  ASSERT_TRUE(RightClick(f, [&](QMenu*) { return f->mnuPopUpNormal; }));
  EXPECT_DOUBLE_EQ(f->ImgXEdit->ZoomFactor(), 1.0);
  EXPECT_FALSE(f->ImgXEdit->AutoZoom());
  ASSERT_TRUE(RightClick(f, [&](QMenu*) { return f->mnuPopUpFit; }));
  EXPECT_TRUE(f->ImgXEdit->AutoZoom());
  EXPECT_EQ(f->ImgXEdit->MouseTool(), imaging::kToolZoom);
  EXPECT_TRUE(f->mnuPopUpZoom->isChecked());
  EXPECT_EQ(Stored("Edit", "Cursor"), "3");
}

TEST_F(EditTools, ADragWithTheSelectToolOnALandscapePictureHoldsTheCropProportionTurned) {
  // The tool is stored before Open because the form takes it from the settings while it opens.
  modRegistry::SetRegistry("Edit", "Cursor", "1");
  modRegistry::SetRegistry("Crop", "Width", "4");
  modRegistry::SetRegistry("Crop", "Height", "6");
  frmEdit* f = Open(300, 200);
  ASSERT_NE(f, nullptr);
  imaging::ImageView* v = f->ImgXEdit;
  ASSERT_EQ(v->MouseTool(), imaging::kToolSelect);
  EXPECT_FALSE(B(f, "Crop")->Enabled());
  struct Case { QPointF from, to; };
  // Flat, steep, up and to the left, and one that the proportion would carry beyond the picture.
  for (const Case& c : {Case{{20, 20}, {200, 60}}, Case{{30, 20}, {60, 180}}, Case{{250, 190}, {100, 160}},
                        Case{{250, 20}, {290, 190}}}) {
    // Each starts afresh (a press inside a selection moves it).
    v->SetSelectionWidth(0);
    Drag(f, c.from, c.to);
    EXPECT_DOUBLE_EQ(f->dCropRatio, 4.0 / 6);
    const double w = v->SelectionWidth(), h = v->SelectionHeight();
    // Guards the division below, and a height above 10 keeps the rounding to whole pixels within
    // the tolerance: 50 x 33 gives 1.515.
    ASSERT_GT(h, 10) << c.to.x();
    EXPECT_NEAR(w / h, 1.5, 0.05) << w << "x" << h;
    EXPECT_GE(v->SelectionLeft(), 0);
    EXPECT_GE(v->SelectionTop(), 0);
    EXPECT_LE(v->SelectionLeft() + w, 300);
    EXPECT_LE(v->SelectionTop() + h, 200);
    EXPECT_TRUE(B(f, "Crop")->Enabled());
    EXPECT_TRUE(B(f, "Red Eye")->Enabled());
  }
  // A press inside the selection moves it whole.
  const QRect before(v->SelectionLeft(), v->SelectionTop(), v->SelectionWidth(), v->SelectionHeight());
  const QPointF inside = QRectF(before).center();
  Drag(f, inside, inside - QPointF(80, 0));
  EXPECT_EQ(v->SelectionWidth(), before.width());
  EXPECT_EQ(v->SelectionHeight(), before.height());
  // The tolerance allows for At rounding both ends of the drag to whole view points.
  EXPECT_NEAR(v->SelectionLeft(), before.left() - 80, 2);
  // Freehand when a stored part is no number: the drag is taken as it is.
  modRegistry::SetRegistry("Crop", "Width", "abc");
  // The settings changed while the form was open, so the proportion must be read again for this
  // drag. Unlocked it is about 190 x 20, a quotient near 9.5; held to the old proportion it would
  // be 1.5.
  Drag(f, {10, 10}, {200, 30});
  EXPECT_EQ(f->dCropRatio, 0);
  EXPECT_GT(double(v->SelectionWidth()) / v->SelectionHeight(), 5);
}

TEST_F(EditTools, ReverseCropRatioSwapsTheStoredTextsAndTheCropTooltipOnlyForAProportion) {
  frmEdit* f = Open();
  ASSERT_NE(f, nullptr);
  struct Case { const char* width; const char* height; const char* wantWidth; const char* wantHeight; const char* tip; };
  // The texts are swapped as they stand, spaces included, while the tooltip shows them without the
  // spaces. When either part is no usable number, neither the texts nor the tooltip change.
  const Case cases[] = {{"4", "6", "6", "4", "Crop Image (6 x 4)"},
                        {" 5", "7 ", "7 ", " 5", "Crop Image (7 x 5)"},
                        {"0", "6", "0", "6", "unchanged"},
                        {"abc", "6", "abc", "6", "unchanged"}};
  for (const Case& c : cases) {
    modRegistry::SetRegistry("Crop", "Width", c.width);
    modRegistry::SetRegistry("Crop", "Height", c.height);
    // A marker text: it survives exactly when the click leaves the tooltip alone.
    B(f, "Crop")->SetToolTipText("unchanged");
    f->mnuPopUpReverseCropRatio_Click();
    EXPECT_EQ(Stored("Crop", "Width"), c.wantWidth) << c.width;
    EXPECT_EQ(Stored("Crop", "Height"), c.wantHeight) << c.width;
    EXPECT_EQ(B(f, "Crop")->ToolTipText(), c.tip) << c.width;
  }
}

TEST_F(EditTools, APressWithThePanToolRemovesTheSelectionAndTheReleaseDisablesCropAndRedEye) {
  modRegistry::SetRegistry("Edit", "Cursor", "2");
  frmEdit* f = Open();
  ASSERT_NE(f, nullptr);
  f->ImgXEdit->SetSelection(10, 10, 50, 40);
  f->ImgXEdit->SetSelectionVisible(true);
  // The handler is called directly to bring the buttons into the state a finished selection
  // leaves, without a mouse drag, which the Pan tool would not turn into a selection.
  f->ImgXEdit_Selected(10, 10, 50, 40);
  ASSERT_TRUE(B(f, "Crop")->Enabled());
  ASSERT_TRUE(B(f, "Red Eye")->Enabled());
  QTest::mousePress(f->ImgXEdit, Qt::LeftButton, Qt::NoModifier, At(f, {100, 100}));
  EXPECT_EQ(f->ImgXEdit->SelectionWidth(), 0);
  EXPECT_EQ(f->ImgXEdit->SelectionHeight(), 0);
  // The press has already cleared the selection, but the buttons follow on the release; checking
  // in between fixes that order.
  EXPECT_TRUE(B(f, "Crop")->Enabled());
  QTest::mouseRelease(f->ImgXEdit, Qt::LeftButton, Qt::NoModifier, At(f, {100, 100}));
  EXPECT_FALSE(B(f, "Crop")->Enabled());
  EXPECT_FALSE(B(f, "Red Eye")->Enabled());
  // An empty selection enables nothing.
  f->ImgXEdit_Selected(0, 0, 0, 40);
  EXPECT_FALSE(B(f, "Crop")->Enabled());
}

TEST_F(EditTools, TheWheelZoomsByTheStoredIncrementAndLeavesTouchUpModeFirst) {
  modRegistry::SetRegistry("Edit", "Cursor", "12");
  frmEdit* f = Open();
  ASSERT_NE(f, nullptr);
  imaging::ImageView* v = f->ImgXEdit;
  v->SetZoomFactor(1.0);
  // One notch of a real wheel is 3 units.
  QWheelEvent notch(QPointF(50, 50), v->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(v, &notch);
  EXPECT_NEAR(v->ZoomFactor(), 1.1, 1e-12);
  struct Case { double zoom; const char* increment; int amount; double want; };
  const Case cases[] = {{1.0, "10", -3, 0.9}, {900, "50", 3, 1000}, {0.011, "10", -30, 0.01},
                        {1.0, "10", 30000, 1000}, {1.0, "10", -30000, 0.01}};
  // The increment is stored anew for each case with the form open, so this also shows that it is
  // read on every scroll. The handler is called directly because amounts such as 30000 are far
  // beyond one notch.
  for (const Case& c : cases) {
    v->SetZoomFactor(c.zoom);
    modRegistry::SetRegistry("Zoom", "Increment", c.increment);
    f->imgxEdit_MouseWheelScroll(c.amount, 0);
    EXPECT_NEAR(v->ZoomFactor(), c.want, 1e-9) << c.zoom << " " << c.amount;
  }
  // Touch-up mode: the wheel gives the stored tool back, then zooms.
  v->SetMouseTool(imaging::kToolNone);
  f->picTouchUp->show();
  modRegistry::SetRegistry("Zoom", "Increment", "10");
  v->SetZoomFactor(2.0);
  f->imgxEdit_MouseWheelScroll(3, 0);
  EXPECT_EQ(v->MouseTool(), imaging::kToolMagnifier);
  EXPECT_FALSE(f->picTouchUp->isVisible());
  // 2.0 x 1.1: the scroll that ends touch-up mode is not used up by it.
  EXPECT_NEAR(v->ZoomFactor(), 2.2, 1e-12);
}

TEST_F(EditTools, TheExifTooltipIsBoundOncePerViewWithTheStoredDelay) {
  modRegistry::SetRegistry("Tooltip", "On", "True");
  modRegistry::SetRegistry("Tooltip", "Delay Edit", "2");
  frmEdit* f = Open();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(B(f, "Tooltip")->Value(), 0);
  Move(f, {40, 40});
  ASSERT_EQ(SharedTooltip->HwndParentControl(), f->ImgXEdit);
  ASSERT_NE(SharedTooltip->Window(), nullptr);
  EXPECT_EQ(SharedTooltip->Title(), "a.jpg");
  EXPECT_TRUE(SharedTooltip->Text().contains("300 x 200")) << SharedTooltip->Text().toStdString();
  // The delay is stored in seconds and used in milliseconds, so \"2\" becomes 2000.
  EXPECT_EQ(SharedTooltip->Window()->InitialDelay(), 2000);
  EXPECT_EQ(SharedTooltip->Window()->VisibleTime(), 30000);
  EXPECT_EQ(B(f, "Tooltip")->Value(), 1);
  // Further moves keep the balloon that is there.
  const ui::BalloonWindow* first = SharedTooltip->Window();
  // A marker title: had the second move bound the tooltip again, it would read \"a.jpg\".
  SharedTooltip->SetTitle("kept");
  Move(f, {60, 70});
  EXPECT_EQ(SharedTooltip->Window(), first);
  EXPECT_EQ(SharedTooltip->Title(), "kept");
  // Switched off: nothing is bound.
  SharedTooltip->Destroy();
  modRegistry::SetRegistry("Tooltip", "On", "False");
  Move(f, {80, 70});
  EXPECT_EQ(SharedTooltip->HwndParentControl(), nullptr);
}

TEST_F(EditTools, TheZoomWindowOpensInThePicturesTopRightCornerAtItsDesignSizeAndStoresThatSize) {
  modRegistry::SetRegistry("Zoom", "On", "True");
  frmEdit* f = Open();
  ASSERT_NE(f, nullptr);
  frmZoom* z = frmZoom::Form();
  ASSERT_NE(z, nullptr);
  EXPECT_TRUE(z->isVisible());
  EXPECT_TRUE(z->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(B(f, "Zoom Window")->Value(), 1);
  // Design sizes are in twips, 15 to the pixel here: 4605 x 2835 is 307 x 189 pixels. The settings
  // hold twips, the widget pixels.
  const QSize design(ui::TwipsToPixelsX(4605), ui::TwipsToPixelsY(2835));
  EXPECT_EQ(z->size(), design);
  // The view's rectangle in screen coordinates, because the zoom window is a window of its own and
  // its position is on the screen.
  const QRect picture(f->ImgXEdit->mapToGlobal(QPoint(0, 0)), f->ImgXEdit->size());
  EXPECT_NEAR(z->geometry().right(), picture.right(), 3);
  EXPECT_NEAR(z->pos().y(), picture.top(), 3);
  EXPECT_EQ(Stored("Zoom", "Width"), "4605");
  EXPECT_EQ(Stored("Zoom", "Height"), "2835");
  // Nothing is shown before the pointer moves over the picture.
  EXPECT_TRUE(z->Picture().isNull());
  // The button hides it and stores that; again shows it.
  f->tolTop_ButtonClick(B(f, "Zoom Window"));
  EXPECT_FALSE(z->isVisible());
  EXPECT_EQ(Stored("Zoom", "On"), "False");
  f->tolTop_ButtonClick(B(f, "Zoom Window"));
  EXPECT_TRUE(z->isVisible());
  EXPECT_EQ(Stored("Zoom", "On"), "True");
}

TEST_F(EditTools, AStoredMagnificationOfNoEnlargementIsTakenAsOne) {
  struct Case { const char* stored; double want; const char* tip; };
  for (const Case& c : {Case{"3", 3, "Show Zoom Window (300%)"}, Case{"0", 1, "Show Zoom Window (100%)"},
                        Case{"-2", 1, "Show Zoom Window (100%)"}}) {
    // The magnification is taken over when the form opens, so each case stores its value first and
    // then opens a new form.
    modRegistry::SetRegistry("Zoom", "Zoom Window Magnification", c.stored);
    frmEdit* f = Open();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ZoomWindowMagnification, c.want) << c.stored;
    EXPECT_EQ(B(f, "Zoom Window")->ToolTipText(), c.tip) << c.stored;
    modRegistry::SetRegistry("Save", "Exit Confirm", 0);
    frmEdit::Unload();
    // Without this wait the next pass could be handed the form that is still closing, with the
    // previous magnification.
    ASSERT_TRUE(QTest::qWaitFor([] { return frmEdit::Form() == nullptr; }, testing_support::kPatienceMs));
  }
}

TEST_F(EditTools, AStoredPlacementThatCannotBeSeenTakesTheTopLeftOrTheDesignSize) {
  const int screenW = int(ui::ScreenWidthTwips()), screenH = int(ui::ScreenHeightTwips());
  struct Case { int left, top, width, height; QPoint wantPos; QSize wantSize; double magnification; const char* stored; };
  const QSize design(ui::TwipsToPixelsX(4605), ui::TwipsToPixelsY(2835));
  // Places and sizes are twips: 1500, 750 is the point (100,50), and 3000 x 1500 is 200 x 100
  // pixels. One pixel past the right or bottom edge, or 600 pixels to the left, resets both
  // coordinates, even the one that was fine. A size of zero or less falls back to the design size
  // and keeps the place. Magnifications below 1, or none, become 1.
  const Case cases[] = {
      {1500, 750, 3000, 1500, {100, 50}, {200, 100}, 2, "2"},
      {screenW + 15, 750, 3000, 1500, {0, 0}, {200, 100}, 1, "1"},
      {1500, screenH + 15, 3000, 1500, {0, 0}, {200, 100}, 1, "0"},
      {-9000, 750, 3000, 1500, {0, 0}, {200, 100}, 1, "-3"},
      {1500, 750, 0, -300, {100, 50}, design, 1, ""},
  };
  for (const Case& c : cases) {
    modRegistry::SetRegistry("Zoom", "Left", QString::number(c.left));
    modRegistry::SetRegistry("Zoom", "Top", QString::number(c.top));
    modRegistry::SetRegistry("Zoom", "Width", QString::number(c.width));
    modRegistry::SetRegistry("Zoom", "Height", QString::number(c.height));
    modRegistry::SetRegistry("Zoom", "Zoom Window Magnification", c.stored);
    QWidget owner;
    frmZoom* z = frmZoom::Load(&owner);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->pos(), c.wantPos) << c.left << "," << c.top;
    EXPECT_EQ(z->size(), c.wantSize) << c.width << "x" << c.height;
    EXPECT_EQ(ZoomWindowMagnification, c.magnification) << c.stored;
    // Unloaded before the owner goes out of scope at the end of the pass, so the next Load reads
    // the settings afresh.
    frmZoom::Unload();
  }
}

TEST_F(EditTools, TheZoomWindowShowsEachPixelAsASharpBlockOfTheMagnificationAroundThePointer) {
  modRegistry::SetRegistry("Zoom", "On", "True");
  frmEdit* f = Open(300, 200);
  ASSERT_NE(f, nullptr);
  frmZoom* z = frmZoom::Form();
  ASSERT_NE(z, nullptr);
  z->resize(200, 120);
  // At 4 the 200 x 120 window shows 50 x 30 picture pixels, which sets the offsets 25 and 15 and
  // the loop bounds below.
  ZoomWindowMagnification = 4;
  const QImage& picture = f->ImgXEdit->CurrentImage().Picture();
  struct Case { int x, y; };
  // In the middle, and at a corner where part of the region lies outside the picture.
  for (const Case& c : {Case{150, 100}, Case{3, 2}}) {
    f->DoZoomWindow(c.x, c.y);
    // RGB32 makes the pixels opaque, so they compare equal to qRgb values whatever format the grab
    // had.
    const QImage shot = z->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), QSize(200, 120));
    const int left = c.x - 25, top = c.y - 15;
    int blocks = 0;
    for (int by = 0; by < 30; ++by)
      for (int bx = 0; bx < 50; ++bx) {
        const QPoint src(left + bx, top + by);
        // Around (3,2) the region starts at (-22,-13); the part outside the picture must be black.
        const QRgb want = picture.rect().contains(src) ? picture.pixel(src) : qRgb(0, 0, 0);
        for (int dy = 0; dy < 4; ++dy)
          for (int dx = 0; dx < 4; ++dx)
            if (shot.pixel(bx * 4 + dx, by * 4 + dy) != want) {
              ADD_FAILURE() << "block " << bx << "," << by << " pixel " << dx << "," << dy << " at " << c.x << ","
                            << c.y;
              // Stops at the first wrong pixel, since one misplaced block would otherwise bring
              // thousands of failures.
              return;
            }
        ++blocks;
      }
    EXPECT_EQ(blocks, 50 * 30);
  }
  // The pointer over the picture feeds the window with the pixel under it, wherever the view
  // places the picture (here centred in a larger view).
  z->SetPicture(QImage());
  f->ImgXEdit->SetZoomFactor(2.0);
  // Makes sure the picture does not start at the view's edge; otherwise the test could not tell
  // view coordinates from picture coordinates.
  ASSERT_GT(f->ImgXEdit->ImageRect().left(), 0);
  Move(f, {41, 61});
  ASSERT_FALSE(z->Picture().isNull());
  // Around (41,61) the region starts at (16,46). Window pixel (100,60) opens block (25,15), which
  // is picture pixel (41,61); one pixel up and left is the last of block (24,14), picture pixel
  // (40,60).
  EXPECT_EQ(z->Picture().pixel(100, 60), picture.pixel(41, 61));
  EXPECT_EQ(z->Picture().pixel(99, 59), picture.pixel(40, 60));
}

TEST_F(EditTools, TheZoomWindowMovesByAPressInsideAndARightClickStoresItsPlaceWithoutMovingIt) {
  QWidget owner;
  modRegistry::SetRegistry("Zoom", "Left", "1500");
  modRegistry::SetRegistry("Zoom", "Top", "750");
  frmZoom* z = frmZoom::Load(&owner);
  ASSERT_NE(z, nullptr);
  z->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(z));
  // Marker values, so that the right click is seen to write the place again rather than leave what
  // was stored.
  modRegistry::SetRegistry("Zoom", "Left", "1");
  modRegistry::SetRegistry("Zoom", "Top", "1");
  QTest::mouseClick(z, Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
  EXPECT_EQ(z->pos(), QPoint(100, 50));
  EXPECT_EQ(Stored("Zoom", "Left"), "1500");
  EXPECT_EQ(Stored("Zoom", "Top"), "750");
  // The offscreen platform moves no windows: the window follows the pointer itself.
  QTest::mousePress(z, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
  // Built by hand to carry the held left button. The pointer goes 30 right and 20 down from the
  // press, so the window goes from (100,50) to (130,70), stored as 1950 and 1050 twips.
  QMouseEvent move(QEvent::MouseMove, QPointF(50, 40), z->mapToGlobal(QPointF(50, 40)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(z, &move);
  QTest::mouseRelease(z, Qt::LeftButton, Qt::NoModifier, z->mapFromGlobal(QPoint(150, 70)));
  EXPECT_EQ(z->pos(), QPoint(130, 70));
  EXPECT_EQ(Stored("Zoom", "Left"), "1950");
  EXPECT_EQ(Stored("Zoom", "Top"), "1050");
  // Its edges size it as a frame would: the size is stored, the place is not touched.
  z->resize(200, 120);
  modRegistry::SetRegistry("Zoom", "Left", "1");
  // The last pixel of the 200 x 120 window, its lower right corner. Moving it by 40 and 30 gives
  // 240 x 150, stored as 3600 x 2250 twips.
  QTest::mousePress(z, Qt::LeftButton, Qt::NoModifier, QPoint(199, 119));
  QMouseEvent grow(QEvent::MouseMove, QPointF(239, 149), z->mapToGlobal(QPointF(239, 149)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(z, &grow);
  QTest::mouseRelease(z, Qt::LeftButton, Qt::NoModifier, QPoint(239, 149));
  EXPECT_EQ(z->pos(), QPoint(130, 70));
  EXPECT_EQ(z->size(), QSize(240, 150));
  EXPECT_EQ(Stored("Zoom", "Width"), "3600");
  EXPECT_EQ(Stored("Zoom", "Height"), "2250");
  EXPECT_EQ(Stored("Zoom", "Left"), "1");
  frmZoom::Unload();
}

TEST_F(EditTools, AroundAQuestionTheZoomWindowStepsBackWhereItIsAndComesOnTopAgain) {
  modRegistry::SetRegistry("Zoom", "On", "True");
  modRegistry::SetRegistry("Zoom", "Left", "1500");
  modRegistry::SetRegistry("Zoom", "Top", "750");
  frmEdit* f = Open();
  ASSERT_NE(f, nullptr);
  frmZoom* z = frmZoom::Form();
  ASSERT_NE(z, nullptr);
  ASSERT_TRUE(z->isVisible());
  f->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(f));
  ASSERT_TRUE(z->isVisible());
  const QRect place = z->geometry();
  // The checks inside the handler prove nothing unless it runs, so this records that the question
  // was really asked.
  bool asked = false;
  sb.ui.onMessage = [&](const ui::MessageRequest&) {
    asked = true;
    EXPECT_TRUE(z->isVisible());
    // Qt hides a window when its flags change, so stepping back means showing it again. The checks
    // here and after the question make sure that this neither moves it nor takes the activation
    // from the editor.
    EXPECT_FALSE(z->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(z->geometry(), place);
    EXPECT_EQ(QApplication::activeWindow(), f);
  };
  f->tolTop_ButtonClick(B(f, "Touch Up"));
  EXPECT_TRUE(asked);
  EXPECT_TRUE(z->isVisible());
  EXPECT_TRUE(z->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(z->geometry(), place);
  EXPECT_EQ(QApplication::activeWindow(), f);
  // A hidden window stays hidden.
  f->tolTop_ButtonClick(B(f, "Zoom Window"));
  ASSERT_FALSE(z->isVisible());
  // Starts false, so the check fails both when the window shows and when no question comes up.
  bool hiddenWhileAsked = false;
  sb.ui.onMessage = [&](const ui::MessageRequest&) { hiddenWhileAsked = !z->isVisible(); };
  f->tolTop_ButtonClick(B(f, "Touch Up"));
  EXPECT_TRUE(hiddenWhileAsked);
  EXPECT_FALSE(z->isVisible());
}

}  // namespace
