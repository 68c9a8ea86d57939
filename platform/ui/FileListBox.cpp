// Reading a folder goes straight to the directory entries: most file systems tell a file's kind
// there, so listing a folder of thousands of pictures looks at none of them.
#include "platform/ui/FileListBox.h"

#include <QHash>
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

// By name without regard to case, then with regard to it: comparing the folded names unit by
// unit orders them as a comparison without regard to case does.
bool Before(const FileListBox::Entry& x, const FileListBox::Entry& y) {
  const int c = QString::compare(x.folded, y.folded, Qt::CaseSensitive);
  return c != 0 ? c < 0 : QString::compare(x.name, y.name, Qt::CaseSensitive) < 0;
}

// Puts entries (and the numbers kept beside them) in the listing's order.
void SortEntries(QVector<FileListBox::Entry>& entries, std::vector<FileListBox::Origin>* beside = nullptr) {
  if (std::is_sorted(entries.cbegin(), entries.cend(), Before)) return;
  std::vector<qsizetype> order(size_t(entries.size()));
  for (qsizetype i = 0; i < entries.size(); ++i) order[size_t(i)] = i;
  const QVector<FileListBox::Entry>& all = entries;
  std::sort(order.begin(), order.end(), [&all](qsizetype a, qsizetype b) { return Before(all[a], all[b]); });
  QVector<FileListBox::Entry> sorted;
  sorted.reserve(entries.size());
  std::vector<FileListBox::Origin> moved;
  moved.reserve(beside ? beside->size() : 0);
  for (const qsizetype k : order) {
    sorted.append(std::move(entries[k]));
    if (beside) moved.push_back((*beside)[size_t(k)]);
  }
  entries = std::move(sorted);
  if (beside) *beside = std::move(moved);
}

}  // namespace

bool FileListBox::ReadFolder(QVector<Entry>* files, std::vector<QByteArray>* dotNames) const {
  const QByteArray dirPath = FolderPath(path_);
  DIR* d = ::opendir(dirPath.constData());
  if (!d) return false;
  int dfd = ::dirfd(d);
  NameMatcher match(Pattern);
  struct dirent* e;
  while ((e = ::readdir(d)) != nullptr) {
    const char* n = e->d_name;
    if (n[0] == '.') {
      if ((n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) continue;
      dotNames->emplace_back(n);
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
    files->append(std::move(entry));
  }
  ::closedir(d);
  return true;
}

void FileListBox::Refresh() {
  entries_.clear();
  dotNames_.clear();
  read_ = false;
  if (path_.isEmpty() || !ReadFolder(&entries_, &dotNames_)) return;
  read_ = true;
  readPath_ = path_;
  readPattern_ = Pattern;
  readHidden_ = Hidden;
  // Each name is folded once, not at each comparison (a folder of ten thousand files makes some
  // 130,000 of them), and the folded name is kept for callers that match names without regard
  // to case.
  for (Entry& entry : entries_) entry.folded = os::CaseFolded(entry.name);
  SortEntries(entries_);
}

bool FileListBox::TakeRenames(const Renames& renames, std::vector<Origin>* from) {
  if (!read_ || readPath_ != path_ || readPattern_ != Pattern || readHidden_ != Hidden) return false;
  // The listing with the new names. A run over the list's own order meets its renamed names in
  // the same order as the listing, and is matched to it in one walk; any other order through a
  // table of the renamed names.
  QVector<Entry> expected;
  expected.reserve(entries_.size());
  std::vector<Origin> origin;
  origin.reserve(size_t(entries_.size()));
  const QVector<Entry>& was = entries_;
  // A file renamed to a hidden name or one out of the pattern leaves the list.
  const NameMatcher match(Pattern);
  auto take = [&](int i, const QString* now) {
    if (now && ((!Hidden && now->startsWith(u'.')) || !match.Matches(*now))) return;
    if (!now) {
      expected.append(was[i]);
    } else {
      Entry e;
      e.name = *now;
      e.folded = os::CaseFolded(*now);
      expected.append(std::move(e));
    }
    origin.push_back(Origin{i, now != nullptr});
  };
  size_t next = 0;
  for (int i = 0; i < was.size(); ++i) {
    const bool renamed = next < renames.size() && renames[next].first == was[i].name;
    take(i, renamed ? &renames[next++].second : nullptr);
  }
  if (next != renames.size()) {
    expected.clear();
    origin.clear();
    QHash<QString, const QString*> to;
    to.reserve(qsizetype(renames.size()));
    for (const auto& [before, now] : renames) to.insert(before, &now);
    qsizetype found = 0;
    for (int i = 0; i < was.size(); ++i) {
      const auto it = to.constFind(was[i].name);
      if (it != to.cend()) ++found;
      take(i, it != to.cend() ? *it : nullptr);
    }
    if (found != to.size() || to.size() != qsizetype(renames.size())) return false;
  }
  // The directory as it is now: exactly those names, each once, and nothing else. A name that
  // is not listed (another kind of file, hidden, not matching) is not among the files read.
  QVector<Entry> files;
  files.reserve(expected.size());
  std::vector<QByteArray> dots;
  dots.reserve(dotNames_.size());
  if (!ReadFolder(&files, &dots) || files.size() != expected.size()) return false;
  QHash<QString, int> at;
  at.reserve(files.size());
  for (int i = 0; i < files.size(); ++i) at.insert(files[i].name, i);
  std::vector<char> used(size_t(files.size()), 0);
  for (Entry& e : expected) {
    const auto it = at.constFind(e.name);
    if (it == at.cend() || used[size_t(*it)]) return false;
    used[size_t(*it)] = 1;
    // What the read found out about the file, as a Refresh keeps it.
    const Entry& found = files[*it];
    e.size = found.size;
    e.modified = found.modified;
    e.statted = found.statted;
  }
  SortEntries(expected, &origin);
  entries_ = std::move(expected);
  dotNames_ = std::move(dots);
  if (from) *from = std::move(origin);
  return true;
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
