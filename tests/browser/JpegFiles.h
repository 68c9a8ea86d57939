#pragma once
// JPEG files made by the file-command tests: TurboJPEG encodes a textured picture of a given
// size, so that every file is distinct and a lossless turn of it can be checked exactly.

#include <turbojpeg.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QString>
#include <vector>

#include "support/JpegFixtures.h"

namespace jpegfiles {

// A picture with a texture that depends on seed; noise makes it compress poorly (a big file).
inline QByteArray Make(int w, int h, int seed = 0, bool noisy = false, int quality = 85) {
  std::vector<unsigned char> px(size_t(w) * h * 3);
  unsigned int state = 2166136261u ^ unsigned(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char* p = &px[(size_t(y) * w + x) * 3];
      unsigned char n = 0;
      if (noisy) {
        state = state * 1664525u + 1013904223u;
        n = static_cast<unsigned char>(state >> 24);
      }
      p[0] = static_cast<unsigned char>((x * 3 + seed * 17) ^ n);
      p[1] = static_cast<unsigned char>((y * 5 + seed * 31) ^ (n >> 1));
      p[2] = static_cast<unsigned char>(((x ^ y) + seed * 7) ^ (n >> 2));
    }
  return testing_support::EncodeJpeg(px, w, h, TJPF_RGB, TJSAMP_420, quality, TJFLAG_ACCURATEDCT);
}

inline bool Write(const QString& path, const QByteArray& data) { return testing_support::WriteFile(path, data); }
inline QByteArray Read(const QString& path) { return testing_support::ReadFile(path); }

// Width and height from the header; false when TurboJPEG cannot read it.
inline bool Size(const QByteArray& data, int* w, int* h) {
  tjhandle t = tjInitDecompress();
  int ss = 0, cs = 0;
  bool ok = tjDecompressHeader3(t, reinterpret_cast<const unsigned char*>(data.constData()),
                                static_cast<unsigned long>(data.size()), w, h, &ss, &cs) == 0;
  tjDestroy(t);
  return ok;
}

// True when the whole picture decodes without an error (a cut-short file fails).
inline bool Decodes(const QByteArray& data) {
  int w = 0, h = 0;
  if (data.isEmpty() || !Size(data, &w, &h)) return false;
  std::vector<unsigned char> px(size_t(w) * h * 3);
  tjhandle t = tjInitDecompress();
  int rc = tjDecompress2(t, reinterpret_cast<const unsigned char*>(data.constData()),
                         static_cast<unsigned long>(data.size()), px.data(), w, 0, h, TJPF_RGB,
                         TJFLAG_STOPONWARNING);
  tjDestroy(t);
  return rc == 0;
}

// Every entry of a folder, hidden ones included, sorted.
inline QStringList Entries(const QString& dir) {
  return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace jpegfiles
