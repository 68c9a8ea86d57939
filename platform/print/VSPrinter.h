#pragma once
// The print and preview control of the print window: it holds the printer settings (printer,
// orientation, paper, quality, colour mode, copies, margins), shows a document as pages in a
// preview pane and prints it. Real output goes through Qt PrintSupport: the printers are the CUPS
// queues Qt lists, and where the system has none the output is a PDF file chosen in the print
// dialog.
//
// The control is built in halves, each in files of its own:
//   VSPrinterSettings.cpp  the printer settings, their checks and the page setup and print dialogs
//   VSPrinter.cpp          the widget, the pane's zoom mode and the display settings
//   VSPrinterDocument.cpp  the document, drawing on its pages and the pane's paging and zoom, over
//                          PreviewDocument (page records) and PreviewPane (layout of the pages)
//
// Lengths are twips (1440 to the inch). Codes keep the printer device mode's numbers: paper sizes
// are the Windows paper-size codes (256 for a paper without one), quality -4 high, -3 medium,
// -2 low, -1 draft or a positive number of dots per inch, colour mode 2 colour and 1 greyscale,
// orientation 0 portrait and 1 landscape. A value the control cannot take raises error 380 and
// changes nothing.

#include <QFont>
#include <QImage>
#include <QPageSize>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QPrinter;
class QScrollBar;

namespace print {

class PreviewDocument;
class PdfSink;

// The Windows paper-size code of a paper without one.
inline constexpr int32_t PaperCustom = 256;

class VSPrinter : public QWidget {
  Q_OBJECT
 public:
  explicit VSPrinter(QWidget* parent = nullptr);
  ~VSPrinter() override;

  // --- printer settings (VSPrinterSettings.cpp) ---

  // The printer's name. "" selects the system's default queue; without one the output is a PDF
  // file and the name reads "". A name that is not a queue the system lists raises 380 and keeps
  // the printer. The queues are listed here, when a name is set, and never when it is read.
  QString DeviceName() const { return device_; }
  void SetDeviceName(const QString& name);
  // True while the output is a PDF file (no queue selected).
  bool PrintsToFile() const { return device_.isEmpty(); }

  int32_t PageOrientation() const { return orientation_; }
  void SetPageOrientation(int32_t code);
  int32_t PaperSize() const;
  void SetPaperSize(int32_t code);
  QPageSize Paper() const { return paper_; }
  int32_t PrintQuality() const { return quality_; }
  void SetPrintQuality(int32_t code);
  int32_t ColorMode() const { return colorMode_; }
  void SetColorMode(int32_t code);
  int16_t CopyCount() const { return copies_; }
  void SetCopyCount(int32_t count);

  // Margins in twips, held exactly as given (never rounded); negative ones raise 380.
  double MarginLeft() const { return margins_[0]; }
  double MarginRight() const { return margins_[1]; }
  double MarginTop() const { return margins_[2]; }
  double MarginBottom() const { return margins_[3]; }
  void SetMarginLeft(double twips) { SetMargin(0, twips); }
  void SetMarginRight(double twips) { SetMargin(1, twips); }
  void SetMarginTop(double twips) { SetMargin(2, twips); }
  void SetMarginBottom(double twips) { SetMargin(3, twips); }

  // The paper in whole points times 20, for the current orientation.
  double PageWidth() const;
  double PageHeight() const;

  // 1 the page setup dialog, 0 the print dialog, both through the dialog service on a printer
  // set up with the control's values; returns 0 when the user cancels (nothing changes then) and
  // 1 when the control took the user's choice. Any other number raises 380.
  int32_t PrinterDialog(int32_t which);

  // A printer set up with every value of the control, for the dialogs and for printing.
  std::unique_ptr<QPrinter> MakePrinter() const;
  // The PDF file the print dialog chose while no queue is selected ("" before).
  QString OutputFileName() const { return outputFile_; }

  // The dots per inch a quality code gives among these resolutions (sorted or not); a positive
  // code is itself. Used for the printer and by the tests.
  static int ResolutionFor(int32_t quality, std::vector<int> resolutions);

  // --- pane and display (VSPrinter.cpp) ---

  int32_t ZoomMode() const { return zoomMode_; }
  void SetZoomMode(int32_t mode);
  // Discards the document: no pages.
  void ClearDocument();
  int32_t PageCount() const;

  // --- document and pane (VSPrinterDocument.cpp) ---

