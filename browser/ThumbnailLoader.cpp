#include "browser/ThumbnailLoader.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "platform/imaging/Codec.h"
#include "platform/imaging/FitSize.h"
#include "platform/imaging/ShrinkUpright.h"

namespace browser {

namespace {

int Workers(int threads) { return threads > 0 ? threads : pipeline::IdealThreads(); }

// The loop lets events run every few dozen milliseconds, and the first time (the window turned
// inactive under the progress window) repaints the whole window. Small files decode in a
// millisecond or two: a window of a few files per worker is full long before such a pass ends,
// and the workers would stand idle while it runs. The window is therefore as wide as a fixed
// amount of memory for the finished pictures allows (each of at most the box's size, kept with
// its packed copy), and never narrower than a few dozen files: for the usual boxes that is a
// whole pass of events' worth of small files on every core, and for a large box the few dozen.
constexpr int kMinAhead = 48;
constexpr qint64 kAheadBytes = 24 * 1024 * 1024;

}  // namespace

int ThumbnailLoader::DefaultAhead(const QSize& box, int threads) {
  // Without a box a picture is kept as decoded, of no known size.
  const qint64 picture = box.isEmpty() ? kAheadBytes : qint64(box.width()) * box.height() * 4 * 2;
  const int byMemory = int(std::min<qint64>(kAheadBytes / picture, 1 << 20));
  return std::max({2 * Workers(threads), kMinAhead, byMemory});
}

namespace {

int Ahead(int ahead, const QSize& box, int threads) {
  return ahead > 0 ? ahead : ThumbnailLoader::DefaultAhead(box, threads);
}

}  // namespace

namespace {

// Runs decode, turning any failure into an ImagingError with the decode's own description.
template <class Decode>
auto Described(const Decode& decode) {
  QString error;
  try {
    return decode();
  } catch (const imaging::ImagingError& e) {
    error = e.Description();
  } catch (const std::bad_alloc&) {
    error = QStringLiteral("Not enough memory");
  } catch (...) {
    error = QString::fromLatin1(imaging::errors::kBadData);
  }
  throw imaging::ImagingError(error);
}

// A picture that is parked as soon as it is placed needs no pixels of its own: it is shrunk into
// memory the worker keeps and only its packing leaves the worker, so no fresh memory is written
// for it (most of a large grid). One that cannot be packed comes as pixels.
void DecodePacked(const QString& path, const QSize& box, ThumbnailLoader::Thumbnail& t) {
  Described([&] {
    imaging::LendJpegFileToBox(
        path, box.width(), box.height(),
        [&](const QImage& lent) {
          t.packed = imaging::PackedPicture::Pack(lent);
          if (t.packed.IsEmpty()) t.picture = lent.copy();
        },
        &t.stamp);
    return 0;
  });
}

}  // namespace

QImage ThumbnailLoader::Decode(const QString& path, const QSize& box, imaging::SourceStamp* stamp) {
  return Described([&] { return imaging::DecodeJpegFileToBox(path, box.width(), box.height(), stamp); });
}

// The window counts the file being waited for as well as the `ahead` beyond it.
ThumbnailLoader::ThumbnailLoader(const QStringList& paths, const QSize& box, int threads, int ahead, int packFrom)
    : pipeline_(
          int(paths.size()),
          [paths, box, packFrom](int i) {
            Thumbnail t;
            if (i >= packFrom) DecodePacked(paths[i], box, t);
            else t.picture = Decode(paths[i], box, &t.stamp);
            return t;
          },
          Workers(threads),
          1 + Ahead(ahead, box, threads)) {}

int ThumbnailLoader::Count() const { return pipeline_.Count(); }

QImage ThumbnailLoader::Take(int i) {
  Thumbnail t = TakeThumbnail(i);
  return t.picture.isNull() ? t.packed.Unpack() : t.picture;
}

ThumbnailLoader::Thumbnail ThumbnailLoader::TakeThumbnail(int i, const pipeline::WhileWaiting& whileWaiting) {
  try {
    return pipeline_.Take(i, whileWaiting);
  } catch (const pipeline::Cancelled&) {
    throw imaging::ImagingError(QString::fromLatin1(imaging::kFileReadError));
  } catch (const std::out_of_range&) {
    throw imaging::ImagingError(QStringLiteral("Invalid procedure call or argument"));
  }
}

void ThumbnailLoader::Cancel() { pipeline_.Cancel(); }

QImage ThumbnailLoader::FitToBox(const QImage& decoded, const QSize& box) {
  if (decoded.isNull() || box.isEmpty()) return decoded;
  // The side that touches the box is exactly the box's, so the view shows the picture 1:1.
  const QSize fit = imaging::FitInBox(decoded.width(), decoded.height(), box.width(), box.height());
  if (fit == decoded.size()) return decoded;
  return imaging::ShrinkUpright(decoded, 1, fit);
}

}  // namespace browser
