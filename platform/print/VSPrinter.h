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
// The document (StartDoc, NewPage, EndDoc, drawing, PrintDoc) and the pane's pages belong beside
// them in files of their own; ClearDocument is the one document member the window needs now.
//
// Lengths are twips (1440 to the inch). Codes keep the printer device mode's numbers: paper sizes
// are the Windows paper-size codes (256 for a paper without one), quality -4 high, -3 medium,
// -2 low, -1 draft or a positive number of dots per inch, colour mode 2 colour and 1 greyscale,
// orientation 0 portrait and 1 landscape. A value the control cannot take raises error 380 and
// changes nothing.

#include <QPageSize>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

class QPrinter;

namespace print {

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
  int32_t PageCount() const { return pageCount_; }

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

  int32_t zoomMode_ = 3;
  int32_t pageCount_ = 0;
};

}  // namespace print
