// What a turned, cut or saved file says about its picture: after the rotate of the main window
// and the batch (RotatePipeline, and the window's command itself), the editor's lossless save and
// crop (Utilities().LosslessCrop)
// and the editor's save of a picture it has turned upright (Saver), the EXIF and XMP orientation
// is 1 and every pixel size they hold is the size of the picture written. Each file is read back
// by Exiv2 and held against the picture as decoded.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <exiv2/exiv2.hpp>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "../platform/ImagingFixtures.h"
#include "BrowserFixture.h"
#include "JpegFiles.h"
#include "browser/RotatePipeline.h"
#include "platform/imaging/Codec.h"
#include "platform/imaging/ImageObject.h"

namespace {

enum class Entry { RotateRight, RotateLeft, CropWhole, CropPart, EditorSave };

const char* NameOf(Entry e) {
  switch (e) {
    case Entry::RotateRight: return "RotateRight";
    case Entry::RotateLeft: return "RotateLeft";
    case Entry::CropWhole: return "LosslessSaveWhole";
    case Entry::CropPart: return "LosslessCrop";
    case Entry::EditorSave: return "EditorSave";
  }
  return "?";
}

const Entry kEntries[] = {Entry::RotateRight, Entry::RotateLeft, Entry::CropWhole, Entry::CropPart, Entry::EditorSave};

// The file source after the entry point has written it, and its picture's size as decoded.
struct Written {
  QByteArray bytes;
  QSize size;
};

Written WriteThrough(Entry entry, const QByteArray& source) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/photo.jpg", out = dir.path() + "/out.jpg";
  EXPECT_TRUE(fixtures::WriteBytes(path, source));
  const QSize shown = imaging::DecodeJpeg(source).size();
  switch (entry) {
    case Entry::RotateRight:
    case Entry::RotateLeft: {
      RotatePipeline pipeline({path}, entry == Entry::RotateRight ? imaging::kTransformRotate90
                                                                  : imaging::kTransformRotate270, 1);
      const RotatePipeline::Result r = pipeline.Commit(0);
      EXPECT_TRUE(r.ok) << r.error.toStdString();
      pipeline.Finish({});
      break;
    }
    case Entry::CropWhole:
    case Entry::CropPart: {
      const QRect cut = entry == Entry::CropWhole ? QRect(QPoint(0, 0), shown)
                                                  : QRect(9, 5, shown.width() - 20, shown.height() - 14);
      imaging::ImageObject o;
      o.Utilities().LosslessCrop(path, out, cut.x(), cut.y(), cut.width(), cut.height(), 0, 0, true);
      break;
    }
    case Entry::EditorSave: {
      imaging::ImageObject o;
      o.Loader().LoadFile(path);
      o.SetJpegQuality(90);
      o.SetSaveOptions(0x3FFF);
      o.Saver().WriteFile(out, imaging::kFormatJpeg, 0, true);
      break;
    }
  }
  Written w;
  w.bytes = fixtures::ReadBytes(entry == Entry::RotateRight || entry == Entry::RotateLeft ? path : out);
  // Stored as shown (orientation 1, checked below): the decoded picture and the frame agree.
  w.size = imaging::DecodeJpeg(w.bytes).size();
  int fw = 0, fh = 0;
  EXPECT_TRUE(jpegfiles::Size(w.bytes, &fw, &fh));
  EXPECT_EQ(w.size, QSize(fw, fh));
  return w;
}

std::unique_ptr<Exiv2::Image> Open(const QByteArray& jpeg) {
  auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(jpeg.constData()), long(jpeg.size()));
  image->readMetadata();
  return std::unique_ptr<Exiv2::Image>(image.release());
}

std::optional<long> ExifTag(const Exiv2::Image& image, const char* key) {
  const Exiv2::ExifData& e = image.exifData();
  const auto it = e.findKey(Exiv2::ExifKey(key));
  if (it == e.end()) return std::nullopt;
  return it->toLong();
}

