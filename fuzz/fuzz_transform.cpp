// Feeds any bytes to the lossless quarter turn and to the damage check that guards it. A refusal
// is an answer; a finding is a crash or a hang, a turn of data the damage check calls damaged
// (the user's file would lose what the decoder could not read), or a turn whose result is not
// itself a whole JPEG of the turned size.

#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "JpegInputs.h"
#include "platform/imaging/Codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* rawData, size_t rawSize) {
  using namespace imaging;
  if (rawSize < 2) return 0;
  const int code = (rawData[0] & 1) ? kTransformRotate90 : kTransformRotate270;
  const QByteArray input = fuzz_inputs::Splice(rawData + 1, rawSize - 1);
  HeaderInfo h;
  if (!fuzz_inputs::ProbeSmall(input, &h)) return 0;
  QString damage;
  bool readable = true;
  try {
    damage = JpegDamage(input);
  } catch (const ImagingError&) {
    readable = false;
  }
  QByteArray turned;
  try {
    turned = LosslessTransform(input, code);
  } catch (const ImagingError&) {
    return 0;
  }
  if (!readable || !damage.isEmpty()) __builtin_trap();
  try {
    if (!JpegDamage(turned).isEmpty()) __builtin_trap();
    const HeaderInfo t = ProbeJpeg(reinterpret_cast<const uint8_t*>(turned.constData()), size_t(turned.size()), true);
    // The picture as shown is turned a quarter, which swaps its sides, and stored upright; the
    // trim takes off at most one block's partial edge.
    const int w = h.shownHeight(), hh = h.shownWidth();
    if (t.orientation != 1 || t.width > w || t.height > hh || t.width < w - 31 || t.height < hh - 31) __builtin_trap();
  } catch (const ImagingError&) {
    __builtin_trap();
  }
  return 0;
}
