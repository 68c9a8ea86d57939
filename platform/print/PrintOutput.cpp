/*
 * Turns page documents into PDF and delivers them to a CUPS queue or a target file. Both ways
 * first ask PdfWriter whether it accepts the document and otherwise paint it through QPrinter,
 * then look for the PDF end marker before anything is delivered. PdfSink gathers several
 * documents: the first Append opens the staging file and picks the way of writing, later ones add
 * pages, and End checks and commits. Any failure on the way discards the staging file, so the
 * target changes only at the commit.
 */
#include "platform/print/PrintOutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryFile>
#include <cerrno>
#include <cups/cups.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/error/RuntimeError.h"
#include "platform/os/FileName.h"
#include "platform/os/FileTransfer.h"
#include "platform/os/StagedFile.h"
#include "platform/print/PdfWriter.h"
#include "platform/print/PreviewDocument.h"

namespace print {

namespace {

constexpr double kTwipsPerPoint = 20;
constexpr int errDeviceUnavailable = 68;

[[noreturn]] void RaiseFileError(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR: RaiseError(errPathNotFound);
    case EACCES:
    case EPERM:
    case EROFS: RaiseError(errPermissionDenied);
    case ENOSPC:
    case EDQUOT: RaiseError(errDiskFull);
    default: RaiseError(errPathFileAccess, os::ErrorText(err));
  }
}

// Qt's PDF output reports no failed write; a file that was cut short lacks its end marker.
// The file is read through a descriptor of its own: the one it was written through may be
// open for writing only.
bool EndsLikeAPdf(int fd) {
  const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
  const int rd = ::open(self.constData(), O_RDONLY | O_CLOEXEC);
  if (rd < 0) return false;
  struct stat st;
  char tail[16] = {};
  // A file under 16 bytes fails before the read, so the offset is never negative; a short read
  // counts as a failure too.
  const bool ok = ::fstat(rd, &st) == 0 && st.st_size >= off_t(sizeof tail) &&
                  ::pread(rd, tail, sizeof tail, st.st_size - off_t(sizeof tail)) == ssize_t(sizeof tail);
  ::close(rd);
  return ok && QByteArray(tail, sizeof tail).contains("%%EOF");
}

}  // namespace

QPageLayout PageLayoutOf(const PrintJobSettings& s) {
  // QMarginsF takes left, top, right, bottom while the array holds left, right, top, bottom, hence
  // the order 0, 2, 1, 3. The default 1440 twips / 20 gives 72 points, one inch.
  QPageLayout layout(s.paper, s.orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(s.marginsTwips[0], s.marginsTwips[2], s.marginsTwips[1], s.marginsTwips[3]) /
                         kTwipsPerPoint,
                     QPageLayout::Point);
  // The margins are drawn by the page's own records; the painter covers the whole sheet.
  layout.setMode(QPageLayout::FullPageMode);
  return layout;
}

void SetUpPdfPrinter(QPrinter& printer, const PrintJobSettings& s, const QString& pdfPath) {
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdfPath);
  printer.setResolution(s.dotsPerInch);
  printer.setColorMode(s.color ? QPrinter::Color : QPrinter::GrayScale);
  printer.setFullPage(true);
  printer.setPageLayout(PageLayoutOf(s));
}

void PaintDocument(const PreviewDocument& doc, QPrinter& printer, QPainter& painter) {
  // The sheet is measured in device pixels: Letter at 300 dots per inch is 2550 by 3300.
  const QRect sheet = printer.pageLayout().fullRectPixels(printer.resolution());
  for (int page = 1; page <= doc.PageCount(); ++page) {
    // A new page is started only between pages, so no blank sheet trails the document.
    if (page > 1 && !printer.newPage()) RaiseError(errPathFileAccess);
    doc.PaintPage(painter, page, QRectF(QPointF(0, 0), QSizeF(sheet.size())));
  }
}

