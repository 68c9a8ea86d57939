#pragma once
// The three checks of the masked entry, for the text, numeric and date input formats:
//   IsValidMask           whether a mask is acceptable for a format;
//   TextMatchesMask       whether a text is a complete entry that fits the mask (the full check);
//   TextMatchesMaskSoFar  whether a text may still grow into one (the keystroke check).
// None of them raises an error: an unusable mask or format simply fails every text.

#include <QString>
#include <cstdint>

#include "maskedit/engine/MaskEnvironment.h"
#include "maskedit/engine/MaskTypes.h"

namespace velmira {

bool IsValidMask(const QString& mask, int32_t format, const MaskEnvironment& env);

// In the date format, with a valid non-empty mask and a non-empty text, the date the text names
// (0 when none) is stored in *storedDate when it is given.
bool TextMatchesMask(const QString& text, const QString& mask, int32_t format,
                     const MaskEnvironment& env, double* storedDate = nullptr);

bool TextMatchesMaskSoFar(const QString& text, const QString& mask, int32_t format,
                          const MaskEnvironment& env);

// The wildcard match of the text format: ? any one character, * any run, # one digit,
// [list] and [!list] one character in or not in the list (with ranges a-z), anything else
// itself. Characters compare by their codes. An empty group matches no character, and a range
// whose end lies before its start contains nothing.
bool WildcardMatches(const QString& text, const QString& pattern);

// The partial numeric entries "-", "." and "-." read as zero ("-0", "0.0", "-0.0").
QString CompletePartialNumber(const QString& text, const MaskLocale& locale);

}  // namespace velmira
