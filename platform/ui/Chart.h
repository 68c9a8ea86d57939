#pragma once
// A small chart control: a table of rows (the categories along the bottom, each with a label) and
// columns (the series, each drawn as a line in its own colour) over a black ground. A point is
// set as the classic chart controls set it: choose the current series (ChartColumn) and row
// (ChartRow), then give the row's label (ChartRowLabel) and the point's value as decimal text
// (ChartData). Rows and columns count from 1. The control shows nothing new until Refresh.

#include <QColor>
#include <QStringList>
#include <QWidget>
#include <vector>

namespace ui {

class Chart : public QWidget {
  Q_OBJECT
 public:
  explicit Chart(QWidget* parent = nullptr);

  int ChartRowCount() const { return rows_; }
  void SetChartRowCount(int rows);          // 0 or more; points kept where they still fit
  int ChartColumnCount() const { return columns_; }
  void SetChartColumnCount(int columns);    // 1 or more
  int ChartRow() const { return row_; }
  void SetChartRow(int row);                // 1..ChartRowCount, else error 380
  int ChartColumn() const { return column_; }
  void SetChartColumn(int column);          // 1..ChartColumnCount, else error 380
  QString ChartRowLabel() const;
  void SetChartRowLabel(const QString& label);
  // The current point's value as decimal text; text that is no number is error 13.
  QString ChartData() const;
  void SetChartData(const QString& value);
  void SetSeriesColor(int column, const QColor& color);
  // Shows the points as they are now.
  void Refresh();

  // The value and label of any point, by row and column (1-based; 0 outside).
  double Value(int row, int column) const;
  QString RowLabel(int row) const;

 signals:
  // Button (1 left, 2 right, 4 middle), shift state (1 Shift, 2 Ctrl, 4 Alt), position in pixels.
  void MouseDown(int button, int shift, double x, double y);
  void MouseMove(int button, int shift, double x, double y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void Check() const;
  int rows_ = 0, columns_ = 1;
  int row_ = 1, column_ = 1;
  std::vector<double> values_;  // row-major, rows_ x columns_
  QStringList labels_;
  std::vector<QColor> colors_;
  // What is drawn: a copy made at Refresh.
  std::vector<double> shownValues_;
  QStringList shownLabels_;
  int shownRows_ = 0, shownColumns_ = 0;
};

}  // namespace ui
