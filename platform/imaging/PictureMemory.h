#pragma once
// Memory for camera-sized pictures. A 12-megapixel picture is 48 MB; written for the first time
// in 4 KB pages it faults twelve thousand times, which on a busy machine costs more than the
// work that fills it. Large pictures come in 2 MB aligned blocks marked for huge pages instead.

#include <QImage>
#include <cstdint>

namespace imaging {

// An RGB32 picture of w x h whose pixels are not yet set. Throws ImagingError (errors::kNoMemory)
// when the memory cannot be had.
QImage LargeImage(int w, int h);

// Throws ImagingError (errors::kNoMemory) unless the system can give bytes now (os::AvailableBytes;
// small amounts are not asked about). For a block about to be taken, which a system that grants
// memory on credit would otherwise make good by killing the program once it is written.
void NeedMemory(int64_t bytes);

}  // namespace imaging
