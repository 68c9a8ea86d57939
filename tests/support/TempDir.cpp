#include "TempDir.h"

#include <ftw.h>
#include <stdio.h>
#include <sys/stat.h>

#include <QFile>

namespace testing_support {

namespace {

int RemoveEntry(const char* path, const struct stat*, int type, struct FTW*) {
  // Folders come after their contents (FTW_DEPTH); a failure is left for the caller to see.
  (void)(type == FTW_DP ? ::rmdir(path) : ::remove(path));
  return 0;
}

}  // namespace

bool RemoveTree(const QByteArray& folder) {
  if (folder.isEmpty()) return false;
  ::nftw(folder.constData(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  struct stat st;
  return ::lstat(folder.constData(), &st) != 0;
}

TempDir::~TempDir() {
  if (isValid() && autoRemove()) RemoveTree(QFile::encodeName(path()));
}

}  // namespace testing_support
