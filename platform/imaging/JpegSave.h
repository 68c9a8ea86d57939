#pragma once
// The JPEG writer's helpers: the metadata segments a saved file keeps from its source, and the
// metadata brought in line with a picture rewritten upright. Internal to the imaging component.

#include <QByteArray>
#include <QString>
#include <cstddef>

namespace imaging {

// The metadata segments of a JPEG file, whole (marker and length included), in file order: EXIF
// and XMP (APP1), the ICC profile (APP2), IPTC (APP13) and comments. Reads only the markers.
// Throws ImagingError when the file is no JPEG.
QByteArray ReadKeptSegments(const QString& path);
// The bytes of a JPEG file before its first scan's data, at most maxBytes, read along with the
// walk of its markers. Throws ImagingError when the file is no JPEG.
QByteArray ReadJpegHead(const QString& path, qint64 maxBytes);

// A freshly encoded JPEG with the kept segments of its source put after its start, as far as
// options (SaveOption bits) say; an ICC profile only when it describes RGB. When EXIF is kept
// the encoder's JFIF segment goes, so that EXIF comes first as its readers expect.
QByteArray SpliceSegments(const QByteArray& encoded, const QByteArray& kept, int options);

// The most bytes a marker segment holds after its length.
constexpr size_t kMaxSegmentPayload = 65533;

// The payload of an XMP segment (from its "http://ns.adobe.com/xap/1.0/" id on) of a file whose
// picture is written upright at width x height: tiff:Orientation 1 and the pixel size
// (exif:PixelXDimension and exif:PixelYDimension, tiff:ImageWidth and tiff:ImageLength) where
// the packet has them, as attributes or as simple elements. A value that grows takes the room it
// needs from the packet's padding, one that shrinks gives it back there, so that the segment
// keeps its length where the padding allows. A segment that would outgrow kMaxSegmentPayload loses
// the size properties that do not fit in place instead: no size beats a wrong one. Anything else,
// an extension segment among them, is returned as it is.
QByteArray XmpAfterRewrite(const QByteArray& payload, int width, int height);

// Brings the metadata of a JPEG whose picture is upright at width x height in line: the EXIF
// block (Orientation 1, pixel size, no thumbnail, its length kept) and the XMP packet
// (XmpAfterRewrite).
void FixEditedMetadata(QByteArray& jpeg, int width, int height);

// Where a write to path goes: the file a symbolic link points to, else path itself.
QString WriteTargetOf(const QString& path);

}  // namespace imaging
