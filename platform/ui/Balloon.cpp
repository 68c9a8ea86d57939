#include "platform/ui/Balloon.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QScreen>
#include <QToolTip>
#include <QVBoxLayout>
#include <cstdlib>
#include <xcb/xcb.h>

namespace ui {

namespace {
int g_count = 0;
constexpr int kTail = 12;    // height of the balloon's tail
constexpr int kRadius = 8;   // corner radius
constexpr int kMargin = 8;
// How far below the pointer's hot spot a balloon hanging at the pointer begins: clear of the
// pointer's picture, so the pointer is never over the balloon.
constexpr int kPointerGap = 24;

QString PlainLines(const QString& text) {
  QString t = text;
  t.replace("\r\n", "\n");
  t.replace('\r', '\n');
  return t;
}
}  // namespace

int BalloonWindow::Count() { return g_count; }

bool BalloonWindow::TranslucencyAvailable() {
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  // Other platforms compose their windows themselves (or draw off screen).
  if (!x11 || !x11->connection()) return true;
  // On X11 the see-through parts of a window are only see-through while a compositing manager
  // runs; it owns the selection _NET_WM_CM_S<screen>.
  int screen = 0;
  const QByteArray display = qgetenv("DISPLAY");
  const int colon = display.lastIndexOf(':'), dot = display.lastIndexOf('.');
  if (dot > colon && colon >= 0) screen = display.mid(dot + 1).toInt();
  const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
  xcb_connection_t* c = x11->connection();
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, name.size(), name.constData()), nullptr);
  if (!atom) return false;
  const xcb_atom_t a = atom->atom;
  free(atom);
  if (a == XCB_NONE) return false;
  xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, a), nullptr);
  if (!owner) return false;
  const bool composited = owner->owner != XCB_NONE;
  free(owner);
  return composited;
}
int BalloonWindow::DefaultInitialDelay() { return QApplication::doubleClickInterval(); }
int BalloonWindow::DefaultVisibleTime() { return QApplication::doubleClickInterval() * 10; }

BalloonWindow::BalloonWindow(QWidget* tool, const QRect& toolRect, const QString& title, const QString& text,
                             bool bCenter, int initialDelayMs, int visibleMs)
    // Transparent for input: the pointer over the balloon stays over the tool, which keeps it up.
    : QWidget(tool, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                        Qt::WindowTransparentForInput),
      tool_(tool),
      toolRect_(toolRect),
      center_(bCenter),
      initialDelay_(initialDelayMs > 0 ? initialDelayMs : DefaultInitialDelay()),
      visibleTime_(visibleMs > 0 ? visibleMs : DefaultVisibleTime()) {
  ++g_count;
  setAttribute(Qt::WA_ShowWithoutActivating);
  // Without a compositor the see-through corners would show black: the window is cut to the
  // balloon's outline instead.
  masked_ = !TranslucencyAvailable();
  if (!masked_) setAttribute(Qt::WA_TranslucentBackground);
  setPalette(QToolTip::palette());

  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(2);
  title_ = new QLabel(this);
  title_->setTextFormat(Qt::PlainText);
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);
  title_->setText(title);
  title_->setVisible(!title.isEmpty());
  text_ = new QLabel(this);
  text_->setTextFormat(Qt::PlainText);
  text_->setWordWrap(false);  // lines break only where the text breaks them
  text_->setText(PlainLines(text));
  layout->addWidget(title_);
  layout->addWidget(text_);

  delayTimer_.setSingleShot(true);
  visibleTimer_.setSingleShot(true);
  connect(&delayTimer_, &QTimer::timeout, this, [this] { Popup(lastPos_); });
  connect(&visibleTimer_, &QTimer::timeout, this, [this] { Pop(); });

  Watch(tool);
}

BalloonWindow::~BalloonWindow() { --g_count; }

void BalloonWindow::Watch(QWidget* w) {
  if (!w) return;
  // The balloon follows the pointer through the tool's own mouse messages.
  w->setMouseTracking(true);
  w->installEventFilter(this);
  if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
    area->viewport()->setMouseTracking(true);
    area->viewport()->installEventFilter(this);
  }
}

QString BalloonWindow::Title() const { return title_->text(); }

