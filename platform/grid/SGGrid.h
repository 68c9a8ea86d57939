#pragma once
// The grid control of the tool windows: columns found by key, rows with identifiers, cells with a
// value, a displayed text and a style (fore and back colour as OLE numbers, underline, bold,
// size, a link state) that read back exactly as put, hit testing, one-cell refresh, sorting by a
// column, fitting columns to their contents, scrolling, and mouse events with the button, shift
// state and position. Texts are always drawn as plain text.
//
// Numbering: rows by position are 1-based (1..RowCount) and carry an identifier (Row::Id) that
// stays with the row when it moves (sorting) and is never given to another row of the grid;
// columns are numbered by their display position, 0-based (Column::Position), and by the order
// they were added, 1-based (Column::Index, Columns().Item(n)). Mouse positions are pixels in the
// grid's own coordinates.
//
// The handles below (Column, Row, Cell, Style, StyleFont) name an element of a grid; using one
// whose element is gone (rows removed, columns cleared, the grid destroyed) throws GridError.

#include <QHash>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "platform/grid/GridGrouping.h"

class QLabel;
class QTableView;

namespace grid {

class ColumnWidths;
class TextMeasurer;
class GridModel;
class GridPrintObject;
class SGGrid;

// Every failure of the grid, with a description for the error report.
class GridError : public std::runtime_error {
 public:
  explicit GridError(const QString& description) : std::runtime_error(description.toStdString()) {}
};

// HitTest results.
inline constexpr int sgHitNothing = 0;
inline constexpr int sgHitHeading = 1;
inline constexpr int sgHitCaption = 2;
inline constexpr int sgHitCell = 3;
// Column.DataType: how cells compare when the grid sorts.
inline constexpr int sgtNumber = 2;
inline constexpr int sgtText = 3;
inline constexpr int sgtDate = 5;
// Column.Editor.
inline constexpr int sgEditorNone = 0;
inline constexpr int sgEditorCheckBox = 2;  // cells hold True or False, shown as check boxes
// Style.LinkState.
inline constexpr int sgLinkNormal = 1;
inline constexpr int sgLinkHover = 16;
// SortColumn direction.
inline constexpr int sgSortAscending = 1;
inline constexpr int sgSortDescending = 2;
// SortColumn mode: compare as the column's data type says.
inline constexpr int sgSortByDataType = 3;
// ExportFile format: a .xls workbook.
inline constexpr int sgExportExcel = 3;

// Dispatch identifiers of the options that have a named member here; SetProperty and Property
// reach every option by its identifier, the named ones included.
namespace dispid {
inline constexpr int BackColor = 1;            // colour of the area without cells
inline constexpr int ColumnMoveMode = 38;      // 0 columns stay; other values let the user move them
inline constexpr int AllowEdit = 98;           // the user may change editable cells (check boxes)
inline constexpr int AllowGrouping = 145;      // the user may group rows by a column
inline constexpr int EnterKeyBehavior = -544;
inline constexpr int TabKeyBehavior = -545;
}  // namespace dispid

// The look of one cell or of one column heading.
// (Ordered so that it packs into 24 bytes: a list holds one per cell, tens of thousands.)
struct StyleData {
  uint32_t foreColor = 0x80000008;  // the window-text system colour
  uint32_t backColor = 0x80000005;  // the window system colour
  double size = 0;  // points; 0 the grid's own size
  int linkState = sgLinkNormal;
  bool underline = false;
  bool bold = false;
};

class Style;

class StyleFont {
 public:
  bool Underline() const;
  void SetUnderline(bool underline);
  bool Bold() const;
  void SetBold(bool bold);
  double Size() const;  // 0: the grid's own size
  void SetSize(double points);

 private:
  friend class Style;
  explicit StyleFont(const Style& style);
  QPointer<SGGrid> grid_;
  int rowId_;
  int serial_;
  bool heading_;
};

class Style {
 public:
  uint32_t ForeColor() const;
  void SetForeColor(uint32_t ole);
  uint32_t BackColor() const;
  void SetBackColor(uint32_t ole);
  int LinkState() const;
  void SetLinkState(int state);
  StyleFont Font() const;

