#pragma once
// Memory for camera-sized pictures. A 12-megapixel picture is 48 MB; written for the first time
// in 4 KB pages it faults twelve thousand times, which on a busy machine costs more than the
// work that fills it. Large pictures come in 2 MB aligned blocks marked for huge pages instead.

#include <QImage>

namespace imaging {

// An RGB32 picture of w x h whose pixels are not yet set. Throws ImagingError when the memory
// cannot be had.
QImage LargeImage(int w, int h);

}  // namespace imaging
