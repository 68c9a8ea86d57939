// Feeds any bytes to the JPEG header probe, and what passes it (when small) to the decoders and
// the lossless turn. A refusal is an answer; a crash, a hang, a side beyond the format's limit or
// a large picture passed over fewer data than it needs (a header that would cost memory for
// nothing) is a finding.

#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "JpegInputs.h"
#include "platform/imaging/Codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* rawData, size_t rawSize) {
  using namespace imaging;
  const QByteArray input = fuzz_inputs::Splice(rawData, rawSize);
  const uint8_t* data = reinterpret_cast<const uint8_t*>(input.constData());
  const size_t size = size_t(input.size());
  for (bool requireEnd : {false, true}) {
    try {
      const HeaderInfo h = ProbeJpeg(data, size, requireEnd);
      if (h.width <= 0 || h.height <= 0 || h.width > MaxSide || h.height > MaxSide) __builtin_trap();
      if (int64_t(size) - h.scanOffset < MinimumDataBytes(h)) __builtin_trap();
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
