#pragma once
// The in-process floor of a decode-bound job: the same files decoded (or turned) by TurboJPEG
// alone, with nothing else around it. No window, no queue, no order to keep, no scaling to a
// view, no writing: one work item per file handed to the next free worker, each worker with its
// own TurboJPEG handle and its own buffers kept from file to file. The time is the best of a few
// runs over every file. A job's distance from this figure is what its own machinery costs.
//
// Files are read the way the program reads them for these jobs: each one whole into memory
// (open, read to the end), then decoded from there.

#include <QSize>
#include <QString>
#include <QStringList>

namespace imaging_bench {

// Seconds for the best of `runs` runs of decoding every file once at 1/scaleDenom (1, 2, 4 or
// 8) through TurboJPEG's DCT scaling into 32-bit pixels, on `threads` workers (0: one per core).
// -1 when a file could not be read or decoded.
double DecodeFloor(const QStringList& files, int scaleDenom, int threads = 0, int runs = 3);

// The same for the lossless turn by a quarter (transform code 5 clockwise, 7 anticlockwise,
// trimming the edge blocks as the program does) through tjTransform alone; the result stays in
// memory.
double TransformFloor(const QStringList& files, int code, int threads = 0, int runs = 3);

// The DCT scale the thumbnail grid decodes a picture of the given size at for a thumbnail box:
// the smallest of 1/8, 1/4, 1/2 and 1 whose decode is not smaller than the box in either
// direction (1 when none is). Returns the denominator.
int ThumbnailScaleDenom(const QSize& picture, const QSize& box);

// The floor's lines go through Report with the tool "in-process floor":
// "<job>: ours X s, in-process floor Y s, ratio R".

}  // namespace imaging_bench
