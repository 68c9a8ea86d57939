#include "printing/PreviewRender.h"

#include <QLocale>
#include <QTransform>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <unordered_map>

#include "platform/imaging/Codec.h"
#include "platform/imaging/ImageObject.h"
#include "platform/os/FileName.h"
#include "platform/os/Memory.h"
#include "platform/pipeline/OrderedPipeline.h"
#include "platform/imaging/ImageView.h"
#include "platform/imaging/PictureMemory.h"
#include "platform/print/PreviewDocument.h"
#include "platform/print/VSPrinter.h"
#include "platform/ui/UiService.h"
#include "shell/EventStep.h"
#include "shell/RuntimeError.h"
#include "shell/frmProgress.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "shell/modViewsValidImage.h"

namespace PreviewRender {

int64_t RoundHalfEven(double v) { return static_cast<int64_t>(std::nearbyint(v)); }

int CellSide(double width, double height) {
  return static_cast<int>(RoundHalfEven(std::max(width, height)));
}

int NoFinerThanPrinted(int scale, int cellSide, int longSide) {
  const int64_t wanted = int64_t(std::max(cellSide, 1)) * kFinestPrintedPixelsPerInch;
  while (scale < 8 && longSide / (2 * scale) >= wanted) scale *= 2;
  return scale;
}

int PreviewLoadScale(int cellSide, int longSide) {
  int scale;
  if (cellSide < 5) {
    if (longSide <= 320) scale = 1;
    else if (longSide <= 640) scale = 2;
    else if (longSide <= 1280) scale = 4;
    else scale = 8;
  } else if (longSide <= 640) {
    scale = 1;
  } else if (longSide <= 1280) {
    scale = 2;
  } else {
    scale = 4;
  }
  return NoFinerThanPrinted(scale, cellSide, longSide);
}

namespace {

// The drawn pages kept on either side of the pages shown: a step back or forth shows at once.
constexpr int kPagesKeptAround = 4;

// The description of a failed load or turn, as the user reads it.
QString FailureText(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const RuntimeError& x) {
    return x.Description();
  } catch (const imaging::ImagingError& x) {
    return x.Description();
  } catch (const std::bad_alloc&) {
    return QStringLiteral("Out of memory");
  } catch (const std::exception& x) {
    return QString::fromLocal8Bit(x.what());
  } catch (...) {
    return QString::fromLatin1(imaging::errors::kCannotRead);
  }
}

// Inches as a length text: plain decimal, a point, no blanks, then "in".
QString Length(double inches) { return QString::number(inches, 'g', 15) + "in"; }
// The inches the control reads back from that text.
double AsDrawn(double inches) { return QString::number(inches, 'g', 15).toDouble(); }

// The size of a placement's cell as the control reads it, in inches.
QSizeF DrawnBox(const PageTemplate::PrintPlacement& pl) {
  return QSizeF(std::abs(AsDrawn(pl.Width)), std::abs(AsDrawn(pl.Height)));
}

// Whether best fit turns a picture of w x h for a cell of cw x ch.
bool Differ(int w, int h, double cw, double ch) {
  if (w <= 0 || h <= 0 || cw <= 0 || ch <= 0) return false;
  const double img = double(w) / h, cell = cw / ch;
  return (img < 1 && cell > 1) || (img > 1 && cell < 1);
}

// What identifies a file's contents between two looks at it: a replacement (a new inode), a
// rewrite in place (size or time of change) or a removal all change it.
struct FileStamp {
  bool valid = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  int64_t mtimeNs = 0;
  int64_t ctimeNs = 0;
  static FileStamp Of(const QString& path) {
    FileStamp f;
    struct stat st {};
    if (!os::StatPath(path, &st) || !S_ISREG(st.st_mode)) return f;
    f.valid = true;
    f.dev = st.st_dev;
    f.ino = st.st_ino;
    f.size = st.st_size;
    f.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    f.ctimeNs = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return f;
  }
  bool operator==(const FileStamp& o) const {
    return valid && o.valid && dev == o.dev && ino == o.ino && size == o.size && mtimeNs == o.mtimeNs &&
           ctimeNs == o.ctimeNs;
  }
};

// A picture made of a decode, or the failure for want of the memory it needs: memory is asked of
// the system before a large block is taken, and a block it does not give (a null picture) is
// that failure too, never a picture left out without a word.
QImage Made(const QImage& made) {
  if (made.isNull()) throw imaging::ImagingError(QString::fromLatin1(imaging::errors::kNoMemory));
  return made;
}

// The pixels KeptPicture keeps of a picture of this size in a box of inches at dotsPerInch.
QSize KeptSize(const QSize& picture, const QSizeF& box, double dotsPerInch) {
  const QRectF shown = print::FitCentred(QSizeF(picture), QRectF(QPointF(0, 0), box));
  const int w = std::max(1, int(std::ceil(shown.width() * dotsPerInch)));
  const int h = std::max(1, int(std::ceil(shown.height() * dotsPerInch)));
  return picture.width() > w || picture.height() > h ? picture.scaled(w, h, Qt::KeepAspectRatio) : picture;
}

// The pictures of a load's cells as the loop would draw them: the decode (upright, of the
// file's shown size w x h) turned for best fit by the first cell as the view turns it, kept for
// each box as the control keeps it and packed. The picture is kept before it is turned (in the box
// as the picture stands), so that a turn moves the kept pixels, not the decode's. Throws
// ImagingError (errors::kNoMemory) when the memory for them cannot be had.
std::shared_ptr<const FinishedRun> FinishPictures(QImage decoded, int w, int h, double cellWidth, double cellHeight,
                                                  const std::vector<QSizeF>& boxes, const Finish& f) {
  if (decoded.isNull() || boxes.empty()) return nullptr;
  const bool turn = f.rotateBestFit && Differ(w, h, cellWidth, cellHeight);
  auto run = std::make_shared<FinishedRun>();
  for (const QSizeF& box : boxes) {
    const QSizeF standing = turn ? box.transposed() : box;
    const QSize size = KeptSize(decoded.size(), standing, f.dotsPerInch);
    imaging::NeedMemory(int64_t(size.width()) * size.height() * 4);
    QImage kept = Made(print::KeptPicture(decoded, standing, f.dotsPerInch));
    if (turn) {
      QTransform t;
      t.rotate(90);
      imaging::NeedMemory(int64_t(kept.width()) * kept.height() * 4);
      kept = Made(kept.transformed(t, Qt::FastTransformation));
    }
    // The pane shows the page being printed: it paints a picture of its own resolution, made
    // here, and never unpacks the printer's.
    QImage shown = Made(print::KeptPicture(kept, box, print::PreviewMaxDotsPerInch));
    FinishedRun::Picture picture{box, print::PackPicture(kept, f.quality), kept.size(), std::move(shown)};
    if (picture.jpeg.isEmpty()) throw imaging::ImagingError(QString::fromLatin1(imaging::errors::kNoMemory));
    run->pictures.push_back(std::move(picture));
  }
  return run;
}

}  // namespace

