// The output half of the print and preview control: sending its ended document to the printer.

#include <algorithm>

#include "platform/error/RuntimeError.h"
#include "platform/pipeline/OrderedPipeline.h"
#include "platform/print/PreviewDocument.h"
#include "platform/print/PrintOutput.h"
#include "platform/print/VSPrinter.h"
#include "platform/ui/Twips.h"

namespace print {

int VSPrinter::PrinterDotsPerInch() const { return ResolutionFor(quality_, Resolutions()); }

namespace {

// Runs `work` on a worker while `meanwhile` runs on this thread every few milliseconds, and raises
// what the work raised; without meanwhile, runs it here. The wait lasts until the work is done,
// whatever meanwhile does: the work uses what this frame holds.
void WriteOnWorker(const std::function<void()>& work, const std::function<void()>& meanwhile) {
  if (!meanwhile) {
    work();
    return;
  }
  pipeline::OrderedPipeline<bool> one(
      1,
      [&work](int) {
        work();
        return true;
      },
      1, 1);
  one.Take(0, [&meanwhile] {
    try {
      meanwhile();
    } catch (...) {
      // What the events meet is theirs to report; the wait for the output goes on.
    }
    return true;
  });
}

bool HoldsText(const PreviewDocument& doc) {
  for (int page = 1; page <= doc.PageCount(); ++page)
    for (const PreviewItem& it : doc.Page(page).items)
      if (it.kind == PreviewItem::Text) return true;
  return false;
}

}  // namespace

void VSPrinter::PrintDoc(const std::function<void()>& meanwhile) {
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
  // The worker writes a copy of the records (their pictures shared, not copied): the pane may
  // paint the document meanwhile, and nothing the worker reads is then changed under it.
  const PreviewDocument pages = meanwhile ? doc_->Pages(1, doc_->PageCount()) : PreviewDocument();
  const PreviewDocument& doc = meanwhile ? pages : *doc_;
  if (!PrintsToFile()) {
    WriteOnWorker([&] { SendToQueue(doc, s, QStringLiteral("Lumora")); }, meanwhile);
    return;
  }
  // The pages of one print command go to one file; a new file name starts a new output.
  if (sink_ && sink_->Target() != outputFile_) sink_.reset();
  if (!sink_) {
    sink_ = std::make_unique<PdfSink>(s);
    sinkHoldsText_ = false;
  }
  // A file's fonts are kept by its writer from page to page and embedded as it ends, and a font's
  // engine belongs to the thread that made it: a file with text is written on this thread only.
  sinkHoldsText_ = sinkHoldsText_ || HoldsText(doc);
  PdfSink* sink = sink_.get();
  WriteOnWorker([&] { sink->Append(doc); }, sinkHoldsText_ ? std::function<void()>() : meanwhile);
}

void VSPrinter::EndOutput(const std::function<void()>& meanwhile) {
  std::unique_ptr<PdfSink> sink = std::move(sink_);
  if (sink) WriteOnWorker([&] { sink->End(); }, sinkHoldsText_ ? std::function<void()>() : meanwhile);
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
                                  const QString& top, const QString& width, const QString& height,
                                  const QImage& shown) {
  const QRectF box(LengthInches(left), LengthInches(top), LengthInches(width), LengthInches(height));
  doc_->AddPackedPicture(jpeg, pixels, box, ui::FromOleColor(FillColor), shown);
}

}  // namespace print
