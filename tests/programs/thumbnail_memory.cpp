// Decodes the thumbnails of a folder's "*.jpg" files the way thumbnail mode does (the header
// check of every file, then the loader's decodes on eight workers at once) under an address-space
// limit, for the test that memory follows the pictures and not the files.
//
//   thumbnail_memory <limit-bytes> <dir>      (a limit of 0 sets none)
//
// It prints one line a file, "ok <width>x<height>" or "failed <description>", and exits 0 only
// when every file gave its picture. It is built without the sanitizers: AddressSanitizer reserves
// terabytes of address space for its shadow memory, so a sanitized program cannot run under an
// address-space limit at all.

#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <sys/resource.h>

#include "browser/ThumbnailLoader.h"
#include "platform/imaging/Codec.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <limit-bytes> <dir>\n", argv[0]);
    return 2;
  }
  const rlim_t limit = rlim_t(std::strtoull(argv[1], nullptr, 10));
  if (limit > 0) {
    const struct rlimit r{limit, limit};
    if (::setrlimit(RLIMIT_AS, &r) != 0) {
      std::perror("setrlimit");
      return 2;
    }
  }
  QCoreApplication app(argc, argv);
  const QString dir = QDir(QString::fromLocal8Bit(argv[2])).absolutePath() + '/';
  QStringList paths;
  for (const QString& name : QDir(dir).entryList({"*.jpg"}, QDir::Files, QDir::Name)) paths << dir + name;

  int failures = 0;
  for (const QString& path : paths) {
    try {
      (void)imaging::ProbeJpegFile(path, false);
    } catch (const imaging::ImagingError& e) {
      std::printf("failed %s\n", qPrintable(e.Description()));
      ++failures;
    }
  }
  browser::ThumbnailLoader loader(paths, QSize(144, 144), 8, 8);
  for (int i = 0; i < paths.size(); ++i) {
    try {
      const QImage picture = loader.Take(i);
      std::printf("ok %dx%d\n", picture.width(), picture.height());
    } catch (const imaging::ImagingError& e) {
      std::printf("failed %s\n", qPrintable(e.Description()));
      ++failures;
    }
  }
  std::fflush(stdout);
  return failures == 0 && !paths.isEmpty() ? 0 : 1;
}