std::optional<long> XmpTag(const Exiv2::Image& image, const char* key) {
  const Exiv2::XmpData& x = image.xmpData();
  const auto it = x.findKey(Exiv2::XmpKey(key));
  if (it == x.end()) return std::nullopt;
  return it->toLong();
}

QByteArray Segment(uint8_t marker, const QByteArray& payload) {
  const int len = int(payload.size()) + 2;
  return QByteArray("\xFF", 1) + char(marker) + char(len >> 8) + char(len & 0xFF) + payload;
}

// The JPEG with segment put right after its start, or after its JFIF block.
QByteArray Insert(const QByteArray& jpeg, const QByteArray& segment, bool first) {
  qsizetype at = 2;
  if (!first && uint8_t(jpeg[3]) == 0xE0) at += 2 + ((qsizetype(uint8_t(jpeg[4])) << 8) | uint8_t(jpeg[5]));
  return jpeg.left(at) + segment + jpeg.mid(at);
}

const char kXmpId[] = "http://ns.adobe.com/xap/1.0/";  // with its NUL

// The lengths of the file's XMP segments (their payloads, id included).
std::vector<int> XmpLengths(const QByteArray& jpeg) {
  std::vector<int> lengths;
  qsizetype pos = 2;
  while (pos + 4 <= jpeg.size() && uint8_t(jpeg[pos]) == 0xFF && uint8_t(jpeg[pos + 1]) != 0xDA) {
    const int len = (int(uint8_t(jpeg[pos + 2])) << 8) | uint8_t(jpeg[pos + 3]);
    if (uint8_t(jpeg[pos + 1]) == 0xE1 && jpeg.mid(pos + 4, sizeof kXmpId) == QByteArray(kXmpId, sizeof kXmpId))
      lengths.push_back(len - 2);
    pos += 2 + len;
  }
  return lengths;
}

// ---------------------------------------------------------------------------------------------
// EXIF pixel size

struct ExifCase {
  bool exifFirst, bigEndian, thumbnail, sizeUnlike, trimmed;
  int orientation;
};

ExifCase ExifCaseOf(const std::tuple<bool, bool, bool, bool, bool, int>& t) {
  return {std::get<0>(t), std::get<1>(t), std::get<2>(t), std::get<3>(t), std::get<4>(t), std::get<5>(t)};
}

// A camera file: a 4:2:0 picture (its size a whole number of blocks, or not), the EXIF block
// before the JFIF block or after it, in either byte order, with or without a thumbnail, its pixel
// size that of the picture or not.
QByteArray CameraFile(const ExifCase& c) {
  const int w = c.trimmed ? 70 : 64, h = c.trimmed ? 50 : 48;
  Exiv2::ExifData e;
  e["Exif.Image.Make"] = "Lumora Test Camera";
  e["Exif.Image.Orientation"] = uint16_t(c.orientation);
  e["Exif.Photo.PixelXDimension"] = uint32_t(c.sizeUnlike ? 4032 : w);
  e["Exif.Photo.PixelYDimension"] = uint32_t(c.sizeUnlike ? 3024 : h);
  if (c.thumbnail) {
    const QByteArray small = jpegfiles::Make(16, 12, 5);
    Exiv2::ExifThumb(e).setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(small.constData()), long(small.size()));
  }
  Exiv2::Blob blob;
  Exiv2::ExifParser::encode(blob, c.bigEndian ? Exiv2::bigEndian : Exiv2::littleEndian, e);
  const QByteArray tiff(reinterpret_cast<const char*>(blob.data()), qsizetype(blob.size()));
  return Insert(jpegfiles::Make(w, h, 3), Segment(0xE1, QByteArray("Exif\0\0", 6) + tiff), c.exifFirst);
}

