// Listing a folder of 10,000 JPEG names sorted by modified date, with half of them selected,
// and putting the selection back after the refresh: the main window's RefreshDirectory beside
// `ls -lt` over the same folder (which also looks at every file and sorts by date).

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <sys/time.h>
#include <utime.h>
#include <vector>

#include "browser/frmLumora.h"
#include "browser/modViews.h"
#include "platform/ui/Application.h"
#include "shell/clsTooltip.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "shell/modStartup.h"
#include "support/AnsweringUi.h"

namespace {

template <class F>
double MedianSeconds(int runs, F&& f) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) {
    auto a = std::chrono::steady_clock::now();
    f();
    auto b = std::chrono::steady_clock::now();
    t.push_back(std::chrono::duration<double>(b - a).count());
  }
  std::nth_element(t.begin(), t.begin() + t.size() / 2, t.end());
  return t[t.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  ui::Application app(argc, argv);  // the program's own application object, as it runs
  // The bench's files are names only, not pictures: the warnings that showing one of them gives
  // are answered at once instead of waiting for a person.
  imaging_bench::AnsweringUi answers;
  ui::SetUi(&answers);

  // 10,000 small files whose modified times run in another order than their names.
  const int n = 10000;
  QTemporaryDir album;
  const QString dir = album.path() + "/";
  std::mt19937 rng(7);
  std::vector<int> order(n);
  for (int i = 0; i < n; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), rng);
  const QByteArray content(600, 'x');
  const time_t base = 1700000000;
  for (int i = 0; i < n; ++i) {
    const QString path = dir + QStringLiteral("IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return 1;
    f.write(content);
    f.close();
    struct utimbuf u {base + order[i] * 60, base + order[i] * 60};
    ::utime(QFile::encodeName(path).constData(), &u);
  }

  SetRegistry("Registration", "Version", 9);
  SetRegistry("General", "Sort By", 2);
  SetRegistry("General", "Sort Order", 0);
  frmLumora* f = frmLumora::Form();
  modStartup::SetToolBar();
  modStartup::SetImgX();
  SharedTooltip = new clsTooltip;
  modViews::SetMainStatus();
  f->resize(1200, 800);
  f->show();
  CurrentDirectory = dir;
  modViews::RefreshDirectory(true, false);
  // Every other file selected: 5,000 selected entries that are no range of each other.
  QVector<int> half;
  for (int i = 0; i < n; i += 2) half << i;
  f->lstFiles->SelectIndexes(half);
  f->lstFiles->SetListIndex(-1);
  modViews::UpdateSelected();
  if (f->lstFiles->SelCount() != n / 2) return 1;

  const double ours = MedianSeconds(7, [] { modViews::RefreshDirectory(false, false); });
  if (f->lstFiles->SelCount() != n / 2 || f->lstFiles->ListCount() != n || SelectedFiles.size() != n / 2 + 1) {
    std::fprintf(stderr, "the selection did not come back\n");
    return 1;
  }

  const double theirs = MedianSeconds(7, [&] {
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStringLiteral("ls"), {QStringLiteral("-lt"), dir});
    p.waitForFinished(-1);
  });

  std::printf("listing %d names by date + restore selection: ours %.3f s, ls -lt, one process %.3f s, ratio %.2f\n", n, ours,
              theirs, ours / theirs);
  frmLumora::SetEndProgram([] {});
  frmLumora::Unload();
  return 0;
}
