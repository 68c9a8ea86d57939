// Feeds any bytes to the EXIF reader: as a whole JPEG (the header walk finds the EXIF block), as
// a raw EXIF block, or as the directories of a little- or big-endian TIFF header, so that the
// fuzzer reaches directory entries with wild offsets, counts and loops at once. Then reads the
// display texts of every tag of the program's EXIF record.

#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "platform/imaging/Codec.h"
#include "platform/imaging/Metadata.h"

namespace {

const int kRecordTags[] = {36867, 36868, 306,   271,   272,   305,   33434, 33437,
                           34850, 37383, 37380, 34855, 37386, 37382, 37385, 37381};

void ReadRecord(const imaging::Metadata& m) {
  for (int tag : kRecordTags) {
    const imaging::MetadataTag t = m.GetTag(tag, 23);
    if (!t.Present && !t.DisplayText.isEmpty()) __builtin_trap();
    for (QChar c : t.DisplayText) {
      if (c.unicode() < 0x20) __builtin_trap();  // texts are single lines
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int mode = data[0] & 3;
  data += 1;
  size -= 1;
  imaging::Metadata m;
  switch (mode) {
    case 0:
      try {
        const imaging::HeaderInfo h = imaging::ProbeJpeg(data, size, false);
        if (h.exifOffset >= 0) {
          if (h.exifOffset + h.exifLength > int64_t(size)) __builtin_trap();
          m.LoadExif(data + h.exifOffset, size_t(h.exifLength));
        }
      } catch (const imaging::ImagingError&) {
      }
      break;
    case 1:
      m.LoadExif(data, size);
      break;
    default: {
      QByteArray tiff = mode == 2 ? QByteArray("II*\0\x08\0\0\0", 8) : QByteArray("MM\0*\0\0\0\x08", 8);
      tiff.append(reinterpret_cast<const char*>(data), qsizetype(size));
      m.LoadExif(reinterpret_cast<const uint8_t*>(tiff.constData()), size_t(tiff.size()));
      break;
    }
  }
  ReadRecord(m);
  return 0;
}
