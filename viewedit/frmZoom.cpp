/*
 * Keeps at most one floating picture window loaded and carries its place and size between pixels
 * on screen and twips in the settings. Load creates the window and reads the stored values;
 * SetPicture then swaps the image and paints it. A left press on the border band starts sizing and
 * one further inside starts a move, each offered to the window system first and carried out by the
 * mouse handlers here if it declines. Sizes are stored from the resize event, positions from a
 * press and from the end of a move. Unload drops the shared instance pointer, so a later Load
 * builds a fresh window.
 */
#include "viewedit/frmZoom.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "platform/ui/Application.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Twips.h"
#include "shell/IgnoreErrors.h"
#include "shell/RuntimeError.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"

namespace {

// Below this many pixels a side cannot be seen or grabbed: a stored size that small (0, negative)
// takes the design size.
constexpr int kSmallestSide = 8;
// The band along the edges that sizes the window, as a frame would.
constexpr int kSizingBand = 4;

double LongSetting(const char* name, double defaultValue) {
  return GetRegistry("Zoom", name, defaultValue, "Long").toDouble();
}

}  // namespace

frmZoom::frmZoom(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint) {
  // Showing the window must not take keyboard focus from the editor.
  setAttribute(Qt::WA_ShowWithoutActivating);
  // Qt no longer clears the background, so paintEvent has to cover the whole window itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setWindowTitle(QStringLiteral("Zoom"));
  // Move events are needed with no button down too, for the sizing cursors over the band.
  setMouseTracking(true);
  resize(ui::TwipsToPixelsX(kDesignWidth), ui::TwipsToPixelsY(kDesignHeight));
}

frmZoom* frmZoom::Form() { return instance_.data(); }

frmZoom* frmZoom::Load(QWidget* owner) {
  if (!instance_) {
    instance_ = new frmZoom(owner);
    instance_->Form_Load();
  }
  return instance_.data();
}

void frmZoom::Unload() {
  if (frmZoom* f = instance_.data()) {
    // Cleared before hiding, so Form() stops returning this window at once. The object must
    // outlive this call, because event() goes on to QWidget::event after unloading.
    instance_ = nullptr;
    f->hide();
    ui::DestroyWhenIdle(f);
  }
}

void frmZoom::SetPicture(QImage picture) {
  picture_ = std::move(picture);
  repaint();
}

void frmZoom::Form_Load() {
  Guard("frmZoom.Form_Load", [&] {
    const double screenW = ui::ScreenWidthTwips(), screenH = ui::ScreenHeightTwips();
    // The design size goes to pixels and back, so the default is a whole number of pixels, as
    // Form_Resize would store it.
    const double designW = ui::PixelsToTwipsX(ui::TwipsToPixelsX(kDesignWidth));
    const double designH = ui::PixelsToTwipsY(ui::TwipsToPixelsY(kDesignHeight));
    const double left = LongSetting("Left", (screenW - designW) / 2);
    const double top = LongSetting("Top", (screenH - designH) / 2);
    int w = ui::TwipsToPixelsX(LongSetting("Width", designW));
    int h = ui::TwipsToPixelsY(LongSetting("Height", designH));
    if (w < kSmallestSide) w = ui::TwipsToPixelsX(kDesignWidth);
    if (h < kSmallestSide) h = ui::TwipsToPixelsY(kDesignHeight);
    int x = ui::TwipsToPixelsX(left), y = ui::TwipsToPixelsY(top);
    // A place beyond the screen (also wholly left of it or above it) opens at the top left.
    const int sw = ui::TwipsToPixelsX(screenW), sh = ui::TwipsToPixelsY(screenH);
    // Either coordinate being off resets both. With w = 300, x = -300 gives x + w = 0 and opens at
    // 0,0, while x = -299 leaves one column visible and is kept.
    if (x > sw || y > sh || x + w <= 0 || y + h <= 0) x = y = 0;
    systemMove_ = dragging_ = false;
    move(x, y);
    resize(w, h);
    // Called directly because Qt holds back the resize event of a hidden window until it is shown.
    Form_Resize();
    ZoomWindowMagnification = LongSetting("Zoom Window Magnification", 1);
    // The settings dialog offers 1 to 10; anything that is no enlargement at all shows 1:1.
    if (!(ZoomWindowMagnification > 0)) ZoomWindowMagnification = 1;
  });
}

// Hands activation straight back to the owner, so that a click here does not leave the keyboard
// with this window.
void frmZoom::Form_Activate() {
  Guard("frmZoom.Form_Activate", [&] {
    IgnoreErrors([&] {
      if (QWidget* owner = parentWidget()) owner->activateWindow();
    });
    ui::SetScreenMousePointer(ui::vbDefault);
  });
}

void frmZoom::Form_MouseDown(int Button, int, double, double) {
  Guard("frmZoom.Form_MouseDown", [&] {
    if (Button == ui::vbLeftButton) {
      QWindow* w = windowHandle();
      // False when there is no native window yet or the platform cannot move windows; the drag is
      // then done in mouseMoveEvent.
      systemMove_ = w && w->startSystemMove();
      if (!systemMove_) {
        dragging_ = true;
        // Pointer offset inside the window: a press at 500,400 on a window at 450,380 gives 50,20,
        // and a pointer at 520,410 later puts the window at 470,390.
        grab_ = pressAt_ - pos();
      }
    }
    StorePosition();
  });
}

