#include "platform/ui/Balloon.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QToolTip>
#include <QVBoxLayout>

namespace ui {

namespace {
int g_count = 0;
constexpr int kTail = 12;    // height of the balloon's tail
constexpr int kRadius = 8;   // corner radius
constexpr int kMargin = 8;

QString PlainLines(const QString& text) {
  QString t = text;
  t.replace("\r\n", "\n");
  t.replace('\r', '\n');
  return t;
}
}  // namespace

int BalloonWindow::Count() { return g_count; }
int BalloonWindow::DefaultInitialDelay() { return QApplication::doubleClickInterval(); }
int BalloonWindow::DefaultVisibleTime() { return QApplication::doubleClickInterval() * 10; }

BalloonWindow::BalloonWindow(QWidget* tool, const QRect& toolRect, const QString& title, const QString& text,
                             bool bCenter, int initialDelayMs, int visibleMs)
    : QWidget(tool, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      tool_(tool),
      toolRect_(toolRect),
      center_(bCenter),
      initialDelay_(initialDelayMs > 0 ? initialDelayMs : DefaultInitialDelay()),
      visibleTime_(visibleMs > 0 ? visibleMs : DefaultVisibleTime()) {
  ++g_count;
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TranslucentBackground);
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
  // The balloon hangs below the point; near the bottom of the screen it stands above it.
  up_ = true;
  int x = center_ ? tip.x() - width() / 2 : tip.x() - 2 * kRadius;
  int y = tip.y();
  if (!screen.isEmpty() && y + height() > screen.bottom()) {
    up_ = false;
    layout()->setContentsMargins(kMargin, kMargin, kMargin, kMargin + kTail);
    adjustSize();
    y = tip.y() - height();
  }
  if (!screen.isEmpty()) x = qBound(screen.left(), x, qMax(screen.left(), screen.right() - width()));
  move(x, y);
  tailX_ = qBound(kRadius, tip.x() - x, qMax(kRadius, width() - kRadius - kTail));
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

void BalloonWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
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
  path = path.united(tail);
  p.setPen(QPen(palette().color(QPalette::ToolTipText), 1));
  p.setBrush(palette().color(QPalette::ToolTipBase));
  p.drawPath(path);
}

}  // namespace ui