// The file's EXIF, read back: upright, the size of its picture, the rest kept.
void ExpectExifSaysItsPicture(const Written& w) {
  ASSERT_FALSE(w.size.isEmpty());
  const auto image = Open(w.bytes);
  EXPECT_EQ(ExifTag(*image, "Exif.Image.Orientation"), 1);
  EXPECT_EQ(ExifTag(*image, "Exif.Photo.PixelXDimension"), w.size.width());
  EXPECT_EQ(ExifTag(*image, "Exif.Photo.PixelYDimension"), w.size.height());
  const auto make = image->exifData().findKey(Exiv2::ExifKey("Exif.Image.Make"));
  ASSERT_NE(make, image->exifData().end());
  EXPECT_EQ(make->toString(), "Lumora Test Camera");
}

class ExifPixelSize : public ::testing::TestWithParam<std::tuple<bool, bool, bool, bool, bool, int>> {};

TEST_P(ExifPixelSize, EveryWrittenFileSaysTheSizeOfItsPicture) {
  const ExifCase c = ExifCaseOf(GetParam());
  const QByteArray source = CameraFile(c);
  {
    // The fixture is what its name says.
    const auto image = Open(source);
    ASSERT_EQ(uint8_t(source[3]) == 0xE1, c.exifFirst);
    ASSERT_EQ(image->byteOrder(), c.bigEndian ? Exiv2::bigEndian : Exiv2::littleEndian);
    ASSERT_EQ(Exiv2::ExifThumbC(image->exifData()).copy().size_ > 0, c.thumbnail);
  }
  for (const Entry entry : kEntries) {
    SCOPED_TRACE(NameOf(entry));
    ExpectExifSaysItsPicture(WriteThrough(entry, source));
  }
}

std::string ExifCaseName(const testing::TestParamInfo<std::tuple<bool, bool, bool, bool, bool, int>>& info) {
  const ExifCase c = ExifCaseOf(info.param);
  return std::string(c.exifFirst ? "ExifFirst" : "JfifFirst") + (c.bigEndian ? "_BigEndian" : "_LittleEndian") +
         (c.thumbnail ? "_Thumbnail" : "_NoThumbnail") + (c.sizeUnlike ? "_SizeUnlike" : "_SizeAlike") +
         (c.trimmed ? "_Trimmed" : "_WholeBlocks") + "_Orientation" + std::to_string(c.orientation);
}

INSTANTIATE_TEST_SUITE_P(Files, ExifPixelSize,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool(), ::testing::Bool(), ::testing::Bool(),
                                            ::testing::Bool(), ::testing::Values(1, 6)),
                         ExifCaseName);

// ---------------------------------------------------------------------------------------------
// XMP orientation and pixel size

struct XmpCase {
  const char* name;
  bool elements;     // the properties as elements, else as attributes
  bool padding;      // the packet ends in padding before its trailer
  int orientation;   // of EXIF and XMP alike
  bool full = false; // the segment at its limit, without padding, its width given as 1 (which must grow)
};

void PrintTo(const XmpCase& c, std::ostream* os) { *os << c.name; }

// The XMP segment of a file of w x h with orientation o, as a writer lays it out.
QByteArray XmpSegment(const XmpCase& c, int w, int h) {
  const std::string ws = c.full ? "1" : std::to_string(w), hs = std::to_string(h), o = std::to_string(c.orientation);
  std::string props, attrs;
  const std::pair<const char*, std::string> values[] = {{"tiff:Orientation", o},
                                                        {"tiff:ImageWidth", ws},
                                                        {"tiff:ImageLength", hs},
                                                        {"exif:PixelXDimension", ws},
                                                        {"exif:PixelYDimension", hs}};
  for (const auto& [name, value] : values) {
    if (c.elements) props += std::string("   <") + name + ">" + value + "</" + name + ">\n";
    else attrs += std::string("\n    ") + name + "=\"" + value + "\"";
  }
  std::string packet =
      "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "  <rdf:Description rdf:about=\"\" xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\"\n"
      "    xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"" +
      attrs + ">\n" + props +
      "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Harbour</rdf:li></rdf:Alt></dc:title>\n";
  const std::string tail = "  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>";
  const std::string trailer = "<?xpacket end=\"w\"?>";
  if (c.full) {
    // A description long enough to bring the segment to its limit less one byte.
    const size_t room = 65533 - sizeof kXmpId - 1;
    const std::string open = "   <dc:source>", close = "</dc:source>\n";
    const size_t fixed = packet.size() + open.size() + close.size() + tail.size() + trailer.size();
    packet += open + std::string(room - fixed, 'a') + close;
  }
  packet += tail;
  if (c.padding) for (int i = 0; i < 20; ++i) packet += "\n" + std::string(99, ' ');
  packet += c.padding ? "\n" + trailer : trailer;
  return Segment(0xE1, QByteArray(kXmpId, sizeof kXmpId) + QByteArray::fromStdString(packet));
}

