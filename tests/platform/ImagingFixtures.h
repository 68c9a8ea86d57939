#pragma once
// Small JPEG fixtures made by the tests themselves: TurboJPEG encodes a picture with known
// regions, Exiv2 writes EXIF into it, and a few helpers splice markers or damage bytes.

#include <gtest/gtest.h>
#include <turbojpeg.h>
#include <cstdio>
#include <jpeglib.h>
#include <exiv2/exiv2.hpp>

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/imaging/Codec.h"
#include "support/JpegFixtures.h"

namespace fixtures {

// The test picture: the left half pure red, the right half a gradient with texture, so that
// channel order, orientation and block contents can all be checked.
inline std::vector<unsigned char> Pattern(int w, int h, int channels = 3) {
  std::vector<unsigned char> px(size_t(w) * h * channels);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      unsigned char* p = &px[(size_t(y) * w + x) * channels];
      unsigned char r, g, b;
      if (x < w / 2) {
        r = 255, g = 0, b = 0;
      } else {
        r = (unsigned char)((x * 7 + y * 3) & 0xFF);
        g = (unsigned char)((y * 5) & 0xFF);
        b = (unsigned char)(((x ^ y) * 13) & 0xFF);
      }
      if (channels == 3) {
        p[0] = r, p[1] = g, p[2] = b;
      } else if (channels == 1) {
        p[0] = (unsigned char)((r * 3 + g * 6 + b) / 10);
      } else {  // CMYK stored inverted, as Adobe applications write it
        int k = 255 - std::max({r, g, b});
        int c = std::max(0, 255 - r - k), m = std::max(0, 255 - g - k), ye = std::max(0, 255 - b - k);
        p[0] = (unsigned char)(255 - c);
        p[1] = (unsigned char)(255 - m);
        p[2] = (unsigned char)(255 - ye);
        p[3] = (unsigned char)(255 - k);
      }
    }
  }
  return px;
}

enum class Kind { Color420, Color444, Progressive, Grey, Cmyk };

inline QByteArray MakeJpeg(int w, int h, Kind kind = Kind::Color420, int quality = 90) {
  switch (kind) {
    case Kind::Grey:
      return testing_support::EncodeJpeg(Pattern(w, h, 1), w, h, TJPF_GRAY, TJSAMP_GRAY, quality);
    case Kind::Cmyk:
      return testing_support::EncodeJpeg(Pattern(w, h, 4), w, h, TJPF_CMYK, TJSAMP_444, quality);
    default:
      return testing_support::EncodeJpeg(Pattern(w, h, 3), w, h, TJPF_RGB,
                                         kind == Kind::Color444 ? TJSAMP_444 : TJSAMP_420, quality,
                                         kind == Kind::Progressive ? TJFLAG_PROGRESSIVE : 0);
  }
}

inline bool WriteBytes(const QString& path, const QByteArray& data) { return testing_support::WriteFile(path, data); }
inline QByteArray ReadBytes(const QString& path) { return testing_support::ReadFile(path); }

// Writes EXIF into a JPEG held in memory through Exiv2; fill sets the tags.
inline QByteArray WithExif(const QByteArray& jpeg, const std::function<void(Exiv2::ExifData&)>& fill) {
  auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(jpeg.constData()), long(jpeg.size()));
  Exiv2::ExifData exif;
  fill(exif);
  image->setExifData(exif);
  image->writeMetadata();
  Exiv2::BasicIo& io = image->io();
  io.open();
  QByteArray out(qsizetype(io.size()), 0);
  io.read(reinterpret_cast<Exiv2::byte*>(out.data()), long(out.size()));
  io.close();
  return out;
}

// Inserts a marker segment right after SOI.
inline QByteArray InsertSegment(const QByteArray& jpeg, uint8_t marker, const QByteArray& payload) {
  QByteArray seg;
  seg.append(char(0xFF));
  seg.append(char(marker));
  const int len = int(payload.size()) + 2;
  seg.append(char((len >> 8) & 0xFF));
  seg.append(char(len & 0xFF));
  seg.append(payload);
  return jpeg.left(2) + seg + jpeg.mid(2);
}

