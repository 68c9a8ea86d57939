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
#include <QString>
#include <memory>

#include "platform/imaging/Codec.h"

namespace imaging {

class DecodeAhead {
 public:
  // Starts decoding path at 1/scale (1, 2, 4 or 8), upright, as DecodeJpegFile does.
  DecodeAhead(const QString& path, int scale);
  ~DecodeAhead();
  DecodeAhead(const DecodeAhead&) = delete;
  DecodeAhead& operator=(const DecodeAhead&) = delete;

  const QString& Path() const { return path_; }
  // Asks the worker to stop; Wait then fails with kFileReadError.
  void Cancel();
  // True once the worker has returned (with a picture, a failure or after a cancel).
  bool Finished() const;
  // Waits for the picture on the calling thread, reporting the worker's progress through
  // progress (0 first, then as it advances and at least every 50 ms, never 100); a cancel set
  // there cancels the job and fails with kFileReadError. Throws the decode's own failure.
  QImage Wait(const ProgressCallback& progress);

 private:
  struct State;
  QString path_;
  std::shared_ptr<State> state_;
};

}  // namespace imaging