int LoadScale(LoadScaleRule rule, double cellWidth, double cellHeight, int w, int h, double dotsPerInch,
              bool mayTurn) {
  int scale = rule(CellSide(cellWidth, cellHeight), std::max(w, h));
  if (dotsPerInch <= 0 || w <= 0 || h <= 0) return scale;
  const double bw = std::ceil(std::abs(cellWidth) * dotsPerInch), bh = std::ceil(std::abs(cellHeight) * dotsPerInch);
  if (!(bw >= 1 && bh >= 1 && bw < 1e9 && bh < 1e9)) return scale;
  int cover = imaging::ReductionToCover(w, h, int(bw), int(bh));
  // The cell as best fit turns the picture too, where it may: the scale then does not hang on
  // the turn. Where it never turns, a picture held for the turned cell would be up to twice as
  // fine as the page shows (a landscape photograph in a portrait page's cell).
  if (mayTurn && Differ(w, h, std::abs(cellWidth), std::abs(cellHeight)))
    cover = std::min(cover, imaging::ReductionToCover(w, h, int(bh), int(bw)));
  return std::max(scale, cover);
}

struct DecodeAhead::Decoded {
  QString path;
  FileStamp stamp;  // the file as it was before the decode read it
  int scale = 0;    // 0: nothing was decoded (no regular file)
  QImage picture;   // null when the pictures were finished
  QString failure;  // the decode failed with this description
  std::shared_ptr<const FinishedRun> finished;
  Finish made;      // the settings the pictures were finished with
};

