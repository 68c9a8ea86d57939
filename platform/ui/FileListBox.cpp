// Reading a folder goes straight to the directory entries: most file systems tell a file's kind
// there, so listing a folder of thousands of pictures looks at none of them.
#include "platform/ui/FileListBox.h"

#include <QRegularExpression>
#include <algorithm>
#include <dirent.h>
#include <utility>
#include <vector>
#include <sys/stat.h>

#include "platform/os/CaseFold.h"
#include "platform/os/FileName.h"
#include "platform/ui/DirListBox.h"
#include "platform/error/RuntimeError.h"

namespace ui {

namespace {

// Wildcards as the file system matches them: "*" and "?" without regard to case. The usual
// "*.ext" is a plain suffix test.
class NameMatcher {
 public:
  explicit NameMatcher(const QString& pattern) {
    if (pattern.startsWith(QLatin1String("*.")) && !pattern.mid(1).contains('*') && !pattern.contains('?')) {
      suffix_ = pattern.mid(1);
    } else {
      re_ = QRegularExpression(QRegularExpression::wildcardToRegularExpression(
                                   pattern, QRegularExpression::UnanchoredWildcardConversion),
                               QRegularExpression::CaseInsensitiveOption);
      re_.setPattern("^(?:" + re_.pattern() + ")$");
    }
  }
  bool Matches(const QString& name) const {
    if (!suffix_.isEmpty()) return name.size() > suffix_.size() - 1 && name.endsWith(suffix_, Qt::CaseInsensitive);
    return re_.match(name).hasMatch();
  }

 private:
  QString suffix_;
  QRegularExpression re_;
};

}  // namespace

void FileListBox::Refresh() {
  entries_.clear();
  dotNames_.clear();
  if (path_.isEmpty()) return;
  const QByteArray dirPath = FolderPath(path_);
  DIR* d = ::opendir(dirPath.constData());
  if (!d) return;
  int dfd = ::dirfd(d);
  NameMatcher match(Pattern);
  struct dirent* e;
  while ((e = ::readdir(d)) != nullptr) {
    const char* n = e->d_name;
    if (n[0] == '.') {
      if ((n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) continue;
      dotNames_.emplace_back(n);
      if (!Hidden) continue;  // dot-files are the hidden ones
    }
    QString name = os::PathText(n);
    if (!match.Matches(name)) continue;
    if (e->d_type == DT_DIR) continue;
    Entry entry;
    entry.name = name;
    if (e->d_type != DT_REG) {
      // Links and file systems that do not tell the kind: look at what the name leads to.
      struct stat st;
      if (::fstatat(dfd, n, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
      entry.size = st.st_size;
      entry.modified = st.st_mtim.tv_sec;
      entry.statted = true;
    }
    entries_.append(std::move(entry));
  }
  ::closedir(d);
  // By name without regard to case, then with regard to it. Each name is folded once, not at
  // each comparison (a folder of ten thousand files makes some 130,000 of them), and the folded
  // name is kept for callers that match names without regard to case; comparing the folded
  // names unit by unit orders them as a comparison without regard to case does.
  for (Entry& entry : entries_) entry.folded = os::CaseFolded(entry.name);
  std::vector<qsizetype> order(size_t(entries_.size()));
  for (qsizetype i = 0; i < entries_.size(); ++i) order[size_t(i)] = i;
  std::sort(order.begin(), order.end(), [this](qsizetype a, qsizetype b) {
    const Entry& x = entries_[a];
    const Entry& y = entries_[b];
    const int c = QString::compare(x.folded, y.folded, Qt::CaseSensitive);
    return c != 0 ? c < 0 : QString::compare(x.name, y.name, Qt::CaseSensitive) < 0;
  });
  QVector<Entry> sorted;
  sorted.reserve(entries_.size());
  for (const qsizetype k : order) sorted.append(std::move(entries_[k]));
  entries_ = std::move(sorted);
}

const FileListBox::Entry& FileListBox::Info(int index) {
  if (index < 0 || index >= entries_.size()) RaiseError(errSubscript);
  Entry& e = entries_[index];
  if (!e.statted) {
    struct stat st;
    if (!os::StatPath(path_ + e.name, &st)) RaiseError(errFileNotFound);
    e.size = st.st_size;
    e.modified = st.st_mtim.tv_sec;
    e.statted = true;
  }
  return e;
}

}  // namespace ui
