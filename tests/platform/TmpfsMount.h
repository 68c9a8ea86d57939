#pragma once
// A small tmpfs mounted for one test, for what a second volume or a full disk does to the file
// commands. Mounting needs root; without it the test skips.

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <sys/mount.h>

class TmpfsMount {
 public:
  explicit TmpfsMount(const QString& options = QStringLiteral("size=8m")) {
    path_ = dir_.path() + QStringLiteral("/vol");
    QDir().mkpath(path_);
    mounted_ = ::mount("tmpfs", QFile::encodeName(path_).constData(), "tmpfs", 0,
                       QFile::encodeName(options).constData()) == 0;
  }
  ~TmpfsMount() {
    if (mounted_) ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
  }
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;
  bool Mounted() const { return mounted_; }
  // The mounted folder, without a trailing "/".
  QString Path() const { return path_; }

 private:
  QTemporaryDir dir_;
  QString path_;
  bool mounted_ = false;
};

#define REQUIRE_TMPFS(m) \
  if (!(m).Mounted()) GTEST_SKIP() << "mounting a tmpfs is not permitted here"
