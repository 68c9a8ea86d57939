// Thumbnail highlighting with Ctrl and Shift, the selection it makes, the empty viewport's
// click, and the plain clicks that open full screen or the editor.

#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include "browser/ViewsFixture.h"
#include "viewedit/frmEdit.h"
#include "viewedit/frmFullScreen.h"

using views_testing::ViewsTest;

namespace {

class HighlightTest : public ViewsTest {
 protected:
  // Six files in a grid of three columns, all selected, no thumbnail clicked yet.
  frmLumora* Grid() {
    for (int i = 1; i <= 6; ++i) WriteJpeg(QStringLiteral("h_%1.jpg").arg(i), 320, 240);
    modRegistry::SetRegistry("Thumbnail", "Columns", 3);
    frmLumora* f = OpenActive();
    Show({0, 1, 2, 3, 4, 5});
    EXPECT_EQ(ThumbnailCount, 6);
    return f;
  }

  // A click as the keyboard flags say (the handlers read the window's Ctrl and Shift flags).
  void Click(int k, bool ctrl = false, bool shift = false, Qt::MouseButton button = Qt::LeftButton) {
    frmLumora* f = frmLumora::Form();
    f->CtrlDown = ctrl;
    f->ShiftDown = shift;
    QTest::mouseClick(Thumb(k), button, {}, QPoint(20, 20));
    f->CtrlDown = f->ShiftDown = false;
  }

  QVector<int> Highlighted() const {
    QVector<int> out;
    for (int k = 0; k <= ThumbnailCount; ++k)
      if (Thumb(k)->BorderColor() == modViews::ThumbnailHighlighted) out << k;
    return out;
  }

  QVector<int> SelectedIndexes() const {
    QVector<int> out;
    for (int i = 1; i < SelectedFiles.size(); ++i) out << SelectedFiles[i].Index;
    return out;
  }
};

TEST_F(HighlightTest, CtrlThenShiftHighlightsTheRangeAndSelectsIt) {
  frmLumora* f = Grid();
  Click(2, true);
  EXPECT_EQ(Highlighted(), QVector<int>{2});
  EXPECT_EQ(f->lstFiles->List(f->lstFiles->ListIndex()), "h_2.jpg");
  Click(5, false, true);
  EXPECT_EQ(Highlighted(), (QVector<int>{2, 3, 4, 5}));
  EXPECT_EQ(SelectedNames(), (QStringList{"h_2.jpg", "h_3.jpg", "h_4.jpg", "h_5.jpg"}));
  EXPECT_EQ(SelectedIndexes(), (QVector<int>{2, 3, 4, 5}));
  // The list keeps its selection; the commands use the highlighted files.
  EXPECT_EQ(f->lstFiles->SelCount(), 6);
  EXPECT_TRUE(f->mnuEdit->isEnabled());
  EXPECT_EQ(f->tolTop->Button("Move")->ToolTipText(), "Move Selected Thumbnail(s)...");
  EXPECT_EQ(frmFullScreen::Form(), nullptr);
  EXPECT_EQ(frmEdit::Form(), nullptr);
}

TEST_F(HighlightTest, ShiftRangesRunToTheAnchorInEitherDirection) {
  struct Case {
    int ctrlFirst;  // 0: no Ctrl-click before
    int shiftOn;
    bool ctrlWithShift;
    QVector<int> expected;
  } cases[] = {
      {2, 1, false, {1, 2}},
      {0, 4, false, {1, 2, 3, 4}},  // no current entry: the range starts at the first thumbnail
      {5, 3, false, {3, 4, 5}},
  };
  for (const Case& c : cases) {
    Grid();
    if (c.ctrlFirst) Click(c.ctrlFirst, true);
    Click(c.shiftOn, c.ctrlWithShift, true);
    EXPECT_EQ(Highlighted(), c.expected) << c.ctrlFirst << " then " << c.shiftOn;
    CloseMain();
    for (const QString& n : QDir(Dir()).entryList(QDir::Files)) QFile::remove(Dir() + n);
  }
}

TEST_F(HighlightTest, CtrlTogglesAndCtrlShiftAddsTheRange) {
  Grid();
  Click(1, true);
  Click(6, true);
  Click(1, true);
  EXPECT_EQ(Highlighted(), QVector<int>{6});
  Click(2, true);
  Click(4, true, true);  // anchor: thumbnail 2, the last clicked
  EXPECT_EQ(Highlighted(), (QVector<int>{2, 3, 4, 6}));
}

TEST_F(HighlightTest, APlainClickWithHighlightsClearsThemAndOpensNothing) {
  frmLumora* f = Grid();
  Click(2, true);
  Click(3, true);
  Click(5);
  EXPECT_TRUE(Highlighted().isEmpty());
  EXPECT_EQ(SelectedNames(), (QStringList{"h_1.jpg", "h_2.jpg", "h_3.jpg", "h_4.jpg", "h_5.jpg", "h_6.jpg"}));
  EXPECT_EQ(SelectedIndexes(), (QVector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(f->lstFiles->ListIndex(), -1);
  EXPECT_EQ(frmFullScreen::Form(), nullptr);
  EXPECT_NE(StatusText(), "Full screen complete  ");
}

TEST_F(HighlightTest, AClickOnTheEmptyViewportClearsEveryHighlight) {
  frmLumora* f = Grid();
  Click(1, true);
  Click(4, true);
  ASSERT_EQ(Highlighted().size(), 2);
  f->vsvThumbs->resize(800, 600);
  QCoreApplication::processEvents();
  // Beside the third column and below the second row: no thumbnail there.
  QTest::mouseClick(f->vsvThumbs->widget(), Qt::LeftButton, {}, QPoint(700, 500));
  EXPECT_TRUE(Highlighted().isEmpty());
  EXPECT_EQ(SelectedNames().size(), 6);
}

TEST_F(HighlightTest, PlainLeftClickOpensFullScreenAndRightClickTheEditor) {
  frmLumora* f = Grid();
  QString whileOpen;
  QTimer closer;
  CloseFullScreenWhenOpen(closer, whileOpen);
  Click(3);
  EXPECT_EQ(whileOpen, "Full screen mode  ");
  EXPECT_EQ(StatusText(), "Full screen complete  ");

  Click(4, false, false, Qt::RightButton);
  ASSERT_NE(frmEdit::Form(), nullptr);
  EXPECT_EQ(StatusText(), "Edit complete  ");
  EXPECT_FALSE(f->isEnabled());
  frmEdit::Unload();
  EXPECT_TRUE(f->isEnabled());
}

TEST_F(HighlightTest, AReleaseOnAnEmptyThumbnailOnlyBeeps) {
  Grid();
  Thumb(2)->Eraser().ClearImage("No Undo");
  const int beeps = s.ui.beeps;
  Click(2);
  EXPECT_EQ(s.ui.beeps, beeps + 1);
  EXPECT_EQ(frmFullScreen::Form(), nullptr);
}

TEST_F(HighlightTest, AMissingFileAtTheClickWarnsAndOpensNothing) {
  Grid();
  QFile::remove(Dir() + "h_3.jpg");
  Click(3);
  ASSERT_EQ(s.ui.MessageTexts().size(), 1);
  EXPECT_EQ(s.ui.MessageTexts()[0], Dir() + "h_3.jpg is missing.");
  EXPECT_EQ(frmFullScreen::Form(), nullptr);
}

}  // namespace
