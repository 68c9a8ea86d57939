#include "platform/grid/GridExport.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace grid {

namespace {

// ---- Little-endian building blocks ----

void U8(QByteArray& b, unsigned v) { b.append(char(v & 0xFF)); }
void U16(QByteArray& b, unsigned v) {
  char c[2];
  qToLittleEndian<quint16>(quint16(v), c);
  b.append(c, 2);
}
void U32(QByteArray& b, quint32 v) {
  char c[4];
  qToLittleEndian<quint32>(v, c);
  b.append(c, 4);
}
void PutU32(QByteArray& b, qsizetype at, quint32 v) { qToLittleEndian<quint32>(v, b.data() + at); }

// A record: type, length, body. No body is longer than a record holds.
constexpr int kMaxRecordBody = 8224;
void Record(QByteArray& out, unsigned type, const QByteArray& body) {
  if (body.size() > kMaxRecordBody) throw std::length_error("record too long");
  U16(out, type);
  U16(out, unsigned(body.size()));
  out.append(body);
}

enum : unsigned {
  rtEOF = 0x000A,
  rtCONTINUE = 0x003C,
  rtWINDOW1 = 0x003D,
  rtCODEPAGE = 0x0042,
  rtCOLINFO = 0x007D,
  rtFONT = 0x0031,
  rtBOUNDSHEET = 0x0085,
  rtXF = 0x00E0,
  rtSST = 0x00FC,
  rtLABELSST = 0x00FD,
  rtEXTSST = 0x00FF,
  rtDIMENSIONS = 0x0200,
  rtNUMBER = 0x0203,
  rtWINDOW2 = 0x023E,
  rtSTYLE = 0x0293,
  rtBOF = 0x0809,
};

// The cell formats: 15 style formats first, then the normal and the bold cell format.
constexpr unsigned kXfNormal = 15;
constexpr unsigned kXfBold = 16;

QByteArray Bof(unsigned kind) {
  QByteArray b;
  U16(b, 0x0600);  // BIFF8
  U16(b, kind);    // 0x0005 workbook globals, 0x0010 worksheet
  U16(b, 0x0DBB);  // build
  U16(b, 0x07CC);  // year
  U32(b, 0);       // file history
  U32(b, 0x0006);  // lowest version that can read all records
  return b;
}

// A text with all characters below 256 is stored one byte a character, else as UTF-16.
bool Compressible(const QString& s) {
  for (QChar c : s)
    if (c.unicode() > 0xFF) return false;
  return true;
}

void AppendChars(QByteArray& b, const QString& s, qsizetype from, qsizetype count, bool wide) {
  // Written in one piece per string: byte by byte, the shared strings of a large list cost more
  // than everything else.
  const qsizetype at = b.size();
  b.resize(at + count * (wide ? 2 : 1));
  char* out = b.data() + at;
  const ushort* in = s.utf16() + from;
  if (wide) {
    qToLittleEndian<quint16>(in, count, out);
  } else {
    for (qsizetype i = 0; i < count; ++i) out[i] = char(in[i]);
  }
}

// A short string as in sheet and font names: a character count byte, the flags byte, the
// characters.
void ShortString(QByteArray& b, const QString& s) {
  const bool wide = !Compressible(s);
  U8(b, unsigned(s.size()));
  U8(b, wide ? 1 : 0);
  AppendChars(b, s, 0, s.size(), wide);
}

QByteArray Font(bool bold) {
  QByteArray b;
  U16(b, 200);  // 10 points, in twentieths of a point
  U16(b, 0);    // no italic, strike-out, ...
  U16(b, 0x7FFF);
  U16(b, bold ? 700 : 400);
  U16(b, 0);  // no escapement
  U8(b, 0);   // no underline
  U8(b, 0);   // family
  U8(b, 0);   // character set
  U8(b, 0);
  ShortString(b, QStringLiteral("Arial"));
  return b;
}

QByteArray Xf(unsigned font, bool style) {
  QByteArray b;
  U16(b, font);
  U16(b, 0);                      // format "General"
  U16(b, style ? 0xFFF5 : 0x0001);  // style: locked, parent none; cell: locked, parent 0
  U8(b, 0x20);                    // bottom aligned
  U8(b, 0);
  U8(b, 0);
  U8(b, style ? 0xF4 : 0x00);
  U32(b, 0);  // borders
  U32(b, 0);
  U16(b, 0x20C0);  // pattern colours
  return b;
}

}  // namespace

