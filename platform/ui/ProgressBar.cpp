#include "platform/ui/ProgressBar.h"

#include <QPainter>
#include <QPalette>
#include <qdrawutil.h>

#include "platform/ui/Twips.h"

namespace ui {

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent) {
  setRange(0, 100);
  setValue(0);
  setTextVisible(true);
  setAlignment(Qt::AlignCenter);
  QFont f = font();
  f.setBold(true);
  setFont(f);
  QPalette p = palette();
  p.setColor(QPalette::Highlight, FromOleColor(65535));  // yellow bar
  // The value reads in the menu-text colour, over the yellow and beside it alike.
  const QColor text = FromOleColor(SysColorMenuText);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::HighlightedText, text);
  setPalette(p);
}

void ProgressBar::SetProgressValue(int v) {
  v = qBound(0, v, 100);
  if (v == value()) return;
  // The base paints a moved bar at once; set from a long loop, it is painted by the next pass of
  // events instead, like every other change the loop makes.
  const bool updates = updatesEnabled();
  if (updates) setUpdatesEnabled(false);
  setValue(v);
  if (updates) {
    setUpdatesEnabled(true);
    update();
  }
}

void ProgressBar::SetCaptionSuffix(const QString& suffix) {
  suffix_ = suffix;
  update();
}

QString ProgressBar::text() const { return QString::number(value()) + suffix_; }

// Drawn here rather than by the style: a sunken edge, the part done in one smooth run of the bar
// colour, and the value over both. The style's own bar is animated while its value is short of
// the end, so every pass of events in a long loop painted it again, stripes and all.
void ProgressBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  qDrawShadePanel(&p, rect(), pal, true, 1);
  const QRect inner = rect().adjusted(1, 1, -1, -1);
  p.fillRect(inner, pal.color(QPalette::Base));
  const qint64 span = qint64(maximum()) - minimum();
  const qint64 done = span > 0 ? qBound<qint64>(0, qint64(value()) - minimum(), span) * inner.width() / span : 0;
  if (done > 0) p.fillRect(QRect(inner.left(), inner.top(), int(done), inner.height()), pal.color(QPalette::Highlight));
  if (isTextVisible()) {
    p.setPen(pal.color(QPalette::Text));
    p.drawText(inner, int(alignment()), text());
  }
}

}  // namespace ui
