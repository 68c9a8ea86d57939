// Saves one photo over and over the way the editor does, for the test that kills it (SIGKILL) at
// random points and then finds the photo whole: a JPEG write of an edited picture, then a
// lossless crop of the file into itself, in turn.
//
//   save_victim <path>
//
// It prints "go" once it has loaded the photo, then saves until it is killed.

#include <QCoreApplication>
#include <cstdio>

#include "platform/imaging/ImageObject.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: %s <path>\n", argv[0]);
    return 2;
  }
  const QString path = args[1];
  imaging::ImageObject o;
  o.SetUndoLevels(0);
  o.Loader().LoadFile(path);
  const int w = o.ImageInfo().ImageWidth(), h = o.ImageInfo().ImageHeight();
  std::printf("go\n");
  std::fflush(stdout);
  for (int i = 0;; ++i) {
    if (i % 2 == 0) {
      o.Filters().ApplyGamma(i % 4 == 0 ? 1.02 : 0.98, imaging::kNoUndo);
      o.SetJpegQuality(80);
      o.Saver().WriteFile(path, imaging::kFormatJpeg);
    } else {
      o.Utilities().LosslessCrop(path, path, 0, 0, w, h);
    }
  }
}