// ---- The workbook ----

QString XlsWorkbook::SheetNameOf(const QString& name) {
  QString s = name;
  for (QChar& c : s)
    if (QStringLiteral(":\\/?*[]").contains(c)) c = QLatin1Char('_');
  if (s.size() > 31) {
    s.truncate(31);
    if (s.back().isHighSurrogate()) s.chop(1);
  }
  if (s.trimmed().isEmpty()) s = QStringLiteral("Sheet1");
  return s;
}

XlsWorkbook::XlsWorkbook(const QString& sheetName) : sheetName_(SheetNameOf(sheetName)) {}

void XlsWorkbook::SetColumnWidth(int column, double characters) {
  if (column < 0 || column >= kMaxColumns) throw std::out_of_range("column outside the sheet");
  if (widths_.size() <= column) widths_.resize(column + 1, -1);
  widths_[column] = characters;
}

void XlsWorkbook::Reserve(qsizetype cells) {
  if (cells <= 0) return;
  // A number record is the longer one: 4 bytes of header and 14 of body.
  cells_.reserve(cells_.size() + cells * 18);
}

void XlsWorkbook::CheckPlace(int row, int column) {
  if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns)
    throw std::out_of_range("cell outside the sheet");
  if (row < lastRow_ || (row == lastRow_ && column <= lastColumn_)) throw std::out_of_range("cells out of order");
  lastRow_ = row;
  lastColumn_ = column;
  rows_ = std::max(rows_, row + 1);
  columns_ = std::max(columns_, column + 1);
}

void XlsWorkbook::AddText(int row, int column, const QString& text, bool bold) {
  CheckPlace(row, column);
  // Cut to what a cell holds, never between the two halves of a character; a text that fits is
  // used as it is.
  const bool cutting = text.size() >= kMaxTextLength &&
                       (text.size() > kMaxTextLength || text[kMaxTextLength - 1].isHighSurrogate());
  QString cut;
  if (cutting) {
    cut = text.left(kMaxTextLength);
    if (cut.back().isHighSurrogate()) cut.chop(1);
  }
  const QString& t = cutting ? cut : text;
  // A column often repeats the text of the row above (a camera's make, a picture size): that one
  // is compared before the table is looked in.
  if (lastTexts_.size() <= column) lastTexts_.resize(column + 1, kNoText);
  quint32& last = lastTexts_[column];
  if (last == kNoText || strings_[last] != t) {
    // One look-up: a new text finds its place holding 0, and is given its number plus one.
    quint32& place = index_[t];
    if (place == 0) {
      textBytes_ += 3 + 2 * t.size();
      strings_.push_back(t);
      place = quint32(strings_.size());
    }
    last = place - 1;
  }
  const quint32 isst = last;
  ++textCells_;
  // The record is put together first and appended in one piece.
  char r[14];
  qToLittleEndian<quint16>(quint16(rtLABELSST), r);
  qToLittleEndian<quint16>(quint16(10), r + 2);
  qToLittleEndian<quint16>(quint16(row), r + 4);
  qToLittleEndian<quint16>(quint16(column), r + 6);
  qToLittleEndian<quint16>(quint16(bold ? kXfBold : kXfNormal), r + 8);
  qToLittleEndian<quint32>(isst, r + 10);
  cells_.append(r, sizeof r);
}

void XlsWorkbook::AddNumber(int row, int column, double value, bool bold) {
  CheckPlace(row, column);
  char r[18];
  quint64 bits;
  std::memcpy(&bits, &value, 8);
  qToLittleEndian<quint16>(quint16(rtNUMBER), r);
  qToLittleEndian<quint16>(quint16(14), r + 2);
  qToLittleEndian<quint16>(quint16(row), r + 4);
  qToLittleEndian<quint16>(quint16(column), r + 6);
  qToLittleEndian<quint16>(quint16(bold ? kXfBold : kXfNormal), r + 8);
  qToLittleEndian<quint64>(bits, r + 10);
  cells_.append(r, sizeof r);
}

