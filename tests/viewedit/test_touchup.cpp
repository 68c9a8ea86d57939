// The editor's touch-up clone brush, driven by key and mouse events with the pointer's screen
// position from the settable service: entering and leaving the mode, the brush's geometry,
// weights and blend, the square and the marker, what a stroke enables, the keys F5 and F12, and
// strokes along every edge of tiny pictures.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <turbojpeg.h>

#include "Fakes.h"
#include "JpegFixtures.h"
#include "platform/imaging/ImageView.h"
#include "platform/ui/CursorPosition.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Twips.h"
#include "shell/frmTransparent.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "viewedit/frmEdit.h"
#include "support/Patience.h"

using namespace testing_support;
using imaging::ColorObject;

namespace {

const ColorObject kSource{200, 100, 0};
const ColorObject kTarget{100, 100, 100};

QImage Halves(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.setPixel(x, y, x < w / 2 ? qRgb(kSource.Red, kSource.Green, kSource.Blue) : qRgb(kTarget.Red, kTarget.Green, kTarget.Blue));
  return img;
}

// The blend of the brush written out: target - a/255 target + a/255 source, halves to even.
ColorObject Blend(const ColorObject& s, const ColorObject& t, double a) {
  auto ch = [&](int sv, int tv) { return uint8_t(std::nearbyint(tv - a / 255 * tv + a / 255 * sv)); };
  return ColorObject{ch(s.Red, t.Red), ch(s.Green, t.Green), ch(s.Blue, t.Blue)};
}

class TouchUp : public ::testing::Test {
 protected:
  Sandbox sb;
  FakeMainWindow main;
  QTemporaryDir dir;
  QPoint pointer;
  std::function<QPoint()> previousSource;

  void SetUp() override {
    previousSource = ui::SetCursorPosSource([this] { return pointer; });
  }
  void TearDown() override {
    if (frmEdit::Form()) {
      modRegistry::SetRegistry("Save", "Exit Confirm", 0);
      frmEdit::Unload();
      EXPECT_TRUE(QTest::qWaitFor([] { return frmEdit::Form() == nullptr; }, testing_support::kPatienceMs));
    }
    ui::SetCursorPosSource(previousSource);
  }

  // The editor on a picture of w x h (left half kSource, right half kTarget), activated.
  frmEdit* Open(int w = 60, int h = 40, int brushSize = 10, int opacity = 50) {
    modRegistry::SetRegistry("TouchUp", "Brush Size", brushSize);
    modRegistry::SetRegistry("TouchUp", "Brush Opacity", opacity);
    std::vector<unsigned char> px(size_t(w) * h * 3, 90);
    EXPECT_TRUE(WriteFile(dir.path() + "/a.jpg", EncodeJpeg(px, w, h, TJPF_RGB, TJSAMP_444, 90)));
    CurrentDirectory = dir.path() + "/";
    frmEdit::Entry(dir.path() + "/a.jpg", nullptr);
    frmEdit* f = frmEdit::Form();
    EXPECT_NE(f, nullptr);
    if (!f) return nullptr;
    f->ImgXEdit->Loader().LoadDecoded(Halves(w, h), dir.path() + "/a.jpg", imaging::kNoUndo);
    f->Form_Activate();
    return f;
  }