int SendToQueue(const PreviewDocument& doc, const PrintJobSettings& s, const QString& title) {
  const QByteArray queue = s.queue.toUtf8();
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.constData(), nullptr);
  if (!dest) RaiseError(errDeviceUnavailable, "Device unavailable: the printer " + s.queue + " is not known");
  // Both strings belong to the destination, so they are turned into flags before it is freed. An
  // option that is absent gives null and blocks nothing.
  const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
  const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
  const bool stopped = state && QByteArray(state) == "5";
  const bool refusing = accepting && QByteArray(accepting) == "false";
  cupsFreeDests(1, dest);
  if (stopped) RaiseError(errDeviceUnavailable, "Device unavailable: the printer " + s.queue + " is stopped");
  if (refusing)
    RaiseError(errDeviceUnavailable, "Device unavailable: the printer " + s.queue + " is not accepting jobs");

  QTemporaryFile file(QDir::tempPath() + "/lumora-page-XXXXXX.pdf");
  // Where errno was left at 0, EIO stands in and raises the general file access error.
  if (!file.open()) RaiseFileError(errno ? errno : EIO);
  PdfWriter writer(file.handle());
  // Either way fills the same temporary file, the writer through the open handle and Qt by its
  // name, so one check of the end marker below serves both.
  if (writer.Accepts(doc, s)) {
    if (!writer.AddDocument(doc, s) || !writer.Finish()) RaiseFileError(writer.Error());
  } else {
    QPrinter printer(QPrinter::HighResolution);
    SetUpPdfPrinter(printer, s, file.fileName());
    QPainter painter;
    if (!painter.begin(&printer)) RaiseError(errPathFileAccess);
    PaintDocument(doc, printer, painter);
    painter.end();
  }
  if (!EndsLikeAPdf(file.handle())) RaiseError(errPathFileAccess);

  cups_option_t* options = nullptr;
  int count = 0;
  const QByteArray copies = QByteArray::number(std::max(1, s.copies));
  const QByteArray media = s.paper.key().toUtf8();
  const QByteArray resolution = QByteArray::number(s.dotsPerInch) + "dpi";
  count = cupsAddOption("copies", copies.constData(), count, &options);
  count = cupsAddOption("media", media.constData(), count, &options);
  // These are the IPP orientation values: 3 is portrait, 4 is landscape.
  count = cupsAddOption("orientation-requested", s.orientation == 1 ? "4" : "3", count, &options);
  count = cupsAddOption("printer-resolution", resolution.constData(), count, &options);
  count = cupsAddOption("print-color-mode", s.color ? "color" : "monochrome", count, &options);
  const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.constData(), QFile::encodeName(file.fileName()).constData(),
                                 title.toUtf8().constData(), count, options);
  // The options are freed before the result is tested, so the failing way releases them as well;
  // job id 0 means that CUPS took no job.
  cupsFreeOptions(count, options);
  if (job == 0) RaiseError(errDeviceUnavailable, QString::fromUtf8(cupsLastErrorString()));
  return job;
}

PdfSink::PdfSink(const PrintJobSettings& settings) : settings_(settings) {}

PdfSink::~PdfSink() { Drop(); }

void PdfSink::Drop() {
  // What uses a thing goes before the thing itself: the painter before its printer, the writer
  // before the file whose descriptor it holds. Each step copes with a null pointer, so a second
  // call, such as the destructor's after End, does nothing.
  if (painter_ && painter_->isActive()) painter_->end();
  painter_.reset();
  printer_.reset();
  writer_.reset();
  if (staged_) staged_->Discard();
  staged_.reset();
}

void PdfSink::Append(const PreviewDocument& doc) {
  // Drop has thrown away the earlier pages by now; a fresh staging file would hold only the later
  // ones.
  if (failed_) RaiseError(errPathFileAccess);
  if (settings_.outputFile.isEmpty()) RaiseError(errPathNotFound);
  try {
    if (!staged_) {
      const QString target = settings_.outputFile;
      struct stat st;
      const bool exists = ::stat(os::PathBytes(target).constData(), &st) == 0;
      // What a killed print to this folder left behind goes before this one starts.
      os::RemoveStaleStaging(QFileInfo(target).absolutePath(), "print");
      // When a file is being replaced, the new one is open to its owner alone until it has been
      // given the old mode.
      staged_ = std::make_unique<os::StagedFile>(target, "print", exists ? 0600 : 0666);
      if (!staged_->IsOpen()) RaiseFileError(staged_->Error());
      if (exists) {
        // The new file takes the place of the old one with its permissions and owner.
        staged_->SetMode(st.st_mode & 07777);
        staged_->TryOwner(st.st_uid, st.st_gid);
      }
      writer_ = std::make_unique<PdfWriter>(staged_->Fd());
      // The first document settles it for the whole file: with writer_ kept, later calls use it
      // too; with writer_ reset, they all go through Qt.
      if (!writer_->Accepts(doc, settings_)) writer_.reset();
    }
    if (writer_) {
      if (!writer_->AddDocument(doc, settings_)) RaiseFileError(writer_->Error());
      pages_ += doc.PageCount();
      return;
    }
    if (!printer_) {
      printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
      // Qt opens its output by name; this name reaches the staging file whatever bytes its
      // folder's name holds.
      SetUpPdfPrinter(*printer_, settings_, QString("/proc/self/fd/%1").arg(staged_->Fd()));
      painter_ = std::make_unique<QPainter>();
      // Beginning the painter opens the first page. A later document needs newPage first, because
      // PaintDocument draws its first page on the current one.
      if (!painter_->begin(printer_.get())) RaiseError(errPathFileAccess);
    } else if (!printer_->newPage()) {
      RaiseError(errPathFileAccess);
    }
    PaintDocument(doc, *printer_, *painter_);
    pages_ += doc.PageCount();
  } catch (...) {
    failed_ = true;
    Drop();
    throw;
  }
}

bool PdfSink::End() {
  // Also taken after a failed Append or a second End, since staged_ is null then.
  if (!staged_ || pages_ == 0) {
    Drop();
    return false;
  }
  if (writer_) {
    if (!writer_->Finish()) {
      // The error is read before Drop destroys the writer that holds it.
      const int err = writer_->Error();
      Drop();
      RaiseFileError(err);
    }
  } else {
    painter_->end();
  }
  painter_.reset();
  printer_.reset();
  writer_.reset();
  const bool whole = EndsLikeAPdf(staged_->Fd());
  // Commit runs only when the end marker was found; a file cut short is reported as EIO and
  // discarded.
  if (!whole || !staged_->Commit()) {
    const int err = whole ? staged_->Error() : EIO;
    Drop();
    RaiseFileError(err);
  }
  staged_.reset();
  return true;
}

}  // namespace print
