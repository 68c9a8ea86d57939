#pragma once
// Grouping and column moves of the grid.
//
// The view does not show GridModel directly but through GroupedRows: while no column groups the
// rows it passes every row straight through; while one does, it shows the rows ordered by the
// grouping columns (equal values keep the model's order) with one heading row before each group,
// "<caption>: <value>", spanning the whole width. Row numbers everywhere else in the grid (RowCount,
// CellByIndex, MouseRow, Rows().Item) stay the model's; only what is drawn changes.
//
// The user groups by dragging a column heading into the grouping area above the headings (shown
// while AllowGrouping is on) and ends a grouping by dragging its box out of that area; with a
// ColumnMoveMode other than 0 a heading dragged onto another heading moves the column in between.
// Those drags raise the grid's BeforeGroupChange, AfterGroupChange and ColMove events; the same
// changes made by the program (GroupBy().Add, GroupBy().Clear, Column::SetPosition) raise none.

#include <QAbstractProxyModel>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

class QLabel;

namespace grid {

class GridModel;
class SGGrid;

// One grouping level: the column (by serial) and its two options (direction, compare mode).
struct GroupLevel {
  int serial = 0;
  int optionA = 1;
  int optionB = 3;
};

class Group {
 public:
  // The key of the column that groups the rows at this level.
  QString ColumnKey() const;

 private:
  friend class GroupCollection;
  Group(SGGrid* grid, int level) : grid_(grid), level_(level) {}
  QPointer<SGGrid> grid_;
  int level_;
};

class GroupCollection {
 public:
  // Groups the rows by the column with that key, as one more level; the options give the
  // direction of the groups (sgSortAscending, sgSortDescending) and how they compare. The last
  // two arguments are accepted and have no effect here. Fails for a key that names no column.
  Group Add(const QString& columnKey, int optionA = 1, int optionB = 3, int optionC = -1, int optionD = -1);
  // 1-based level.
  Group Item(int level) const;
  int Count() const;
  void Clear();

 private:
  friend class SGGrid;
  explicit GroupCollection(SGGrid* grid) : grid_(grid) {}
  QPointer<SGGrid> grid_;
};

// The rows as the view shows them.
class GroupedRows : public QAbstractProxyModel {
  Q_OBJECT
 public:
  GroupedRows(GridModel* source, QObject* parent);

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
  QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  const QVector<GroupLevel>& Levels() const { return levels_; }
  void SetLevels(const QVector<GroupLevel>& levels);
  bool Grouped() const { return !levels_.isEmpty(); }

  // Shown row (0-based) to model row (0-based); -1 for a group heading row.
  int SourceRow(int shownRow) const;
  // Model row to shown row.
  int ShownRow(int sourceRow) const;
  // For a group heading row: its level (1-based) and its text; 0 and "" for other rows.
  int HeadingLevel(int shownRow) const;
  QString HeadingText(int shownRow) const;

 signals:
  // After the shown rows were laid out anew (grouping changed, or the rows changed while grouped).
  void Regrouped();

 private:
  struct Entry {
    int source;  // model row, or -1 for a heading
    int level;   // heading level (1-based), 0 for a model row
  };
  void Rebuild();
  void ResetAll();
  void PruneLevels();
  QString ValueText(int sourceRow, int level) const;

  GridModel* src_;
  QVector<GroupLevel> levels_;
  QVector<Entry> entries_;      // while grouped
  QVector<int> shownOfSource_;  // while grouped
  struct Saved {
    int rowId;  // -1 for a heading row
    int column;
  };
  QVector<Saved> saved_;
};

// The band above the headings into which headings are dragged to group by them.
class GroupingArea : public QWidget {
  Q_OBJECT
 public:
  explicit GroupingArea(QWidget* parent = nullptr);
  // One box per level, with the column captions.
  void SetBoxes(const QStringList& captions);
  // The level whose box is at a point of the area (1-based), 0 for none.
  int LevelAt(const QPoint& p) const;
  static QString HintText();

 private:
  QLabel* hint_;
  QVector<QLabel*> boxes_;
};

}  // namespace grid
