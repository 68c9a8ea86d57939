#include "support/JpegFixtures.h"

#include <turbojpeg.h>

#include <QFile>
#include <cstdint>
#include <sys/time.h>
#include <utime.h>

namespace testing_support {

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
      pos += 2 + len;
      continue;
    }
    Scan s;
    s.marker = pos;
    s.begin = pos + 2 + len;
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
    for (qsizetype i = p - 1; i <= p + count && clean; ++i) clean = uint8_t(out[i]) != 0xFF;
    if (!clean) continue;
    for (qsizetype i = p; i < p + count; ++i) {
      const uint8_t b = uint8_t(out[i]);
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
  t.tm_isdst = -1;
  return mktime(&t);
}

void SetModified(const QString& path, time_t when) {
  struct utimbuf u {when, when};
  ::utime(QFile::encodeName(path).constData(), &u);
}

}  // namespace testing_support
