#pragma once
// Helpers of the benchmarks: camera-sized JPEGs made on the spot, the wall time of an outside tool
// run through QProcess with an argument list or of many runs at once, and the one line each job
// prints.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

namespace imaging_bench {

// How the colour of a JPEG is sampled: 4:2:0 (half across and down, as most cameras write it) or
// 4:2:2 (half across only: larger coefficient arrays for the same picture).
enum class Chroma { k420, k422 };
// RGB pixels encoded as a JPEG of the given quality (4:2:0 unless chroma says otherwise); empty
// when TurboJPEG refuses them.
QByteArray EncodeRgbJpeg(const std::vector<unsigned char>& pixels, int width, int height, int quality,
                         Chroma chroma = Chroma::k420);

// A 12-megapixel (4000 x 3000) photo-like JPEG of about 3 MB, different for each seed, with a
// camera's EXIF block (Orientation as given: 6 is a portrait shot of a phone).
QByteArray MakeCameraJpeg(int seed, int width = 4000, int height = 3000, int orientation = 1);

// A photo-like JPEG of a phone's or a medium-format camera's size (a 200-megapixel 16320 x 12240,
// say), quality 90, 4:2:0, without metadata: smooth light in bands and fine grain, made from
// tables of a row and a column so that its hundreds of megapixels are made in a second or two
// before TurboJPEG encodes them (some 3 bits a pixel, as a phone's picture of that size).
QByteArray MakeLargeCameraJpeg(int width, int height);

// One run of a program: its seconds (-1 when it could not be started or failed) and, when it
// failed, why: its exit status and the last line of its error output.
struct ProgramRun {
  double seconds = -1;
  QString failure;
};
ProgramRun RunProgram(const QString& program, const QStringList& arguments);
// Seconds for one run of a program; -1 when it could not be started or failed.
double TimeProgram(const QString& program, const QStringList& arguments);
// True when the program can be found on PATH.
bool HaveProgram(const QString& program);

// The cores this process may run on (its affinity mask, as taskset leaves it): an anchor run "in
// parallel on every core" runs this many processes at once.
int Cores();

// Runs every command (program and arguments, the program found on PATH) with at most `parallel`
// of them at once, extraEnv ("NAME=value") added to the environment; seconds for all of them, -1
// when one could not be started or failed.
double RunParallel(const std::vector<std::vector<std::string>>& commands, int parallel,
                   const std::vector<std::string>& extraEnv = {});

// LibreOffice converting a file headless (`soffice --convert-to format`, one process per run,
// its profile in profileDir, set up by a first run that is not timed): the best of runs for the
// large input and for the small one (the same columns, a few rows), so that the large input's
// cost beyond start-up (marginal, the difference) can be set beside ours. A run counts only when
// soffice ended well and wrote the file. When every run of either input failed, the whole
// measurement is made once more on a fresh profile; below 0 when that failed too or soffice is
// missing, and `problem` then says which, with the last failed run's exit status and error line.
struct Conversion {
  double large = -1;
  double small = -1;
  int runs = 0;  // of each input
  QString problem;
  double marginal() const { return large >= 0 && small >= 0 ? large - small : -1; }
};
Conversion SofficeConversion(const QString& profileDir, const QString& format, const QString& outDir,
                             const QString& large, const QString& small, int runs = 5);

// Writes every change of the file system holding dir to the disk, so that a timed run that
// follows does not pay for flushing what earlier jobs wrote. False when dir cannot be opened.
bool SettleDisk(const QString& dir);

// Median wall time in seconds of runs calls of f.
double MedianSeconds(int runs, const std::function<void()>& f);

// The lowest of runs results of f (seconds, below 0 for a failed run); -1 when every run failed.
double BestSeconds(int runs, const std::function<double()>& f);

// Wall time in seconds of the slowest of runs calls of f: what a budget line times where the
// user feels every run (a step, a frame, an answer), so that the worst one met is the figure.
double SlowestSeconds(int runs, const std::function<void()>& f);

// Prints one line: "<job>: ours X s, <tool> Y s, ratio R".
void Report(const QString& job, double ours, const QString& tool, double theirs);

// A job that no outside tool does stands beside a budget of what a person notices instead:
// - what follows the pointer or a key (a brush step, the chart after it, the next slide on its
//   tick) is late once it misses the frame it belongs to: one frame of a 60 Hz screen;
// - a command's answer (a step undone, a window opened, the pages laid out) feels immediate
//   within a tenth of a second, and is felt as a wait beyond it.
constexpr double kFrameBudget = 0.016;
constexpr double kAnswerBudget = 0.100;
// Prints "<job>: ours X s, budget Y s, ratio R".
void ReportBudget(const QString& job, double ours, double budget);

// The same beside a floor, a lower bound of the job's work. Where the job's own steps around the
// floor's work overlap with it on other cores, the two take the same time and either may win a
// run by the noise of a shared machine. A floor slower than ours is never set in a ratio: within
// kFloorNoise of ours the line says "tie (the floor within a twentieth of ours)" where the ratio
// would stand, and a floor slower than that bounds nothing: "floor invalid".
constexpr double kFloorNoise = 0.05;
void ReportFloor(const QString& job, double ours, const QString& floor, double floorSeconds);

// The message handler of every bench program (installed before main): the offscreen platform's
// notes on raising a window or sizing hints (one per window shown) and the runtime folder note are
// not the bench's output; other warnings still reach standard error.
void QuietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& text);

}  // namespace imaging_bench
