#pragma once
// The list print preview: the EXIF list's grid laid out as pages by the grid's print object and
// shown in a report viewer, in which the user pages, zooms and prints. It is opened only by the
// list window's Print command; while it is open the list window is disabled and its status panel
// says so. The pages are rendered once, as the window opens.

#include <QPointer>
#include <QWidget>
#include <cstdint>

class frmList;
namespace grid { class SGGrid; }
namespace print { class ReportViewer; }
namespace ui { class ActiveSizer; }

class frmPrintList : public QWidget {
  Q_OBJECT
 public:
  // Opens the preview of `sgg` modeless, owned by the list window, and returns once it is shown.
  // A failure on the way is reported and gives the list window back, enabled and focused.
  static void Entry(grid::SGGrid& sgg);
  // The open window, or nullptr.
  static frmPrintList* Form() { return instance_.data(); }
  // Closes the window as its close box does.
  static void Unload();

  ui::ActiveSizer* ActiveSizerMain;
  print::ReportViewer* arvPrintPreview;
  bool bActivated = false;

  void arvPrintPreview_KeyUp(int16_t KeyCode, int16_t Shift);
  void arvPrintPreview_ZoomChanged();
  void Form_Activate();
  void Form_Resize();
  void Form_Unload();

  // Placement in twips: the outer frame, and the inner (scale) size.
  double LeftTwips() const;
  double TopTwips() const;
  double WidthTwips() const;
  double HeightTwips() const;
  double ScaleWidthTwips() const;
  double ScaleHeightTwips() const;
  void MoveTwips(double left, double top, double width, double height);
  int WindowState() const;  // 0 normal, 1 minimised, 2 maximised
  void SetWindowState(int state);

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  frmPrintList();
  void EntrySteps(grid::SGGrid& sgg);
  // Enables the list window, writes the exit phrase and gives it the focus.
  static void GiveBackList(frmList* list);

  QPointer<frmList> list_;
  static inline QPointer<frmPrintList> instance_;
};