// An APP1 "Exif" segment holding a raw TIFF block.
inline QByteArray InsertExifBlock(const QByteArray& jpeg, const QByteArray& tiff) {
  return InsertSegment(jpeg, 0xE1, QByteArray("Exif\0\0", 6) + tiff);
}

// Sets the frame header's height and width.
inline QByteArray PatchSize(QByteArray jpeg, int w, int h) {
  for (qsizetype i = 2; i + 9 < jpeg.size(); ++i) {
    const uint8_t m = uint8_t(jpeg[i + 1]);
    if (uint8_t(jpeg[i]) == 0xFF && (m == 0xC0 || m == 0xC1 || m == 0xC2)) {
      jpeg[i + 5] = char((h >> 8) & 0xFF);
      jpeg[i + 6] = char(h & 0xFF);
      jpeg[i + 7] = char((w >> 8) & 0xFF);
      jpeg[i + 8] = char(w & 0xFF);
      break;
    }
  }
  return jpeg;
}

// A photograph-like picture, w x h: gradients under noise of the given amplitude (0: none), so
// that most blocks keep some of their coefficients, more the louder the noise.
inline std::vector<unsigned char> NoisyPattern(int w, int h, int noise, int channels = 3) {
  std::vector<unsigned char> px(size_t(w) * h * channels);
  uint32_t state = 12345u;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      state = state * 1664525u + 1013904223u;
      const int n = noise ? int((state >> 16) % uint32_t(noise)) : 0;
      unsigned char* p = &px[(size_t(y) * w + x) * channels];
      const int base[4] = {x / 16, y / 12 + x / 40, (x + y) / 24, (x * 3 + y) / 32};
      for (int c = 0; c < channels; ++c) p[c] = static_cast<unsigned char>(base[c] + n);
    }
  }
  return px;
}

// How libjpeg codes a picture beyond what TurboJPEG's encoder offers.
struct LibjpegCoding {
  int quality = 90;
  int lumaH = 2, lumaV = 2;  // the first component's sampling (colour pictures)
  bool grey = false;
  bool optimised = false;         // Huffman tables made for the picture
  bool scanPerComponent = false;  // sequential, one scan for each component
  bool progressive = false;
};

// NoisyPattern(w, h, noise) coded by libjpeg as `how` says.
inline QByteArray LibjpegJpeg(int w, int h, int noise, const LibjpegCoding& how) {
  const int channels = how.grey ? 1 : 3;
  const std::vector<unsigned char> px = NoisyPattern(w, h, noise, channels);
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = JDIMENSION(w);
  c.image_height = JDIMENSION(h);
  c.input_components = channels;
  c.in_color_space = how.grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, how.quality, TRUE);
  c.optimize_coding = how.optimised ? TRUE : FALSE;
  if (!how.grey) {
    c.comp_info[0].h_samp_factor = how.lumaH;
    c.comp_info[0].v_samp_factor = how.lumaV;
  }
  jpeg_scan_info scans[3];
  if (how.scanPerComponent) {
    for (int i = 0; i < channels; ++i) {
      scans[i] = jpeg_scan_info{};
      scans[i].comps_in_scan = 1;
      scans[i].component_index[0] = i;
      scans[i].Ss = 0;
      scans[i].Se = DCTSIZE2 - 1;
    }
    c.scan_info = scans;
    c.num_scans = channels;
  }
  if (how.progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&px[size_t(c.next_scanline) * size_t(w) * size_t(channels)]);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  QByteArray jpeg(reinterpret_cast<const char*>(out), qsizetype(size));
  jpeg_destroy_compress(&c);
  std::free(out);
  return jpeg;
}