namespace {

// One load of a drawing loop: a file for a run of duplicates in cells of one width.
struct Load {
  QString path;
  double width = 0, height = 0;
  std::vector<QSizeF> boxes;  // the run's cell sizes, each once, when pictures are finished
};

// The memory a load takes at once: the decode and, for a print, a kept picture and its turn.
int64_t WorkingBytes(const imaging::HeaderInfo& h, int scale, const Load& l, const Finish& finish) {
  int64_t bytes = imaging::DecodeWorkingBytes(h, scale, 1);
  if (finish.dotsPerInch <= 0) return bytes;
  const QSize decoded((h.shownWidth() + scale - 1) / scale, (h.shownHeight() + scale - 1) / scale);
  int64_t kept = 0;
  for (const QSizeF& box : l.boxes)
    for (const QSizeF& b : {box, box.transposed()}) {
      const QSize k = KeptSize(decoded, b, finish.dotsPerInch);
      kept = std::max(kept, int64_t(k.width()) * k.height() * 4);
    }
  return bytes + 2 * kept;
}

// What a worker makes of one load: the file's header, the scale the loop computes for it, the
// memory for the work asked first (a share of `budget` for large work), the decode, and for a
// print the finished pictures. `stopped` ends a wait for memory that is no longer wanted.
DecodeAhead::Decoded MakeLoad(const Load& l, LoadScaleRule rule, const Finish& finish, double coverDotsPerInch,
                              pipeline::ByteBudget* budget, const std::shared_ptr<std::atomic<bool>>& stopped);

}  // namespace

struct DecodeAhead::Impl {
  std::unordered_map<const PageTemplate::TemplatePage*, int> firstPlacement;  // flat index of j = 0
  std::vector<int> loadOf;  // flat placement index -> index of its load
  pipeline::WhileWaiting whileWaiting;
  LoadScaleRule rule = nullptr;
  Finish finish;
  double coverDotsPerInch = 0;
  pipeline::ByteBudget* budget = nullptr;
  // Set when the decodes are no longer wanted: a worker waiting for its share of memory gives up.
  std::shared_ptr<std::atomic<bool>> stopped = std::make_shared<std::atomic<bool>>(false);
  std::unique_ptr<pipeline::OrderedPipeline<Decoded>> pipeline;
};

const FinishedRun::Picture* FinishedRun::For(const QSizeF& box) const {
  for (const Picture& p : pictures)
    if (p.box.width() == box.width() && p.box.height() == box.height()) return &p;
  return nullptr;
}

