#pragma once
// The print list's aspect ratio: a picture's width and height reduced by their greatest common
// divisor and, when both stay above 20, scaled down by the power of ten of the smaller one's
// digits and shown with at most two decimals and a point always written (1000 x 999 -> "10. x
// 9.99", 1920 x 1080 -> "16 x 9", 3008 x 2000 -> "1.88 x 1.25"). Sides are 32-bit, so a panorama
// wider than 32,767 pixels reduces like any other picture (33000 x 3000 -> "11 x 1").

#include <QString>
#include <cstdint>

namespace printing {

QString AspectRatioText(int32_t width, int32_t height);

}  // namespace printing
