/*
 * Manages a single overlay window that is built on first request, set up by its constructor and
 * Form_Load, and reused until Unload deletes it. ShowOwned ties it to an owner before displaying
 * it, and the focus handler later looks that owner up to pass the focus back. Without an owner the
 * handler does nothing.
 */
#include "shell/frmTransparent.h"

#include <QEvent>
#include <QPointer>

#include "platform/ui/Owner.h"
#include "platform/ui/Shape.h"
#include "platform/ui/Twips.h"
#include "shell/IgnoreErrors.h"
#include "shell/RuntimeError.h"

namespace {
// Becomes null by itself if the window is destroyed elsewhere, so the next Form call builds a new
// one.
QPointer<frmTransparent> g_overlay;
}

frmTransparent* frmTransparent::Form() {
  if (!g_overlay) g_overlay = new frmTransparent();
  return g_overlay;
}

bool frmTransparent::IsLoaded() { return g_overlay; }

void frmTransparent::Unload() {
  frmTransparent* f = g_overlay;
  // Cleared before the delete, so IsLoaded already answers false while the window is being
  // destroyed.
  g_overlay = nullptr;
  delete f;
}

frmTransparent::frmTransparent(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setGeometry(ui::TwipsRect(0, 0, 1470, 1365));
  shpOuter = new ui::Shape(this);
  shpOuter->SetShapeKind(ui::Shape::Square);
  shpOuter->SetBorderColor(0x0000FFFF);
  shpOuter->setGeometry(ui::TwipsRect(0, 120, 1452, 1092));
  setPalette(QPalette(ui::FromOleColor(0x00C0C0C0)));
  setAutoFillBackground(true);
  Form_Load();
}

void frmTransparent::Form_Load() {
  Guard("frmTransparent.Form_Load", [&] {
    // The window's own pointer: a fine cross over the spot being touched up.
    setCursor(Qt::CrossCursor);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(128, 128, 128));
    setPalette(p);
    MakeTransparent(this, 50);
    shpOuter->SetBorderWidth(5);
  });
}

void frmTransparent::MakeTransparent(QWidget* hWnd, int16_t alpha) {
  Guard("frmTransparent.MakeTransparent", [&] {
    // This test comes first, so a null window raises an error only for alpha 1 to 254; 50 gives 50
    // / 255, about 0.2 opacity.
    if (alpha >= 255 || alpha <= 0) return;
    if (!hWnd) RaiseError(errInvalidCall);
    hWnd->setWindowOpacity(alpha / 255.0);
  });
}

void frmTransparent::ShowOwned(QWidget* owner) {
  ui::SetOwnerWindow(this, owner);
  show();
  raise();
}

bool frmTransparent::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate || e->type() == QEvent::FocusIn) Form_GotFocus();
  return QWidget::event(e);
}

void frmTransparent::Form_GotFocus() {
  // The marker never keeps the focus: it goes back to the window that shows it. A window that
  // cannot take it leaves things as they are.
  IgnoreErrors([&] {
    if (QWidget* owner = ui::OwnerWindow(this)) ui::FocusWindow(owner);
  });
}
