#pragma once
// The pieces every test's picture files are made of: a buffer of pixels encoded by TurboJPEG,
// and whole files written and read back. Each test keeps its own pictures (the pixels its
// checks depend on); only the encoding and the file handling live here.

#include <QByteArray>
#include <QString>
#include <ctime>
#include <vector>

namespace testing_support {

// The pixels encoded as a JPEG. pixelFormat, subsampling and flags are TurboJPEG's TJPF_,
// TJSAMP_ and TJFLAG_ values; an empty array when TurboJPEG refuses the input.
QByteArray EncodeJpeg(const std::vector<unsigned char>& pixels, int width, int height, int pixelFormat,
                      int subsampling, int quality, int flags = 0);

// A valid JPEG of width x height (each at most 65535), flat mid grey, written without encoding a
// pixel: every 8 x 8 block is coded in the fewest bits its tables allow (a DC difference of 0 and,
// in a sequential scan, the end of the block: two bits; in a progressive file, which holds only
// its DC scan, one), so that a picture of hundreds of megapixels takes a few megabytes and is made
// in milliseconds. colour: three components sampled 4:2:0, as cameras write them; else one.
// orientation 1..8: an EXIF block holding it (0: none).
QByteArray FlatJpeg(int width, int height, bool colour = true, bool progressive = false, int orientation = 0);
// The JPEG with the width and height of its frame header set to width x height (nothing else
// changed: a header that claims a picture its data do not hold).
QByteArray ClaimSize(QByteArray jpeg, int width, int height);

// Damaged copies of a JPEG, as a failing card, disk or transfer leaves them.
// The JPEG with `count` bytes in the middle of its largest scan's entropy-coded data changed;
// no marker is made or undone, so the decoder meets corrupt data, not a cut.
QByteArray DamageScanData(const QByteArray& jpeg, int count = 8);
// The JPEG with its last scan repeated `extra` times before the end marker (for a progressive
// JPEG: a file with more scans than a decoder accepts, behind a perfectly good header).
QByteArray RepeatLastScan(const QByteArray& jpeg, int extra);
// Where the entropy-coded data of the first scan begin; -1 when the markers do not lead there.
qsizetype ScanDataStart(const QByteArray& jpeg);

// Writes data as the whole file at path; false when it cannot be written in full.
bool WriteFile(const QString& path, const QByteArray& data);
// The whole file at path; empty when it cannot be read.
QByteArray ReadFile(const QString& path);

// Local time as seconds since the epoch.
time_t LocalTime(int year, int month, int day, int hour, int minute, int second);
// Sets a file's modified (and access) time.
void SetModified(const QString& path, time_t when);

}  // namespace testing_support