DecodeAhead::DecodeAhead(const QString& directory, LoadScaleRule rule,
                         const std::vector<const PageTemplate::TemplatePage*>& pages,
                         pipeline::WhileWaiting whileWaiting, int threads, Finish finish,
                         pipeline::ByteBudget* budget, double coverDotsPerInch)
    : impl_(std::make_unique<Impl>()) {
  impl_->whileWaiting = std::move(whileWaiting);
  impl_->rule = rule;
  impl_->finish = finish;
  impl_->coverDotsPerInch = coverDotsPerInch > 0 ? coverDotsPerInch : finish.dotsPerInch;
  impl_->budget = budget ? budget : &pipeline::LargeWorkBudget();
  std::vector<Load> loads;
  const PageTemplate::PrintPlacement* previous = nullptr;
  for (const PageTemplate::TemplatePage* page : pages) {
    if (!page || impl_->firstPlacement.count(page)) continue;
    impl_->firstPlacement[page] = int(impl_->loadOf.size());
    for (const PageTemplate::PrintPlacement& pl : page->Placements) {
      // A run of duplicates is one load in the loop (its reuse key): one decode.
      if (!previous || previous->FileName != pl.FileName || previous->Width != pl.Width)
        loads.push_back({directory + pl.FileName, pl.Width, pl.Height, {}});
      if (finish.dotsPerInch > 0) {
        std::vector<QSizeF>& boxes = loads.back().boxes;
        const QSizeF box = DrawnBox(pl);
        if (std::none_of(boxes.begin(), boxes.end(), [&](const QSizeF& b) {
              return b.width() == box.width() && b.height() == box.height();
            }))
          boxes.push_back(box);
      }
      impl_->loadOf.push_back(int(loads.size()) - 1);
      previous = &pl;
    }
  }
  if (loads.empty()) return;
  // Counted before the list moves into the work: the arguments below are evaluated in no set
  // order.
  const int count = int(loads.size());
  const int workers = std::min<int>(threads > 0 ? threads : pipeline::IdealThreads(), count);
  // The work holds its own copy of the list, never this object: a cancelled run may end first.
  impl_->pipeline = std::make_unique<pipeline::OrderedPipeline<Decoded>>(
      count,
      [loads = std::move(loads), rule, finish, cover = impl_->coverDotsPerInch, budget = impl_->budget,
       stopped = impl_->stopped](int i) { return MakeLoad(loads[size_t(i)], rule, finish, cover, budget, stopped); },
      std::max(1, workers), 2 * std::max(1, workers));
}

namespace {

DecodeAhead::Decoded MakeLoad(const Load& l, LoadScaleRule rule, const Finish& finish, double coverDotsPerInch,
                              pipeline::ByteBudget* budget, const std::shared_ptr<std::atomic<bool>>& stopped) {
  DecodeAhead::Decoded d;
  d.path = l.path;
  d.stamp = FileStamp::Of(l.path);
  if (!d.stamp.valid) return d;  // gone or no file: the loop's check answers for it
  pipeline::ByteBudget::Share memory;  // held while the picture and what is made of it are
  try {
    const imaging::HeaderInfo h = imaging::ProbeJpegFile(l.path, false);
    // A print's pictures are turned only under its settings; a preview's worker does not know
    // them and counts on a turn, as the loop does for it.
    d.scale = LoadScale(rule, l.width, l.height, h.shownWidth(), h.shownHeight(), coverDotsPerInch,
                        finish.dotsPerInch <= 0 || finish.rotateBestFit);
    // The memory is asked for the whole work before any of it is taken. Large work asks it with
    // its share of the budget, so that workers are never told of room for each of them in memory
    // that holds one; a load that does not fit even alone fails for want of memory.
    const int64_t bytes = WorkingBytes(h, d.scale, l, finish);
    if (bytes >= pipeline::kLargeWorkFromBytes) {
      bool tooLarge = false;
      memory = budget->TakeAvailable(bytes, [] { return os::AvailableBytes(); }, &tooLarge,
                                     [stopped] { return stopped->load(); });
      if (tooLarge) throw imaging::ImagingError(QString::fromLatin1(imaging::errors::kNoMemory));
      if (!memory.Held()) {
        d.stamp = FileStamp();  // no longer wanted: nothing is decoded
        return d;
      }
    } else {
      imaging::NeedMemory(bytes);
    }
    d.picture = imaging::DecodeJpegFile(l.path, d.scale <= 1 ? 1 : d.scale);
    if (finish.dotsPerInch > 0) {
      d.made = finish;
      d.finished = FinishPictures(std::move(d.picture), h.shownWidth(), h.shownHeight(), l.width, l.height, l.boxes,
                                  finish);
      d.picture = QImage();  // the loop draws the finished pictures only
    }
  } catch (...) {
    if (d.scale == 0) d.stamp = FileStamp();  // the header did not read: no decode to offer
    d.failure = FailureText(std::current_exception());
    d.picture = QImage();
    d.finished.reset();
  }
  return d;
}

}  // namespace

