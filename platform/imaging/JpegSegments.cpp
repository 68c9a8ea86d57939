// The metadata segments a saved JPEG keeps from its source, and the metadata of a picture
// rewritten upright brought in line with it.

#include "platform/imaging/JpegSave.h"

#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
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

namespace {

// The properties of an XMP packet that say how the picture lies and how large it is, with the
// value each takes for an upright picture of width x height; size marks the pixel sizes.
struct XmpField {
  const char* name;
  int value;
  bool size;
};

bool XmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// One value of the packet to be replaced: [at, at + length) becomes text, or, where the property
// has to go, [removeAt, removeAt + removeLength) goes.
struct XmpEdit {
  size_t at = 0, length = 0, removeAt = 0, removeLength = 0;
  QByteArray text;
  bool size = false;
};

// Where name stands as an attribute (name="v" or name='v') or as a simple element
// (<name>v</name>) in the packet p[0, n): the spans of the values, in packet order.
void FindXmpValues(const char* p, size_t n, const XmpField& f, std::vector<XmpEdit>* edits) {
  const size_t k = std::strlen(f.name);
  for (size_t i = 1; i + k < n; ++i) {
    if (std::memcmp(p + i, f.name, k) != 0) continue;
    XmpEdit e;
    e.text = QByteArray::number(f.value);
    e.size = f.size;
    size_t j = i + k;
    if (p[i - 1] == '<' && p[j] == '>') {
      const size_t start = j + 1;
      size_t end = start;
      while (end < n && p[end] != '<') ++end;
      const std::string close = std::string("</") + f.name + ">";
      if (end + close.size() > n || std::memcmp(p + end, close.data(), close.size()) != 0) continue;
      e.at = start, e.length = end - start;
      e.removeAt = i - 1, e.removeLength = end + close.size() - (i - 1);
    } else if (XmlSpace(p[i - 1])) {
      while (j < n && XmlSpace(p[j])) ++j;
      if (j >= n || p[j] != '=') continue;
      ++j;
      while (j < n && XmlSpace(p[j])) ++j;
      if (j >= n || (p[j] != '"' && p[j] != '\'')) continue;
      const char quote = p[j];
      const size_t start = j + 1;
      size_t end = start;
      while (end < n && p[end] != quote && p[end] != '<') ++end;
      if (end >= n || p[end] != quote) continue;
      e.at = start, e.length = end - start;
      e.removeAt = i, e.removeLength = end + 1 - i;
    } else {
      continue;
    }
    edits->push_back(e);
    i = e.at + e.length;
  }
}

}  // namespace

QByteArray XmpAfterRewrite(const QByteArray& payload, int width, int height) {
  static const char id[] = "http://ns.adobe.com/xap/1.0/";  // with its NUL
  if (!StartsWith(reinterpret_cast<const uint8_t*>(payload.constData()), size_t(payload.size()), id, sizeof id))
    return payload;
  const char* p = payload.constData() + sizeof id;
  const size_t n = size_t(payload.size()) - sizeof id;
  const XmpField fields[] = {{"tiff:Orientation", 1, false},
                             {"exif:PixelXDimension", width, true},
                             {"exif:PixelYDimension", height, true},
                             {"tiff:ImageWidth", width, true},
                             {"tiff:ImageLength", height, true}};
  std::vector<XmpEdit> edits;
  for (const XmpField& f : fields) FindXmpValues(p, n, f, &edits);
  if (edits.empty()) return payload;
  std::sort(edits.begin(), edits.end(), [](const XmpEdit& a, const XmpEdit& b) { return a.at < b.at; });

  // The padding writers leave before the packet's end, for edits like these: taken from where a
  // value grows, given back where one shrinks, so that the segment keeps its length.
  const QByteArray trailer("<?xpacket end=");
  const qsizetype end = QByteArray::fromRawData(p, qsizetype(n)).lastIndexOf(trailer);
  size_t padAt = n, padding = 0;
  if (end >= 0) {
    padAt = size_t(end);
    while (padAt > 0 && XmlSpace(p[padAt - 1])) --padAt, ++padding;
  }

  int64_t growth = 0;
  for (const XmpEdit& e : edits) growth += int64_t(e.text.size()) - int64_t(e.length);
  // A segment that cannot grow that far keeps its size properties only where their new values
  // fit in place; the others are dropped, as a size that no longer holds is worse than none.
  const bool drop = growth > int64_t(padding) && size_t(payload.size()) + size_t(growth) - padding > kMaxSegmentPayload;
  growth = 0;
  QByteArray packet;
  packet.reserve(qsizetype(n) + 64);
  size_t from = 0;
  for (const XmpEdit& e : edits) {
    if (drop && e.size && size_t(e.text.size()) > e.length) {
      packet.append(p + from, qsizetype(e.removeAt - from));
      from = e.removeAt + e.removeLength;
      growth -= int64_t(e.removeLength);
      continue;
    }
    packet.append(p + from, qsizetype(e.at - from));
    packet.append(e.text);
    from = e.at + e.length;
    growth += int64_t(e.text.size()) - int64_t(e.length);
  }
  // The rest of the packet, up to its padding, the padding made up for the change, and its end.
  const size_t restEnd = std::max(from, padAt);
  packet.append(p + from, qsizetype(restEnd - from));
  const size_t kept = growth >= int64_t(padding) ? 0 : size_t(int64_t(padding) - growth);
  if (end >= 0) {
    // The padding's own bytes up to the trailer (a writer's last line break stays), spaces before
    // them for what it gains.
    if (kept > padding) packet.append(QByteArray(qsizetype(kept - padding), ' '));
    const size_t keptAt = size_t(end) - std::min(kept, padding);
    packet.append(p + keptAt, qsizetype(n - keptAt));
  } else {
    packet.append(p + restEnd, qsizetype(n - restEnd));
  }
  // (Only an orientation written as an empty value could still grow past the limit.)
  if (sizeof id + size_t(packet.size()) > kMaxSegmentPayload) return payload;
  return payload.left(sizeof id) + packet;
}

void FixEditedMetadata(QByteArray& jpeg, int width, int height) {
  std::vector<std::pair<size_t, size_t>> exif, xmp;
  WalkSegments(jpeg, 2, [&](uint8_t marker, size_t at, size_t len) {
    const auto* p = reinterpret_cast<const uint8_t*>(jpeg.constData()) + at + 4;
    const Kind k = KindOf(marker, p, len - 4);
    if (k == Kind::Exif) exif.emplace_back(at + 4 + 6, len - 4 - 6);
    if (k == Kind::Xmp) xmp.emplace_back(at, len);
  });
  for (const auto& [at, len] : exif) {
    const QByteArray tiff = jpeg.mid(qsizetype(at), qsizetype(len));
    const QByteArray fixed = ExifAfterEdit(tiff, width, height);
    if (fixed.size() == tiff.size()) std::memcpy(jpeg.data() + at, fixed.constData(), size_t(fixed.size()));
  }
  // From the last segment back, so that one whose length changes leaves the places of those
  // before it as they were found.
  for (auto it = xmp.rbegin(); it != xmp.rend(); ++it) {
    const auto [at, len] = *it;
    const QByteArray payload = jpeg.mid(qsizetype(at + 4), qsizetype(len - 4));
    const QByteArray fixed = XmpAfterRewrite(payload, width, height);
    if (fixed == payload) continue;
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char((fixed.size() + 2) >> 8)).append(char((fixed.size() + 2) & 0xFF)).append(fixed);
    jpeg.replace(qsizetype(at), qsizetype(len), segment);
  }
}

}  // namespace imaging
