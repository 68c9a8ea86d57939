// The rename window over 10,000 small JPEGs with EXIF dates, selected in the main window:
// - Preview (a mask of date tags and a counter) beside one `exiftool -d FORMAT
//   '-TestName<DateTimeOriginal'` dry run computing the equivalent names over the same files;
// - Rename File(s) after a Preview, timed alone, beside a shell loop of `mv -n OLD NEW` over the
//   same pairs of names, and beside its floor: the same renames as bare renameat2 calls;
// - Preview and Rename File(s) together beside one `exiftool -d FORMAT
//   '-FileName<DateTimeOriginal'` run renaming a copy of the same files to the equivalent names.
// LUMORA_BENCH_RENAME_ONLY=1 leaves out the outside tools and the last job while one works on the
// renaming step: only its line beside the floor is printed then (the shell loop takes minutes).

#include <exiv2/exiv2.hpp>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "browser/frmLumora.h"
#include "browser/modViews.h"
#include "platform/grid/SGGrid.h"
#include "platform/ui/UiService.h"
#include "rename/frmRename.h"
#include "shell/clsTooltip.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "shell/modStartup.h"
#include "support/AnsweringUi.h"
#include "support/ImagingBenchSupport.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point a) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

// A 32 x 32 JPEG with an EXIF date taken, one second apart from file to file.
QByteArray Photo(const QByteArray& plain, int i) {
  auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(plain.constData()), long(plain.size()));
  Exiv2::ExifData e;
  const int day = 1 + (i / 86400) % 28, rest = i % 86400;
  char date[32];
  std::snprintf(date, sizeof date, "2024:03:%02d %02d:%02d:%02d", day, rest / 3600, rest / 60 % 60, rest % 60);
  e["Exif.Photo.DateTimeOriginal"] = std::string(date);
  e["Exif.Image.Make"] = std::string("Bench");
  image->setExifData(e);
  image->writeMetadata();
  Exiv2::BasicIo& io = image->io();
  io.open();
  QByteArray out(qsizetype(io.size()), 0);
  io.read(reinterpret_cast<Exiv2::byte*>(out.data()), long(out.size()));
  io.close();
  return out;
}

bool WriteAlbum(const QString& dir, const std::vector<QByteArray>& photos) {
  QDir().mkpath(dir);
  for (size_t i = 0; i < photos.size(); ++i) {
    QFile f(dir + QStringLiteral("IMG_%1.jpg").arg(int(i), 5, 10, QLatin1Char('0')));
    if (!f.open(QIODevice::WriteOnly) || f.write(photos[i]) != photos[i].size()) return false;
  }
  return true;
}