DecodeAhead::~DecodeAhead() { impl_->stopped->store(true); }

void DecodeAhead::WaitForDecodes() {
  if (impl_->pipeline) impl_->pipeline->WaitForWorkers();
}

const pipeline::WhileWaiting& DecodeAhead::Waiting() const { return impl_->whileWaiting; }

bool DecodeAhead::Finishes() const { return impl_->finish.dotsPerInch > 0; }

bool DecodeAhead::FinishNow(const QString& path, double cellWidth, double cellHeight,
                            const std::vector<QSizeF>& boxes, const Finish& now, QString* failure,
                            std::shared_ptr<const FinishedRun>* finished) {
  finished->reset();
  *failure = QString();
  const Impl& m = *impl_;
  Load load{path, cellWidth, cellHeight, boxes};
  pipeline::OrderedPipeline<Decoded> one(
      1,
      // Covered at the settings now, as the loop computed its scale (another resolution chosen
      // since the workers started is not theirs).
      [load = std::move(load), rule = m.rule, now, cover = now.dotsPerInch > 0 ? now.dotsPerInch : m.coverDotsPerInch,
       budget = m.budget, stopped = m.stopped](int) { return MakeLoad(load, rule, now, cover, budget, stopped); },
      1, 1);
  Decoded d;
  try {
    d = one.Take(0, m.whileWaiting);
  } catch (const pipeline::Cancelled&) {
    return false;
  }
  if (!d.failure.isNull()) {
    *failure = d.failure;
  } else if (d.finished) {
    *finished = d.finished;
  } else {
    *failure = QString::fromLatin1(d.stamp.valid ? imaging::errors::kCannotRead : imaging::errors::kNotFound);
  }
  return true;
}

bool DecodeAhead::Take(const PageTemplate::TemplatePage& page, size_t j, const QString& path, int scale,
                       QImage* picture, QString* failure, std::shared_ptr<const FinishedRun>* finished,
                       const Finish& now) {
  if (finished) finished->reset();
  Impl& m = *impl_;
  if (!m.pipeline) return false;
  const auto first = m.firstPlacement.find(&page);
  if (first == m.firstPlacement.end()) return false;
  const size_t flat = size_t(first->second) + j;
  if (flat >= m.loadOf.size() || j >= page.Placements.size()) return false;
  std::optional<Decoded> d;
  try {
    d.emplace(m.pipeline->Take(m.loadOf[flat], m.whileWaiting));
  } catch (const std::out_of_range&) {
    return false;  // taken already (a duplicate whose first load failed) or passed
  } catch (const pipeline::Cancelled&) {
    return false;
  }
  if (d->scale == 0 || d->scale != scale || d->path != path) return false;
  // The file must be the one the decode read: the loop checked it just now, as it stands.
  if (!(FileStamp::Of(d->path) == d->stamp)) return false;
  if (d->finished) {
    // The pictures stand for this file only as finished with the settings the loop has now.
    if (!finished || !(d->made == now)) return false;
    *finished = d->finished;
    *picture = QImage();
    *failure = QString();
    return true;
  }
  *picture = std::move(d->picture);
  *failure = d->failure;
  return true;
}

Finish PrintFinish(const Inputs& in) {
  Finish f;
  f.dotsPerInch = in.control ? in.control->PictureDotsPerInch() : 0;
  f.rotateBestFit = in.rotateBestFit && in.rotateBestFit();
  return f;
}

