// The editor's touch-up clone brush and keys. While Ctrl is held over the picture the view's
// mouse tool is off, a translucent square marks the source around the pixel that was under the
// pointer when Ctrl went down, and dragging with the left button copies that area onto the area
// under the pointer, pixel by pixel, blended with a diamond-shaped falloff and the brush opacity.
// Source, square and pointer then move together. F5 reverts, F12 leaves the editor.

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/imaging/ImageView.h"
#include "platform/imaging/PictureMemory.h"
#include "platform/ui/CursorPosition.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/Shape.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Twips.h"
#include "shell/RuntimeError.h"
#include "shell/Rounding.h"
#include "shell/frmTransparent.h"
#include "shell/modRegistry.h"
#include "viewedit/frmEdit.h"

namespace {

// The touch-up pointer: a white cross with a yellow outline on a 32 x 32 picture, its hot spot in
// the middle.
const QCursor& TouchUpCursor() {
  static const QCursor cursor = [] {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.fillRect(QRect(14, 3, 4, 26), Qt::yellow);
    p.fillRect(QRect(3, 14, 26, 4), Qt::yellow);
    p.fillRect(QRect(15, 4, 2, 24), Qt::white);
    p.fillRect(QRect(4, 15, 24, 2), Qt::white);
    p.end();
    return QCursor(pm, 16, 16);
  }();
  return cursor;
}

long RoundLong(double v) { return long(RoundHalfEven(v)); }

// The editor's key preview: every key pressed or released in one of its widgets reaches
// Form_KeyDown and Form_KeyUp first, once, whatever control has the focus. The system's repeats
// of a held key arrive as more presses (the held flag ignores them); their releases are no
// releases of the key and are passed over.
class KeyPreview : public QObject {
 public:
  explicit KeyPreview(frmEdit* form) : QObject(form), form_(form) { qApp->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    const QEvent::Type t = e->type();
    if (t != QEvent::KeyPress && t != QEvent::KeyRelease) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || w->window() != form_) return false;
    // A key the focused control leaves is offered to its parents too: it counts once.
    if (e == last_ && t == lastType_ && lastReceiver_ && lastReceiver_ != w && w->isAncestorOf(lastReceiver_))
      return false;
    last_ = e;
    lastType_ = t;
    lastReceiver_ = w;
    auto* k = static_cast<QKeyEvent*>(e);
    const int code = ui::VirtualKeyCode(k), shift = ui::ShiftMask(k->modifiers());
    if (t == QEvent::KeyPress) form_->Form_KeyDown(code, shift);
    else if (!k->isAutoRepeat()) form_->Form_KeyUp(code, shift);
    return false;
  }

 private:
  frmEdit* form_;
  const QEvent* last_ = nullptr;
  QEvent::Type lastType_ = QEvent::None;
  QPointer<QWidget> lastReceiver_;
};

}  // namespace

void frmEdit::InitTouchUp() {
  new KeyPreview(this);
  picTouchUp->setCursor(TouchUpCursor());
  // The marker sits under the pointer: it must not take the press that starts a stroke.
  picTouchUp->setAttribute(Qt::WA_TransparentForMouseEvents);
  ImgXEdit->SetMouseIcon(TouchUpCursor());
  connect(ImgXEdit, &imaging::ImageView::MouseMove, this, [this] { ImgXEdit_TouchUpMouseMove(); });
  connect(ImgXEdit, &imaging::ImageView::MouseMovePixel, this, &frmEdit::ImgXEdit_MouseMovePixel);
  connect(ImgXEdit, &imaging::ImageView::MouseUp, this, [this] { ImgXEdit_TouchUpMouseUp(); });
}

