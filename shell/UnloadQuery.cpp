#include "shell/UnloadQuery.h"

#include <QPointer>
#include <QVector>
#include <QWidget>
#include <utility>
#include <vector>

namespace {

// The windows that ask, in the order they were loaded (user-interface thread only).
std::vector<UnloadQuery*>& LoadOrder() {
  static std::vector<UnloadQuery*> windows;
  return windows;
}

}  // namespace

UnloadQuery::UnloadQuery() { LoadOrder().push_back(this); }

UnloadQuery::~UnloadQuery() { std::erase(LoadOrder(), this); }

bool UnloadQuery::QueryUnloadOnce() { return std::exchange(agreed_, false) || QueryUnload(); }

QVector<QPointer<QWidget>> UnloadQuery::Loaded() {
  QVector<QPointer<QWidget>> windows;
  for (UnloadQuery* q : LoadOrder())
    if (auto* w = dynamic_cast<QWidget*>(q)) windows.append(w);
  return windows;
}

bool UnloadQuery::AskAll(const QWidget* except) {
  // Held weakly: a question lets events run, and a window may go meanwhile.
  QVector<QPointer<QWidget>> windows = Loaded();
  windows.removeAll(QPointer<QWidget>(const_cast<QWidget*>(except)));
  QVector<QPointer<QWidget>> agreed;
  for (qsizetype i = windows.size() - 1; i >= 0; --i) {
    auto* query = dynamic_cast<UnloadQuery*>(windows[i].data());
    if (!query) continue;
    query->agreed_ = false;
    if (!query->QueryUnload()) {
      for (const QPointer<QWidget>& w : agreed)
        if (auto* q = dynamic_cast<UnloadQuery*>(w.data())) q->agreed_ = false;
      return false;
    }
    // The window may have closed itself while its question was up: nothing is kept for it then.
    if (windows[i]) {
      query->agreed_ = true;
      agreed.append(windows[i]);
    }
  }
  return true;
}