namespace {

// Draws placement j; false when it was left out (the user was told why; *leftOut says it as a
// page's failure reads it) or the loop was cancelled.
bool DrawPlacement(const Inputs& in, LoadScaleRule rule, const PageTemplate::TemplatePage& page, size_t j,
                   ReuseKey& key, DecodeAhead* ahead, QString* leftOut) {
  const PageTemplate::PrintPlacement& pl = page.Placements[j];
  const QString path = in.directory + pl.FileName;
  // Names are compared exactly: on this system "a.jpg" and "A.jpg" are two files. A load whose
  // pictures were finished on the workers is drawn again only from them, in a cell of a size
  // they were made for.
  const bool reuse = key.valid && key.fileName == pl.FileName && key.width == pl.Width &&
                     (!key.finished || key.finished->For(DrawnBox(pl)));
  const QString unreadable = "Unable to load " + os::ShownName(path);
  if (!modViews::ValidImage(path, true)) {
    *leftOut = unreadable;
    return false;
  }
  int w = 0, h = 0, kind = 0;
  try {
    imaging::ImageObject info;
    info.Utilities().GetImageInfo(path, w, h, kind);
  } catch (...) {
    // The header was read by the check and no longer is: treated as an unreadable file.
    modViews::UnreadableImage(path, true);
    *leftOut = unreadable;
    return false;
  }
  if (!reuse) {
    key.valid = false;
    key.finished.reset();
    std::shared_ptr<const FinishedRun> finished;
    QString failure;
    try {
      const Finish now = ahead && ahead->Finishes() ? PrintFinish(in) : Finish{};
      const int scale = LoadScale(rule, pl.Width, pl.Height, w, h, in.control ? in.control->PictureDotsPerInch() : 0,
                                  now.dotsPerInch <= 0 || now.rotateBestFit);
      if (in.onLoad) in.onLoad(path, scale);
      QImage decoded;
      QString decodeFailure;
      const bool taken = ahead && ahead->Take(page, j, path, scale, &decoded, &decodeFailure, &finished, now);
      // Cancel or Esc while its decode was being waited for: nothing is loaded or drawn.
      if (!taken && CancelRequested) return false;
      if (taken) {
        if (!decodeFailure.isNull()) {
          // The same failure the load would meet now: the view is emptied as by a failed load.
          in.view->Eraser().ClearImage("");
          throw imaging::ImagingError(decodeFailure);
        }
        // Finished pictures are drawn as they are; the view is not needed for them.
        if (!finished) in.view->Loader().LoadDecoded(decoded, path, "No Undo");
      } else if (ahead && ahead->Finishes()) {
        // Made as the workers make theirs, on a worker while the loop's events run: the page loop
        // never scales or turns a picture itself.
        if (!ahead->FinishNow(path, pl.Width, pl.Height, {DrawnBox(pl)}, now, &decodeFailure, &finished)) {
          CancelRequested = true;
          return false;
        }
        if (!decodeFailure.isNull()) {
          in.view->Eraser().ClearImage("");
          throw imaging::ImagingError(decodeFailure);
        }
      } else if (ahead && ahead->Waiting()) {
        // Decoded on a worker while the loop's events run, as the decodes ahead are waited for.
        in.view->Loader().LoadFileWhileWaiting(path, scale <= 1 ? 1 : scale, "No Undo", ahead->Waiting());
      } else if (scale <= 1) {
        in.view->Loader().LoadFile(path, 0, "No Undo");
      } else {
        in.view->Loader().LoadFileReduced(path, scale, "No Undo");
      }
      if (!finished && in.rotateBestFit && in.rotateBestFit() && Differ(w, h, pl.Width, pl.Height))
        in.view->Geometry().RotateImage(90, nullptr, true, "No Undo");
    } catch (...) {
      failure = FailureText(std::current_exception());
    }
    // Cancel or Esc while the loop's own load was waited for: nothing is drawn, nothing asked.
    if (!failure.isNull() && CancelRequested) {
      in.view->Eraser().ClearImage("");
      return false;
    }
    if (!failure.isNull() && imaging::IsMemoryFailure(failure)) {
      // A sound file whose picture does not fit in the memory there is: named as such, and left
      // out as an unreadable file is.
      in.view->Eraser().ClearImage("");
      modViews::UnreadableImage(path, true, failure);
      *leftOut = os::ShownName(path) + " is too large for the memory available";
      return false;
    }
    if (!failure.isNull()) {
      if (failure.endsWith('.')) failure.chop(1);
      const ui::Answer a =
          ui::MsgBox("Unable to load " + os::ShownName(path) + ".\r\n" + failure + ".\r\nContinue?",
                     ui::Buttons::YesNo, ui::Icon::Question, AppTitle());
      if (a == ui::Answer::No) CancelRequested = true;
      // Nothing of a failed load is drawn: the cell keeps the page background.
      in.view->Eraser().ClearImage("");
      *leftOut = unreadable;
      return false;
    }
    key.valid = true;
    key.fileName = pl.FileName;
    key.width = pl.Width;
    key.finished = std::move(finished);
  }
  const double x = pl.Left + in.centerOffsetX, y = pl.Top + in.centerOffsetY;
  if (const FinishedRun::Picture* f = key.finished ? key.finished->For(DrawnBox(pl)) : nullptr) {
    in.control->DrawPackedPicture(f->jpeg, f->pixels, Length(x), Length(y), Length(pl.Width), Length(pl.Height),
                                  f->shown);
  } else {
    try {
      in.control->DrawPicture(in.view->CurrentImage().Picture(), Length(x), Length(y), Length(pl.Width),
                              Length(pl.Height), 10, true);
    } catch (const imaging::ImagingError& e) {
      if (!imaging::IsMemoryFailure(e.Description())) throw;
      modViews::UnreadableImage(path, true, e.Description());
      *leftOut = os::ShownName(path) + " is too large for the memory available";
      return false;
    }
  }
  if (in.showFilename && in.showFilename())
    in.control->DrawTextBox(os::ShownName(pl.FileName), Length(x), Length(y), Length(pl.Width), Length(pl.Height),
                            true, false, false);
  return true;
}

}  // namespace

