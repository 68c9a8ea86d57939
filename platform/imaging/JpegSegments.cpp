// The metadata segments a saved JPEG keeps from its source, and the metadata of a picture
// rewritten upright brought in line with it.

#include "platform/imaging/JpegSave.h"

#include <QFileInfo>
#include <cstring>
#include <sys/stat.h>

#include "platform/imaging/Codec.h"
#include "platform/imaging/ImageObject.h"
#include "platform/imaging/Orientation.h"
#include "platform/os/FileName.h"

namespace imaging {
namespace {

// The most header bytes read for the segments: more than any camera writes before its picture.
constexpr qint64 kMaxHeaderBytes = 16 * 1024 * 1024;

enum class Kind { Other, Exif, Xmp, Iptc, Comment, Icc };

bool StartsWith(const uint8_t* p, size_t n, const char* id, size_t idLen) {
  return n >= idLen && std::memcmp(p, id, idLen) == 0;
}

Kind KindOf(uint8_t marker, const uint8_t* payload, size_t n) {
  static const char exif[] = "Exif\0\0";
  static const char xmp[] = "http://ns.adobe.com/xap/1.0/";
  static const char xmpExt[] = "http://ns.adobe.com/xmp/extension/";
  static const char iptc[] = "Photoshop 3.0";
  static const char icc[] = "ICC_PROFILE";
  if (marker == 0xE1 && StartsWith(payload, n, exif, 6)) return Kind::Exif;
  if (marker == 0xE1 && (StartsWith(payload, n, xmp, sizeof xmp) || StartsWith(payload, n, xmpExt, sizeof xmpExt)))
    return Kind::Xmp;
  if (marker == 0xED && StartsWith(payload, n, iptc, sizeof iptc)) return Kind::Iptc;
  if (marker == 0xFE) return Kind::Comment;
  if (marker == 0xE2 && StartsWith(payload, n, icc, sizeof icc)) return Kind::Icc;
  return Kind::Other;
}

// Walks the segments from `from` up to the first scan (or the end), calling f(marker, at,
// length of the whole segment).
template <class F>
void WalkSegments(const QByteArray& data, size_t from, F f) {
  const auto* d = reinterpret_cast<const uint8_t*>(data.constData());
  const size_t n = size_t(data.size());
  size_t pos = from;
  while (pos + 4 <= n && d[pos] == 0xFF) {
    uint8_t marker = d[pos + 1];
    if (marker == 0xFF) {
      ++pos;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
      break;
    const size_t len = (size_t(d[pos + 2]) << 8) | d[pos + 3];
    if (len < 2 || pos + 2 + len > n) break;
    f(marker, pos, 2 + len);
    pos += 2 + len;
  }
}

bool IccIsRgb(const QByteArray& kept) {
  bool rgb = false;
  WalkSegments(kept, 0, [&](uint8_t marker, size_t at, size_t len) {
    const auto* p = reinterpret_cast<const uint8_t*>(kept.constData()) + at + 4;
    if (KindOf(marker, p, len - 4) != Kind::Icc) return;
    // "ICC_PROFILE\0", sequence number, count, then the profile; its colour space at byte 16.
    if (len - 4 >= 14 + 20 && p[12] == 1) rgb = std::memcmp(p + 14 + 16, "RGB ", 4) == 0;
  });
  return rgb;
}

}  // namespace

QString WriteTargetOf(const QString& path) {
  struct stat st;
  if (::lstat(os::PathBytes(path).constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  const QFileInfo info(path);
  const QString canonical = info.canonicalFilePath();
  if (!canonical.isEmpty()) return canonical;
  // A link to a file not there yet: the file it names.
  const QString target = info.symLinkTarget();
  return target.isEmpty() ? path : target;
}

QByteArray ReadKeptSegments(const QString& path) {
  const QByteArray head = ReadJpegHead(path, kMaxHeaderBytes);
  QByteArray kept;
  WalkSegments(head, 2, [&](uint8_t marker, size_t at, size_t len) {
    const auto* p = reinterpret_cast<const uint8_t*>(head.constData()) + at + 4;
    if (KindOf(marker, p, len - 4) != Kind::Other) kept.append(head.constData() + at, qsizetype(len));
  });
  return kept;
}

QByteArray SpliceSegments(const QByteArray& encoded, const QByteArray& kept, int options) {
  const bool rgbIcc = IccIsRgb(kept);
  QByteArray chosen;
  bool exif = false;
  WalkSegments(kept, 0, [&](uint8_t marker, size_t at, size_t len) {
    const auto* p = reinterpret_cast<const uint8_t*>(kept.constData()) + at + 4;
    bool keep = false;
    switch (KindOf(marker, p, len - 4)) {
      case Kind::Exif: keep = (options & kKeepExif) != 0; exif = exif || keep; break;
      case Kind::Xmp: keep = (options & kKeepXmp) != 0; break;
      case Kind::Iptc: keep = (options & kKeepIptc) != 0; break;
      case Kind::Comment: keep = (options & kKeepComments) != 0; break;
      case Kind::Icc: keep = (options & kKeepIcc) != 0 && rgbIcc; break;
      case Kind::Other: break;
    }
    if (keep) chosen.append(kept.constData() + at, qsizetype(len));
  });
  if (chosen.isEmpty()) return encoded;
  // The encoder's output: SOI, its JFIF APP0, then the tables and the picture.
  const auto* d = reinterpret_cast<const uint8_t*>(encoded.constData());
  size_t restAt = 2, app0Len = 0;
  if (encoded.size() > 6 && d[2] == 0xFF && d[3] == 0xE0) {
    app0Len = 2 + ((size_t(d[4]) << 8) | d[5]);
    restAt = 2 + app0Len;
  }
  QByteArray out = encoded.left(2);
  out.reserve(encoded.size() + chosen.size());
  if (!exif && app0Len) out.append(encoded.constData() + 2, qsizetype(app0Len));
  out.append(chosen);
  out.append(encoded.constData() + restAt, encoded.size() - qsizetype(restAt));
  return out;
}

void FixEditedMetadata(QByteArray& jpeg, int width, int height) {
  std::vector<std::pair<size_t, size_t>> exif, xmp;
  WalkSegments(jpeg, 2, [&](uint8_t marker, size_t at, size_t len) {
    const auto* p = reinterpret_cast<const uint8_t*>(jpeg.constData()) + at + 4;
    const Kind k = KindOf(marker, p, len - 4);
    if (k == Kind::Exif) exif.emplace_back(at + 4 + 6, len - 4 - 6);
    if (k == Kind::Xmp) xmp.emplace_back(at + 4, len - 4);
  });
  for (const auto& [at, len] : exif) {
    const QByteArray tiff = jpeg.mid(qsizetype(at), qsizetype(len));
    const QByteArray fixed = ExifAfterEdit(tiff, width, height);
    if (fixed.size() == tiff.size()) std::memcpy(jpeg.data() + at, fixed.constData(), size_t(fixed.size()));
  }
  // XMP writes the orientation as an attribute or an element; a single digit becomes 1 in place.
  for (const auto& [at, len] : xmp) {
    char* p = jpeg.data() + at;
    for (const char* key : {"tiff:Orientation=\"", "tiff:Orientation='", "<tiff:Orientation>"}) {
      const size_t k = std::strlen(key);
      for (size_t i = 0; i + k + 1 < len; ++i) {
        if (std::memcmp(p + i, key, k) == 0 && p[i + k] >= '1' && p[i + k] <= '8' &&
            (i + k + 2 > len || p[i + k + 1] < '0' || p[i + k + 1] > '9'))
          p[i + k] = '1';
      }
    }
  }
}

}  // namespace imaging
