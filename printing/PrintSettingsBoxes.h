#pragma once
// The four number boxes of the print window's settings frame: where each keeps its value in
// "Print Images", the value it falls back to, its mask, what it does with an invalid entry when
// the focus leaves it, its place in the frame (twips) and its tooltip. In the order width,
// height, spacing, duplicates.

#include <array>

namespace printing {

struct BoxSpec {
  const char* name;       // the control's name, for the handlers' labels
  const char* valueName;  // in "Print Images"
  const char* defaultText;
  const char* mask;
  int onInvalidEntry;  // 1 keeps the focus, 0 drops the invalid entry
  int left, top, width;
  const char* tooltip;
};

inline constexpr std::array<BoxSpec, 4> kBoxes{{
    {"mskWidth", "Print Width", "4", "##.##", 1, 240, 600, 720, "The Print Size Width in Inches"},
    {"mskHeight", "Print Height", "6", "##.##", 0, 1440, 600, 705, "The Print Size Height in Inches"},
    {"mskSpacing", "Spacing", "0.25", "##.##", 0, 2520, 600, 720, "The Amount of Space Between Prints in Inches"},
    {"mskDuplicates", "Duplicates", "1", "###", 0, 3480, 600, 720, "The Number of Times Each Image is Printed"},
}};

}  // namespace printing