 private:
  friend class SGGrid;
  friend class StyleFont;
  friend class Column;
  friend class Cell;
  Style(SGGrid* grid, int rowId, int serial, bool heading);
  QPointer<SGGrid> grid_;
  int rowId_;    // 0 for a heading
  int serial_;   // the column's serial number
  bool heading_;
};

class Column {
 public:
  QString Key() const;
  QString Caption() const;
  void SetCaption(const QString& caption);
  int DataType() const;
  void SetDataType(int type);
  bool ReadOnly() const;
  void SetReadOnly(bool readOnly);
  int Editor() const;
  void SetEditor(int kind);
  bool Hidden() const;
  void SetHidden(bool hidden);
  // The display position, 0-based; setting it moves the column there.
  int Position() const;
  void SetPosition(int position);
  // The place in the order the columns were added, 1-based.
  int Index() const;
  int Width() const;
  Style HeadingStyle() const;

 private:
  friend class SGGrid;
  friend class ColumnCollection;
  friend class Cell;
  Column(SGGrid* grid, int serial) : grid_(grid), serial_(serial) {}
  QPointer<SGGrid> grid_;
  int serial_;
};

class Row {
 public:
  int Id() const;
  // The row's current position, 1-based.
  int Index() const;

 private:
  friend class SGGrid;
  friend class RowCollection;
  friend class Cell;
  Row(SGGrid* grid, int id) : grid_(grid), id_(id) {}
  QPointer<SGGrid> grid_;
  int id_;
};

class Cell {
 public:
  QVariant Value() const;
  void SetValue(const QVariant& value);
  // A value handed over is moved into the cell, not copied.
  void SetValue(QVariant&& value);
  // The same, with the advance of the value's text measured by the grid's PlainTextMeasurer (-1
  // for none): the fit takes it instead of measuring the text again.
  void SetValue(QVariant&& value, int measuredAdvance);
  // The displayed text; "" when the cell is empty.
  QString Text() const;
  grid::Style Style() const;
  grid::Row Row() const;
  grid::Column Column() const;

 private:
  friend class SGGrid;
  Cell(SGGrid* grid, int rowId, int serial) : grid_(grid), rowId_(rowId), serial_(serial) {}
  QPointer<SGGrid> grid_;
  int rowId_;
  int serial_;
};

class ColumnCollection {
 public:
  // Removes every column (and with them every cell's value).
  void Clear();
  // Appends a column with that key (unique among the columns, compared without regard to case;
  // "" for a column without key) and returns it.
  grid::Column Add(const QString& key);
  grid::Column Item(const QString& key) const;
  // By the order of adding, 1-based.
  grid::Column Item(int index) const;
  // By display position, 0-based.
  grid::Column ItemAt(int position) const;
  int Count() const;

 private:
  friend class SGGrid;
  explicit ColumnCollection(SGGrid* grid) : grid_(grid) {}
  QPointer<SGGrid> grid_;
};

class RowCollection {
 public:
  // By position, 1-based.
  grid::Row Item(int index) const;
  // Removes the row with that identifier.
  void Remove(int id);
  int Count() const;

 private:
  friend class SGGrid;
  explicit RowCollection(SGGrid* grid) : grid_(grid) {}
  QPointer<SGGrid> grid_;
};

class SGGrid : public QWidget {
  Q_OBJECT
 public:
  explicit SGGrid(QWidget* parent = nullptr);
  ~SGGrid() override;

  // The text over the grid; "" shows none.
  QString GridCaption() const;
  void SetGridCaption(const QString& caption);
  uint32_t BackColor() const { return backColor_; }
  void SetBackColor(uint32_t ole);
  // Docking in the container: 0 none, 1 top, 2 bottom, 3 left, 4 right.
  int Align() const { return align_; }
  void SetAlign(int align);
  // Whether the Tab key reaches the grid.
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool tabStop);
  int EnterKeyBehavior() const { return enterKeyBehavior_; }
  void SetEnterKeyBehavior(int value) { enterKeyBehavior_ = value; }
  int TabKeyBehavior() const { return tabKeyBehavior_; }
  void SetTabKeyBehavior(int value) { tabKeyBehavior_ = value; }
  bool AllowEdit() const;
  void SetAllowEdit(bool allow);
  bool AllowGrouping() const { return allowGrouping_; }
  void SetAllowGrouping(bool allow);
  int ColumnMoveMode() const { return columnMoveMode_; }
  void SetColumnMoveMode(int mode);

