// Rotates or moves every "*.jpg" of a folder the way the main window does, for the tests that
// kill it (SIGKILL) at random points and then check that no file was lost or left half written.
//
//   file_ops_victim rotate <dir> <code>     lossless turns through the rotate pipeline, in order
//   file_ops_victim move <dir> <destination>
//   file_ops_victim stage <dir> <name>      stages a turn of <dir>/<name> (a staging file written
//                                           and held, as a turn in flight holds it) and keeps it
//                                           until its standard input ends, then discards it
//
// It prints "go" when the operation starts and "done <milliseconds>" when it has finished.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <cstdio>
#include <iostream>
#include <string>

#include "browser/RotatePipeline.h"
#include "platform/os/FileTransfer.h"
#include "platform/os/StagedFile.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 4) {
    std::fprintf(stderr, "usage: %s rotate <dir> <code> | move <dir> <destination> | stage <dir> <name>\n", argv[0]);
    return 2;
  }
  const QString dir = QDir(args[2]).absolutePath() + '/';
  if (args[1] == "stage") {
    os::StagedFile staged(dir + args[3], "turn");
    if (!staged.IsOpen() || !staged.Write("in progress", 11)) return 1;
    std::printf("go\n");
    std::fflush(stdout);
    for (std::string line; std::getline(std::cin, line);) {
    }
    return 0;
  }
  QStringList paths;
  for (const QString& name : QDir(dir).entryList({"*.jpg"}, QDir::Files, QDir::Name)) paths << dir + name;

  QElapsedTimer timer;
  std::printf("go\n");
  std::fflush(stdout);
  timer.start();
  int failures = 0;
  if (args[1] == "rotate") {
    RotatePipeline pipeline(paths, args[3].toInt());
    for (int i = 0; i < paths.size(); ++i)
      if (!pipeline.Commit(i).ok) ++failures;
  } else if (args[1] == "move") {
    os::TransferResult r = os::TransferFiles(paths, args[3], true, [](const QString&, const QString&) {
      return os::ConflictChoice::Skip;
    });
    failures = int(r.failed.size() + r.skipped.size());
  } else {
    return 2;
  }
  std::printf("done %lld\n", static_cast<long long>(timer.elapsed()));
  std::fflush(stdout);
  return failures == 0 ? 0 : 1;
}
