#pragma once
// The report viewer: shows the pages of a report (page records, PreviewDocument) one at a time and
// lets the user page through them, zoom and print them. It keeps the pages it was given until it
// is given others; whoever rendered them may go away.
//
// Zoom codes: -2 the whole page in the pane, -1 the page's width across the pane, 10 to 800 the
// page at that percentage of its real size. Every code the viewer reports it accepts back; any
// other raises 380 and changes nothing. ZoomChanged is raised whenever the code changes, whoever
// changed it.
//
// Printing replays the page records on the printer at its own resolution: through the print
// dialog of the dialog service to a CUPS queue, or to a PDF file chosen there.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "platform/print/PreviewDocument.h"

class QComboBox;
class QLabel;
class QPrinter;
class QScrollArea;
class QToolButton;

namespace print {

class ReportViewer;

// The rendered pages, as the viewer's window counts them.
class ReportPages {
 public:
  int Count() const;

 private:
  friend class ReportViewer;
  explicit ReportPages(const ReportViewer* viewer) : viewer_(viewer) {}
  const ReportViewer* viewer_;
};

class ReportViewer : public QWidget {
  Q_OBJECT
 public:
  static constexpr int16_t ZoomWholePage = -2;
  static constexpr int16_t ZoomPageWidth = -1;
  static constexpr int16_t ZoomMinPercent = 10;
  static constexpr int16_t ZoomMaxPercent = 800;
  static bool IsZoomCode(int code);

  explicit ReportViewer(QWidget* parent = nullptr);
  ~ReportViewer() override;

  int16_t ViewerZoom() const { return zoom_; }
  void SetViewerZoom(int16_t code);
  // Set-up switches put by the windows that host the viewer; kept, with no effect on the pages.
  bool ViewerSwitchA = true;
  bool ViewerSwitchB = true;
  bool ViewerSwitchC = true;

  ReportPages ViewerPages() const { return ReportPages(this); }
  const PreviewDocument& Document() const { return doc_; }
  // Takes the pages to show; the first page is shown.
  void SetPages(PreviewDocument pages);

  // A line beside the commands telling how the pages were made (a reduced output, say); empty
  // hides it. Shown as plain text.
  void SetStatus(const QString& text);
  QString Status() const;

  // The page shown (from 1; 0 without pages).
  int CurrentPage() const { return page_; }
  void SetCurrentPage(int page);

  // The Print command: the print dialog on a printer set up for the pages, then the output of
  // every page at the printer's resolution.
  // Returns false when the user cancelled.
  bool PrintReport();

  // Every page as a PDF file at `path`, drawn at `dotsPerInch`, through the print output's PDF
  // sink: written beside the target and renamed into place, so the file appears whole or not at
  // all.
  void PrintToPdf(const QString& path, int dotsPerInch) const;

  // The scale (pixels per inch) the pane shows the page at, for the tests of the zoom codes.
  double ShownPixelsPerInch() const;

 signals:
  // A key was released while the viewer or one of its parts had the focus: the key code of the
  // ui::vbKey... table and the shift mask (1 Shift, 2 Ctrl, 4 Alt).
  void KeyUp(int16_t KeyCode, int16_t Shift);
  void ZoomChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class ReportCanvas;
  void UserZoom(bool in);
  void Relayout();
  void SyncControls();
  int PercentNow() const;
  // The output after the print dialog: every page to the PDF file it chose, or to its CUPS queue
  // as one job.
  void PrintTo(QPrinter& printer) const;

  PreviewDocument doc_;
  int16_t zoom_ = ZoomWholePage;
  int page_ = 0;
  QToolButton* first_;
  QToolButton* previous_;
  QLabel* pageLabel_;
  QToolButton* next_;
  QToolButton* last_;
  QComboBox* zoomBox_;
  QLabel* status_;
  QToolButton* print_;
  QScrollArea* scroll_;
  QWidget* canvas_;
  bool syncing_ = false;
};

}  // namespace print
