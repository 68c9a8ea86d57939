// The output half of the print and preview control: sending its ended document to the printer.

#include <algorithm>

#include "platform/error/RuntimeError.h"
#include "platform/print/PreviewDocument.h"
#include "platform/print/PrintOutput.h"
#include "platform/print/VSPrinter.h"
#include "platform/ui/Twips.h"

namespace print {

int VSPrinter::PrinterDotsPerInch() const { return ResolutionFor(quality_, Resolutions()); }

void VSPrinter::PrintDoc() {
  if (doc_->PageCount() == 0 || doc_->Started()) RaiseError(errInvalidCall);
  PrintJobSettings s;
  s.queue = device_;
  s.outputFile = outputFile_;
  s.paper = paper_;
  s.orientation = orientation_;
  s.dotsPerInch = PrinterDotsPerInch();
  s.color = colorMode_ == 2;
  s.copies = copies_;
  for (int i = 0; i < 4; ++i) s.marginsTwips[i] = margins_[i];
  if (!PrintsToFile()) {
    SendToQueue(*doc_, s, QStringLiteral("Lumora"));
    return;
  }
  // The pages of one print command go to one file; a new file name starts a new output.
  if (sink_ && sink_->Target() != outputFile_) sink_.reset();
  if (!sink_) sink_ = std::make_unique<PdfSink>(s);
  sink_->Append(*doc_);
}

void VSPrinter::EndOutput() {
  std::unique_ptr<PdfSink> sink = std::move(sink_);
  if (sink) sink->End();
}

void VSPrinter::DropOutput() { sink_.reset(); }

void VSPrinter::DrawPicture(const QImage& picture, const QString& left, const QString& top,
                            const QString& width, const QString& height, int32_t, bool) {
  const QRectF box(LengthInches(left), LengthInches(top), LengthInches(width), LengthInches(height));
  doc_->AddPicture(picture, box, ui::FromOleColor(FillColor), PictureDotsPerInch());
}

double VSPrinter::PictureDotsPerInch() const {
  return DrawStyle == 5 ? std::max<double>(PreviewMaxDotsPerInch, PrinterDotsPerInch()) : PreviewMaxDotsPerInch;
}

void VSPrinter::DrawPackedPicture(const QByteArray& jpeg, const QSize& pixels, const QString& left,
                                  const QString& top, const QString& width, const QString& height) {
  const QRectF box(LengthInches(left), LengthInches(top), LengthInches(width), LengthInches(height));
  doc_->AddPackedPicture(jpeg, pixels, box, ui::FromOleColor(FillColor));
}

}  // namespace print
