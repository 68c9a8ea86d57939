#pragma once
// Helpers of the imaging benchmark: camera-sized JPEGs made on the spot, and the wall time of an
// outside tool run through QProcess with an argument list.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace imaging_bench {

// RGB pixels encoded as a 4:2:0 JPEG of the given quality; empty when TurboJPEG refuses them.
QByteArray EncodeRgbJpeg(const std::vector<unsigned char>& pixels, int width, int height, int quality);

// A 12-megapixel (4000 x 3000) photo-like JPEG of about 3 MB, different for each seed, with a
// camera's EXIF block.
QByteArray MakeCameraJpeg(int seed, int width = 4000, int height = 3000);

// Seconds for one run of a program; -1 when it could not be started or failed.
double TimeProgram(const QString& program, const QStringList& arguments);
// True when the program can be found on PATH.
bool HaveProgram(const QString& program);

// Median wall time in seconds of runs calls of f.
double MedianSeconds(int runs, const std::function<void()>& f);

// Prints one line: "<job>: ours X s, <tool> Y s, ratio R".
void Report(const QString& job, double ours, const QString& tool, double theirs);

}  // namespace imaging_bench