void frmZoom::Form_Resize() {
  Guard("frmZoom.Form_Resize", [&] {
    SetRegistry("Zoom", "Width", QString::number(qRound64(ui::PixelsToTwipsX(width()))));
    SetRegistry("Zoom", "Height", QString::number(qRound64(ui::PixelsToTwipsY(height()))));
  });
}

void frmZoom::StorePosition() {
  SetRegistry("Zoom", "Left", QString::number(qRound64(ui::PixelsToTwipsX(pos().x()))));
  SetRegistry("Zoom", "Top", QString::number(qRound64(ui::PixelsToTwipsY(pos().y()))));
}

bool frmZoom::event(QEvent* e) {
  // The check against instance_ keeps a window that is already unloaded from unloading a newer
  // one.
  if (e->type() == QEvent::WindowActivate) Form_Activate();
  // Closed by the window manager: unloaded as the editor unloads it.
  if (e->type() == QEvent::Close && instance_ == this) Unload();
  return QWidget::event(e);
}

void frmZoom::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (picture_.isNull()) {
    p.fillRect(rect(), Qt::black);
    return;
  }
  p.drawImage(QPoint(0, 0), picture_);
  // Fills what the picture leaves free. A 200 x 150 picture in a 300 x 180 window gets a strip 100
  // wide on the right and one 30 high below.
  if (picture_.width() < width()) p.fillRect(QRect(picture_.width(), 0, width() - picture_.width(), height()), Qt::black);
  if (picture_.height() < height())
    p.fillRect(QRect(0, picture_.height(), width(), height() - picture_.height()), Qt::black);
}

void frmZoom::resizeEvent(QResizeEvent*) { Form_Resize(); }

void frmZoom::moveEvent(QMoveEvent*) {
  // The system's move ends with the window where the user let go.
  if (systemMove_) Guard("frmZoom.Form_MouseDown", [&] { StorePosition(); });
}

// With a width of 300, x from 0 to 3 is the left band and 296 to 299 the right. A corner returns
// two edges, and an empty result means the inside.
Qt::Edges frmZoom::EdgesAt(const QPoint& p) const {
  Qt::Edges e;
  if (p.x() < kSizingBand) e |= Qt::LeftEdge;
  if (p.x() >= width() - kSizingBand) e |= Qt::RightEdge;
  if (p.y() < kSizingBand) e |= Qt::TopEdge;
  if (p.y() >= height() - kSizingBand) e |= Qt::BottomEdge;
  return e;
}

void frmZoom::mousePressEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  // Set before Form_MouseDown, which computes the grab offset from it; sizing measures from it as
  // well.
  pressAt_ = event->globalPosition().toPoint();
  const Qt::Edges edges = EdgesAt(at.toPoint());
  if (event->button() == Qt::LeftButton && edges) {
    // The sizing band is the frame: the system sizes the window where it can, else we do.
    QWindow* w = windowHandle();
    if (!(w && w->startSystemResize(edges))) {
      resizing_ = edges;
      resizeFrom_ = geometry();
    }
    return;
  }
  Form_MouseDown(ui::ButtonMask(event->button()), ui::ShiftMask(event->modifiers()), at.x(), at.y());
}

void frmZoom::mouseMoveEvent(QMouseEvent* event) {
  const QPoint global = event->globalPosition().toPoint();
  if (!(event->buttons() & Qt::LeftButton)) {
    // A move without the left button means the system's move is over, even if its release never
    // arrived here.
    systemMove_ = false;
    const Qt::Edges e = EdgesAt(event->position().toPoint());
    const bool diagonal = (e & (Qt::LeftEdge | Qt::RightEdge)) && (e & (Qt::TopEdge | Qt::BottomEdge));
    if (diagonal)
      setCursor((e == (Qt::LeftEdge | Qt::TopEdge) || e == (Qt::RightEdge | Qt::BottomEdge)) ? Qt::SizeFDiagCursor
                                                                                           : Qt::SizeBDiagCursor);
    else if (e & (Qt::LeftEdge | Qt::RightEdge)) setCursor(Qt::SizeHorCursor);
    else if (e) setCursor(Qt::SizeVerCursor);
    else unsetCursor();
    return;
  }
  if (resizing_) {
    // Measured from the press and applied to the geometry saved then, so stopping at the smallest
    // size does not shift the edge from the pointer when it comes back.
    const QPoint d = global - pressAt_;
    QRect r = resizeFrom_;
    const int smallest = 2 * kSizingBand + kSmallestSide;
    // The opposite edge stays fixed. With left 100, right 399 and the pointer moved 290, the left
    // edge stops at 383 instead of 390; QRect counts both ends, so the width is then 17.
    if (resizing_ & Qt::LeftEdge) r.setLeft(std::min(r.left() + d.x(), r.right() - smallest));
    if (resizing_ & Qt::RightEdge) r.setRight(std::max(r.right() + d.x(), r.left() + smallest));
    if (resizing_ & Qt::TopEdge) r.setTop(std::min(r.top() + d.y(), r.bottom() - smallest));
    if (resizing_ & Qt::BottomEdge) r.setBottom(std::max(r.bottom() + d.y(), r.top() + smallest));
    setGeometry(r);
  } else if (dragging_) {
    move(global - grab_);
  }
}

void frmZoom::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  resizing_ = {};
  if (dragging_) {
    dragging_ = false;
    // Our own drag runs with systemMove_ false, so moveEvent stores nothing on the way and the
    // final place is written once here.
    Guard("frmZoom.Form_MouseDown", [&] { StorePosition(); });
  }
  systemMove_ = false;
}
