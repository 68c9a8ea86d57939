#pragma once
// The histogram window: a floating, borderless window beside the editor that charts how many
// pixels of the edited picture have each of the 256 levels, one line per colour channel (red,
// green, blue). It is moved by dragging the chart, sized by its corner grip, and keeps its place
// and size in the settings section "Histogram". It only reads the picture.
//
// The counting reads the whole picture, so it runs on a worker: the chart keeps what it shows
// until the counts of the newest picture are ready, and is then filled at once. Counts of a
// picture changed meanwhile are never shown; the newest picture is counted instead.

#include <QImage>
#include <QPoint>
#include <QWidget>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

template <typename T>
class QFutureWatcher;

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

  // Fills the chart from the editor's picture: counted on a worker, filled once counted.
  void LoadHistogram();
  // Whether a count is under way or due (the chart does not show the newest picture yet).
  bool Counting() const;

  // The counts of each level of the red, green and blue channels of the picture.
  using Levels = std::array<std::array<int64_t, 256>, 3>;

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
  ~frmHistogram() override;
  void Form_Load();
  // Counts the picture on a worker for the newest request.
  void StartCount(const QImage& picture);
  void CountFinished();
  // Fills the chart with the counts, or reports that there are none (the chart then stays hidden).
  void Fill(const Levels* levels);

  QFutureWatcher<Levels>* counting_ = nullptr;
  // Raised by every request: a count started for an older one gives up, and is not shown.
  std::shared_ptr<std::atomic<int>> wanted_;
  int counted_ = 0;  // the request the running count is for
  bool running_ = false;
  bool restart_ = false;  // a newer picture is to be counted once the running count has ended

  // A move of our own where the system offers none: the pointer and the window where it began.
  bool ownDrag_ = false;
  QPoint dragPointer_, dragWindow_;
};
