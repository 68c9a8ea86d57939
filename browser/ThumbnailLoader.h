#pragma once
// The thumbnail grid's decodes, run on every core ahead of the user-interface loop that builds
// the grid. The loop still takes the pictures one by one in list order, with its own status,
// progress and cancel; it only no longer waits for each decode in turn.
//
// Each file is decoded at the largest reduction of libjpeg-turbo's DCT scaling (one eighth for
// camera files) that still covers the view, into memory the worker keeps, and then turned upright
// and brought down smoothly to the size its view shows in one pass, so the loop receives a
// picture of the view's own size and the decode itself never leaves the worker. The worker also takes the file's identity before reading it and
// hands over only the packing of the pictures of the files that will be placed far from the
// visible rows, so that the loop neither looks at the file again nor packs a thumbnail itself,
// and no memory is written for pixels nobody looks at yet. At most `ahead` files are queued or being
// decoded beyond the one the loop is waiting for; dropping the loader drops the queue at once,
// and a decode already running finishes on its worker and is thrown away.

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include "platform/imaging/PackedPicture.h"
#include "platform/imaging/SourceStamp.h"
#include "platform/pipeline/OrderedPipeline.h"

namespace browser {

class ThumbnailLoader {
 public:
  // paths: the files in the order the loop takes them. box: the largest picture kept per file,
  // in pixels (a smaller decode is kept as it is). threads: workers, 0 for one per core.
  // ahead: files decoded beyond the one being waited for, 0 for DefaultAhead. packFrom: the
  // first file whose picture the worker hands over packed only (those before it are shown as
  // pixels, and a view that parks one anyway packs it itself).
  ThumbnailLoader(const QStringList& paths, const QSize& box, int threads = 0, int ahead = 0, int packFrom = 0);
  // Drops every queued decode without waiting for the running ones.
  ~ThumbnailLoader() = default;
  ThumbnailLoader(const ThumbnailLoader&) = delete;
  ThumbnailLoader& operator=(const ThumbnailLoader&) = delete;

  int Count() const;
  // The picture of file i, waiting for its decode (unpacked for a file from packFrom on). Files
  // are taken in increasing i; taking i gives up every file before it that was not taken. Throws
  // imaging::ImagingError with the decode's own description when the file could not be decoded.
  QImage Take(int i);
  // The same, with what the worker found besides the picture. A file from packFrom on comes
  // packed only (its picture null), unless its picture could not be packed.
  struct Thumbnail {
    QImage picture;
    imaging::PackedPicture packed;
    imaging::SourceStamp stamp;  // the file's identity before it was read
    bool IsEmpty() const { return picture.isNull() && packed.IsEmpty(); }
  };
  // While it waits, whileWaiting runs as in OrderedPipeline::Take; a wait it gives up fails as a
  // cancelled read does.
  Thumbnail TakeThumbnail(int i, const pipeline::WhileWaiting& whileWaiting = {});
  // The files decoded ahead by default: at least twice the workers and enough to keep them busy
  // while the loop lets events run, as many as a fixed amount of memory holds for pictures of
  // the box's size (fewer for a large box, never fewer than a few dozen).
  static int DefaultAhead(const QSize& box, int threads = 0);
  // Stops: nothing more is started, and Take fails from now on.
  void Cancel();

  // The picture a thumbnail view keeps: the decode scaled to fit box, keeping its proportions
  // (never enlarged). Thread-safe.
  static QImage FitToBox(const QImage& decoded, const QSize& box);
  // One file's picture as the loop receives it, made on a worker. Throws imaging::ImagingError
  // with the decode's own description. With stamp, the file's identity before it was read lands
  // there.
  static QImage Decode(const QString& path, const QSize& box, imaging::SourceStamp* stamp = nullptr);

 private:
  pipeline::OrderedPipeline<Thumbnail> pipeline_;
};

}  // namespace browser
