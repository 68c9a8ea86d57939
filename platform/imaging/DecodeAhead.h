#pragma once
// A decode of a JPEG file started ahead of the moment its picture is wanted: it runs on a worker
// thread from construction, while the caller does other work (a window shows a reduced picture
// first), and is taken into an ImageObject by Loader::LoadAhead, which raises that load's
// progress events on the calling thread as the worker advances and passes their cancel on.
//
// The worker holds only state it shares with this object, never the caller's objects: a job
// that is destroyed or cancelled before it is taken stops at the decoder's next progress report
// and its picture is dropped; nobody waits for it.

#include <QImage>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>

#include "platform/imaging/Codec.h"

namespace imaging {

class DecodeAhead {
 public:
  // Starts decoding path at 1/scale (1, 2, 4 or 8), upright, as DecodeJpegFile does. A view that
  // will show the picture reduced asks for its copy here: `reduced` is the size of that copy for
  // a picture that comes out `upright` (worked out by the view on its own thread beforehand), and
  // a picture of another size gets none.
  DecodeAhead(const QString& path, int scale, const QSize& upright = QSize(), const QSize& reduced = QSize());
  ~DecodeAhead();
  DecodeAhead(const DecodeAhead&) = delete;
  DecodeAhead& operator=(const DecodeAhead&) = delete;

  const QString& Path() const { return path_; }
  // Asks the worker to stop; Wait then fails with kFileReadError.
  void Cancel();
  // True once the worker has returned (with a picture, a failure or after a cancel).
  bool Finished() const;
  // Waits for the picture on the calling thread, reporting the worker's progress through
  // progress (0 first, then every percent as the worker reaches it and, between two advances from
  // the first percent on, the same percentage again every few milliseconds, never 100): a handler
  // that lets its window's events run does so while the worker decodes. A cancel set there
  // cancels the job and fails with kFileReadError. Throws the decode's own failure.
  // With whileWaiting, the calling thread runs it every few milliseconds while it waits, and
  // progress only as the worker advances; when it answers false the job is cancelled as above.
  QImage Wait(const ProgressCallback& progress, const std::function<bool()>& whileWaiting = {});
  // Waits up to ms milliseconds for the worker to return; true once it has.
  bool WaitFor(int ms) const;
  // What the decode found besides the picture, once Wait has given it: the reduced copy asked
  // for (null when none was made), the damage of the data (JpegDamage's words) and the identity
  // of the file it read.
  QImage TakeReducedCopy();
  QString Damage() const;
  SourceStamp Stamp() const;
  // The upright size of the whole picture, as the header the decode read gives it (what a reduced
  // decode stands in for); empty when the header was not read.
  QSize Whole() const;

 private:
  struct State;
  QString path_;
  std::shared_ptr<State> state_;
};

}  // namespace imaging
