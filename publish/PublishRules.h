#pragma once
// The rules of the publish window that need no window: the ranges and labels of its sliders, the
// characters its two text boxes refuse, the texts of its list and results, the progress of a run
// and the names of the published files. Tested by tables.

#include <QChar>
#include <QString>
#include <cstdint>

namespace publishrules {

// The six sliders of the window.
enum class Slider { Size, Compression, Sharpen, Gamma, Columns, ThumbnailSize };

struct SliderRange {
  int minimum;
  int maximum;
  int step;      // arrow keys and page keys alike
  int tickEvery;
};
SliderRange RangeOf(Slider slider);
// A stored value brought into the slider's range.
int Clamp(Slider slider, long long value);
// The label over the slider for a value ("Size = 640 Pixels", "Gamma = -15%").
QString SliderLabel(Slider slider, int value);

// A stored "Create Web Pages": 1 for any value other than 0. A stored "Window State": 0 normal
// for anything but 2 (the window has no minimised state).
int CheckValue(long long stored);
int WindowStateValue(long long stored);

// The two typing filters. The destination filter refuses what cannot stand in a path typed here
// (the separator "/" passes, as does every character of a file name but these); the suffix
// filter refuses what would change a file name's meaning for the web or the shell.
enum class Filter { Destination, Suffix };
bool Refuses(Filter filter, QChar c);
// "The ? character is not allowed."
QString RefusalText(QChar c);

// The first character of a suffix that a run refuses: one of the suffix filter's characters, a
// NUL or another control character. A null QChar when there is none.
QChar BadSuffixCharacter(const QString& suffix);

// Kilobytes as the list shows them: bytes / 1024 by the pattern "#,###,##0".
QString KilobytesText(double bytes);
// Megabytes of the total size panel, bytes / 1024 / 1024 by the same pattern, with " MB  ".
QString TotalSizeText(double bytes);
QString TotalFilesText(int rows);
// "1600 x 1200".
QString DimensionsText(int width, int height);
// The results text of a published file: "640 x 480, 52 KB".
QString ResultsText(int width, int height, double bytes);

// The bar of a publish run after half row i (1-based) of n: (half / 2n) x 100, halves to even.
int HalfRowProgress(int half, int n);
// The bar of a thumbnail update after row i of n.
int RowProgress(int i, int n);

// The quality of a JPEG save for a Compression value: 100 - Compression, within 1..100.
int QualityFor(int compression);
// The gamma factor for a Gamma value: 1 + Gamma / 100.
double GammaFactor(int gamma);

// The longer side of a picture: width when wider than high, else height.
int LongerSide(int width, int height);

// The colours of the list and results cells (OLE colours).
inline constexpr uint32_t kSkipMark = 0x80FFFF;    // pale yellow: the row is skipped
inline constexpr uint32_t kFailedMark = 0xC0C0FF;  // light red: the row failed and is tried again
inline constexpr uint32_t kButtonFace = 0x8000000F;

}  // namespace publishrules
