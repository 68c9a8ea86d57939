#pragma once
// The enumerations of the control that the mask engine itself works with. Both are stored as
// plain 32-bit numbers: a host may put any value, and the engine keeps it as given.

#include <cstdint>

namespace velmira {

enum mtbInputFormat : int32_t {
  mtbText = 0,
  mtbNumeric = 1,
  mtbDate = 2,
};

enum mtbOnInvalidEntry : int32_t {
  mtbDoNothing = 0,
  mtbKeepFocus = 1,
  mtbFocusSelect = 2,
};

// The validity colour of the entry, as OLE colour numbers: black for a valid entry, pure red for
// an invalid one.
constexpr uint32_t kValidColor = 0;
constexpr uint32_t kInvalidColor = 255;

}  // namespace velmira
