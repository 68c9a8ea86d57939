#include "shell/clsSearch.h"

#include <QFile>
#include <QSet>
#include <cmath>
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include "platform/os/FileName.h"
#include "shell/Rounding.h"
#include "shell/RuntimeError.h"
#include "shell/clsMousePointer.h"
#include "shell/frmProgress.h"
#include "shell/modGlobals.h"

namespace {

struct Entry {
  QString name;
  int32_t attributes = 0;
  int64_t size = 0;
  dev_t dev = 0;
  ino_t ino = 0;
};

// Lists a folder's entries whose names match the pattern, in the system's order. A folder that
// cannot be listed gives nothing. Links are followed, so a link to a folder is a folder.
QList<Entry> ListFolder(const QString& folder, const QString& pattern) {
  QList<Entry> out;
  const QByteArray dirPath = os::PathBytes(folder);
  DIR* d = ::opendir(dirPath.constData());
  if (!d) return out;
  const QByteArray pat = os::PathBytes(pattern);
  while (dirent* e = ::readdir(d)) {
    const char* name = e->d_name;
    // Dot-files match like any other name ("*.jpg" finds ".x.jpg"); the mask decides.
    if (::fnmatch(pat.constData(), name, FNM_CASEFOLD) != 0) continue;
    Entry en;
    en.name = os::PathText(name);
    struct stat st;
    const QByteArray full = dirPath + name;
    if (::stat(full.constData(), &st) != 0 && ::lstat(full.constData(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      en.attributes |= clsSearch::Folder;
    } else {
      en.size = int64_t(st.st_size);
      if (S_ISREG(st.st_mode)) en.attributes |= clsSearch::Archive;
    }
    if ((st.st_mode & S_IWUSR) == 0) en.attributes |= clsSearch::ReadOnly;
    if (name[0] == '.') en.attributes |= clsSearch::Hidden;
    en.dev = st.st_dev;
    en.ino = st.st_ino;
    out.append(en);
  }
  ::closedir(d);
  return out;
}

}  // namespace

QString clsSearch::Slash(const QString& path) {
  QString result;
  Guard("clsSearch.Slash", [&] { result = path.endsWith('/') ? path : path + '/'; });
  return result;
}

QString clsSearch::StripNulls(QString& text) {
  Guard("clsSearch.StripNulls", [&] {
    const int nul = int(text.indexOf(QChar(0)));
    if (nul >= 0) text.truncate(nul);
  });
  return text;
}

void clsSearch::FindFiles(const QString& sPath, const QString& sWildcard, int32_t FindAttribute, bool bSubFolder,
                          bool bProgress, QWidget* frmForm) {
  bool progressOpen = false;
  const bool finished = Guard("clsSearch.FindFiles", [&] {
    clsMousePointer pointer;
    pointer.ArrowHourglass();
    CancelRequested = false;

    QStringList folders{sPath};
    QStringList found;
    int64_t total = 0;
    int lastProgress = 0;
    auto cancelExit = [&] {
      results_.clear();
      count_ = 0;
      size_ = 0;
      if (bProgress) frmProgress::Unload();
      progressOpen = false;
    };

    if (bProgress) {
      frmProgress::Entry(frmForm, "Searching", true, false);
      progressOpen = true;
    }

    if (bSubFolder) {
      // Breadth-first: the list grows while it is walked. A folder reached again through a
      // link (a loop, or two links to one place) is not entered a second time.
      QSet<QPair<quint64, quint64>> seen;
      {
        struct stat st;
        if (::stat(os::PathBytes(Slash(sPath)).constData(), &st) == 0) seen.insert({quint64(st.st_dev), quint64(st.st_ino)});
      }
      for (qsizetype index = 0; index < folders.size(); ++index) {
        const QString path = Slash(folders[index]);
        for (Entry& e : ListFolder(path, QStringLiteral("*"))) {
          QString name = e.name;
          StripNulls(name);
          if (name == "." || name == "..") continue;
          if (!(e.attributes & Folder)) continue;
          if (seen.contains({quint64(e.dev), quint64(e.ino)})) continue;
          seen.insert({quint64(e.dev), quint64(e.ino)});
          folders.append(path + name);
        }
        if (CancelRequested) {
          cancelExit();
          return;
        }
        if (bProgress) {
          const double x = double(index + 1) / double(folders.size()) * 100.0 / 2.0;
          if (int(std::floor(x)) > lastProgress) {
            lastProgress = RoundToInteger(x);
            frmProgress::SetValue(lastProgress);
          }
        }
        DoEvents();
      }
    }

    const bool wantFiles = FindAttribute & NotFolder;
    const bool wantFolders = FindAttribute & Folder;
    for (qsizetype index = 0; index < folders.size(); ++index) {
      const QString path = Slash(folders[index]);
      for (Entry& e : ListFolder(path, sWildcard)) {
        QString name = e.name;
        StripNulls(name);
        if (name == "." || name == "..") continue;
        int32_t attributes = e.attributes;
        if (!(attributes & Folder)) attributes |= NotFolder;
        bool take = false;
        if (wantFiles && (attributes & FindAttribute) == (FindAttribute & ~Folder)) take = true;
        if (!take && wantFolders && (attributes & FindAttribute) == (FindAttribute & ~NotFolder)) take = true;
        if (take) {
          found.append(path + name);
          total += e.size;
        }
      }
      if (CancelRequested) {
        cancelExit();
        return;
      }
      if (bProgress) {
        const double y = double(index + 1) / double(folders.size()) * 100.0 / 2.0;
        if (int(std::floor(y)) + 50 > lastProgress) {
          lastProgress = RoundToInteger(y + 50.0);
          frmProgress::SetValue(lastProgress);
        }
      }
      DoEvents();
    }

    if (bProgress) frmProgress::Unload();
    progressOpen = false;
    results_ = found;
    count_ = found.size();
    size_ = total;
  });
  // A failed search must not leave its progress window disabling the owner.
  if (!finished && progressOpen) frmProgress::Unload();
}

QString clsSearch::FileArray(double dIndex) const {
  QString result;
  Guard("clsSearch.Get-FileArray", [&] {
    const double i = RoundHalfEven(dIndex);
    if (!(i >= 1 && i <= double(results_.size()))) RaiseError(errSubscript);
    result = results_[qsizetype(i) - 1];
  });
  return result;
}

int64_t clsSearch::Size() const { return size_; }

int64_t clsSearch::Count() const { return count_; }
