#include "platform/ui/ActiveSizer.h"

#include <QChildEvent>
#include <QTimer>

#include "platform/ui/Twips.h"

namespace ui {

ActiveSizer::ActiveSizer(QWidget* parent) : QSplitter(Qt::Horizontal, parent) {
  setChildrenCollapsible(false);
  connect(this, &QSplitter::splitterMoved, this, [this] {
    pending_.clear();
    emit AfterSizeChildren();
  });
}

QString ActiveSizer::SplitterLayout() const {
  QStringList parts;
  for (int s : pending_.isEmpty() ? sizes() : pending_) parts << QString::number(s);
  return parts.join(',');
}

void ActiveSizer::SetSplitterLayout(const QString& layout) {
  const QStringList parts = layout.split(',');
  if (parts.size() != count()) return;
  QList<int> s;
  for (const QString& p : parts) {
    bool ok = false;
    int v = p.trimmed().toInt(&ok);
    if (!ok || v < 0) return;
    s << v;
  }
  if (!isVisible()) {
    pending_ = s;
    return;
  }
  pending_.clear();
  setSizes(s);
}

void ActiveSizer::resizeEvent(QResizeEvent* event) {
  QSplitter::resizeEvent(event);
  ApplyPending();
  QueueAfterSize();
}

void ActiveSizer::showEvent(QShowEvent* event) {
  QSplitter::showEvent(event);
  ApplyPending();
}

void ActiveSizer::ApplyPending() {
  if (pending_.isEmpty() || !isVisible() || width() <= 0) return;
  // A layout given before the splitter had its size: spread the widths over the width there is,
  // in their proportions, until the window has settled (it is active) or a drag moves them.
  double total = 0;
  for (int v : pending_) total += v;
  const int room = width() - handleWidth() * (count() - 1);
  QList<int> s;
  for (int v : pending_) s << (total > 0 ? int(v * room / total) : room / int(pending_.size()));
  const QList<int> keep = pending_;
  setSizes(s);
  pending_ = window()->isActiveWindow() ? QList<int>() : keep;
}

void ActiveSizer::QueueAfterSize() {
  // The window handles its own resize after its children have been laid out; the report of the
  // new layout must come after that.
  if (queued_) return;
  queued_ = true;
  QTimer::singleShot(0, this, [this] {
    queued_ = false;
    emit AfterSizeChildren();
  });
}

ActiveSizerStack::ActiveSizerStack(QWidget* parent) : QWidget(parent) { setAutoFillBackground(true); }

void ActiveSizerStack::SetBackColor(uint32_t oleColor) {
  QPalette p = palette();
  p.setColor(QPalette::Window, ui::FromOleColor(oleColor));
  setPalette(p);
}

void ActiveSizerStack::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  for (QObject* o : children())
    if (o->isWidgetType() && !static_cast<QWidget*>(o)->isWindow()) static_cast<QWidget*>(o)->setGeometry(rect());
}

void ActiveSizerStack::childEvent(QChildEvent* event) {
  QWidget::childEvent(event);
  if (event->added() && event->child()->isWidgetType()) {
    auto* w = static_cast<QWidget*>(event->child());
    if (!w->isWindow()) w->setGeometry(rect());
  }
}

}  // namespace ui
