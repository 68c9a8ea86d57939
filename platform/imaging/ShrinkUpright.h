#pragma once
// A stored picture (32-bit pixels) turned upright by its EXIF Orientation and shrunk in the same
// pass: each pixel of the result is read through the turn straight from the stored rows, so a
// thumbnail costs one pass over the decode and no upright copy of it. The pixels are those of
// OrientUpright followed by Qt's smooth scaling (QImage::scaled with Qt::SmoothTransformation),
// bit for bit: the shrink is the same area average in the same integer steps, so a picture looks
// the same whichever way it was made. Pure function; safe on any thread.

#include <QImage>
#include <QSize>

namespace imaging {

// The upright picture of stored (Format_RGB32) by orientation (1..8), at size (Format_RGB32). A
// size that is the upright picture's own gives it unchanged (a copy of its own, never sharing
// stored's memory); a size that is larger along a side is scaled as Qt does. Null for a null
// stored picture or an empty size.
QImage ShrinkUpright(const QImage& stored, int orientation, const QSize& size);
// The same picture at out's size, written into out's own memory where it is a shrink both ways
// (a caller that keeps out for picture after picture writes no fresh memory for them); any other
// case gives out a new picture. out must be Format_RGB32 and not share its memory; a null stored
// or out makes out null.
void ShrinkUprightInto(const QImage& stored, int orientation, QImage& out);

}  // namespace imaging