void frmEdit::Form_KeyDown(int KeyCode, int Shift) {
  Q_UNUSED(Shift);
  if (!bActivated || bKeyHeld || jobRunning_) return;
  Guard("frmEdit.Form_KeyDown", [&] {
    bKeyHeld = true;
    if (KeyCode != ui::vbKeyControl) return;
    tolTop->Button("Crop")->SetEnabled(false);
    tolTop->Button("Red Eye")->SetEnabled(false);
    ImgXEdit->SetSelection(ImgXEdit->SelectionLeft(), ImgXEdit->SelectionTop(), ImgXEdit->SelectionWidth(), 0);
    ImgXEdit->SetSelection(ImgXEdit->SelectionLeft(), ImgXEdit->SelectionTop(), 0, 0);
    CursorPos = ui::GetCursorPos();
    // Touch-up starts only with the pointer to the right of and below the view's top left corner.
    const QPoint at = mapFromGlobal(CursorPos);
    if (!(ImgXEdit->x() < at.x() && ImgXEdit->y() < at.y())) return;
    ImgXEdit->SetMouseTool(imaging::kToolNone);
    ImgXEdit->SetMousePointer(99);
    lReferenceX = RoundLong(CursorPos.x() * ui::TwipsPerPixelX());
    lReferenceY = RoundLong(CursorPos.y() * ui::TwipsPerPixelY());
    ShowTouchUpSquare();
    picTouchUp->setGeometry(QRect(mapFromGlobal(CursorPos), QSize(1, 1)));
    picTouchUp->show();
    picTouchUp->raise();
    lSourceX = lLastPixelX;
    lSourceY = lLastPixelY;
    bTouchUpPainted = false;
  });
}

// The reference square: the brush's size on the screen at the current zoom, centred on
// (lReferenceX, lReferenceY).
void frmEdit::ShowTouchUpSquare() {
  frmTransparent* square = frmTransparent::Form();
  const double tx = ui::TwipsPerPixelX(), ty = ui::TwipsPerPixelY();
  const double zoom = ImgXEdit->ZoomFactor();
  const int w = std::max(1, ui::TwipsToPixelsX(zoom * iBrushSize * tx));
  const int h = std::max(1, ui::TwipsToPixelsY(zoom * iBrushSize * ty));
  const int left = ui::TwipsToPixelsX(lReferenceX - w * tx / 2);
  const int top = ui::TwipsToPixelsY(lReferenceY - h * ty / 2);
  // The square only marks the source: presses go through it to the picture.
  if (!square->isVisible()) square->setWindowFlag(Qt::WindowTransparentForInput, true);
  square->setCursor(TouchUpCursor());
  square->setGeometry(left, top, w, h);
  square->shpOuter->setGeometry(0, 0, w, h);
  if (!square->isVisible()) square->ShowOwned(this);
}

void frmEdit::ImgXEdit_TouchUpMouseMove() {
  if (ImgXEdit->MouseTool() == imaging::kToolNone) CursorPos = ui::GetCursorPos();
}