QByteArray XlsWorkbook::WorkbookStream() const {
  QByteArray out;
  // The cells, the shared texts with a record header for every continuation, and the rest.
  out.reserve(cells_.size() + textBytes_ + 4 * (textBytes_ / 8000 + 1) + 64 * 1024);

  // -- Workbook globals --
  Record(out, rtBOF, Bof(0x0005));
  {
    QByteArray b;
    U16(b, 1200);  // the texts are Unicode
    Record(out, rtCODEPAGE, b);
  }
  {
    QByteArray b;
    U16(b, 0);      // window position and size, in twips
    U16(b, 0);
    U16(b, 0x3A5C);
    U16(b, 0x23BE);
    U16(b, 0x0038);  // horizontal and vertical scroll bars, sheet tabs
    U16(b, 0);       // the first sheet is active
    U16(b, 0);
    U16(b, 1);
    U16(b, 0x0258);
    Record(out, rtWINDOW1, b);
  }
  // Fonts 0 to 3 (font number 4 is never used by the format), then the bold font, number 5.
  for (int i = 0; i < 4; ++i) Record(out, rtFONT, Font(false));
  Record(out, rtFONT, Font(true));
  for (int i = 0; i < 15; ++i) Record(out, rtXF, Xf(0, true));
  Record(out, rtXF, Xf(0, false));  // 15: normal cells
  Record(out, rtXF, Xf(5, false));  // 16: bold cells
  {
    QByteArray b;
    U16(b, 0x8000);  // built-in style of format 0: "Normal"
    U8(b, 0);
    U8(b, 0xFF);
    Record(out, rtSTYLE, b);
  }
  qsizetype sheetOffsetAt = -1;
  {
    QByteArray b;
    U32(b, 0);  // the worksheet's offset, put in below
    U8(b, 0);   // visible
    U8(b, 0);   // worksheet
    ShortString(b, sheetName_);
    sheetOffsetAt = out.size() + 4;
    Record(out, rtBOUNDSHEET, b);
  }

  // The shared strings, continued in CONTINUE records; a string whose characters cross into a
  // continuation starts it with its flags byte again. Every eighth string's place is noted for
  // EXTSST.
  const int perBucket = std::max(8, int((strings_.size() + 127) / 128));
  QVector<quint32> bucketStream;
  QVector<quint16> bucketOffset;
  {
    QByteArray rec;  // the body of the record being filled
    unsigned recType = rtSST;
    qsizetype recStart = out.size();  // where that record's header goes
    auto flush = [&](unsigned nextType) {
      Record(out, recType, rec);
      rec.clear();
      recType = nextType;
      recStart = out.size();
    };
    U32(rec, textCells_);
    U32(rec, quint32(strings_.size()));
    for (qsizetype k = 0; k < strings_.size(); ++k) {
      const QString& s = strings_[k];
      const bool wide = !Compressible(s);
      const int charBytes = wide ? 2 : 1;
      // The header (count and flags) and at least one character stay together.
      if (rec.size() + 3 + charBytes > kMaxRecordBody) flush(rtCONTINUE);
      if (k % perBucket == 0) {
        bucketStream << quint32(recStart + 4 + rec.size());
        bucketOffset << quint16(4 + rec.size());
      }
      U16(rec, unsigned(s.size()));
      U8(rec, wide ? 1 : 0);
      qsizetype done = 0;
      while (done < s.size()) {
        qsizetype room = (kMaxRecordBody - rec.size()) / charBytes;
        qsizetype n = std::min<qsizetype>(room, s.size() - done);
        // A character outside the basic plane (a surrogate pair) is never cut in two.
        if (n < s.size() - done && n > 0 && s[done + n - 1].isHighSurrogate()) --n;
        if (n <= 0) {
          flush(rtCONTINUE);
          U8(rec, wide ? 1 : 0);
          continue;
        }
        AppendChars(rec, s, done, n, wide);
        done += n;
        if (done < s.size()) {
          flush(rtCONTINUE);
          U8(rec, wide ? 1 : 0);
        }
      }
    }
    flush(rtCONTINUE);
  }
  {
    QByteArray b;
    U16(b, unsigned(perBucket));
    for (qsizetype i = 0; i < bucketStream.size(); ++i) {
      U32(b, bucketStream[i]);
      U16(b, bucketOffset[i]);
      U16(b, 0);
    }
    Record(out, rtEXTSST, b);
  }
  Record(out, rtEOF, {});

  // -- The worksheet --
  PutU32(out, sheetOffsetAt, quint32(out.size()));
  Record(out, rtBOF, Bof(0x0010));
  for (int c = 0; c < widths_.size(); ++c) {
    if (widths_[c] < 0) continue;
    QByteArray b;
    U16(b, unsigned(c));
    U16(b, unsigned(c));
    U16(b, unsigned(std::clamp(widths_[c], 0.0, 255.0) * 256));
    U16(b, kXfNormal);
    U16(b, 0);
    U16(b, 0);
    Record(out, rtCOLINFO, b);
  }
  {
    QByteArray b;
    U32(b, 0);
    U32(b, quint32(rows_));
    U16(b, 0);
    U16(b, unsigned(columns_));
    U16(b, 0);
    Record(out, rtDIMENSIONS, b);
  }
  out.append(cells_);
  {
    QByteArray b;
    U16(b, 0x06B6);  // grid lines, headings, zeros, default colour, outline symbols, selected
    U16(b, 0);
    U16(b, 0);
    U16(b, 64);
    U16(b, 0);
    U16(b, 0);
    U16(b, 0);
    U32(b, 0);
    Record(out, rtWINDOW2, b);
  }
  Record(out, rtEOF, {});
  return out;
}

