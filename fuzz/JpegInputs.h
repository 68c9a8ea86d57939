#pragma once
// The inputs of the JPEG fuzz targets: small valid JPEGs of each kind the decoders handle, and
// the fuzzer's bytes spliced into one of them, so that the fuzzer starts from real marker
// structure instead of having to find it.

#include <turbojpeg.h>

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/imaging/Codec.h"

namespace fuzz_inputs {

inline QByteArray Encode(int w, int h, int pf, int subsamp, int flags) {
  const int channels = tjPixelSize[pf];
  std::vector<unsigned char> px(size_t(w) * h * size_t(channels));
  for (size_t i = 0; i < px.size(); ++i) px[i] = (unsigned char)((i * 37) ^ (i >> 5));
  tjhandle t = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long n = 0;
  QByteArray r;
  if (tjCompress2(t, px.data(), w, 0, h, pf, &out, &n, subsamp, 85, flags) == 0) r = QByteArray(reinterpret_cast<char*>(out), qsizetype(n));
  tjFree(out);
  tjDestroy(t);
  return r;
}

inline const std::vector<QByteArray>& Bases() {
  static const std::vector<QByteArray> bases = {
      Encode(33, 17, TJPF_RGB, TJSAMP_420, 0),
      Encode(24, 40, TJPF_RGB, TJSAMP_444, TJFLAG_PROGRESSIVE),
      Encode(16, 16, TJPF_GRAY, TJSAMP_GRAY, 0),
      Encode(20, 12, TJPF_CMYK, TJSAMP_444, 0),
  };
  return bases;
}

// First byte: 0-3 splice the rest into that base picture at the offset the next two bytes name,
// replacing as many of its bytes as the fourth names (0-63); anything else takes the rest as the
// whole file.
inline QByteArray Splice(const uint8_t* raw, size_t size) {
  if (size >= 3 && raw[0] < 4) {
    const QByteArray& base = Bases()[raw[0]];
    const qsizetype at = qsizetype((raw[1] << 8 | raw[2]) % (base.size() + 1));
    const qsizetype cut = qsizetype(size > 3 ? raw[3] % 64 : 0);
    return base.left(at) + QByteArray(reinterpret_cast<const char*>(raw + 3), qsizetype(size - 3)) + base.mid(at + cut);
  }
  if (size >= 1) return QByteArray(reinterpret_cast<const char*>(raw + 1), qsizetype(size - 1));
  return QByteArray();
}

// The header of input when it reads and its picture is small enough to be worth decoding (big
// pictures are legal but slow to fill; the fuzzer's time goes to the decoders' paths).
inline bool ProbeSmall(const QByteArray& input, imaging::HeaderInfo* h) {
  try {
    *h = imaging::ProbeJpeg(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size()), false);
  } catch (const imaging::ImagingError&) {
    return false;
  }
  return int64_t(h->width) * h->height <= 4'000'000;
}

}  // namespace fuzz_inputs