  // A new document of one blank page of the current paper, open for drawing and shown.
  void StartDoc();
  // One more blank page, open for drawing.
  void NewPage();
  // Ends the document; its pages stay in the pane and can be reopened.
  void EndDoc();
  // Sends the document to the printer with the control's printer settings: to a queue as one
  // job of its own; to a PDF file appended to the output of the print command, which EndOutput
  // puts in place. Raises when the printer did not take it.
  //
  // With `meanwhile`, the output (a page's pictures packed into the file, a job's file made and
  // sent) is written on a worker from a copy of the document's records, and meanwhile runs on
  // this thread every few milliseconds until it is done, so that the windows' events go on while
  // a large page is written. The wait is never given up: a page half written cannot be taken back.
  // A PDF file that holds text is written here all the same (its fonts stay on this thread).
  // Nothing of the control may change while it lasts but the painting of the pane.
  void PrintDoc(const std::function<void()>& meanwhile = {});
  // Ends the output of a print command: the PDF file of the pages sent to it is renamed into
  // place (nothing is written when no page was). Raises when the file cannot be finished. Pages
  // sent to a queue are sent already. With `meanwhile`, the file is finished and put in place on
  // a worker, as PrintDoc writes its pages.
  void EndOutput(const std::function<void()>& meanwhile = {});
  // Drops an unended PDF output: its pages are discarded and an earlier file stays as it was.
  void DropOutput();
  // The dots per inch the control prints at.
  int PrinterDotsPerInch() const;
  // Repaints the pane.
  void Refresh();
  // The first page shown (from 1) and the pages shown at once.
  int32_t PreviewPage() const { return previewPage_; }
  void SetPreviewPage(int32_t page);
  int32_t PreviewPagesShown() const;
  // Opens page `page` of the document for drawing (the flag is kept for its callers); 380 when
  // there is no such page. ClosePage ends drawing on it.
  void ReopenPage(int32_t page, bool flag);
  void ClosePage();
  // Gives back what was drawn on page `page`: blank again, to be drawn anew when shown.
  void BlankPage(int32_t page);
  // Readies the open page for drawing; 5 when none is open.
  void PrepareDrawing();
  // The area inside the margins of the paper, in twips.
  double AreaLeft() const;
  double AreaTop() const;
  double AreaRight() const;
  double AreaBottom() const;
  // Fills the rectangle (twips) with FillColor.
  void DrawRectangle(double left, double top, double right, double bottom);
  // Lengths are texts of inches followed by "in" ("1.25in"); any other text raises 380. The
  // picture is drawn within the box, shape kept and centred, on the box filled with FillColor.
  // It keeps no more pixels than the box shows: in the pane at its largest zoom, and with
  // DrawStyle 5 (printing) at the printer's resolution.
  void DrawPicture(const QImage& picture, const QString& left, const QString& top,
                   const QString& width, const QString& height, int32_t mode, bool fill);
  // The pixels per inch DrawPicture keeps a picture at in its box now.
  double PictureDotsPerInch() const;
  // A picture packed as a JPEG already, of `pixels` pixels, kept for the box at
  // PictureDotsPerInch (print::KeptPicture); drawn as DrawPicture draws it, never unpacked here.
  // `shown`, when given, is the picture kept for the box at the pane's resolution: the pane
  // paints it instead of unpacking the JPEG.
  void DrawPackedPicture(const QByteArray& jpeg, const QSize& pixels, const QString& left, const QString& top,
                         const QString& width, const QString& height, const QImage& shown = QImage());
  // The text as plain text, bottom-centred in the box, elided when too long, in TextFont.
  void DrawTextBox(const QString& text, const QString& left, const QString& top,
                   const QString& width, const QString& height, bool a, bool b, bool c);
  // The font of DrawTextBox; its point size is in points of the paper.
  QFont TextFont;
  // A length text in inches; raises 380 when the text is not one.
  static double LengthInches(const QString& text);
  // The document, for painting a page elsewhere (and for tests).
  const PreviewDocument& Document() const { return *doc_; }

 signals:
  // The user moved to other pages or changed the zoom in the pane.
  void AfterUserPage();
  void AfterUserZoom();
  // The control reports a failure of its own.
  void Error();

 public:

  // The drawing style (4 preview, 5 printing) and the fill colour (an OLE colour).
  int32_t DrawStyle = 4;
  uint32_t FillColor = 0xFFFFFF;

  // Display settings put when the print window opens; their roles belong to the control's pane.
  int32_t PreviewOptionA = 0;
  QString PreviewOptionB;
  bool PreviewOptionC = false;
  bool PreviewOptionD = false;
  bool PreviewOptionE = false;
  bool PreviewOptionF = false;
  int32_t PreviewOptionG = 0;
  int32_t PreviewOptionH = 0;
  int32_t PreviewOptionI = 0;
  uint32_t PreviewOptionJ = 0;
  int32_t PreviewOptionK = 0;
  int16_t PreviewOptionL = 0;
  int32_t PreviewOptionM = 0;
  int16_t PreviewOptionN = 0;
  bool PreviewOptionO = false;
  int32_t PreviewOptionP = 0;
  int32_t PreviewOptionQ = 0;
  float PreviewOptionR = 0;
  bool PreviewOptionS = false;
  bool PreviewOptionT = false;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void SetMargin(int which, double twips);
  std::vector<int> Resolutions() const;
  // Takes what a dialog left in the printer; `before` is the printer as it was shown.
  void TakeFrom(const QPrinter& printer, const QPrinter& before);

  QString device_;
  int32_t orientation_ = 0;
  QPageSize paper_{QPageSize::Letter};
  int32_t quality_ = -4;
  int32_t colorMode_ = 2;
  int16_t copies_ = 1;
  double margins_[4] = {1440, 1440, 1440, 1440};  // left, right, top, bottom
  QString outputFile_;
  std::unique_ptr<PdfSink> sink_;
  bool sinkHoldsText_ = false;  // a page of sink_'s holds text: it is written on this thread

  int32_t zoomMode_ = 3;
  std::unique_ptr<PreviewDocument> doc_;
  int32_t previewPage_ = 1;
  QScrollBar* scroll_ = nullptr;
  bool settingScroll_ = false;
  void SyncScroll();
  // Moves the view by the user's hand: `page` clamped, then AfterUserPage when it moved.
  void UserPage(int32_t page);
  void UserZoom(bool in);
  void SetUpPane();
};

}  // namespace print