// ---- The compound file ----

namespace {
constexpr quint32 kFree = 0xFFFFFFFF;
constexpr quint32 kEnd = 0xFFFFFFFE;
constexpr quint32 kFatSector = 0xFFFFFFFD;
constexpr quint32 kDifatSector = 0xFFFFFFFC;
constexpr quint32 kNoStream = 0xFFFFFFFF;
constexpr int kSector = 512;
constexpr int kPerSector = kSector / 4;  // sector numbers a sector holds
constexpr int kHeaderDifat = 109;
constexpr int kMiniCutoff = 4096;

QByteArray DirectoryEntry(const QString& name, unsigned type, quint32 child, quint32 start, quint32 size) {
  QByteArray b;
  if (!name.isEmpty()) {
    for (QChar c : name) U16(b, c.unicode());
    U16(b, 0);
  }
  const unsigned nameBytes = unsigned(b.size());
  b.append(QByteArray(64 - b.size(), '\0'));
  U16(b, nameBytes);
  U8(b, type);                    // 0 empty, 2 stream, 5 root
  U8(b, type == 0 ? 0 : 1);       // black
  U32(b, kNoStream);              // left sibling
  U32(b, kNoStream);              // right sibling
  U32(b, child);
  b.append(QByteArray(16, '\0'));  // class
  U32(b, 0);                      // state bits
  b.append(QByteArray(16, '\0'));  // creation and modification times
  U32(b, start);
  U32(b, size);
  U32(b, 0);  // high part of the size (version 3)
  return b;
}
}  // namespace

