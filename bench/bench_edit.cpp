// The editor's jobs on camera-sized pictures beside the tools a user would otherwise run on the
// same pixels: sharpen and gamma (undo step included) beside vips's own reported time, auto level
// beside ImageMagick's per-iteration time, the JPEG save beside cjpeg and convert, the lossless
// crop beside jpegtran, and 30 steps on a 24-megapixel picture: memory, and each undo (which no
// outside tool does) beside the budget of a command's answer.

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

#include "platform/imaging/Codec.h"
#include "platform/imaging/ImageObject.h"
#include "support/ImagingBenchSupport.h"

using namespace imaging_bench;

namespace {

double Seconds(const std::function<void()>& f) {
  const auto a = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

QString Output(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(600000);
  return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

// vips's own time for one run of an operation writing the file named last (--vips-progress
// "<file>: done in Xs"; its temporary images report their own lines); -1 when there is none.
double VipsOnce(const QStringList& args) {
  const QString output = QFileInfo(args.last()).fileName();
  const QString out = Output("vips", args + QStringList{"--vips-progress"});
  const auto m = QRegularExpression(QRegularExpression::escape(output) + ": done in ([0-9.e+-]+)s").match(out);
  return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

// The best of three.
double VipsSeconds(const QStringList& args) {
  return BestSeconds(3, [&] { return VipsOnce(args); });
}

// ImageMagick's time per iteration of convert -bench (the best line).
double MagickIterationSeconds(const QStringList& args) {
  const QString out = Output("convert", QStringList{"-bench", "5"} + args);
  double best = -1;
  auto it = QRegularExpression("([0-9.]+)ips").globalMatch(out);
  while (it.hasNext()) {
    const double ips = it.next().captured(1).toDouble();
    if (ips > 0 && (best < 0 || 1.0 / ips < best)) best = 1.0 / ips;
  }
  return best;
}

long KiB(const char* field) {
  QFile f("/proc/self/status");
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLong();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir tmp;
  const QString dir = tmp.path() + "/";
  const QString src = dir + "photo.jpg";
  QFile::remove(src);
  {
    QFile f(src);
    f.open(QIODevice::WriteOnly);
    f.write(MakeCameraJpeg(1));
  }
  imaging::ImageObject o;
  o.SetUndoLevels(30);
  o.Loader().LoadFile(src);
  const QImage picture = o.Picture();
  picture.save(dir + "in.ppm");
  const bool vips = HaveProgram("vips"), magick = HaveProgram("convert");
  // vips works on as many threads as our filters do: one per core this process may use.
  const int threads = Cores();
  qputenv("VIPS_CONCURRENCY", QByteArray::number(threads));
  if (vips) Output("vips", {"copy", dir + "in.ppm", dir + "in.v"});
  if (magick) Output("convert", {dir + "in.ppm", dir + "in.mpc"});

  auto median = [&](const std::function<void()>& f) { return MedianSeconds(5, f); };
  const double sharpen = median([&] { o.Filters().ApplySharpen(5, 3, true, "Sharpen (5%)"); });
  if (vips) Report("sharpen 12MP with its undo step", sharpen, "vips sharpen (own time, one process, best of 3)", VipsSeconds({"sharpen", dir + "in.v", dir + "out.v"}));
  if (vips) {
    // By turns, so that the load of a shared machine falls on both alike, after a run of each
    // that is not timed; the best of five each.
    const QStringList args{"gamma", dir + "in.v", dir + "out.v"};
    o.Filters().ApplyGamma(1.05, "Increase Gamma (5%)");
    VipsOnce(args);
    double gamma = -1, theirs = -1;
    for (int i = 0; i < 5; ++i) {
      const double g = Seconds([&] { o.Filters().ApplyGamma(1.05, "Increase Gamma (5%)"); });
      const double v = VipsOnce(args);
      if (gamma < 0 || g < gamma) gamma = g;
      if (v >= 0 && (theirs < 0 || v < theirs)) theirs = v;
    }
    Report("gamma up 12MP with its undo step", gamma,
           QStringLiteral("vips gamma (own time, one process, %1 threads as ours, best of 5 by turns)").arg(threads),
           theirs);
  }
  const double level = median([&] { o.Filters().ApplyAutoLevel(2, 254, 0, "Auto Level (2, 254)"); });
  if (magick) Report("auto level 12MP with its undo step", level, "convert -bench -auto-level per iteration, one process",
                     MagickIterationSeconds({dir + "in.mpc", "-auto-level", "null:"}));

  o.Loader().LoadFile(src, 0, imaging::kNoUndo);
  o.Filters().ApplyGamma(1.05, "g");
  o.SetJpegQuality(75);
  const double save = median([&] { o.Saver().WriteFile(dir + "saved.jpg", imaging::kFormatJpeg); });
  if (HaveProgram("cjpeg"))
    Report("save 12MP at quality 75", save, "cjpeg -quality 75, one process",
           MedianSeconds(3, [&] { TimeProgram("sh", {"-c", "cjpeg -quality 75 \"$0\" > \"$1\"", dir + "in.ppm", dir + "c.jpg"}); }));
  if (magick)
    Report("save 12MP at quality 75", save, "convert -quality 75, one process",
           MedianSeconds(3, [&] { TimeProgram("convert", {dir + "in.ppm", "-quality", "75", dir + "m.jpg"}); }));

  const double crop = median([&] { o.Utilities().LosslessCrop(src, dir + "crop.jpg", 1000, 800, 2000, 1500); });
  if (HaveProgram("jpegtran"))
    Report("lossless crop 2000x1500 of 12MP", crop, "jpegtran -crop -copy all, one process", MedianSeconds(3, [&] {
             TimeProgram("sh", {"-c", "jpegtran -crop 2000x1500+1000+800 -copy all \"$0\" > \"$1\"", src, dir + "j.jpg"});
           }));

  // 30 steps on 24 megapixels: the peak memory beyond the picture itself, and each Undo.
  {
    QFile f(dir + "big.jpg");
    f.open(QIODevice::WriteOnly);
    f.write(MakeCameraJpeg(2, 6000, 4000));
  }
  o.SetUndoLevels(0);
  imaging::ImageObject big;
  big.SetUndoLevels(30);
  big.Loader().LoadFile(dir + "big.jpg");
  const long before = KiB("VmRSS:");
  for (int i = 0; i < 30; ++i) big.Filters().ApplyGamma(i % 2 ? 1.02 : 0.98, "step");
  const long peak = KiB("VmHWM:");
  std::printf("30 filter steps on 24MP: peak memory growth %.0f MB (%d steps on disk)\n", (peak - before) / 1024.0,
              big.UndoStepsOnDisk());
  double worstUndo = 0;
  for (int i = 0; i < 30; ++i) worstUndo = std::max(worstUndo, Seconds([&] { big.UndoLast(); }));
  ReportBudget("undo on 24MP (slowest of 30)", worstUndo, kAnswerBudget);
  return 0;
}
