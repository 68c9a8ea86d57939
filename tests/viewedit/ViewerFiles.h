#pragma once
// Picture files for the viewer tests: plain colour fields of a given size, the outside files a
// folder may hold instead of a picture, and a record of every file's bytes and times to show
// that looking at pictures changes none of them.

#include <turbojpeg.h>

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <sys/stat.h>
#include <vector>

#include "JpegFixtures.h"
#include "platform/os/FileName.h"

namespace viewer_files {

// A w x h JPEG of one colour.
inline QByteArray Plain(int w, int h, QRgb color) {
  std::vector<unsigned char> px(size_t(w) * size_t(h) * 3);
  for (size_t i = 0; i < px.size(); i += 3) {
    px[i] = (unsigned char)qRed(color);
    px[i + 1] = (unsigned char)qGreen(color);
    px[i + 2] = (unsigned char)qBlue(color);
  }
  return testing_support::EncodeJpeg(px, w, h, TJPF_RGB, TJSAMP_444, 95);
}

inline bool Write(const QString& path, const QByteArray& data) { return testing_support::WriteFile(path, data); }

// A header whose frame claims width x height, on the data of a small picture.
inline QByteArray ClaimingSize(int width, int height) {
  return testing_support::ClaimSize(Plain(16, 16, qRgb(90, 90, 90)), width, height);
}

// Every file of a folder: its bytes, its modified time and its status-change time (nanoseconds).
struct FileState {
  QByteArray bytes;
  long long mtime = 0, ctime = 0;
  bool operator==(const FileState&) const = default;
};

inline QMap<QString, FileState> Snapshot(const QString& dir) {
  QMap<QString, FileState> out;
  for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
    const QString path = dir + "/" + name;
    FileState s;
    s.bytes = testing_support::ReadFile(path);
    struct stat st {};
    if (::stat(os::PathBytes(path).constData(), &st) == 0) {
      s.mtime = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
      s.ctime = (long long)st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
    }
    out.insert(name, s);
  }
  return out;
}

}  // namespace viewer_files
