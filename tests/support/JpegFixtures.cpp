#include "support/JpegFixtures.h"

#include <turbojpeg.h>

#include <QFile>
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
