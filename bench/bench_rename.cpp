// The rename window over 10,000 small JPEGs with EXIF dates, selected in the main window:
// - Preview (a mask of date tags and a counter) beside one `exiftool -d FORMAT
//   '-TestName<DateTimeOriginal'` dry run computing the equivalent names over the same files;
// - Rename File(s) after a Preview, timed alone, beside one perl process renaming a copy of the
//   files by the same pairs of names, and beside its floor: the same renames as bare renameat2
//   calls, the two by turns in pairs, each run on a fresh folder of the same files;
// - Preview and Rename File(s) together beside one `exiftool -d FORMAT
//   '-FileName<DateTimeOriginal'` run renaming a copy of the same files to the equivalent names.
// LUMORA_BENCH_RENAME_ONLY=1 leaves out the outside tools and the last job while one works on the
// renaming step: only its line beside the floor is printed then.

#include <exiv2/exiv2.hpp>

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>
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
#include "platform/ui/Application.h"
#include "platform/ui/UiService.h"
#include "rename/frmRename.h"
#include "shell/clsTooltip.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "shell/modStartup.h"
#include "support/AnsweringUi.h"
#include "support/DecodeFloor.h"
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
  ui::Application app(argc, argv);  // the program's own application object, as it runs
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

  // The pairs of the proposal: perl renames a copy of the files by them, the floor
  // renames by them in the folder opened once, as the rename window does, and every later
  // preview of ours must propose them again (the same work on both sides).
  const QString loop = work.path() + "/loop/";
  std::vector<std::pair<QString, QString>> proposal;
  std::vector<std::pair<QByteArray, QByteArray>> floorPairs;
  for (int row = 1; row <= n; ++row) {
    proposal.emplace_back(r->sggRename->CellByIndex(row, 0).Text(), r->sggRename->CellByIndex(row, 1).Text());
    floorPairs.emplace_back(QFile::encodeName(proposal.back().first), QFile::encodeName(proposal.back().second));
  }
  QStringList renamedNames;
  for (const auto& p : proposal) renamedNames << p.second;
  renamedNames.sort();

  if (!renameOnly) {
    if (!WriteAlbum(loop, photos)) return 1;
    QFile pairs(work.path() + "/pairs.txt");
    if (!pairs.open(QIODevice::WriteOnly)) return 1;
    for (const auto& [from, to] : proposal) pairs.write(QFile::encodeName(from) + '\t' + QFile::encodeName(to) + '\n');
    pairs.close();
    t0 = std::chrono::steady_clock::now();
    r->mnuRename_Click();
    const double rename = Seconds(t0);
    if (QDir(ours).entryList({"IMG_*"}, QDir::Files).size() != 0) {
      std::fprintf(stderr, "the files were not all renamed\n");
      return 1;
    }
    // One process for all the renames, by plain name in the folder, a name already taken left
    // alone as `mv -n` leaves it: a loop of `mv` processes would time 10,000 process starts.
    const double perl = imaging_bench::TimeProgram(
        "perl", {"-e",
                 "chdir $ARGV[0] or die \"$ARGV[0]: $!\\n\"; open my $f, '<', $ARGV[1] or die \"$ARGV[1]: $!\\n\";"
                 " while (<$f>) { chomp; my ($from, $to) = split /\\t/; next if -e $to;"
                 " rename $from, $to or die \"$from: $!\\n\" }",
                 loop, pairs.fileName()});
    if (perl >= 0 && QDir(loop).entryList(QDir::Files, QDir::Name) != renamedNames) {
      std::fprintf(stderr, "perl did not rename every file\n");
      return 1;
    }
    imaging_bench::Report(QStringLiteral("rename %1 files after preview").arg(n), rename,
                          QStringLiteral("perl rename loop over the same pairs, one process"), perl);
  }
  frmRename::Unload();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QThreadPool::globalInstance()->waitForDone();

  // Ours beside its floor, pair by pair. Each run of either side renames a fresh folder of the
  // same files, written just before it on the same file system and flushed to the disk, so
  // that both rename the same names into names of the same length in a folder of the same size
  // and state, and neither pays for writing the other's files. Ours is the whole command after
  // a preview (the renames, the window, the main window's list again); ours flushes the folder
  // on a worker, which ends before the next run starts.
  int folders = 0;
  auto freshAlbum = [&](const char* side) {
    const QString dir = work.path() + QStringLiteral("/%1%2/").arg(QLatin1String(side)).arg(folders++);
    return WriteAlbum(dir, photos) && imaging_bench::SettleDisk(work.path()) ? dir : QString();
  };
  auto oursRun = [&]() -> double {
    const QString dir = freshAlbum("ours");
    if (dir.isEmpty()) return -1.0;
    frmRename* form = OpenOver(dir);
    if (!form || form->sggRename->RowCount() != n) return -1.0;
    form->cmdPreview_Click();
    for (int row = 1; row <= n; ++row)
      if (form->sggRename->CellByIndex(row, 1).Text() != proposal[size_t(row - 1)].second) return -1.0;
    if (!imaging_bench::SettleDisk(work.path())) return -1.0;
    const auto start = std::chrono::steady_clock::now();
    form->mnuRename_Click();
    const double s = Seconds(start);
    frmRename::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThreadPool::globalInstance()->waitForDone();
    const bool ok = QDir(dir).entryList(QDir::Files, QDir::Name) == renamedNames;
    QDir(dir).removeRecursively();
    return ok ? s : -1.0;
  };
  // The floor: the same renames as bare calls by name against the folder's handle, each
  // refusing to replace a file, in this process.
  auto floorRun = [&]() -> double {
    const QString dir = freshAlbum("floor");
    if (dir.isEmpty()) return -1.0;
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::open(QFile::encodeName(dir).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    bool ok = fd >= 0;
    for (const auto& [from, to] : floorPairs)
      ok = ::renameat2(fd, from.constData(), fd, to.constData(), RENAME_NOREPLACE) == 0 && ok;
    if (fd >= 0) ::close(fd);
    const double s = Seconds(start);
    ok = ok && QDir(dir).entryList(QDir::Files, QDir::Name) == renamedNames;
    QDir(dir).removeRecursively();
    return ok ? s : -1.0;
  };
  constexpr int kPairs = 7;
  if (!imaging_bench::ReportBesideFloor(
          QStringLiteral("rename %1 files after preview").arg(n), kPairs, oursRun, floorRun,
          QStringLiteral("renameat2 floor (the same %1 renames by name in the folder opened once, one process; "
                         "each side on a fresh folder of the same files on the same file system, flushed first; "
                         "the pair of the median ratio of %2 run back to back)")
              .arg(n)
              .arg(kPairs)))
    return 1;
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