  // The screen point over an image pixel's centre.
  static QPoint Screen(frmEdit* f, double x, double y) {
    const QRectF r = f->ImgXEdit->ImageRect();
    const double z = f->ImgXEdit->ZoomFactor();
    return f->ImgXEdit->mapToGlobal(QPointF(r.left() + (x + 0.5) * z, r.top() + (y + 0.5) * z)).toPoint();
  }
  static void Mouse(frmEdit* f, QEvent::Type type, const QPoint& screen, Qt::MouseButton button, Qt::MouseButtons buttons) {
    const QPointF local = f->ImgXEdit->mapFromGlobal(QPointF(screen));
    QMouseEvent e(type, local, QPointF(screen), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(f->ImgXEdit, &e);
  }
  // The pointer moved to an image pixel (the service and a real move event).
  void MoveTo(frmEdit* f, double x, double y, Qt::MouseButtons buttons = Qt::NoButton) {
    pointer = Screen(f, x, y);
    Mouse(f, QEvent::MouseMove, pointer, Qt::NoButton, buttons);
  }
  static void Key(frmEdit* f, QEvent::Type type, int key, bool repeat = false) {
    QKeyEvent e(type, key, type == QEvent::KeyPress && key == Qt::Key_Control ? Qt::ControlModifier : Qt::NoModifier,
                QString(), repeat);
    QApplication::sendEvent(f, &e);
  }
  static ColorObject At(frmEdit* f, int x, int y) { return f->ImgXEdit->ImageInfo().GetPixel(x, y); }
  // Ctrl down with the pointer over the source pixel, then one brush step at the target pixel.
  void Stroke(frmEdit* f, int sx, int sy, int tx, int ty) {
    MoveTo(f, sx, sy);
    Key(f, QEvent::KeyPress, Qt::Key_Control);
    pointer = Screen(f, tx, ty);
    Mouse(f, QEvent::MouseButtonPress, pointer, Qt::LeftButton, Qt::LeftButton);
    Mouse(f, QEvent::MouseMove, pointer, Qt::NoButton, Qt::LeftButton);
    Mouse(f, QEvent::MouseButtonRelease, pointer, Qt::LeftButton, Qt::NoButton);
  }
};

}  // namespace

TEST_F(TouchUp, AlphaBlendHoldsTheExamplesHalvesToEven) {
  frmEdit& f = *Open();
  struct Case { ColorObject s, t; float a; ColorObject want; };
  const Case cases[] = {
      {{200, 100, 0}, {100, 100, 100}, 127.5f, {150, 100, 50}},
      {{100, 100, 100}, {101, 101, 101}, 127.5f, {100, 100, 100}},  // 100.5 -> 100
      {{103, 103, 103}, {100, 100, 100}, 127.5f, {102, 102, 102}},  // 101.5 -> 102
      {{9, 8, 7}, {250, 251, 252}, 255.0f, {9, 8, 7}},
      {{9, 8, 7}, {250, 251, 252}, 0.0f, {250, 251, 252}},
  };
  for (const Case& c : cases) {
    const ColorObject got = f.AlphaBlend(c.s, c.t, c.a);
    EXPECT_EQ(got, c.want) << int(c.s.Red) << " onto " << int(c.t.Red) << " at " << c.a;
  }
}

TEST_F(TouchUp, CtrlOverThePictureArmsTheBrushWithTheSquareAndTheMarker) {
  frmEdit* f = Open(60, 40, 10, 50);
  ASSERT_TRUE(f);
  f->ImgXEdit->SetSelection(1, 1, 5, 5);
  f->ImgXEdit->SetSelectionVisible(true);
  f->tolTop->Button("Crop")->SetEnabled(true);
  MoveTo(f, 10, 20);
  Key(f, QEvent::KeyPress, Qt::Key_Control);
  EXPECT_EQ(f->ImgXEdit->MouseTool(), 0);
  EXPECT_EQ(f->ImgXEdit->SelectionWidth(), 0);
  EXPECT_FALSE(f->tolTop->Button("Crop")->Enabled());
  EXPECT_FALSE(f->tolTop->Button("Red Eye")->Enabled());
  EXPECT_EQ(f->lSourceX, 10);
  EXPECT_EQ(f->lSourceY, 20);
  ASSERT_TRUE(frmTransparent::IsLoaded());
  frmTransparent* square = frmTransparent::Form();
  EXPECT_TRUE(square->isVisible());
  const int side = int(std::nearbyint(f->ImgXEdit->ZoomFactor() * 10));
  EXPECT_NEAR(square->width(), side, 1);
  EXPECT_NEAR(square->height(), side, 1);
  EXPECT_NEAR(square->geometry().center().x(), pointer.x(), 1);
  EXPECT_NEAR(square->geometry().center().y(), pointer.y(), 1);
  EXPECT_TRUE(f->picTouchUp->isVisible());
  EXPECT_EQ(f->picTouchUp->mapToGlobal(QPoint(0, 0)), pointer);
  Key(f, QEvent::KeyRelease, Qt::Key_Control);
  EXPECT_EQ(f->ImgXEdit->MouseTool(), 3);
  EXPECT_EQ(f->ImgXEdit->MousePointer(), 0);
  EXPECT_FALSE(square->isVisible());
  EXPECT_FALSE(f->picTouchUp->isVisible());
}

TEST_F(TouchUp, CtrlOverTheToolbarOnlyRemovesTheSelection) {
  frmEdit* f = Open();
  ASSERT_TRUE(f);
  modRegistry::SetRegistry("Edit", "Cursor", 2);
  f->ImgXEdit->SetSelection(1, 1, 5, 5);
  f->tolTop->Button("Red Eye")->SetEnabled(true);
  pointer = f->tolTop->mapToGlobal(QPoint(30, 5));
  Key(f, QEvent::KeyPress, Qt::Key_Control);
  EXPECT_EQ(f->ImgXEdit->SelectionHeight(), 0);
  EXPECT_FALSE(f->tolTop->Button("Red Eye")->Enabled());
  EXPECT_EQ(f->ImgXEdit->MouseTool(), 3);
  EXPECT_FALSE(f->picTouchUp->isVisible());
  Key(f, QEvent::KeyRelease, Qt::Key_Control);
  EXPECT_EQ(f->ImgXEdit->MouseTool(), 2);
}

// Brush sizes and the offsets they paint, at opacity 100 where every weight is above 0 but the
// one at a distance of the size.
TEST_F(TouchUp, TheBrushCoversSizeBySizePixelsFromEvenMinusHalfToHalf) {
  struct Case { int size, from, to; };
  const Case cases[] = {{5, -2, 2}, {4, -1, 2}, {1, 0, 0}, {10, -4, 5}, {0, 1, 0}, {-3, 1, 0}, {-4, 1, 0}};
  for (const Case& c : cases) {
    frmEdit* f = Open(80, 40, c.size, 100);
    ASSERT_TRUE(f);
    Stroke(f, 15, 20, 60, 20);
    for (int j = -7; j <= 7; ++j)
      for (int i = -7; i <= 7; ++i) {
        const bool inside = i >= c.from && i <= c.to && j >= c.from && j <= c.to;
        const bool zero = c.size > 0 && std::abs(i) + std::abs(j) >= c.size;
        const ColorObject want = inside && !zero ? Blend(kSource, kTarget, (1 - double(std::abs(i) + std::abs(j)) / c.size) * 255) : kTarget;
        ASSERT_EQ(At(f, 60 + i, 20 + j), want) << "size " << c.size << " offset " << i << "," << j;
      }
    modRegistry::SetRegistry("Save", "Exit Confirm", 0);
    frmEdit::Unload();
    ASSERT_TRUE(QTest::qWaitFor([] { return frmEdit::Form() == nullptr; }, testing_support::kPatienceMs));
  }
}

TEST_F(TouchUp, WeightsFallOffWithTheDiamondDistanceAndTheOpacity) {
  frmEdit* f = Open(80, 40, 10, 50);
  ASSERT_TRUE(f);
  Stroke(f, 15, 20, 60, 20);
  EXPECT_EQ(At(f, 60, 20), (ColorObject{150, 100, 50}));            // a = 127.5
  EXPECT_EQ(At(f, 62, 23), Blend(kSource, kTarget, 63.75));        // offset (2, 3)
  EXPECT_EQ(At(f, 62, 23), (ColorObject{125, 100, 75}));
  EXPECT_EQ(At(f, 65, 25), kTarget);                                // offset (5, 5): a = 0
}

TEST_F(TouchUp, AStoredOpacityOutsideZeroToHundredIsHeldToIt) {
  struct Case { int opacity; ColorObject centre; };
  const Case cases[] = {{150, kSource}, {100, kSource}, {-20, kTarget}, {0, kTarget}};
  for (const Case& c : cases) {
    frmEdit* f = Open(80, 40, 3, c.opacity);
    ASSERT_TRUE(f);
    Stroke(f, 15, 20, 60, 20);
    EXPECT_EQ(At(f, 60, 20), c.centre) << "opacity " << c.opacity;
    modRegistry::SetRegistry("Save", "Exit Confirm", 0);
    frmEdit::Unload();
    ASSERT_TRUE(QTest::qWaitFor([] { return frmEdit::Form() == nullptr; }, testing_support::kPatienceMs));
  }
}

// The source at the picture's top left corner: the first brush pixels have no source colour and
// none was ever read, so they stay as they are; once a colour was read, a failed read reuses it.
TEST_F(TouchUp, ASourceReadThatFailsBeforeAnyColourWasReadPaintsNothing) {
  frmEdit* f = Open(80, 40, 5, 100);
  ASSERT_TRUE(f);
  ASSERT_FALSE(f->objSourceColor.has_value());
  f->ImgXEdit->ImageInfo().SetPixel(0, 2, ColorObject{1, 2, 3});
  Stroke(f, 0, 0, 60, 20);
  for (int j = -2; j <= 2; ++j) {
    EXPECT_EQ(At(f, 58, 20 + j), kTarget) << j;
    EXPECT_EQ(At(f, 59, 20 + j), kTarget) << j;
  }
  EXPECT_EQ(At(f, 60, 18), kTarget);
  EXPECT_EQ(At(f, 60, 19), kTarget);
  EXPECT_EQ(At(f, 60, 20), kSource);                  // source (0, 0) read
  // Offset (1, -2): source (1, -2) fails and the colour last read, that of (0, 2), is used.
  EXPECT_EQ(At(f, 61, 18), Blend(ColorObject{1, 2, 3}, kTarget, (1 - 3.0 / 5) * 255));
}

TEST_F(TouchUp, SourceAndSquareFollowThePointerWhilePainting) {
  frmEdit* f = Open(80, 40, 1, 100);
  ASSERT_TRUE(f);
  MoveTo(f, 10, 20);
  Key(f, QEvent::KeyPress, Qt::Key_Control);
  // With the button up the pointer only records positions: the source stays.
  MoveTo(f, 50, 10);
  MoveTo(f, 60, 10);
  EXPECT_EQ(f->lSourceX, 10);
  const QPoint squareBefore = frmTransparent::Form()->geometry().center();
  Mouse(f, QEvent::MouseButtonPress, pointer, Qt::LeftButton, Qt::LeftButton);
  MoveTo(f, 60, 11, Qt::LeftButton);
  EXPECT_EQ(At(f, 60, 11), kSource);
  EXPECT_EQ(f->lSourceX, 10);
  EXPECT_EQ(f->lSourceY, 21);
  MoveTo(f, 63, 12, Qt::LeftButton);
  EXPECT_EQ(f->lSourceX, 13);
  EXPECT_EQ(f->lSourceY, 22);
  // The square has moved with the pointer since the first step (it lags one step behind).
  const QPoint moved = frmTransparent::Form()->geometry().center() - squareBefore;
  EXPECT_GT(moved.y(), 0);
  Mouse(f, QEvent::MouseButtonRelease, pointer, Qt::LeftButton, Qt::NoButton);
}

TEST_F(TouchUp, TheReleaseMakesTheNextSaveLossyEvenAfterACrop) {
  frmEdit* f = Open(80, 40, 5, 50);
  ASSERT_TRUE(f);
  f->ImgXEdit->SetSelection(0, 0, 80, 40);
  f->ImgXEdit->SetSelectionVisible(true);
  f->tolTop->Button("Crop")->SetEnabled(true);
  f->tolTop_ButtonClick(f->tolTop->Button("Crop"));
  ASSERT_EQ(f->tolTop->Button("Save")->ToolTipText(), "Save (Lossless)");
  Stroke(f, 15, 20, 60, 20);
  EXPECT_TRUE(f->bTouchUpUnsaved);
  for (const char* k : {"Save", "SaveAs", "Revert"}) EXPECT_TRUE(f->tolTop->Button(k)->Enabled()) << k;
  EXPECT_EQ(f->tolTop->Button("Save")->ToolTipText(), "Save (25%)");
  Key(f, QEvent::KeyRelease, Qt::Key_Control);
  // A drag with Ctrl up uses the stored tool and paints nothing.
  const ColorObject before = At(f, 30, 30);
  pointer = Screen(f, 30, 30);
  Mouse(f, QEvent::MouseButtonPress, pointer, Qt::LeftButton, Qt::LeftButton);
  MoveTo(f, 31, 30, Qt::LeftButton);
  Mouse(f, QEvent::MouseButtonRelease, pointer, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(At(f, 30, 30), before);
}

TEST_F(TouchUp, HeldAndOverlappingKeysEnterTheModeOnceOrNotAtAll) {
  frmEdit* f = Open(80, 40);
  ASSERT_TRUE(f);
  MoveTo(f, 10, 20);
  Key(f, QEvent::KeyPress, Qt::Key_Control);
  MoveTo(f, 40, 30);
  // A hundred repeats of the held key: no new source, still armed.
  for (int i = 0; i < 100; ++i) {
    Key(f, QEvent::KeyRelease, Qt::Key_Control, true);
    Key(f, QEvent::KeyPress, Qt::Key_Control, true);
  }
  EXPECT_EQ(f->lSourceX, 10);
  EXPECT_EQ(f->ImgXEdit->MouseTool(), 0);
  EXPECT_TRUE(frmTransparent::Form()->isVisible());
  Key(f, QEvent::KeyRelease, Qt::Key_Control);
  EXPECT_EQ(f->ImgXEdit->MouseTool(), 3);
  // Ctrl pressed while Shift is down: nothing.
  Key(f, QEvent::KeyPress, Qt::Key_Shift);
  Key(f, QEvent::KeyPress, Qt::Key_Control);
  EXPECT_EQ(f->ImgXEdit->MouseTool(), 3);
  EXPECT_FALSE(f->picTouchUp->isVisible());
}

TEST_F(TouchUp, TheWheelAndAToolbarClickLeaveTheMode) {
  frmEdit* f = Open(80, 40);
  ASSERT_TRUE(f);
  MoveTo(f, 10, 20);
  Key(f, QEvent::KeyPress, Qt::Key_Control);
  ASSERT_EQ(f->ImgXEdit->MouseTool(), 0);
  const QPointF local = f->ImgXEdit->mapFromGlobal(QPointF(pointer));
  QWheelEvent wheel(local, QPointF(pointer), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                    false);
  QApplication::sendEvent(f->ImgXEdit, &wheel);
  EXPECT_EQ(f->ImgXEdit->MouseTool(), 3);
  EXPECT_FALSE(frmTransparent::Form()->isVisible());
  Key(f, QEvent::KeyRelease, Qt::Key_Control);
  MoveTo(f, 10, 20);
  Key(f, QEvent::KeyPress, Qt::Key_Control);
  ASSERT_EQ(f->ImgXEdit->MouseTool(), 0);
  f->tolTop_ButtonClick(f->tolTop->Button("Gamma Up"));
  EXPECT_EQ(f->ImgXEdit->MouseTool(), 3);
  EXPECT_FALSE(f->picTouchUp->isVisible());
}

TEST_F(TouchUp, F5RevertsOnlyWhileRevertIsEnabledAndF12LeavesThroughTheQuestion) {
  frmEdit* f = Open(80, 40);
  ASSERT_TRUE(f);
  Key(f, QEvent::KeyPress, Qt::Key_F5);
  Key(f, QEvent::KeyRelease, Qt::Key_F5);
  EXPECT_TRUE(sb.ui.messages.empty());
  Stroke(f, 15, 20, 60, 20);
  Key(f, QEvent::KeyRelease, Qt::Key_Control);
  ASSERT_TRUE(f->tolTop->Button("Revert")->Enabled());
  sb.ui.answers.push_back(ui::Answer::Cancel);
  Key(f, QEvent::KeyPress, Qt::Key_F5);
  Key(f, QEvent::KeyRelease, Qt::Key_F5);
  ASSERT_EQ(sb.ui.messages.size(), 1u);
  EXPECT_EQ(sb.ui.messages[0].text, "Are you sure you want to revert the image to last save?");
  // F12: the exit question, asked once and answered No, closes without saving.
  modRegistry::SetRegistry("Save", "Exit Confirm", 1);
  const QByteArray file = ReadFile(dir.path() + "/a.jpg");
  sb.ui.answers.push_back(ui::Answer::No);
  Key(f, QEvent::KeyPress, Qt::Key_F12);
  Key(f, QEvent::KeyRelease, Qt::Key_F12);
  ASSERT_EQ(sb.ui.messages.size(), 2u) << sb.ui.MessageTexts().join(" | ").toStdString();
  EXPECT_TRUE(sb.ui.messages[1].text.startsWith("Save (25%) file"));
  EXPECT_TRUE(QTest::qWaitFor([] { return frmEdit::Form() == nullptr; }, testing_support::kPatienceMs));
  EXPECT_EQ(ReadFile(dir.path() + "/a.jpg"), file);
}

// Strokes along every edge and corner of a 1 x 1 and a 17 x 9 picture, with brushes from 1 to
// 25, the source at every corner: only pixels of the picture are read or written (the sanitizer
// watches) and every pixel stays a blend of the two colours.
TEST_F(TouchUp, StrokesAlongEveryEdgeOfTinyPicturesStayInside) {
  for (const QSize size : {QSize(1, 1), QSize(17, 9)}) {
    for (int brush : {1, 2, 5, 25}) {
      frmEdit* f = Open(size.width(), size.height(), brush, 100);
      ASSERT_TRUE(f);
      const int w = size.width(), h = size.height();
      std::vector<QPoint> edge;
      for (int x = 0; x < w; ++x) edge.push_back({x, 0}), edge.push_back({x, h - 1});
      for (int y = 0; y < h; ++y) edge.push_back({0, y}), edge.push_back({w - 1, y});
      for (const QPoint source : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)}) {
        f->ImgXEdit_MouseMovePixel(0, 0, source.x(), source.y());
        pointer = Screen(f, source.x(), source.y());
        f->Form_KeyDown(17, 0);
        ASSERT_EQ(f->ImgXEdit->MouseTool(), 0);
        for (const QPoint& p : edge) f->ImgXEdit_MouseMovePixel(1, 0, p.x(), p.y());
        f->Form_KeyUp(17, 0);
      }
      ASSERT_EQ(f->ImgXEdit->ImageInfo().ImageWidth(), w);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const ColorObject c = At(f, x, y);
          ASSERT_TRUE(c.Red >= 100 && c.Red <= 200 && c.Green == 100 && c.Blue <= 100) << x << "," << y;
        }
      modRegistry::SetRegistry("Save", "Exit Confirm", 0);
      frmEdit::Unload();
      ASSERT_TRUE(QTest::qWaitFor([] { return frmEdit::Form() == nullptr; }, testing_support::kPatienceMs));
    }
  }
}
