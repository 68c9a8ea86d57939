#pragma once
// The EXIF record of a JPEG file and the EXIF tooltip text built from it. Every reader of EXIF
// values (tooltips, rename tags, the EXIF list) goes through GetEXIF, so each field has one text
// form everywhere.

#include <QHash>
#include <QString>
#include <cstdint>
#include <vector>

namespace imaging {
struct JpegFileRead;
}

struct ExifInfo {
  bool HasExif = false;
  QString Dimensions;   // "W x H", or "?"
  QString FileSizeKb;   // whole kilobytes, "###,###,##0", or "?"
  QString DateTaken;
  QString Make;
  QString Model;
  QString Firmware;
  QString Shutter;
  QString FStop;
  QString ExposureProgram;
  QString Meter;
  QString ExposureBias;
  QString Iso;
  QString FocalLength;
  QString SubjectDistance;
  QString Flash;
  QString MaxAperture;
};

namespace modEXIF {

// The record of the file at sPath (a full path). A file that cannot be read, measured or parsed
// gives "?" texts or a record without EXIF values; other failures are reported.
ExifInfo GetEXIF(const QString& sPath);
// What GetEXIF reads from the file, before any of it is formatted: safe to read on a worker
// thread (it reads no setting and reports nothing), for the batch loops that read records ahead.
struct ExifTexts {
  bool Measured = false;  // width and height were read
  int Width = 0;
  int Height = 0;
  int Kind = 0;           // the image kind the header names; 0 for no readable image
  qint64 Bytes = -1;      // the file's length; -1 when it is no regular file
  bool HasExif = false;
  QHash<int, QString> Tags;  // the display texts of the tags the record uses, by tag number
};
ExifTexts ReadExifTexts(const QString& sPath);
// The same from a file read once already (imaging::ReadJpegFile), for a list that also needs the
// file's status: the file is opened and its markers walked once for both. onlyTags, when given,
// are the tags a reader needs (the others stay empty); by default every tag the record uses.
ExifTexts ExifTextsOf(const imaging::JpegFileRead& file, const std::vector<int>* onlyTags = nullptr);
// The tag the record's DateTaken comes from, by the "General" "EXIF Date" value.
int DateTag(int dateChoice);
// The record from what was read; dateChoice is the "General" "EXIF Date" value (0 taken,
// 1 digitised, 2 modified). A rounding failure is reported; the lists' readers call it on their own
// threads, and the report is then shown from the user-interface thread.
ExifInfo ExifFromTexts(const ExifTexts& texts, int dateChoice);

// The tooltip lines for the file, by the "Tooltip" switches; "" for a file that is no readable
// image (after the image check's warning), " " when every line is switched off.
QString EXIFToolTip(const QString& sPath);

// Rounds to one decimal and then to a whole number, halves to the even neighbour each time.
// A result beyond 16 bits is reported as an overflow and gives 0.
int16_t RoundWholeNumber(double dValue);

// The text rules of the record's fields (exposed for the callers that format the same way).
QString ShutterText(const QString& displayText);
QString OneDecimalText(const QString& displayText);
QString RoundedNumberText(const QString& displayText);

// The same rules from the number the display text begins with: OneDecimalText and
// RoundedNumberText, and TenthsTextOf for a shutter time of a second or more (the number rounded
// to one decimal and written by the display pattern "0.0"). For a number below 10^14 in size they
// write the rounded number's whole tenths directly; the ...ByPattern forms take the general way
// (the rounded number's shortest text, read back, and the display pattern), which the others take
// for larger numbers, infinities and NaN, and give the same texts.
QString OneDecimalNumberText(double v);
QString RoundedNumberTextOf(double v);
QString TenthsTextOf(double v);
QString OneDecimalTextByPattern(double v);
QString RoundedNumberTextByPattern(double v);
QString TenthsTextByPattern(double v);

}  // namespace modEXIF
