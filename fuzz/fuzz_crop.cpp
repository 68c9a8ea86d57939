// Feeds any bytes to the lossless crop and to the damage check that guards it. A refusal is an
// answer; a finding is a crash or a hang, a cut of data the damage check calls damaged, or a cut
// that is not itself a whole, undamaged JPEG of the rectangle's size (grown to the block grid).

#include <QByteArray>
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "JpegInputs.h"
#include "platform/imaging/Codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* rawData, size_t rawSize) {
  using namespace imaging;
  if (rawSize < 5) return 0;
  const QByteArray input = fuzz_inputs::Splice(rawData + 4, rawSize - 4);
  HeaderInfo h;
  if (!fuzz_inputs::ProbeSmall(input, &h)) return 0;
  const int sw = h.shownWidth(), sh = h.shownHeight();
  const int left = rawData[0] % (sw + 1), top = rawData[1] % (sh + 1);
  const int width = 1 + rawData[2] % sw, height = 1 + rawData[3] % sh;
  QString damage;
  bool readable = true;
  try {
    damage = JpegDamage(input);
  } catch (const ImagingError&) {
    readable = false;
  }
  QByteArray cut;
  try {
    cut = LosslessCrop(input, left, top, width, height);
  } catch (const ImagingError&) {
    return 0;
  }
  if (!readable || !damage.isEmpty()) __builtin_trap();
  try {
    if (!JpegDamage(cut).isEmpty()) __builtin_trap();
    const HeaderInfo c = ProbeJpeg(reinterpret_cast<const uint8_t*>(cut.constData()), size_t(cut.size()), true);
    // The cut reaches from the grid line at or before left and top to the rectangle's far edges,
    // held inside the picture (one shown turned loses the partial blocks of the edges the turn
    // moves, so only its orientation is checked).
    if (c.orientation != 1) __builtin_trap();
    if (h.orientation != 1) return 0;
    const int right = std::min(left + width, sw), bottom = std::min(top + height, sh);
    if (c.width > right - (left - left % 32) || c.width < right - left ||
        c.height > bottom - (top - top % 32) || c.height < bottom - top)
      __builtin_trap();
  } catch (const ImagingError&) {
    __builtin_trap();
  }
  return 0;
}
