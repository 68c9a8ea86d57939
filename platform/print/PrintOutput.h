#pragma once
// Where printed pages go. A page document of the print and preview control is written as PDF at
// the printer's resolution (by our PdfWriter; by Qt's PDF output when the writer cannot take the
// document), then either
//   - sent to a CUPS queue as one job of its own (copies, paper, orientation, resolution and
//     colour mode as job options), or
//   - appended to the one PDF file of a print command: the pages are written to a hidden staging
//     file beside the target and the file is renamed into place when the output ends, so an
//     earlier file of that name stays whole until then, and stays untouched when no page came.
// Failures raise a numbered error whose description says what went wrong.

#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <memory>

class QPainter;
class QPrinter;

namespace os {
class StagedFile;
}

namespace print {

class PdfWriter;
class PreviewDocument;

// The printer values one page document is printed with.
struct PrintJobSettings {
  QString queue;            // the CUPS queue; "" for a PDF file
  QString outputFile;       // the PDF file when there is no queue
  QPageSize paper{QPageSize::Letter};
  int orientation = 0;      // 0 portrait, 1 landscape
  int dotsPerInch = 300;
  bool color = true;
  int copies = 1;
  double marginsTwips[4] = {1440, 1440, 1440, 1440};  // left, right, top, bottom
};

// The sheet of these printer values: paper, orientation, margins, the whole sheet drawable.
QPageLayout PageLayoutOf(const PrintJobSettings& settings);

// Sets up a QPrinter writing a PDF with these values (paper, orientation, resolution, colour,
// margins); the file is `pdfPath`.
void SetUpPdfPrinter(QPrinter& printer, const PrintJobSettings& settings, const QString& pdfPath);

// Paints every page of the document onto the printer, the first on the page the painter is on,
// each further one on a new page. The painter is active on the printer.
void PaintDocument(const PreviewDocument& doc, QPrinter& printer, QPainter& painter);

// Sends one page document to a CUPS queue as one job; returns the job's id. Raises 68 when the
// queue is gone, stopped or refusing jobs, and the queue's own error otherwise.
int SendToQueue(const PreviewDocument& doc, const PrintJobSettings& settings, const QString& title);

// The pages of one print command into one PDF file.
class PdfSink {
 public:
  // Nothing is created before the first page.
  PdfSink(const PrintJobSettings& settings);
  // A sink that was not ended is dropped: its staging file goes, the target is untouched.
  ~PdfSink();
  PdfSink(const PdfSink&) = delete;
  PdfSink& operator=(const PdfSink&) = delete;

  // Appends the document's pages. Raises when the file cannot be written; the sink then takes
  // no more pages.
  void Append(const PreviewDocument& doc);
  // Finishes the file and renames it into place when a page was appended (true); without a
  // page nothing is written (false). Raises when the file cannot be finished or put in place.
  bool End();
  int PagesWritten() const { return pages_; }
  const QString& Target() const { return settings_.outputFile; }

 private:
  void Drop();
  PrintJobSettings settings_;
  std::unique_ptr<os::StagedFile> staged_;
  std::unique_ptr<PdfWriter> writer_;  // or Qt's output below
  std::unique_ptr<QPrinter> printer_;
  std::unique_ptr<QPainter> painter_;
  int pages_ = 0;
  bool failed_ = false;
};

}  // namespace print
