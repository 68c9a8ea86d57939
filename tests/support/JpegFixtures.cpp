/*
 * Makes, alters and measures JPEG data for tests, and writes, reads and dates the files that carry
 * it. Pictures come either from the turbojpeg encoder or from a minimal stream put together
 * segment by segment. The functions that damage, repeat or locate scans share one walk over the
 * markers, and give an empty array or -1 when they find nothing to work on.
 */
#include "support/JpegFixtures.h"

#include <turbojpeg.h>

#include <QFile>
#include <cstdint>
#include <vector>
#include <sys/time.h>
#include <utime.h>

namespace testing_support {

// Rows are taken as packed (a pitch of 0). The library allocates the output because it starts as
// null, so it is copied and then released with tjFree; a failed compression gives an empty array.
QByteArray EncodeJpeg(const std::vector<unsigned char>& pixels, int width, int height, int pixelFormat,
                      int subsampling, int quality, int flags) {
  tjhandle t = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const int rc =
      tjCompress2(t, pixels.data(), width, 0, height, pixelFormat, &out, &size, subsampling, quality, flags);
  tjDestroy(t);
  QByteArray data = rc == 0 ? QByteArray(reinterpret_cast<const char*>(out), qsizetype(size)) : QByteArray();
  tjFree(out);
  return data;
}

namespace {

void Put16(QByteArray& j, int v) {
  j.append(char((v >> 8) & 0xFF));
  j.append(char(v & 0xFF));
}

// The length counts its own two bytes but not the marker: a 65-byte table is written with 67.
void Segment(QByteArray& j, int marker, const QByteArray& body) {
  j.append(char(0xFF));
  j.append(char(marker));
  Put16(j, int(body.size()) + 2);
  j.append(body);
}

}  // namespace

// Every coefficient is coded as zero, which decodes to an even mid-grey, so the size of the data
// follows from the dimensions alone and no pixels are needed. An orientation outside 1 to 8 leaves
// the Exif segment out.
QByteArray FlatJpeg(int width, int height, bool colour, bool progressive, int orientation) {
  QByteArray j("\xFF\xD8", 2);
  if (orientation >= 1 && orientation <= 8) {
    // A little-endian TIFF block with one entry: Orientation (0x0112), SHORT, 1.
    QByteArray exif("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 24);
    exif.append(char(orientation));
    // The SHORT sits in a four-byte little-endian field: its low byte is written above, then its
    // high byte and two of padding.
    exif.append(QByteArray(3, '\0'));
    exif.append(QByteArray(4, '\0'));  // no next directory
    Segment(j, 0xE1, exif);
  }
  QByteArray dqt(1, '\0');
  dqt.append(QByteArray(64, '\x01'));
  Segment(j, 0xDB, dqt);
  const int nf = colour ? 3 : 1;
  QByteArray sof;
  sof.append(char(8));
  Put16(sof, height);
  Put16(sof, width);
  sof.append(char(nf));
  for (int c = 0; c < nf; ++c) {
    sof.append(char(c + 1));
    // Luma sampled two by two against single chroma samples gives 4:2:0.
    sof.append(char(colour && c == 0 ? 0x22 : 0x11));
    sof.append(char(0));
  }
  Segment(j, progressive ? 0xC2 : 0xC0, sof);
  // One code of one bit in each table: the DC difference category 0, and the end of block.
  QByteArray dht;
  // The progressive scan carries DC values only, so it needs no AC table (0x10).
  for (int table : progressive ? std::vector<int>{0x00} : std::vector<int>{0x00, 0x10}) {
    dht.append(char(table));
    dht.append(char(1));
    dht.append(QByteArray(15, '\0'));
    dht.append(char(0));
  }
  Segment(j, 0xC4, dht);
  QByteArray sos;
  sos.append(char(nf));
  for (int c = 0; c < nf; ++c) {
    sos.append(char(c + 1));
    sos.append(char(0));
  }
  sos.append(char(0));
  sos.append(char(progressive ? 0 : 63));
  sos.append(char(0));
  Segment(j, 0xDA, sos);
  // The blocks the scan codes: whole MCUs of six blocks for 4:2:0, single blocks for one component.
  const int64_t blocks = colour ? int64_t((width + 15) / 16) * ((height + 15) / 16) * 6
                                : int64_t((width + 7) / 8) * ((height + 7) / 8);
  // A baseline block takes a DC bit and an end-of-block bit, a progressive one the DC bit alone.
  // An 8x8 grey baseline picture has 2 bits: no whole byte, then 0x3F.
  const int64_t bits = blocks * (progressive ? 1 : 2);
  j.append(QByteArray(qsizetype(bits / 8), '\0'));
  // The last byte's unused bits are ones, as an encoder pads them.
  if (bits % 8) j.append(char((1 << (8 - bits % 8)) - 1));
  j.append("\xFF\xD9", 2);
  return j;
}

QByteArray ClaimSize(QByteArray jpeg, int width, int height) {
  for (qsizetype i = 2; i + 8 < jpeg.size(); ++i) {
    const uint8_t m = uint8_t(jpeg[i + 1]);
    if (uint8_t(jpeg[i]) == 0xFF && (m == 0xC0 || m == 0xC1 || m == 0xC2 || m == 0xC9 || m == 0xCA)) {
      // Past the marker, the length and the precision byte come height and width, high byte first:
      // 300 becomes 0x01 0x2C. Only the first frame header found is changed.
      jpeg[i + 5] = char(height >> 8);
      jpeg[i + 6] = char(height & 0xFF);
      jpeg[i + 7] = char(width >> 8);
      jpeg[i + 8] = char(width & 0xFF);
      break;
    }
  }
  return jpeg;
}

namespace {

struct Scan {
  qsizetype marker = 0;  // the SOS marker
  qsizetype begin = 0;   // its entropy-coded data
  qsizetype end = 0;     // the marker that follows them
};

// The scans of a JPEG, by a plain walk of its markers.
std::vector<Scan> Scans(const QByteArray& j) {
  std::vector<Scan> scans;
  auto at = [&](qsizetype i) { return i < j.size() ? uint8_t(j[i]) : uint8_t(0); };
  qsizetype pos = 2;
  while (pos + 4 <= j.size() && at(pos) == 0xFF) {
    const uint8_t m = at(pos + 1);
    if (m == 0xD9) break;
    const qsizetype len = (qsizetype(at(pos + 2)) << 8) | at(pos + 3);
    if (m != 0xDA) {
      // Skipped by its length, so that 0xFF bytes inside a segment are not read as markers.
      pos += 2 + len;
      continue;
    }
    Scan s;
    s.marker = pos;
    s.begin = pos + 2 + len;
    // 0xFF 0x00 is a stuffed data byte and 0xD0 to 0xD7 are restart markers inside the scan;
    // another marker ends it.
    qsizetype e = s.begin;
    while (e + 1 < j.size() && !(at(e) == 0xFF && at(e + 1) != 0x00 && !(at(e + 1) >= 0xD0 && at(e + 1) <= 0xD7))) ++e;
    s.end = e;
    scans.push_back(s);
    pos = e;
  }
  return scans;
}

}  // namespace

QByteArray DamageScanData(const QByteArray& jpeg, int count) {
  const std::vector<Scan> scans = Scans(jpeg);
  if (scans.empty()) return QByteArray();
  Scan largest = scans[0];
  for (const Scan& s : scans)
    if (s.end - s.begin > largest.end - largest.begin) largest = s;
  QByteArray out = jpeg;
  // From the middle on, the first run of bytes with no 0xFF in or next to it.
  for (qsizetype p = (largest.begin + largest.end) / 2; p + count + 1 < largest.end; ++p) {
    bool clean = true;
    // The neighbours count too, since changing a byte beside 0xFF could make or break a marker.
    for (qsizetype i = p - 1; i <= p + count && clean; ++i) clean = uint8_t(out[i]) != 0xFF;
    if (!clean) continue;
    for (qsizetype i = p; i < p + count; ++i) {
      const uint8_t b = uint8_t(out[i]);
      // 0xA5 would turn into 0xFF, so it becomes 0x96 instead; the byte changes either way.
      out[i] = char((b ^ 0x5A) == 0xFF ? b ^ 0x33 : b ^ 0x5A);
    }
    return out;
  }
  return QByteArray();
}

QByteArray RepeatLastScan(const QByteArray& jpeg, int extra) {
  const std::vector<Scan> scans = Scans(jpeg);
  if (scans.empty()) return QByteArray();
  const Scan& last = scans.back();
  // The copy runs from the SOS marker to the end of its data, so each repeat is a complete scan
  // placed before whatever followed the last one.
  const QByteArray scan = jpeg.mid(last.marker, last.end - last.marker);
  return jpeg.left(last.end) + scan.repeated(extra) + jpeg.mid(last.end);
}

qsizetype ScanDataStart(const QByteArray& jpeg) {
  const std::vector<Scan> scans = Scans(jpeg);
  return scans.empty() ? -1 : scans[0].begin;
}

bool WriteFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return f.write(data) == data.size();
}

QByteArray ReadFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray();
  return f.readAll();
}

time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
  struct tm t {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  // Leaves it to mktime to find whether daylight saving applies at that date.
  t.tm_isdst = -1;
  return mktime(&t);
}

void SetModified(const QString& path, time_t when) {
  struct utimbuf u {when, when};
  ::utime(QFile::encodeName(path).constData(), &u);
}

}  // namespace testing_support