// A grey JPEG 8 pixels wide and `blocks` blocks (of 8 x 8) high whose Huffman table codes an
// AC coefficient of 11 bits (2047), more than baseline coding allows, in its last block (the
// others are flat): it decodes without a warning, but no encoder can write it again.
inline QByteArray WideCoefficientJpeg(int blocks = 1) {
  auto segment = [](uint8_t marker, const QByteArray& payload) {
    const int len = int(payload.size()) + 2;
    return QByteArray("\xFF", 1) + char(marker) + char(len >> 8) + char(len & 0xFF) + payload;
  };
  const int height = 8 * blocks;
  const QByteArray dqt = QByteArray(1, '\0') + QByteArray(64, '\1');
  const QByteArray sof = QByteArray("\x08", 1) + char(height >> 8) + char(height & 0xFF) + QByteArray("\x00\x08\x01\x01\x11\x00", 6);
  const QByteArray dcTable = QByteArray(1, '\x00') + QByteArray(1, '\x01') + QByteArray(15, '\0') + QByteArray(1, '\x00');
  // Two AC codes: "0" for run 0 size 11, "10" for the end of the block.
  const QByteArray acTable = QByteArray(1, '\x10') + QByteArray("\x01\x01", 2) + QByteArray(14, '\0') +
                             QByteArray("\x0B\x00", 2);
  const QByteArray sos("\x01\x01\x00\x00\x3F\x00", 6);
  // A flat block: DC "0", end of block "10". The last: DC "0"; AC "0" and 11 one-bits (2047);
  // end of block "10". Padded with one-bits, a 0xFF data byte stuffed with 0x00.
  std::string bits;
  for (int b = 1; b < blocks; ++b) bits += "010";
  bits += "00" + std::string(11, '1') + "10";
  while (bits.size() % 8) bits += '1';
  QByteArray scan;
  for (size_t i = 0; i < bits.size(); i += 8) {
    const char byte = char(std::stoi(bits.substr(i, 8), nullptr, 2));
    scan.append(byte);
    if (uint8_t(byte) == 0xFF) scan.append('\0');
  }
  return QByteArray("\xFF\xD8", 2) + segment(0xDB, dqt) + segment(0xC0, sof) + segment(0xC4, dcTable) +
         segment(0xC4, acTable) + segment(0xDA, sos) + scan + QByteArray("\xFF\xD9", 2);
}

// A decode with TurboJPEG's fast (per-block) upsampling, for exact block comparisons.
inline QImage DecodeBlocks(const QByteArray& jpeg) {
  tjhandle t = tjInitDecompress();
  int w = 0, h = 0, ss = 0, cs = 0;
  QImage img;
  if (tjDecompressHeader3(t, reinterpret_cast<const unsigned char*>(jpeg.constData()), (unsigned long)jpeg.size(), &w,
                          &h, &ss, &cs) == 0) {
    img = QImage(w, h, QImage::Format_RGB32);
    if (tjDecompress2(t, reinterpret_cast<const unsigned char*>(jpeg.constData()), (unsigned long)jpeg.size(),
                      img.bits(), w, int(img.bytesPerLine()), h, TJPF_BGRX, TJFLAG_FASTUPSAMPLE) != 0) {
      img = QImage();
    }
  }
  tjDestroy(t);
  return img;
}

// A test that writes its files into a folder of its own, removed with it.
class FolderTest : public ::testing::Test {
 protected:
  // The path of the file `name` in the folder.
  QString Path(const QString& name) const { return dir.path() + "/" + name; }
  // Writes data to the file `name` in the folder; its path.
  QString Write(const QString& name, const QByteArray& data) {
    const QString path = Path(name);
    EXPECT_TRUE(WriteBytes(path, data));
    return path;
  }
  QTemporaryDir dir;
};

// The description of the failure a call throws, or "" when it does not throw.
template <typename F>
QString FailureOf(F&& f) {
  try {
    f();
  } catch (const imaging::ImagingError& e) {
    return e.Description();
  }
  return QString();
}

}  // namespace fixtures
