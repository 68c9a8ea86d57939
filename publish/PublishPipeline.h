#pragma once
// The heavy half of a publish run or a thumbnail update, on every core ahead of the window's
// loop: each row's source is decoded once (at the largest DCT reduction that still covers the
// larger of the two outputs), resized, sharpened and gamma-corrected, and encoded into hidden
// staging files in the destination (os::StagedFile). The loop keeps the order, the questions,
// the results and the progress, and puts each staged file in place by one rename; whatever it
// does not take is removed, so a No or a Cancel leaves the destination as it was for the rows
// not done.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

#include "platform/os/StagedFile.h"
#include "platform/pipeline/OrderedPipeline.h"

namespace publishpipeline {

// The image settings of a run, read from the window's sliders once.
struct Settings {
  int size = 640;        // longer side of P; 0 keeps the source's size
  int quality = 75;      // 1..100
  int sharpen = 0;       // 0 none
  int gamma = 0;         // -50..50; 0 none
  int thumbnailSize = 200;
  // No setting changes the picture: P is a copy of the source's bytes.
  bool PlainCopy() const { return size == 0 && quality == 100 && sharpen == 0 && gamma == 0; }
};

// One row's files.
struct Job {
  bool active = false;  // false: nothing is made for the row
  QString source;
  QString published;    // P, "" when not made (a thumbnail update)
  QString thumbnail;    // T, "" when not made
};

// What the workers made for one row: the staged files, or why one could not be made.
struct Made {
  os::StagedFile published, thumbnail;
  QString publishedError, thumbnailError;  // descriptions for the user
};

// Makes one row's files (on any thread). Never throws; failures are in the result.
Made MakeRow(const Job& job, const Settings& settings);

// The picture of a source processed as the settings say, with its longer side n (0 keeps its
// size), encoded as a JPEG keeping the source's metadata. Throws imaging::ImagingError.
QByteArray ProcessedJpeg(const QImage& decoded, const QString& sourcePath, int n, const Settings& settings);

class Pipeline {
 public:
  Pipeline(QVector<Job> jobs, const Settings& settings, int threads = 0);
  // Stops, and returns once every staging file not put in place is removed.
  ~Pipeline();
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  // Row index's files, waiting for them while whileWaiting lets window events run; nothing
  // when it gave the wait up (the run was cancelled meanwhile).
  std::optional<Made> Take(int index, const pipeline::WhileWaiting& whileWaiting);
  // Gives row index up (its staged files are removed).
  void Skip(int index);
  void Stop();
  // Stops, and returns once every staging file not put in place is removed, as the destructor
  // does, with whileWaiting run while a row still being made is waited for.
  void Finish(const pipeline::WhileWaiting& whileWaiting);

 private:
  pipeline::OrderedPipeline<Made> pipeline_;
};

// The error text of a failed write (errno) for the user.
QString WriteErrorText(int err);

}  // namespace publishpipeline
