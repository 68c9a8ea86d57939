/*
 * Keeps an editable table of points and draws a separate snapshot of it as lines. Callers size the
 * table, choose a current row and column, and write the label and value there; Refresh copies the
 * table into the shown members, which paintEvent reads. Edits made between two refreshes therefore
 * never appear half done, even if the window repaints. Mouse events are passed on as signals with
 * button and shift masks.
 */
#include "platform/ui/Chart.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "platform/error/RuntimeError.h"
#include "platform/ui/KeyCodes.h"

namespace ui {

Chart::Chart(QWidget* parent) : QWidget(parent) {
  // Qt then skips erasing the background, so paintEvent has to fill the whole widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Moves are reported with no button held too.
  setMouseTracking(true);
  colors_ = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)};
}

// Added rows hold 0 and are labelled with their own number: growing from 2 to 4 appends "3" and
// "4".
void Chart::SetChartRowCount(int rows) {
  if (rows < 0) RaiseError(errInvalidPropertyValue);
  std::vector<double> values(size_t(rows) * size_t(columns_), 0.0);
  for (int r = 0; r < std::min(rows, rows_); ++r)
    for (int c = 0; c < columns_; ++c) values[size_t(r) * columns_ + c] = values_[size_t(r) * columns_ + c];
  values_ = std::move(values);
  while (labels_.size() > rows) labels_.removeLast();
  while (labels_.size() < rows) labels_.append(QString::number(labels_.size() + 1));
  rows_ = rows;
  // With no rows the current row stays 1, which Check refuses because it exceeds rows_.
  row_ = std::clamp(row_, 1, std::max(1, rows_));
}

void Chart::SetChartColumnCount(int columns) {
  if (columns < 1) RaiseError(errInvalidPropertyValue);
  std::vector<double> values(size_t(rows_) * size_t(columns), 0.0);
  // The row stride changes, so points are copied cell by cell: going from 2 to 3 columns moves the
  // second row's first value from index 2 to 3.
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < std::min(columns, columns_); ++c) values[size_t(r) * columns + c] = values_[size_t(r) * columns_ + c];
  values_ = std::move(values);
  // Colours are only ever added, so a snapshot that still has more columns than the table finds a
  // colour for each of them.
  columns_ = columns;
  column_ = std::clamp(column_, 1, columns_);
  while (int(colors_.size()) < columns_) colors_.push_back(QColor::fromHsv(int(colors_.size()) * 67 % 360, 255, 255));
}

void Chart::SetChartRow(int row) {
  if (row < 1 || row > rows_) RaiseError(errInvalidPropertyValue);
  row_ = row;
}

void Chart::SetChartColumn(int column) {
  if (column < 1 || column > columns_) RaiseError(errInvalidPropertyValue);
  column_ = column;
}

void Chart::Check() const {
  if (row_ < 1 || row_ > rows_ || column_ < 1 || column_ > columns_) RaiseError(errInvalidPropertyValue);
}

QString Chart::ChartRowLabel() const {
  Check();
  return labels_[row_ - 1];
}

void Chart::SetChartRowLabel(const QString& label) {
  Check();
  labels_[row_ - 1] = label;
}

QString Chart::ChartData() const {
  Check();
  // 17 significant digits let a double survive the trip through text unchanged.
  return QString::number(values_[size_t(row_ - 1) * columns_ + (column_ - 1)], 'g', 17);
}

void Chart::SetChartData(const QString& value) {
  Check();
  bool ok = false;
  const double v = value.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(v)) RaiseError(errTypeMismatch);
  values_[size_t(row_ - 1) * columns_ + (column_ - 1)] = v;
}

// The colour is not part of the snapshot: it shows at the next repaint, without Refresh.
void Chart::SetSeriesColor(int column, const QColor& color) {
  if (column < 1 || column > columns_) RaiseError(errInvalidPropertyValue);
  colors_[size_t(column - 1)] = color;
  update();
}

void Chart::Refresh() {
  shownValues_ = values_;
  shownLabels_ = labels_;
  shownRows_ = rows_;
  shownColumns_ = columns_;
  update();
}

double Chart::Value(int row, int column) const {
  if (row < 1 || row > rows_ || column < 1 || column > columns_) return 0;
  return values_[size_t(row - 1) * columns_ + (column - 1)];
}

QString Chart::RowLabel(int row) const { return row >= 1 && row <= rows_ ? labels_[row - 1] : QString(); }

void Chart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  if (shownRows_ < 1) return;
  const QFontMetrics fm = p.fontMetrics();
  const QRectF plot = QRectF(rect()).adjusted(8, 8, -8, -(fm.height() + 10));
  if (plot.width() < 2 || plot.height() < 2) return;
  double top = 0;
  for (double v : shownValues_) top = std::max(top, v);
  // Avoids dividing by zero when no value is positive; such lines lie on the baseline.
  if (top <= 0) top = 1;
  p.setPen(QColor(90, 90, 90));
  p.drawLine(plot.bottomLeft(), plot.bottomRight());
  // Five labels along the bottom: the first row, the last, and three between.
  p.setPen(QColor(200, 200, 200));
  const double step = shownRows_ > 1 ? plot.width() / (shownRows_ - 1) : 0;
  for (int k = 0; k < 5; ++k) {
    // With 10 rows this picks indexes 0, 2, 5, 7 and 9; with 2 rows labels repeat, drawn over
    // themselves at the same place.
    const int r = shownRows_ > 1 ? int(std::lround(k * (shownRows_ - 1) / 4.0)) : 0;
    const QString label = shownLabels_.value(r).trimmed();
    const double x = plot.left() + r * step;
    const int w = fm.horizontalAdvance(label);
    p.drawText(QPointF(std::clamp(x - w / 2.0, 0.0, width() - double(w)), height() - 4.0), label);
  }
  p.setRenderHint(QPainter::Antialiasing);
  for (int c = 0; c < shownColumns_; ++c) {
    QPainterPath path;
    for (int r = 0; r < shownRows_; ++r) {
      const double v = shownValues_[size_t(r) * shownColumns_ + c];
      // Values scale against the largest of all series, and negative ones are held at the
      // baseline.
      const QPointF at(plot.left() + r * step, plot.bottom() - std::clamp(v / top, 0.0, 1.0) * plot.height());
      if (r == 0) path.moveTo(at);
      else path.lineTo(at);
    }
    p.setPen(QPen(colors_[size_t(c)], 1.5));
    p.drawPath(path);
  }
}

void Chart::mousePressEvent(QMouseEvent* event) {
  emit MouseDown(ButtonMask(event->button()), ShiftMask(event->modifiers()), event->position().x(),
                 event->position().y());
}

void Chart::mouseMoveEvent(QMouseEvent* event) {
  emit MouseMove(ButtonMask(event->buttons()), ShiftMask(event->modifiers()), event->position().x(),
                 event->position().y());
}

}  // namespace ui
