// Find JPG(s) of the favorite-directories manager on a tree of 2,000 folders and 40,000 small
// files, half of them "*.jpg", warm cache: the search from the root with the statistics of every
// row, beside `find ROOT -type f -iname '*.jpg' -printf '%h %s\n'` on the same tree; and the same
// Find into a grid that already lists the 2,000 folders, beside the Find into an empty grid.

#include <QAction>
#include <QMenu>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "browser/frmLumora.h"
#include "platform/grid/SGGrid.h"
#include "platform/ui/Application.h"
#include "platform/ui/UiService.h"
#include "settings/frmFavoriteDirectories.h"
#include "shell/modGlobals.h"

namespace {

// Answers the folder dialog with the tree's root and every question with Yes.
class BenchUi : public ui::UiService {
 public:
  QString root;
  ui::Answer Message(const ui::MessageRequest&) override { return ui::Answer::Yes; }
  QString Input(const ui::InputRequest&, bool* ok) override {
    *ok = false;
    return {};
  }
  QString Folder(const ui::FolderRequest&) override { return root; }
  QStringList File(const ui::FileRequest&) override { return {}; }
  void Beep() override {}
};

double Median(std::vector<double> t) {
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

void Line(const char* job, double ours, const char* anchor, double theirs) {
  std::printf("%s: ours %.3f s, %s %.3f s, ratio %.2f\n", job, ours, anchor, theirs, ours / theirs);
  std::fflush(stdout);
}

QStringList MakeTree(const QString& root) {
  QStringList folders;
  for (int a = 0; a < 40; ++a) {
    for (int b = 0; b < 50; ++b) {
      const QString dir = QStringLiteral("%1/d%2/e%3/").arg(root).arg(a, 2, 10, QChar('0')).arg(b, 2, 10, QChar('0'));
      QDir().mkpath(dir);
      folders << dir;
      for (int f = 0; f < 20; ++f) {
        const QString name = dir + QStringLiteral("f%1.%2").arg(f, 2, 10, QChar('0')).arg(f % 2 ? "txt" : "jpg");
        const int fd = ::open(QFile::encodeName(name).constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        if (fd >= 0) {
          (void)::write(fd, "0123456789012345678901234567890123456789", 40);
          ::close(fd);
        }
      }
    }
  }
  return folders;
}

// One Find from the root in a freshly opened manager; the favorites loaded first are not timed.
double TimeFind(const QStringList& favorites) {
  frmLumora* main = frmLumora::Form();
  for (const QString& f : favorites) main->LoadFavoritesItem(f);
  frmFavoriteDirectories::Entry();
  frmFavoriteDirectories* m = frmFavoriteDirectories::Form();
  const auto a = std::chrono::steady_clock::now();
  m->mnuFindJPGs_Click();
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
  if (m->sggFavoriteDirs->RowCount() != 2000) std::fprintf(stderr, "found %d rows\n", m->sggFavoriteDirs->RowCount());
  // Closing drops the rows found (checked, the question answered Yes) and keeps the favorites.
  frmFavoriteDirectories::Unload();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  while (main->mnuFavorites.size() > 1) {
    QAction* act = main->mnuFavorites.takeLast();
    main->mnuFavoritesRoot->removeAction(act);
    delete act;
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  ui::Application app(argc, argv);  // the program's own application object, as it runs
  QTemporaryDir config, tree;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  BenchUi service;
  service.root = tree.path() + "/";
  ui::SetUi(&service);
  frmLumora::SetEndProgram([] {});
  const QStringList folders = MakeTree(tree.path());
  CurrentDirectory = service.root;

  auto find = [&] {
    const auto a = std::chrono::steady_clock::now();
    QProcess p;
    p.start("find", {tree.path(), "-type", "f", "-iname", "*.jpg", "-printf", "%h %s\n"});
    p.waitForFinished(-1);
    (void)p.readAllStandardOutput();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
  };
  find();
  TimeFind({});  // warm the cache and the code
  // By turns, so that the load of a shared machine falls on both alike; the median of five each.
  std::vector<double> theirs, empty, full;
  for (int i = 0; i < 5; ++i) {
    theirs.push_back(find());
    empty.push_back(TimeFind({}));
  }
  for (int i = 0; i < 3; ++i) full.push_back(TimeFind(folders));
  const double emptyTime = Median(empty);
  Line("find jpg folders 2000x40000 with statistics", emptyTime, "find -iname '*.jpg' -printf, one process", Median(theirs));
  Line("find jpg folders into a grid of the 2000", Median(full), "find into an empty grid", emptyTime);
  ui::SetUi(nullptr);
  if (frmLumora::Loaded()) frmLumora::Unload();
  return 0;
}
