#pragma once
// The grid's spreadsheet export: a workbook file of the .xls kind (BIFF8 records in an OLE2
// compound file, version 3), written by our own code.
//
// XlsWorkbook gathers one worksheet cell by cell, rows in increasing order, keeping one copy of
// each distinct text (the shared string table) and a compact record per cell; WorkbookStream gives
// the "Workbook" stream and WriteCompoundFile wraps it in the compound file. Texts are always
// text cells (a text beginning with "=" is no formula); a text longer than a cell holds (32,767
// characters) is cut there.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>
#include <cstddef>
#include <functional>

namespace grid {

class XlsWorkbook {
 public:
  // The sheet's name, made valid: the characters : \ / ? * [ ] become "_", at most 31
  // characters, "Sheet1" when empty.
  explicit XlsWorkbook(const QString& sheetName);

  static QString SheetNameOf(const QString& name);
  static constexpr int kMaxTextLength = 32767;
  static constexpr int kMaxRows = 65536;
  static constexpr int kMaxColumns = 256;

  // The width of a column in characters of the default font.
  void SetColumnWidth(int column, double characters);
  // Cells; rows (0-based) must come in increasing order, columns within a row likewise. Throws
  // std::out_of_range beyond the sheet's limits.
  void AddText(int row, int column, const QString& text, bool bold = false);
  // Room for about this many cells, so that a large sheet is not copied again and again as its
  // records grow.
  void Reserve(qsizetype cells);
  void AddNumber(int row, int column, double value, bool bold = false);

  QString SheetName() const { return sheetName_; }
  int DistinctTexts() const { return int(strings_.size()); }

  // The BIFF8 "Workbook" stream: the workbook globals and the one worksheet.
  QByteArray WorkbookStream() const;

 private:
  void CheckPlace(int row, int column);
  QString sheetName_;
  QHash<QString, quint32> index_;
  QVector<QString> strings_;
  qsizetype textBytes_ = 0;  // the characters of strings_, two bytes each at most
  quint32 textCells_ = 0;
  QByteArray cells_;  // LABELSST and NUMBER records in order
  // Per column, the number in strings_ of the last text added there.
  static constexpr quint32 kNoText = 0xFFFFFFFF;
  QVector<quint32> lastTexts_;
  QVector<double> widths_;
  int rows_ = 0;     // last row + 1
  int columns_ = 0;  // last column + 1
  int lastRow_ = -1;
  int lastColumn_ = -1;
};

// Writes a compound file (version 3, 512-byte sectors) holding `stream` as its "Workbook" stream,
// through `write`, in order from the first byte. A stream under 4,096 bytes is padded to that
// size, so that it lies in ordinary sectors. Returns false as soon as a write fails.
bool WriteCompoundFile(const QByteArray& stream, const std::function<bool(const char*, size_t)>& write);

// The compound file as one array (for tests and small files).
QByteArray CompoundFile(const QByteArray& stream);

}  // namespace grid