QStringList BalloonWindow::Lines() const { return text_->text().split('\n'); }

void BalloonWindow::PointerAt(const QPoint& globalPos) {
  if (!tool_) return;
  lastPos_ = globalPos;
  bool inside = toolRect_.contains(tool_->mapFromGlobal(globalPos));
  if (!inside) {
    Pop();
    return;
  }
  if (!isVisible()) delayTimer_.start(initialDelay_);
}

bool BalloonWindow::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseMove:
      PointerAt(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
      break;
    case QEvent::Enter:
      PointerAt(static_cast<QEnterEvent*>(event)->globalPosition().toPoint());
      break;
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::Hide:
    case QEvent::WindowDeactivate:
      Pop();
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

QPoint BalloonWindow::TipPoint(const QPoint& globalPos) const {
  if (center_ && tool_) return tool_->mapToGlobal(QPoint(toolRect_.center().x(), toolRect_.bottom()));
  return globalPos;
}

void BalloonWindow::Popup(const QPoint& globalPos) {
  delayTimer_.stop();
  if (!tool_) return;
  layout()->setContentsMargins(kMargin, kMargin + kTail, kMargin, kMargin);
  adjustSize();
  QPoint tip = TipPoint(globalPos);
  QRect screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->geometry() : QRect();
  if (QScreen* s = QApplication::screenAt(tip)) screen = s->geometry();
  // The balloon hangs below the point; near the bottom of the screen it stands above it. At the
  // pointer it hangs below the pointer's picture, or stands just above the hot spot.
  up_ = true;
  int x = center_ ? tip.x() - width() / 2 : tip.x() - 2 * kRadius;
  int y = center_ ? tip.y() : tip.y() + kPointerGap;
  if (!screen.isEmpty() && y + height() > screen.bottom()) {
    up_ = false;
    layout()->setContentsMargins(kMargin, kMargin, kMargin, kMargin + kTail);
    adjustSize();
    y = center_ ? tip.y() - height() : tip.y() - height() - 1;
  }
  if (!screen.isEmpty()) x = qBound(screen.left(), x, qMax(screen.left(), screen.right() - width()));
  move(x, y);
  tailX_ = qBound(kRadius, tip.x() - x, qMax(kRadius, width() - kRadius - kTail));
  if (masked_) {
    // The outline and its one-pixel border, rounded outwards to whole pixels.
    QPainterPathStroker border;
    border.setWidth(1.0);
    const QPainterPath outline = Outline();
    setMask(QRegion(outline.united(border.createStroke(outline)).toFillPolygon().toPolygon()));
  }
  show();
  update();
  visibleTimer_.start(visibleTime_);
}

void BalloonWindow::Pop() {
  delayTimer_.stop();
  visibleTimer_.stop();
  hide();
}

void BalloonWindow::mousePressEvent(QMouseEvent*) { Pop(); }

QPainterPath BalloonWindow::Outline() const {
  QRectF body = up_ ? QRectF(0.5, kTail + 0.5, width() - 1.0, height() - kTail - 1.0)
                    : QRectF(0.5, 0.5, width() - 1.0, height() - kTail - 1.0);
  QPainterPath path;
  path.addRoundedRect(body, kRadius, kRadius);
  QPainterPath tail;
  if (up_) {
    tail.moveTo(tailX_, 0.5);
    tail.lineTo(tailX_, kTail + 1.5);
    tail.lineTo(tailX_ + kTail, kTail + 1.5);
  } else {
    tail.moveTo(tailX_, height() - 0.5);
    tail.lineTo(tailX_, height() - kTail - 1.5);
    tail.lineTo(tailX_ + kTail, height() - kTail - 1.5);
  }
  tail.closeSubpath();
  return path.united(tail);
}

void BalloonWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Soft edges need a see-through window; a cut-out one gets crisp ones, nothing dark around them.
  p.setRenderHint(QPainter::Antialiasing, !masked_);
  const QPainterPath path = Outline();
  p.setPen(QPen(palette().color(QPalette::ToolTipText), 1));
  p.setBrush(palette().color(QPalette::ToolTipBase));
  p.drawPath(path);
}

}  // namespace ui