PageDrawn DrawPage(const Inputs& in, LoadScaleRule rule, const PageTemplate::TemplatePage& page, ReuseKey& key,
                   const std::function<void(int percent)>& afterPlacement, DecodeAhead* ahead) {
  PageDrawn drawn;
  print::VSPrinter& c = *in.control;
  c.FillColor = in.pageBackground ? in.pageBackground() : 0xFFFFFF;
  c.PrepareDrawing();
  const double l = c.AreaLeft(), t = c.AreaTop(), r = c.AreaRight(), b = c.AreaBottom();
  c.DrawRectangle(l, t, r, b);
  c.FillColor = in.printBackground ? in.printBackground() : 0xFFFFFF;
  const size_t n = page.Placements.size();
  for (size_t j = 0; j < n; ++j) {
    if (CancelRequested) return drawn;
    QString leftOut;
    if (DrawPlacement(in, rule, page, j, key, ahead, &leftOut)) ++drawn.placements;
    else if (drawn.firstLeftOut.isEmpty()) drawn.firstLeftOut = leftOut;
    if (afterPlacement) afterPlacement(static_cast<int>(RoundHalfEven((j + 1) * 100.0 / n)));
  }
  return drawn;
}

Inputs RunWindow::Drawing() const {
  Inputs in = inputs;
  if (centerOffsetX) in.centerOffsetX = *centerOffsetX;
  if (centerOffsetY) in.centerOffsetY = *centerOffsetY;
  return in;
}

