#pragma once
// The histogram window: a floating, borderless window beside the editor that charts how many
// pixels of the edited picture have each of the 256 levels, one line per colour channel (red,
// green, blue). It is moved by dragging the chart, sized by its corner grip, and keeps its place
// and size in the settings section "Histogram". It only reads the picture.

#include <QPoint>
#include <QWidget>

namespace ui {
class Chart;
}

class frmHistogram : public QWidget {
  Q_OBJECT
 public:
  // The window; the first use loads it (Form_Load), hidden.
  static frmHistogram* Form();
  static bool IsLoaded();
  static constexpr double kDesignWidth = 8010, kDesignHeight = 4185;
  static void Unload();

  // Fills the chart from the editor's picture.
  void LoadHistogram();

  void Form_Activate();
  void Form_Resize();
  void chtHistogram_MouseDown(int Button, int Shift, double X, double Y);
  void chtHistogram_MouseMove(int Button, int Shift, double X, double Y);

  ui::Chart* chtHistogram;
  bool bHistogramActive = false;
  bool bChartDragging = false;

 protected:
  bool event(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  frmHistogram();
  void Form_Load();

  // A move of our own where the system offers none: the pointer and the window where it began.
  bool ownDrag_ = false;
  QPoint dragPointer_, dragWindow_;
};
