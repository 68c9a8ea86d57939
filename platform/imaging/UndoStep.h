#pragma once
// One step of an ImageObject's undo history: the picture as it was before the step, and how it
// stood to its source file then. A step beyond the memory budget keeps its pixels in an unlinked
// file instead (spill), written by a worker and read back when the step is taken back.

#include <memory>

#include "platform/imaging/ImageObject.h"

namespace imaging {

struct ImageObject::UndoStep {
  UndoStep() = default;
  ~UndoStep();
  UndoStep(const UndoStep&) = delete;
  UndoStep& operator=(const UndoStep&) = delete;

  QString text;
  QImage picture;                    // null once spilled (or when the picture was empty)
  std::shared_ptr<UndoSpill> spill;  // the spilled pixels
  QImage reduced;                    // the view's reduced copy of the picture, when one was made
  QSize standsFor;  // the whole picture's size when the picture was a stand-in
  QString sourcePath;
  QRect sourceCrop;
  bool editedBeyondCrops = false;
  SourceStamp stamp;
  QByteArray segments;
  bool segmentsRead = false;
  std::optional<QString> damage;

  bool Spilled() const { return spill != nullptr; }
  int64_t PictureBytes() const { return picture.isNull() ? 0 : int64_t(picture.sizeInBytes()); }
  // The reduced copy stays in memory also when the pixels go to disk.
  int64_t MemoryBytes() const { return PictureBytes() + (reduced.isNull() ? 0 : int64_t(reduced.sizeInBytes())); }
};

}  // namespace imaging
