// The printer half of the print and preview control: the settings, their checks, and the page
// setup and print dialogs over Qt PrintSupport.

#include <QMarginsF>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <cmath>

#include "platform/error/RuntimeError.h"
#include "platform/print/VSPrinter.h"
#include "platform/ui/UiService.h"

namespace print {

namespace {

// The resolutions a PDF file is written at when no queue is selected.
const std::vector<int> kPdfResolutions{150, 300, 600, 1200};

constexpr double kTwipsPerPoint = 20;

}  // namespace

void VSPrinter::SetDeviceName(const QString& name) {
  if (name.isEmpty()) {
    // The system's default queue; a system without one prints to a PDF file.
    device_ = QPrinterInfo::defaultPrinterName();
    return;
  }
  if (!QPrinterInfo::availablePrinterNames().contains(name)) RaiseError(errInvalidPropertyValue);
  device_ = name;
}

void VSPrinter::SetPageOrientation(int32_t code) {
  if (code != 0 && code != 1) RaiseError(errInvalidPropertyValue);
  orientation_ = code;
}

int32_t VSPrinter::PaperSize() const {
  const int id = paper_.windowsId();
  return id > 0 ? id : PaperCustom;
}

void VSPrinter::SetPaperSize(int32_t code) {
  // Codes without a paper (reserved, unknown, the custom 256) are refused.
  if (code < 1 || code > 0xFFFF) RaiseError(errInvalidPropertyValue);
  const QPageSize::PageSizeId id = QPageSize::id(int(code));
  if (id == QPageSize::Custom) RaiseError(errInvalidPropertyValue);
  paper_ = QPageSize(id);
}

void VSPrinter::SetPrintQuality(int32_t code) {
  if (code == 0 || code < -4) RaiseError(errInvalidPropertyValue);
  quality_ = code;
}

void VSPrinter::SetColorMode(int32_t code) {
  if (code != 1 && code != 2) RaiseError(errInvalidPropertyValue);
  colorMode_ = code;
}

void VSPrinter::SetCopyCount(int32_t count) {
  if (count < 1 || count > 0x7FFF) RaiseError(errInvalidPropertyValue);
  copies_ = int16_t(count);
}

void VSPrinter::SetMargin(int which, double twips) {
  if (!std::isfinite(twips) || twips < 0) RaiseError(errInvalidPropertyValue);
  margins_[which] = twips;
}

double VSPrinter::PageWidth() const {
  const QSize s = paper_.sizePoints();
  return (orientation_ == 1 ? s.height() : s.width()) * kTwipsPerPoint;
}

double VSPrinter::PageHeight() const {
  const QSize s = paper_.sizePoints();
  return (orientation_ == 1 ? s.width() : s.height()) * kTwipsPerPoint;
}

int VSPrinter::ResolutionFor(int32_t quality, std::vector<int> resolutions) {
  if (quality > 0) return quality;
  resolutions.erase(std::remove_if(resolutions.begin(), resolutions.end(), [](int r) { return r <= 0; }),
                    resolutions.end());
  if (resolutions.empty()) resolutions = kPdfResolutions;
  std::sort(resolutions.begin(), resolutions.end());
  resolutions.erase(std::unique(resolutions.begin(), resolutions.end()), resolutions.end());
  // Draft the smallest, high the largest, low and medium a third and two thirds of the way.
  const size_t last = resolutions.size() - 1;
  switch (quality) {
    case -1: return resolutions.front();
    case -2: return resolutions[last / 3];
    case -3: return resolutions[std::min(last, (2 * last + 2) / 3)];
    default: return resolutions.back();
  }
}

std::vector<int> VSPrinter::Resolutions() const {
  if (PrintsToFile()) return kPdfResolutions;
  std::vector<int> r;
  for (int dpi : QPrinterInfo::printerInfo(device_).supportedResolutions()) r.push_back(dpi);
  return r;
}

std::unique_ptr<QPrinter> VSPrinter::MakePrinter() const {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  if (PrintsToFile()) {
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(outputFile_);
  } else {
    printer->setPrinterName(device_);
  }
  printer->setResolution(ResolutionFor(quality_, Resolutions()));
  printer->setColorMode(colorMode_ == 2 ? QPrinter::Color : QPrinter::GrayScale);
  printer->setCopyCount(copies_);
  printer->setFullPage(false);
  // Margins the printer cannot take leave its own; the control keeps its values either way.
  QPageLayout layout(paper_, orientation_ == 1 ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(margins_[0], margins_[2], margins_[1], margins_[3]) / kTwipsPerPoint,
                     QPageLayout::Point);
  layout.setMode(QPageLayout::FullPageMode);
  printer->setPageLayout(layout);
  return printer;
}

void VSPrinter::TakeFrom(const QPrinter& printer, const QPrinter& before) {
  if (printer.outputFormat() == QPrinter::PdfFormat) {
    device_.clear();
    outputFile_ = printer.outputFileName();
  } else if (QPrinterInfo::availablePrinterNames().contains(printer.printerName())) {
    device_ = printer.printerName();
  }
  const QPageLayout layout = printer.pageLayout();
  orientation_ = layout.orientation() == QPageLayout::Landscape ? 1 : 0;
  if (layout.pageSize().isValid()) paper_ = layout.pageSize();
  // Margins and resolution are taken only when the dialog changed them, so that values the
  // printer would round stay as they were given.
  const QMarginsF was = before.pageLayout().margins(QPageLayout::Point);
  const QMarginsF now = layout.margins(QPageLayout::Point);
  if (was != now) {
    margins_[0] = std::max(0.0, now.left() * kTwipsPerPoint);
    margins_[1] = std::max(0.0, now.right() * kTwipsPerPoint);
    margins_[2] = std::max(0.0, now.top() * kTwipsPerPoint);
    margins_[3] = std::max(0.0, now.bottom() * kTwipsPerPoint);
  }
  if (printer.resolution() != before.resolution() && printer.resolution() > 0) quality_ = printer.resolution();
  colorMode_ = printer.colorMode() == QPrinter::Color ? 2 : 1;
  copies_ = int16_t(std::clamp(printer.copyCount(), 1, 0x7FFF));
}

int32_t VSPrinter::PrinterDialog(int32_t which) {
  if (which != 0 && which != 1) RaiseError(errInvalidPropertyValue);
  std::unique_ptr<QPrinter> before = MakePrinter();
  std::unique_ptr<QPrinter> printer = MakePrinter();
  // The dialogs show the layout's own units, and for points they show the locale's (millimetres
  // in most of the world); the print window measures in inches, so its dialogs do too. The layout
  // it is compared with is given the same units, so that margins left alone stay as they were.
  for (QPrinter* p : {before.get(), printer.get()}) {
    QPageLayout layout = p->pageLayout();
    layout.setUnits(QPageLayout::Inch);
    p->setPageLayout(layout);
  }
  ui::PrinterDialogRequest request;
  request.printer = printer.get();
  request.pageSetup = which == 1;
  if (!ui::Ui().PrinterDialog(request)) return 0;
  TakeFrom(*printer, *before);
  return 1;
}

}  // namespace print