bool RunPreview(RunWindow& w, const char* label) {
  CancelRequested = false;
  print::VSPrinter& c = *w.inputs.control;
  std::vector<PageTemplate::TemplatePage>& pages = *w.pages;
  const int k = static_cast<int>(pages.size());
  // A document that does not match the template (a failed build) is not drawn on.
  if (c.PageCount() != k) return true;
  bool ok = true;
  {
    std::unique_ptr<ProgressScope> progress;
    ok = Guard(label, [&] {
      const int m = std::min<int>(c.PreviewPagesShown(), k);
      if (w.focusGrid) {
        try {
          w.focusGrid();
        } catch (...) {
        }
      }
      // Pages far from the ones shown give back what was drawn on them, so that paging through a
      // long document holds a bounded amount; a page is drawn again when it comes into view.
      const int firstShown = c.PreviewPage(), lastShown = c.PreviewPage() + m - 1;
      for (int p = 1; p <= k; ++p) {
        if (pages[p - 1].Drawn == 0) continue;
        if (p >= firstShown - kPagesKeptAround && p <= lastShown + kPagesKeptAround) continue;
        c.BlankPage(p);
        pages[p - 1].Drawn = 0;
      }
      // The pages this run will draw, decoded on the workers ahead of the loop below.
      std::vector<const PageTemplate::TemplatePage*> toDraw;
      for (int i = 0; i < m; ++i) {
        const int p = c.PreviewPage() + i;
        if (p <= k && pages[p - 1].Drawn == 0) toDraw.push_back(&pages[p - 1]);
      }
      EventStep events;
      DecodeAhead ahead(w.inputs.directory, PreviewLoadScale, toDraw, events.Waiting(), 0, {}, nullptr,
                        c.PictureDotsPerInch());
      ReuseKey key;
      const Inputs drawing = w.Drawing();
      for (int i = 0; i < m; ++i) {
        const int p = c.PreviewPage() + i;
        if (p > k) continue;
        if (pages[p - 1].Drawn != 0) continue;
        if (CancelRequested) break;
        if (w.status) w.status("Previewing...  ");
        // Opened again for every page the run draws, so each starts at 0 %.
        const QString task = "Previewing Page " + QString::number(p);
        if (!progress)
          progress = std::make_unique<ProgressScope>(w.owner, task, true, false);
        else
          frmProgress::Entry(w.owner, task, true, false);
        c.ReopenPage(p, false);
        DrawPage(
            drawing, PreviewLoadScale, pages[p - 1], key,
            [](int percent) {
              frmProgress::SetValue(percent);
              DoEvents();
            },
            &ahead);
        pages[p - 1].Drawn = -1;
        c.ClosePage();
        c.Refresh();
      }
    });
    // The progress window closes and the view empties on every way out.
  }
  try {
    w.inputs.view->Eraser().ClearImage("");
  } catch (...) {
  }
  if (c.Document().OpenPage() != 0) c.ClosePage();
  if (ok && w.status) w.status(CancelRequested ? "Preview cancelled  " : "Preview complete  ");
  if (w.focusWindow) {
    try {
      w.focusWindow();
    } catch (...) {
    }
  }
  return ok;
}

QString Preview(RunWindow& w, const std::function<bool()>& buildTemplate) {
  print::VSPrinter& c = *w.inputs.control;
  if (w.status) w.status("Building template...  ");
  c.DrawStyle = 4;
  if (buildTemplate()) {
    const int k = static_cast<int>(w.pages->size());
    c.StartDoc();
    for (int i = 1; i < k; ++i) c.NewPage();
    c.EndDoc();
    c.SetPreviewPage(1);
    RunPreview(w, "frmPrintImages.vspPreview_AfterUserPage");
    if (w.status) w.status("Template complete  ");
  } else {
    if (w.status) w.status("Template cancelled  ");
  }
  return "Page(s) Generated: " + QString::number(c.PageCount());
}

void ZoomChanged(RunWindow& w, const char* label) {
  modRegistry::SetRegistry("Print Images", "Zoom Mode", w.inputs.control->ZoomMode());
  RunPreview(w, label);
}

}  // namespace PreviewRender