// Opens the rename window over every file of dir, as Select All and Ctrl+N do.
frmRename* OpenOver(const QString& dir) {
  frmLumora* f = frmLumora::Form();
  CurrentDirectory = dir;
  modViews::RefreshDirectory(true, false);
  f->mnuSelectAll_Click();
  f->mnuRename_Click();
  frmRename* r = frmRename::Form();
  if (r) r->Form_Activate();
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  QApplication app(argc, argv);
  imaging_bench::AnsweringUi answers;
  ui::SetUi(&answers);

  const int n = 10000;
  const bool renameOnly = qEnvironmentVariableIntValue("LUMORA_BENCH_RENAME_ONLY") != 0;
  std::vector<unsigned char> px(32 * 32 * 3, 128);
  const QByteArray plain = imaging_bench::EncodeRgbJpeg(px, 32, 32, 85);
  std::vector<QByteArray> photos;
  photos.reserve(n);
  for (int i = 0; i < n; ++i) photos.push_back(Photo(plain, i * 7));
  QTemporaryDir work;
  const QString ours = work.path() + "/ours/";
  if (!WriteAlbum(ours, photos)) return 1;

  // The date tags and counter of our mask, and exiftool's equivalent: its own date format and
  // its copy number where the names would clash.
  const QString mask = QStringLiteral("<yyyy>-<mm>-<dd>_<hh24><nn><ss>_<00000>");
  const QString format = QStringLiteral("%Y-%m-%d_%H%M%S%%-c.%%e");

  SetRegistry("Registration", "Version", 9);
  SetRegistry("Rename", "Filename Mask", mask);
  SetRegistry("General", "Confirm Rename", false);
  frmLumora* f = frmLumora::Form();
  modStartup::SetToolBar();
  modStartup::SetImgX();
  SharedTooltip = new clsTooltip;
  modViews::SetMainStatus();
  f->resize(1200, 800);
  f->show();

  frmRename* r = OpenOver(ours);
  if (!r || r->sggRename->RowCount() != n) {
    std::fprintf(stderr, "the rename window did not list the files\n");
    return 1;
  }
  auto t0 = std::chrono::steady_clock::now();
  r->cmdPreview_Click();
  const double preview = Seconds(t0);
  if (r->sggRename->CellByIndex(n, 1).Text().isEmpty() || r->InvalidRows()) {
    std::fprintf(stderr, "the preview did not propose every file\n");
    return 1;
  }
  if (!renameOnly && imaging_bench::HaveProgram("exiftool")) {
    const double theirs = imaging_bench::TimeProgram(
        "exiftool", {"-q", "-d", format, "-TestName<DateTimeOriginal", ours});
    imaging_bench::Report(QStringLiteral("rename preview %1 files").arg(n), preview,
                          QStringLiteral("exiftool -TestName dry run, one process"), theirs);
  } else if (!renameOnly) {
    std::printf("rename preview %d files: ours %.3f s (exiftool missing)\n", n, preview);
  }

  // The pairs of the proposal, for the shell loop and the floor over copies of the same files.
  const QString loop = work.path() + "/loop/", bare = work.path() + "/floor/";
  if (!WriteAlbum(loop, photos) || !WriteAlbum(bare, photos)) return 1;
  QFile pairs(work.path() + "/pairs.txt");
  if (!pairs.open(QIODevice::WriteOnly)) return 1;
  // The floor renames by name in the folder opened once, as the rename window does.
  std::vector<std::pair<QByteArray, QByteArray>> floorPairs;
  for (int row = 1; row <= n; ++row) {
    const QString from = r->sggRename->CellByIndex(row, 0).Text(), to = r->sggRename->CellByIndex(row, 1).Text();
    pairs.write((loop + from + "\t" + loop + to + "\n").toUtf8());
    floorPairs.emplace_back(QFile::encodeName(from), QFile::encodeName(to));
  }
  pairs.close();

  t0 = std::chrono::steady_clock::now();
  r->mnuRename_Click();
  const double rename = Seconds(t0);
  if (QDir(ours).entryList({"IMG_*"}, QDir::Files).size() != 0) {
    std::fprintf(stderr, "the files were not all renamed\n");
    return 1;
  }
  if (!renameOnly) {
    const double mv = imaging_bench::TimeProgram(
        "bash", {"-c", "while IFS=$'\\t' read -r a b; do mv -n -- \"$a\" \"$b\"; done < \"$1\"", "bench", pairs.fileName()});
    imaging_bench::Report(QStringLiteral("rename %1 files after preview").arg(n), rename,
                          QStringLiteral("shell loop of mv -n (%1 processes one after another)").arg(n), mv);
  }
  // The floor of the renaming step: the same renames as bare calls, each refusing to replace a
  // file, in this process. Timed going there; coming back readies the next run.
  const double floor = imaging_bench::BestSeconds(3, [&] {
    const auto start = std::chrono::steady_clock::now();
    const int dir = ::open(QFile::encodeName(bare).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    bool ok = dir >= 0;
    for (const auto& [from, to] : floorPairs)
      ok = ::renameat2(dir, from.constData(), dir, to.constData(), RENAME_NOREPLACE) == 0 && ok;
    const double s = Seconds(start);
    for (const auto& [from, to] : floorPairs)
      ok = ::renameat2(dir, to.constData(), dir, from.constData(), RENAME_NOREPLACE) == 0 && ok;
    if (dir >= 0) ::close(dir);
    return ok ? s : -1.0;
  });
  if (floor < 0) {
    std::fprintf(stderr, "the floor's renames failed\n");
    return 1;
  }
  imaging_bench::ReportFloor(QStringLiteral("rename %1 files after preview").arg(n), rename,
                             QStringLiteral("renameat2 floor (%1 calls in one process, best of 3)").arg(n), floor);
  frmRename::Unload();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  if (renameOnly) return 0;

  // Preview and renaming together, on fresh copies.
  const QString again = work.path() + "/again/", theirs = work.path() + "/theirs/";
  if (!WriteAlbum(again, photos) || !WriteAlbum(theirs, photos)) return 1;
  r = OpenOver(again);
  if (!r || r->sggRename->RowCount() != n) return 1;
  t0 = std::chrono::steady_clock::now();
  r->cmdPreview_Click();
  r->mnuRename_Click();
  const double both = Seconds(t0);
  if (QDir(again).entryList({"IMG_*"}, QDir::Files).size() != 0) {
    std::fprintf(stderr, "the files were not all renamed\n");
    return 1;
  }
  if (imaging_bench::HaveProgram("exiftool")) {
    const double theirsBoth =
        imaging_bench::TimeProgram("exiftool", {"-q", "-d", format, "-FileName<DateTimeOriginal", theirs});
    imaging_bench::Report(QStringLiteral("rename preview + rename %1 files").arg(n), both,
                          QStringLiteral("exiftool -FileName, one process"), theirsBoth);
  }
  frmRename::Unload();
  return 0;
}
