// The XMP packet of a picture written upright at a new size: which text is taken for the
// orientation and the pixel size, and where a change of length goes.

#include <gtest/gtest.h>

#include <QByteArray>
#include <ostream>

#include "platform/imaging/JpegSave.h"

using imaging::XmpAfterRewrite;

namespace {

// The size is given because the 28 characters are followed by a NUL that belongs to the id; a
// QByteArray made from the bare literal would stop before it.
const QByteArray kId("http://ns.adobe.com/xap/1.0/", 29);  // with its NUL

struct PacketCase {
  const char* name;
  QByteArray before, after;  // the packets, for a picture of 640 x 480
  // Goes in front of both packets. The last case gives another id and expects its orientation of 6
  // to come back unchanged.
  QByteArray id = kId;
};

void PrintTo(const PacketCase& c, std::ostream* os) { *os << c.name; }

class XmpAfterRewriteTest : public ::testing::TestWithParam<PacketCase> {};

TEST_P(XmpAfterRewriteTest, SetsOnlyTheValuesOfThePropertiesAndKeepsTheLengthInThePadding) {
  const PacketCase& c = GetParam();
  const QByteArray out = XmpAfterRewrite(c.id + c.before, 640, 480);
  EXPECT_EQ(out, c.id + c.after);
}

// Whitespace before this marker is the padding that takes up a change of length.
const QByteArray kEnd = "<?xpacket end=\"w\"?>";

// In the first case 64 becomes 640, one byte more, so four spaces of padding become three. The
// element case frees two bytes and needs one, so one space is added at the front of the padding.
// Where the values need four bytes and the padding has one, the packet grows by three. Without the
// end marker nothing is balanced: 4800 to 480 leaves the packet a byte shorter.
INSTANTIATE_TEST_SUITE_P(
    Packets, XmpAfterRewriteTest,
    ::testing::Values(
        PacketCase{"SingleQuotesAndSpacesAroundTheEqualsSign",
                   "<d tiff:Orientation = '8'\n exif:PixelXDimension='64'/>    " + kEnd,
                   "<d tiff:Orientation = '1'\n exif:PixelXDimension='640'/>   " + kEnd},
        PacketCase{"NamesThatOnlyBeginAlikeAndTextAreLeftAlone",
                   "<d tiff:ImageWidthUnits=\"5\" mytiff:Orientation=\"6\"><dc:d> tiff:Orientation is 6</dc:d></d>" + kEnd,
                   "<d tiff:ImageWidthUnits=\"5\" mytiff:Orientation=\"6\"><dc:d> tiff:Orientation is 6</dc:d></d>" + kEnd},
        PacketCase{"AnElementsWhitespaceGoesWithItsValue",
                   "<tiff:ImageWidth>\n 9 \n</tiff:ImageWidth><tiff:ImageLength>48</tiff:ImageLength>\n" + kEnd,
                   "<tiff:ImageWidth>640</tiff:ImageWidth><tiff:ImageLength>480</tiff:ImageLength> \n" + kEnd},
        PacketCase{"AShorterValueGivesItsBytesToThePadding",
                   "<d exif:PixelYDimension=\"4800\"/>\n  " + kEnd,
                   "<d exif:PixelYDimension=\"480\"/> \n  " + kEnd},
        PacketCase{"ALongerValueTakesWhatPaddingThereIsAndGrowsTheRest",
                   "<d exif:PixelXDimension=\"6\" exif:PixelYDimension=\"4\"/> " + kEnd,
                   "<d exif:PixelXDimension=\"640\" exif:PixelYDimension=\"480\"/>" + kEnd},
        PacketCase{"APacketWithoutItsEndChangesLength",
                   "<d tiff:ImageLength=\"4800\" tiff:Orientation=\"3\"/>  ",
                   "<d tiff:ImageLength=\"480\" tiff:Orientation=\"1\"/>  "},
        PacketCase{"AnExtensionSegmentIsLeftAlone", "<d tiff:Orientation=\"6\"/>", "<d tiff:Orientation=\"6\"/>",
                   QByteArray("http://ns.adobe.com/xmp/extension/", 35)}),
    [](const testing::TestParamInfo<PacketCase>& info) { return std::string(info.param.name); });

}  // namespace