  // Any option by its dispatch identifier; the named ones above act, the others are kept.
  void SetProperty(int id, const QVariant& value);
  QVariant Property(int id) const;

  int RowCount() const;
  // 0 empties the grid; a larger count appends empty rows at the end; a smaller one removes rows
  // from the end.
  void SetRowCount(int count);
  // Room for `count` rows in all: rows appended up to that many, in one go or in several (a list
  // made in steps), share one block of memory for their cells, as one SetRowCount would give them.
  void ReserveRows(int count);
  // The number of rows the grid shows.
  int RowExtent() const;
  int ColumnCount() const;
  RowCollection Rows() { return RowCollection(this); }
  ColumnCollection Columns() { return ColumnCollection(this); }

  // The cell at a row position (1-based) and a column position (0-based).
  Cell CellByIndex(int row, int columnPosition);
  // The cell of the row with that identifier in the column with that key.
  Cell CellByKey(int rowId, const QString& columnKey);
  // Moves values[k] into the cell of the row with that identifier in the column with key keys[k],
  // with the advance of its text advances[k] (as Cell::SetValue takes it; none when advances is
  // null), for k from 0 to count - 1 in turn: what
  // CellByKey(rowId, keys[k]).SetValue(std::move(values[k]), advances[k]) does for each, without a
  // cell object made and checked for each. For a list that fills thousands of rows a dozen cells
  // each.
  void SetCellValues(int rowId, const QString* keys, QVariant* values, const int* advances, int count);

 private:
  // The one write of a cell's value and its carried advance, with the model told of it.
  void StoreCellValue(int position, int logical, QVariant&& value, int measuredAdvance);

 public:

  // What lies at a point of the grid (sgHit...). On a cell, MouseRow and MouseCol then give its
  // row position (1-based) and column position (0-based); on a heading MouseRow is 0; elsewhere
  // both are -1.
  int HitTest(int X, int Y);
  int MouseRow() const { return mouseRow_; }
  int MouseCol() const { return mouseCol_; }
  // Repaints one cell.
  void RefreshCell(int row, int columnPosition);
  // Sorts the rows firstRow..lastRow (1-based; -1, -1 all rows) by the column with that key, in the
  // direction given (sgSortAscending, sgSortDescending). The rows keep their identifiers. Equal
  // cells keep their order.
  void SortColumn(int firstRow, int lastRow, const QString& key, int direction = sgSortAscending,
                  int mode = sgSortByDataType);
  // Fits the columns at positions first..last to their contents.
  void AutoSizeColumns(int firstColumn, int lastColumn);
  // Measures the cells written since the last fit now, for the next AutoSizeColumns to find them
  // measured; the columns keep their widths. A long run of rows calls it as they arrive, so that
  // its fit at the end has only the last few left.
  void MeasureChangedCells();
  // Measures texts as the fit measures the cells of the default style, on any thread; the
  // measures go with the values (Cell::SetValue). Made on this grid's thread.
  TextMeasurer PlainTextMeasurer();
  // Scrolls by whole rows and columns; large negative counts show the first row and column.
  void ScrollBy(int rows, int columns);
  void SetFocus();

  // The view and model that draw the grid, for the features built on top of it.
  QTableView* View() const { return view_; }
  GridModel* Model() const { return model_; }

