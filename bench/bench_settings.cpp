// Settings store timings: one read, one write, and enumerating a section of 1,000 values.
// There is no outside tool a user would run instead, so each line sets our median beside the
// figure the store must reach; the ratio is ours divided by that figure.

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/registry/Reg.h"
#include "shell/modRegistry.h"

namespace {

template <class F>
double MedianSeconds(int runs, F&& f) {
  std::vector<double> t;
  t.reserve(runs);
  for (int i = 0; i < runs; ++i) {
    auto a = std::chrono::steady_clock::now();
    f(i);
    auto b = std::chrono::steady_clock::now();
    t.push_back(std::chrono::duration<double>(b - a).count());
  }
  std::nth_element(t.begin(), t.begin() + t.size() / 2, t.end());
  return t[t.size() / 2];
}

void Line(const char* job, double ours, double target) {
  std::printf("%s: ours %.1f us, target %.1f us, ratio %.2f\n", job, ours * 1e6, target * 1e6, ours / target);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
  registry::CloseAll();

  SetRegistry("Main", "Left", 1234);
  double read = MedianSeconds(20000, [](int) { (void)GetRegistry("Main", "Left", 0, "Long"); });
  Line("settings read", read, 20e-6);

  double write = MedianSeconds(2000, [](int i) { SetRegistry("Main", "Left", i); });
  Line("settings write", write, 1e-3);

  for (int i = 0; i < 1000; ++i) SetRegistry("Big Section", QString("Value %1").arg(i), i);
  registry::Reg r;
  r.keypath = modRegistry::SectionPath("Big Section");
  double enumerate = MedianSeconds(200, [&](int) { (void)r.enumvalues(); });
  Line("enumerate 1000 values", enumerate, 5e-3);
  return 0;
}
