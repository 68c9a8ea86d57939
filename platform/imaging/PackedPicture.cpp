#include "platform/imaging/PackedPicture.h"

#include "platform/imaging/Codec.h"

namespace imaging {

namespace {
// High enough that a thumbnail packed and shown again looks the same; about a tenth of the
// pixels' bytes for photographs.
constexpr int kPackQuality = 92;
}  // namespace

PackedPicture PackedPicture::Pack(const QImage& picture) {
  PackedPicture p;
  if (picture.isNull()) return p;
  p.bytes = EncodeJpeg(picture, kPackQuality, true);
  if (!p.bytes.isEmpty()) p.size = picture.size();
  return p;
}

QImage PackedPicture::Unpack() const {
  if (IsEmpty()) return QImage();
  QImage picture;
  try {
    picture = DecodeJpeg(bytes, 1);
  } catch (...) {
    picture = QImage();
  }
  if (picture.size() != size) {
    picture = QImage(size, QImage::Format_RGB32);
    picture.fill(Qt::gray);
  } else if (picture.format() != QImage::Format_RGB32) {
    picture = picture.convertToFormat(QImage::Format_RGB32);
  }
  return picture;
}

}  // namespace imaging