 signals:
  // Button: 1 left, 2 right, 4 middle (for moves, the buttons held down); Shift: 1 Shift,
  // 2 Ctrl, 4 Alt; X, Y: the pointer in the grid's coordinates.
  void MouseDown(int Button, int Shift, int X, int Y);
  void MouseMove(int Button, int Shift, int X, int Y);
  void MouseUp(int Button, int Shift, int X, int Y);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  friend class Style;
  friend class StyleFont;
  friend class Column;
  friend class Row;
  friend class Cell;
  friend class ColumnCollection;
  friend class RowCollection;

  StyleData& StyleOf(int rowId, int serial, bool heading);
  void StyleChanged(int rowId, int serial, bool heading);
  int LogicalOf(int serial) const;     // throws when the column is gone
  int PositionOfRow(int rowId) const;  // 0-based; throws when the row is gone
  void Dock();
  bool Mouse(QWidget* source, QMouseEvent* event);

  QLabel* caption_;
  QString captionText_;  // as given; caption_ shows it as a name is shown
  QTableView* view_;
  GridModel* model_;
  ColumnWidths* widths_;
  QPointer<QWidget> dockedIn_;
  uint32_t backColor_ = 0x80000005;
  int align_ = 0;
  bool tabStop_ = true;
  int enterKeyBehavior_ = 0;
  int tabKeyBehavior_ = 0;
  bool allowGrouping_ = false;
  int columnMoveMode_ = 0;
  int mouseRow_ = -1;
  int mouseCol_ = -1;
  QHash<int, QVariant> properties_;

  // ---- Grouping and column moves (GridGrouping.cpp) ----
 public:
  // The grouping levels; changes made through it raise no events.
  GroupCollection GroupBy();
  // The rows as shown (group heading rows included), for the features that lay the grid out.
  GroupedRows* Shown() const { return shown_; }
  GroupingArea* GroupArea() const { return groupArea_; }

 signals:
  // The user dragged the column (1-based Index) from one display position to another.
  void ColMove(int Column, int FromPosition, int ToPosition);
  // Before the user adds (Kind 1) or removes (Kind 2) a grouping level; Level 1-based. The
  // handler may change the new level's options or set Cancel.
  void BeforeGroupChange(int Kind, int Reserved, int Level, int& OptionA, int& OptionB, int Reserved2,
                         bool& Cancel);
  // After the user's change: Kind 1 with the new level, Kind 2 with the Index of the column
  // whose grouping ended.
  void AfterGroupChange(int Kind, int Index);

 private:
  friend class GroupCollection;
  friend class Group;
  friend class GroupingFilter;
  QAbstractItemModel* MakeShownRows();
  void InitGrouping();
  bool GroupingEvent(QObject* watched, QEvent* event);
  void UserAddsGroup(int logical);
  void UserRemovesGroup(int level);
  void UserMovesColumn(int logical, int toPosition);
  void GroupingChanged();
  void PlaceHeadingSpans();
  QModelIndex ShownIndex(int sourceRow, int logical) const;
  int ModelRowOfShown(int shownRow) const;

  // ---- Spreadsheet export (SGGridExport.cpp) ----
 public:
  // Writes the grid as shown (the shown columns in display order under a bold heading row, the
  // rows in shown order with the group heading rows) to a workbook at path, replacing a file there
  // only once the new one is complete. format: sgExportExcel. Fails with the runtime error of the
  // cause (70 "Permission denied", 76 "Path not found", 61 "Disk full", 75 "Path/File access
  // error"); an existing read-only file is left alone.
  void ExportFile(const QString& path, int format, int options);
  // The "Workbook" stream of the grid as shown.
  QByteArray WorkbookOfShownGrid() const;

 private:
  GroupedRows* shown_ = nullptr;
  GroupingArea* groupArea_ = nullptr;
  QLabel* dragLabel_ = nullptr;
  int dragLogical_ = -1;  // a heading being dragged
  int dragLevel_ = 0;     // a grouping box being dragged
  QPoint dragStart_;
  bool dragging_ = false;

  // ---- Printing (GridPrint.cpp) ----
 public:
  // The print object: the same one at every read, for as long as the grid lives.
  GridPrintObject& PrintObject();

 private:
  std::shared_ptr<GridPrintObject> printObject_;
};

}  // namespace grid
