#pragma once
// A picture kept as small compressed bytes while nobody looks at it: a grid of thousands of
// thumbnails keeps only the ones near the visible rows as pixels, and the rest as a few
// kilobytes each, made back into pixels when they are shown again. The bytes are a JPEG of high
// quality at full colour resolution, so a picture packed once and unpacked differs from the
// original by less than the eye sees at thumbnail size. Thread-safe (no shared state).

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace imaging {

struct PackedPicture {
  QByteArray bytes;
  QSize size;  // the picture's size, known without unpacking

  bool IsEmpty() const { return bytes.isEmpty(); }
  // Empty when the picture is null or could not be packed.
  static PackedPicture Pack(const QImage& picture);
  // The picture again (Format_RGB32, of `size`); a picture that cannot be read back comes out
  // grey rather than failing the paint or the edit that needs it.
  QImage Unpack() const;
};

}  // namespace imaging