bool WriteCompoundFile(const QByteArray& stream, const std::function<bool(const char*, size_t)>& write) {
  const qint64 streamSize = std::max<qint64>(stream.size(), kMiniCutoff);
  if (streamSize > 0x7FFFFFFF) return false;
  const qint64 streamSectors = (streamSize + kSector - 1) / kSector;
  // Sectors: the stream, the FAT, the DIFAT (when the header's 109 FAT places do not suffice),
  // one directory sector. The FAT covers every sector, its own included.
  qint64 fat = 1, difat = 0;
  for (;;) {
    const qint64 total = streamSectors + fat + difat + 1;
    const qint64 needFat = (total + kPerSector - 1) / kPerSector;
    const qint64 needDifat = needFat > kHeaderDifat ? (needFat - kHeaderDifat + kPerSector - 2) / (kPerSector - 1) : 0;
    if (needFat == fat && needDifat == difat) break;
    fat = needFat;
    difat = needDifat;
  }
  const quint32 firstFat = quint32(streamSectors);
  const quint32 firstDifat = quint32(streamSectors + fat);
  const quint32 dirSector = quint32(streamSectors + fat + difat);

  QByteArray header;
  header.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  header.append(QByteArray(16, '\0'));
  U16(header, 0x003E);
  U16(header, 0x0003);
  U16(header, 0xFFFE);
  U16(header, 9);  // 512-byte sectors
  U16(header, 6);  // 64-byte mini sectors
  header.append(QByteArray(6, '\0'));
  U32(header, 0);  // directory sectors (always 0 in version 3)
  U32(header, quint32(fat));
  U32(header, dirSector);
  U32(header, 0);
  U32(header, kMiniCutoff);
  U32(header, kEnd);  // no mini FAT
  U32(header, 0);
  U32(header, difat > 0 ? firstDifat : kEnd);
  U32(header, quint32(difat));
  for (int i = 0; i < kHeaderDifat; ++i) U32(header, i < fat ? firstFat + quint32(i) : kFree);
  if (!write(header.constData(), size_t(header.size()))) return false;

  if (!write(stream.constData(), size_t(stream.size()))) return false;
  const qint64 pad = streamSectors * kSector - stream.size();
  if (pad > 0) {
    const QByteArray zeros(int(pad), '\0');
    if (!write(zeros.constData(), size_t(zeros.size()))) return false;
  }

  // The FAT, one sector at a time.
  QByteArray sector;
  for (qint64 s = 0; s < fat * kPerSector; ++s) {
    quint32 v = kFree;
    if (s < streamSectors) v = s + 1 < streamSectors ? quint32(s + 1) : kEnd;
    else if (s < streamSectors + fat) v = kFatSector;
    else if (s < streamSectors + fat + difat) v = kDifatSector;
    else if (s == dirSector) v = kEnd;
    U32(sector, v);
    if (sector.size() == kSector) {
      if (!write(sector.constData(), kSector)) return false;
      sector.clear();
    }
  }
  // The DIFAT sectors: the FAT sectors after the header's 109, 127 a sector, each sector ending
  // with the next one's number.
  for (qint64 d = 0; d < difat; ++d) {
    sector.clear();
    for (int i = 0; i < kPerSector - 1; ++i) {
      const qint64 f = kHeaderDifat + d * (kPerSector - 1) + i;
      U32(sector, f < fat ? firstFat + quint32(f) : kFree);
    }
    U32(sector, d + 1 < difat ? firstDifat + quint32(d + 1) : kEnd);
    if (!write(sector.constData(), kSector)) return false;
  }
  // The directory: the root, the stream, two empty entries.
  QByteArray dir;
  dir.append(DirectoryEntry(QStringLiteral("Root Entry"), 5, 1, kEnd, 0));
  dir.append(DirectoryEntry(QStringLiteral("Workbook"), 2, kNoStream, 0, quint32(streamSize)));
  dir.append(DirectoryEntry(QString(), 0, kNoStream, 0, 0));
  dir.append(DirectoryEntry(QString(), 0, kNoStream, 0, 0));
  return write(dir.constData(), size_t(dir.size()));
}

QByteArray CompoundFile(const QByteArray& stream) {
  QByteArray out;
  // The header, the stream padded to whole sectors, a FAT entry of 4 bytes for every 512-byte
  // sector (and DIFAT sectors for them), the directory.
  out.reserve(stream.size() + stream.size() / 64 + 8 * 1024);
  WriteCompoundFile(stream, [&](const char* d, size_t n) {
    out.append(d, qsizetype(n));
    return true;
  });
  return out;
}

}  // namespace grid