void frmEdit::ImgXEdit_MouseMovePixel(int Button, int Shift, int X, int Y) {
  Q_UNUSED(Shift);
  Guard("frmEdit.ImgXEdit_MouseMovePixel", [&] {
    const double tx = ui::TwipsPerPixelX(), ty = ui::TwipsPerPixelY();
    if (ImgXEdit->MouseTool() == imaging::kToolNone && Button == ui::vbLeftButton) {
      // The first pixel painted on a picture that is shared (with the main window's view, or with
      // a step of the history) copies it whole: that memory is asked first, and without it the
      // brush stops and the user hears why.
      if (const QImage& picture = ImgXEdit->CurrentImage().Picture(); !picture.isNull() && !picture.isDetached()) {
        try {
          imaging::NeedMemory(picture.sizeInBytes());
        } catch (...) {
          const std::exception_ptr failure = std::current_exception();
          LeaveTouchUpMode();
          TellShortage(failure);
          return;
        }
      }
      bTouchUpPainted = true;
      picTouchUp->move(mapFromGlobal(QPoint(ui::TwipsToPixelsX(lLastCursorX), ui::TwipsToPixelsY(lLastCursorY))));
      ShowTouchUpSquare();
      // A stored size below 1 paints nothing; an opacity outside 0..100 is held to it.
      const int size = iBrushSize;
      const double opacity = std::clamp(iBrushOpacity, 0, 100);
      imaging::ImageInfo& info = ImgXEdit->ImageInfo();
      // The Changed events of the step's pixels make one chart fill at its end.
      ++changedBatch_;
      struct EndBatch {
        frmEdit* f;
        ~EndBatch() {
          if (--f->changedBatch_ == 0 && f->histogramPending_) {
            f->histogramPending_ = false;
            f->ImgXEdit_Changed();
          }
        }
      } endBatch{this};
      for (int i = iBrushEven - iBrushHalf; size > 0 && i <= iBrushHalf; ++i) {
        for (int j = iBrushEven - iBrushHalf; j <= iBrushHalf; ++j) {
          // Each pixel on its own: a point outside the picture is skipped. A failed read keeps
          // the colour read before; with none read yet the pixel is left as it is.
          try {
            objSourceColor = info.GetPixel(int(lSourceX + i), int(lSourceY + j));
          } catch (...) {
          }
          try {
            objTargetColor = info.GetPixel(X + i, Y + j);
          } catch (...) {
          }
          if (!objSourceColor || !objTargetColor) continue;
          const int d = std::min(std::abs(i) + std::abs(j), size);
          float a = float((1.0 - double(d) / size) * 255.0);
          a = float(double(a) * (opacity / 100.0));
          try {
            info.SetPixel(X + i, Y + j, AlphaBlend(*objSourceColor, *objTargetColor, a));
          } catch (...) {
          }
        }
      }
      lReferenceX = RoundLong(lReferenceX - (lLastCursorX - CursorPos.x() * tx));
      lReferenceY = RoundLong(lReferenceY - (lLastCursorY - CursorPos.y() * ty));
      lSourceX += X - lLastPixelX;
      lSourceY += Y - lLastPixelY;
    }
    lLastCursorX = RoundLong(CursorPos.x() * tx);
    lLastCursorY = RoundLong(CursorPos.y() * ty);
    lLastPixelX = X;
    lLastPixelY = Y;
  });
}

imaging::ColorObject frmEdit::AlphaBlend(const imaging::ColorObject& objSource, const imaging::ColorObject& objTarget,
                                         float sngAlpha) {
  imaging::ColorObject c;
  Guard("frmEdit.AlphaBlend", [&] {
    const double k = double(sngAlpha) / 255.0;
    auto channel = [&](uint8_t source, uint8_t target) {
      const double v = RoundHalfEven(target - k * target + k * source);
      if (v < 0 || v > 255) RaiseError(errOverflow);
      return uint8_t(v);
    };
    c.Red = channel(objSource.Red, objTarget.Red);
    c.Green = channel(objSource.Green, objTarget.Green);
    c.Blue = channel(objSource.Blue, objTarget.Blue);
  });
  return c;
}

void frmEdit::ImgXEdit_TouchUpMouseUp() {
  if (ImgXEdit->MouseTool() != imaging::kToolNone || !bTouchUpPainted) return;
  bTouchUpUnsaved = true;
  UpdateUndoList();
}

void frmEdit::Form_KeyUp(int KeyCode, int Shift) {
  Q_UNUSED(Shift);
  bKeyHeld = false;
  if (!bActivated) return;
  // While a job runs the keys only leave (the close then waits for the job).
  if (jobRunning_ && KeyCode != ui::vbKeyF1 + 11) return;
  Guard("frmEdit.Form_KeyUp", [&] {
    if (KeyCode == ui::vbKeyControl) {
      LeaveTouchUpMode();
    } else if (KeyCode == ui::vbKeyF1 + 4) {
      if (tolTop->Button("Revert")->Enabled()) tolTop_ButtonClick(tolTop->Button("Revert"));
    } else if (KeyCode == ui::vbKeyF1 + 11) {
      close();
    }
  });
}
