// Feeds any bytes to the whole decode path of a picture file, as image mode and the thumbnails
// take it: the file's header walk, then the file streamed to the decoder block by block, at each
// DCT scale, with and without a progress callback that may cancel. The bytes are a file in memory
// (a memfd opened by its /proc path), so nothing touches the disk. A refusal is an answer; a
// crash, a hang, a picture of another size than the header's, or an allocation beyond the pixel
// limit is a finding.

#include <sys/mman.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "JpegInputs.h"
#include "platform/imaging/Codec.h"

namespace {

// The bytes as a file; its path stays valid while the descriptor is open.
struct MemoryFile {
  explicit MemoryFile(const QByteArray& bytes) {
    fd = ::memfd_create("fuzz_decode", MFD_CLOEXEC);
    if (fd < 0) __builtin_trap();
    qsizetype done = 0;
    while (done < bytes.size()) {
      const ssize_t w = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
      if (w <= 0) __builtin_trap();
      done += w;
    }
    path = QStringLiteral("/proc/self/fd/%1").arg(fd);
  }
  ~MemoryFile() { ::close(fd); }
  int fd = -1;
  QString path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* rawData, size_t rawSize) {
  using namespace imaging;
  if (rawSize < 2) return 0;
  // The first byte picks the scale and the progress mode; the rest is the file.
  const uint8_t mode = rawData[0];
  const QByteArray input = fuzz_inputs::Splice(rawData + 1, rawSize - 1);
  HeaderInfo h;
  if (!fuzz_inputs::ProbeSmall(input, &h)) return 0;
  const MemoryFile file(input);
  const int scale = 1 << (mode & 3);
  try {
    QImage picture;
    if (mode & 4) {
      int calls = 0;
      const int stopAt = (mode >> 3) ? (mode >> 3) : 1000000;
      picture = DecodeJpegFile(file.path, scale, [&calls, stopAt](int, bool& cancel) { cancel = ++calls > stopAt; });
    } else {
      picture = DecodeJpegFile(file.path, scale);
    }
    // The picture comes out upright, as its orientation shows it.
    const int w = (h.shownWidth() + scale - 1) / scale, hh = (h.shownHeight() + scale - 1) / scale;
    if (picture.width() != w || picture.height() != hh || picture.format() != QImage::Format_RGB32) __builtin_trap();
  } catch (const ImagingError&) {
  }
  return 0;
}
