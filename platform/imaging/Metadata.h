#pragma once
// The EXIF metadata of one picture, read through Exiv2 and kept as display texts by tag number,
// so that nothing of Exiv2 leaks into the callers and the object can be copied freely.

#include <QHash>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace imaging {

// One tag: its display text ("" when absent) and whether the file has it.
struct MetadataTag {
  QString DisplayText;
  bool Present = false;
};

class Metadata {
 public:
  // Kept for the callers' set-up; the texts do not depend on it.
  int MetadataMode = 0;

  // True when the file carries EXIF data with at least one readable tag.
  bool ExifPresent() const { return exifPresent_; }
  // A tag of the main image or of its EXIF directory, by number (271 Make, 33434 ExposureTime,
  // ...). Display texts: text tags as written (up to the first NUL, control characters as
  // blanks); ExposureTime as the stored fraction "n/d"; other fractions as decimal numbers
  // ("5.6", "-0.67", "" for a zero denominator); coded values as Exiv2 names them ("Auto",
  // "Multi-segment", "Fired"); other numbers as decimals. The options argument is accepted for
  // the callers and has no effect.
  MetadataTag GetTag(int tagNumber, int options = 23) const;

  void Clear();
  // Reads an EXIF block: the payload of the APP1 "Exif" segment after its 6-byte identifier (a
  // TIFF header and its directories). Damaged data gives whatever could be read, never more
  // than the block holds.
  void LoadExif(const uint8_t* data, size_t size);
  // The same, keeping the texts of the listed tags only (a reader that needs a few tags does not
  // make the text of every other one); ExifPresent() is as with every tag kept.
  void LoadExif(const uint8_t* data, size_t size, const std::vector<int>& onlyTags);
  // Number of tags kept.
  int TagCount() const { return int(tags_.size()); }

 private:
  void Load(const uint8_t* data, size_t size, const std::vector<int>* onlyTags);
  bool exifPresent_ = false;
  QHash<int, QString> tags_;
};

}  // namespace imaging
