#pragma once
// The data behind an SGGrid: columns in the order they were added, rows in display order, one
// cell per row and column. The view asks it for texts, colours, fonts and check states.

#include <QAbstractTableModel>
#include <QFont>
#include <QHash>
#include <QVector>
#include <cstdint>

#include "platform/grid/CellStore.h"
#include "platform/grid/SGGrid.h"

namespace grid {

class GridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  struct ColumnData {
    int serial = 0;
    QString key;
    QString caption;
    int dataType = sgtText;
    bool readOnly = false;
    int editor = sgEditorNone;
    StyleData heading{0x80000012, 0x8000000F};  // button text on button face
  };
  struct CellData {
    QVariant value;
    StyleData style;
    // The width the column fit last measured for this cell, -1 before it is measured; kept
    // with the cell (not in a table by cell) so that a fit over many rows finds it beside
    // the value it reads, and it moves with its row when the rows are sorted.
    int measured = -1;
    // Listed to be measured at the next fit: a cell written several times between two fits
    // (appended, given its text, given its colour) is measured once.
    bool queued = false;
    // The advance of the value's text in the grid's plain cell font, measured where the value was
    // made (TextMeasurer), -1 when it was not: the fit then adds its margins without reading the
    // text, which a list filled by worker threads wrote in memory this thread has not touched.
    std::int16_t carried = -1;
  };
  static_assert(sizeof(CellData) <= 64, "a cell's memory is paid for every cell of a long list");
  // A row's cells by column (order of adding), in the grid's cell store.
  class CellRow {
   public:
    CellRow() = default;
    CellRow(CellData* first, int count) : first_(first), count_(count) {}
    CellData& operator[](qsizetype column) { return first_[column]; }
    const CellData& operator[](qsizetype column) const { return first_[column]; }
    qsizetype size() const { return count_; }
    CellData* data() const { return first_; }

   private:
    CellData* first_ = nullptr;
    int count_ = 0;
  };
  // A row moves (sorting, removing the rows above) without its cells: they stay in the store.
  struct RowData {
    int id = 0;
    CellRow cells;
  };

  explicit GridModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
  ~GridModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // The font a cell or heading of that style is drawn in, before the view's font fills in the rest.
  QFont FontOf(const StyleData& s) const;

  // The text a value shows: "" for nothing, "True"/"False" for truth values.
  static QString TextOf(const QVariant& value);
  // -1, 0, 1: how two cells of a column of that data type compare.
  // Number columns put numbers first (by value), then other texts, then empty cells; the others
  // put empty cells first.
  static int Compare(const QVariant& a, const QVariant& b, int dataType);
  // The number a cell of a number column holds; false when its text is no number.
  static bool NumberOf(const QVariant& value, double* number);
  // The same for a value whose text (TextOf) is already at hand.
  static bool NumberOf(const QVariant& value, const QString& text, double* number);

  // Row positions (0-based) by identifier; -1 when there is no such row.
  int PositionOf(int rowId) const;
  int LogicalOfSerial(int serial) const;
  int LogicalOfKey(const QString& key) const;

  void SetRowCount(int count);
  // Room for `count` rows in all (see SGGrid::ReserveRows).
  void ReserveRows(int count);
  void RemoveRow(int position);
  void ClearColumns();
  int AddColumn(const QString& key);  // returns the serial
  void SortRows(int first, int last, int logicalColumn, bool descending);
  void CellChanged(int position, int logical);
  void HeadingChanged(int logical);

  // While changes are held (see HeldChanges), CellChanged only widens the range of rows and
  // columns changed; FlushChanges gives that range as one notice of changed data.
  void HoldChanges() { ++holding_; }
  void ReleaseChanges();
  void FlushChanges();

  QVector<ColumnData> columns;
  QVector<RowData> rows;
  bool allowEdit = false;
  QFont baseFont;

 private:
  void Reindex() const;
  // A new row's cells, and giving a leaving row's cells back to the store.
  CellRow TakeCells();
  void GiveCells(RowData& row);
  // Moves every row's cells into a store of `columns` cells a row (columns added or cleared).
  void Restride(int columns);
  CellStore<CellData> store_;
  int nextRowId_ = 1;
  int nextSerial_ = 1;
  mutable QHash<int, int> rowPos_;
  mutable bool rowPosDirty_ = true;
  int holding_ = 0;
  int heldTop_ = -1, heldBottom_ = -1, heldLeft_ = -1, heldRight_ = -1;
  // Keys as asked for -> logical index: a list fills each row's cells by key, many thousand
  // times with the same few keys. Only adding or clearing columns changes the answers.
  mutable QHash<QString, int> keyLogical_;
};

// A block of cell changes told to the view and the grid's other listeners (column widths, the
// grouping) as one notice over the rows and columns the block covered, when it ends or is
// flushed, rather than one notice per cell: a run writing a few cells a row over thousands of
// rows pays a notice per block. Flush before letting events run, so what is painted is current.
class HeldChanges {
 public:
  explicit HeldChanges(GridModel* model) : model_(model) { model_->HoldChanges(); }
  ~HeldChanges() { model_->ReleaseChanges(); }
  HeldChanges(const HeldChanges&) = delete;
  HeldChanges& operator=(const HeldChanges&) = delete;
  void Flush() { model_->FlushChanges(); }

 private:
  GridModel* model_;
};

}  // namespace grid
