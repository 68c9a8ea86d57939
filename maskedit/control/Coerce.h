#pragma once
// The conversions automation applies to the arguments of the control's members, with the
// standard refusals: 13 for a value of the wrong kind, 6 for a number that does not fit, 94 for
// Null. Numbers in text are read by the control's regional settings.

#include <QString>
#include <cstdint>

#include "maskedit/engine/MaskEnvironment.h"
#include "maskedit/engine/Variant.h"
#include "platform/component/Variant.h"

namespace velmira {

int32_t ToLong(const component::Variant& v, const MaskLocale& locale);
// A 32-bit value narrowed to 16 bits; error 6 outside -32768 to 32767.
int16_t ToShort(int32_t value);
bool ToBool(const component::Variant& v, const MaskLocale& locale);
double ToDouble(const component::Variant& v, const MaskLocale& locale);
float ToSingle(const component::Variant& v, const MaskLocale& locale);
QString ToText(const component::Variant& v, const MaskLocale& locale);
// An OLE colour: any 32-bit pattern, system colours with the top bit set included.
uint32_t ToColor(const component::Variant& v, const MaskLocale& locale);

// Between the ABI's variant and the mask engine's value.
Variant ToEngine(const component::Variant& v);
component::Variant FromEngine(const Variant& v);

}  // namespace velmira
