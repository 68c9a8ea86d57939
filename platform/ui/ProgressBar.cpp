#include "platform/ui/ProgressBar.h"

#include <QPalette>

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

}  // namespace ui