// Stored 160 x 100, so that the padding has a change of length to take up: a turn trims the
// height to 96 (or swaps the two), a crop shortens both. At the limit 80 x 40, whose height keeps
// its length, so that only the width grows.
QSize XmpFileSize(const XmpCase& c) { return c.full ? QSize(80, 40) : QSize(160, 100); }

QByteArray XmpFile(const XmpCase& c) {
  const int w = XmpFileSize(c).width(), h = XmpFileSize(c).height();
  const QByteArray exif = fixtures::WithExif(jpegfiles::Make(w, h, 7), [&](Exiv2::ExifData& e) {
    e["Exif.Image.Make"] = "Lumora Test Camera";
    e["Exif.Image.Orientation"] = uint16_t(c.orientation);
    e["Exif.Photo.PixelXDimension"] = uint32_t(w);
    e["Exif.Photo.PixelYDimension"] = uint32_t(h);
  });
  // After the EXIF block (which Exiv2 puts after the JFIF block).
  const qsizetype at = exif.indexOf(QByteArray("Exif\0\0", 6)) - 4;
  const int len = (int(uint8_t(exif[at + 2])) << 8) | uint8_t(exif[at + 3]);
  return exif.left(at + 2 + len) + XmpSegment(c, w, h) + exif.mid(at + 2 + len);
}

// The file's XMP, read back: what its EXIF says (checked too), the rest kept, the segment within
// its limit and, with padding, of the length it had (sourceLength).
void ExpectXmpSaysItsPicture(const Written& w, const XmpCase& c, int sourceLength) {
  ExpectExifSaysItsPicture(w);
  const auto image = Open(w.bytes);
  EXPECT_EQ(XmpTag(*image, "Xmp.tiff.Orientation"), ExifTag(*image, "Exif.Image.Orientation"));
  EXPECT_EQ(XmpTag(*image, "Xmp.exif.PixelYDimension"), w.size.height());
  EXPECT_EQ(XmpTag(*image, "Xmp.tiff.ImageLength"), w.size.height());
  if (c.full) {
    // No room for the longer width: no width rather than a wrong one.
    EXPECT_EQ(XmpTag(*image, "Xmp.exif.PixelXDimension"), std::nullopt);
    EXPECT_EQ(XmpTag(*image, "Xmp.tiff.ImageWidth"), std::nullopt);
  } else {
    EXPECT_EQ(XmpTag(*image, "Xmp.exif.PixelXDimension"), w.size.width());
    EXPECT_EQ(XmpTag(*image, "Xmp.tiff.ImageWidth"), w.size.width());
  }
  const auto title = image->xmpData().findKey(Exiv2::XmpKey("Xmp.dc.title"));
  ASSERT_NE(title, image->xmpData().end());
  EXPECT_EQ(title->toString(), "lang=\"x-default\" Harbour");
  const std::vector<int> after = XmpLengths(w.bytes);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_LE(after[0], 65533);
  // The padding takes up what the numbers gained or lost.
  if (c.padding) {
    EXPECT_EQ(after[0], sourceLength);
  }
}

