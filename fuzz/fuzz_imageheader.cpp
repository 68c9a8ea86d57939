// Feeds any bytes to the JPEG header probe, and what passes it (when small) to the decoders and
// the lossless turn. A refusal is an answer; a crash, a hang or an allocation beyond the pixel
// limit is a finding.

#include <turbojpeg.h>

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/imaging/Codec.h"

namespace {

// Small valid JPEGs of each kind the decoders handle. Most inputs are spliced into one of them,
// so that the fuzzer starts from real marker structure instead of having to find it.
QByteArray Encode(int w, int h, int pf, int subsamp, int flags) {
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

const std::vector<QByteArray>& Bases() {
  static const std::vector<QByteArray> bases = {
      Encode(33, 17, TJPF_RGB, TJSAMP_420, 0),
      Encode(24, 40, TJPF_RGB, TJSAMP_444, TJFLAG_PROGRESSIVE),
      Encode(16, 16, TJPF_GRAY, TJSAMP_GRAY, 0),
      Encode(20, 12, TJPF_CMYK, TJSAMP_444, 0),
  };
  return bases;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* rawData, size_t rawSize) {
  using namespace imaging;
  // First byte: 0-3 splice the rest into a base picture at the offset the next two bytes name;
  // anything else takes the rest as the whole file.
  QByteArray input;
  if (rawSize >= 3 && rawData[0] < 4) {
    const QByteArray& base = Bases()[rawData[0]];
    const qsizetype at = qsizetype((rawData[1] << 8 | rawData[2]) % (base.size() + 1));
    const qsizetype cut = qsizetype(rawSize > 3 ? rawData[3] % 64 : 0);
    input = base.left(at) + QByteArray(reinterpret_cast<const char*>(rawData + 3), qsizetype(rawSize - 3)) + base.mid(at + cut);
  } else if (rawSize >= 1) {
    input = QByteArray(reinterpret_cast<const char*>(rawData + 1), qsizetype(rawSize - 1));
  }
  const uint8_t* data = reinterpret_cast<const uint8_t*>(input.constData());
  const size_t size = size_t(input.size());
  for (bool requireEnd : {false, true}) {
    try {
      const HeaderInfo h = ProbeJpeg(data, size, requireEnd);
      if (h.width <= 0 || h.height <= 0 || int64_t(h.width) * h.height > MaxPixels) __builtin_trap();
      if (!requireEnd || int64_t(h.width) * h.height > 2'000'000) continue;
      const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
      try {
        (void)DecodeJpeg(bytes, 8);
      } catch (const ImagingError&) {
      }
      try {
        int calls = 0;
        (void)DecodeJpeg(bytes, 1, [&calls](int, bool& cancel) { cancel = ++calls > 40; });
      } catch (const ImagingError&) {
      }
      try {
        (void)LosslessTransform(bytes, kTransformRotate90);
      } catch (const ImagingError&) {
      }
    } catch (const ImagingError&) {
    }
  }
  return 0;
}