class XmpInLine : public ::testing::TestWithParam<XmpCase> {};

TEST_P(XmpInLine, OrientationAndPixelSizeFollowWhatEveryWrittenFileSays) {
  const XmpCase& c = GetParam();
  const QByteArray source = XmpFile(c);
  const std::vector<int> before = XmpLengths(source);
  {
    const auto image = Open(source);
    ASSERT_EQ(XmpTag(*image, "Xmp.tiff.Orientation"), c.orientation);
    ASSERT_EQ(XmpTag(*image, "Xmp.exif.PixelYDimension"), XmpFileSize(c).height());
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(before[0] == 65532, c.full);
  }
  for (const Entry entry : kEntries) {
    SCOPED_TRACE(NameOf(entry));
    ExpectXmpSaysItsPicture(WriteThrough(entry, source), c, before[0]);
  }
}

INSTANTIATE_TEST_SUITE_P(Packets, XmpInLine,
                         ::testing::Values(XmpCase{"Attributes_Padded_Orientation6", false, true, 6},
                                           XmpCase{"Attributes_Unpadded_Orientation6", false, false, 6},
                                           XmpCase{"Elements_Padded_Orientation6", true, true, 6},
                                           XmpCase{"Elements_Unpadded_Orientation6", true, false, 6},
                                           XmpCase{"Attributes_Padded_Upright", false, true, 1},
                                           XmpCase{"Elements_Unpadded_Upright", true, false, 1},
                                           XmpCase{"Attributes_AtTheLimit_Orientation6", false, false, 6, true},
                                           XmpCase{"Elements_AtTheLimit_Upright", true, false, 1, true}),
                         [](const testing::TestParamInfo<XmpCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The main window's rotate command (what Ctrl+R runs) on a folder of camera files.

class TurnedMetadataWindow : public browser_testing::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    WindowsDirectory = s.env.Root() + "/data/Torvane Consulting/Lumora/";
  }
};

TEST_F(TurnedMetadataWindow, RotateRightLeavesEveryFileSayingItsPicture) {
  const std::vector<std::pair<QString, QByteArray>> files = {
      {"a.jpg", CameraFile({true, false, true, false, false, 1})},
      {"b.jpg", CameraFile({true, true, false, false, true, 1})},
      {"c.jpg", CameraFile({false, false, true, true, true, 6})},
      {"d.jpg", CameraFile({true, true, true, true, false, 8})},
  };
  for (const auto& [name, bytes] : files) ASSERT_TRUE(fixtures::WriteBytes(Dir() + name, bytes));
  const XmpCase xmp{"Elements_Padded_Orientation6", true, true, 6};
  ASSERT_TRUE(fixtures::WriteBytes(Dir() + "e.jpg", XmpFile(xmp)));
  const int xmpLength = XmpLengths(XmpFile(xmp))[0];

  frmLumora* f = Open();
  SetRegistry("General", "Confirm Rotate", false);
  ASSERT_EQ(f->lstFiles->ListCount(), 5);
  // Ctrl+A, Ctrl+R.
  f->mnuSelectAll_Click();
  f->mnuRotateRight_Click();
  EXPECT_EQ(StatusText(), "Rotate Right complete  ");
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
  for (const auto& m : s.ui.messages) ADD_FAILURE() << m.text.toStdString();

  auto written = [&](const QString& name) {
    Written w;
    w.bytes = fixtures::ReadBytes(Dir() + name);
    w.size = imaging::DecodeJpeg(w.bytes).size();
    return w;
  };
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name.toStdString());
    const Written w = written(name);
    EXPECT_EQ(w.size, imaging::DecodeJpeg(imaging::LosslessTransform(bytes, imaging::kTransformRotate90)).size());
    ExpectExifSaysItsPicture(w);
  }
  ExpectXmpSaysItsPicture(written("e.jpg"), xmp, xmpLength);
}

}  // namespace
