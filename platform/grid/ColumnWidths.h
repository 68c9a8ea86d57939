#pragma once
// The content widths of a grid's columns, kept as the cells change, so that fitting the columns
// to their contents measures only the cells written since the last fit. A tool window fits its
// columns every tenth row of a long run; measuring every row each time would make that run
// quadratic in the number of rows.
//
// It follows the model's own signals (cells changed, rows added or removed, columns added, the
// model reset), keeps the measured width of every cell with the cell, and the widths of each
// column as a count per width, so the widest cell is known after removals too.

#include <QFont>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QFontMetricsF;
class QStyleOptionViewItem;
class QTableView;

namespace grid {

class GridModel;
class TextAdvances;
class TextMeasurer;

class ColumnWidths : public QObject {
  Q_OBJECT
 public:
  // `itemOption` fills in the options the view draws and measures its cells with.
  ColumnWidths(QTableView* view, GridModel* model, std::function<void(QStyleOptionViewItem*)> itemOption);
  ~ColumnWidths() override;

  // The width that fits the widest cell and the heading of the column at that logical index,
  // measuring only the cells changed since the last call.
  int FittingWidth(int logical);
  // Measures the cells changed since the last fit now, so that the next fit finds them measured.
  // A long run of rows calls it as the rows arrive (while its events run) and leaves its last fit
  // little to do; nothing shown changes.
  void MeasureChanged();
  // Measures texts on any thread in the font of the cells of the default style, whose measures
  // cells carry to the fit (GridModel::CellData::carried).
  TextMeasurer Measurer();

  // Whether a text is one line that the font alone measures as the delegate does, and that
  // measure: the delegate's width of such a cell less its look's constant margins.
  static bool PlainText(const QString& text);
  static int TextAdvance(const QFontMetricsF& metrics, const QString& text);

 private:
  int SizeHint(const QModelIndex& cell, const QModelIndex& shown, const QStyleOptionViewItem& option) const;
  void MarkDirty(int row, int column);
  // Lists the cells of a row from column left to right (logical) at once; a block of changes
  // over whole rows (a row's cells written together) lists one run a row, not one key a cell.
  void MarkRun(int row, int left, int right);
  // Whether listing `more` cells would list more than measuring every cell afresh costs.
  bool TooManyListed(size_t more) const;
  void ForgetListed();
  static quint64 KeyOf(int rowId, int serial) { return (quint64(uint32_t(rowId)) << 32) | uint32_t(serial); }
  void MarkRows(int first, int last);
  void Forget(int first, int last);
  // Every cell is measured afresh at the next fit; ResetAll drops the kept text advances too.
  void MeasureAllAgain();
  void ResetAll();

  QTableView* view_;
  GridModel* model_;
  std::function<void(QStyleOptionViewItem*)> itemOption_;
  bool allDirty_ = true;
  // Cells to measure again, in the order they first changed since the last fit, each once
  // (its cell is marked queued); a removed row's cells are passed over by the fit.
  std::vector<quint64> dirty_;
  // Runs of cells to measure again, by row identifier and logical columns (columns added or
  // removed measure everything again, so logical indexes hold until the next fit).
  struct DirtyRun {
    int rowId;
    int left;
    int right;
  };
  std::vector<DirtyRun> dirtyRuns_;
  size_t dirtyRunCells_ = 0;
  QHash<int, std::map<int, int>> counts_;     // column serial -> width -> number of cells
  // Text advances measured in earlier fits, per font: a text that moves from one cell to another
  // (a proposed name becoming a file's name) is not measured again. They are shared with the
  // other grids measuring in the same font (a window opened again over the same files finds its
  // names measured), and kept for the last few fonts while no grid uses them; dropped from here
  // with the measures, and from every grid when they grow past a few per cell of this one.
  std::vector<std::shared_ptr<TextAdvances>> advances_;
  // The font the cells' carried measures were made in, once a measurer was handed out.
  std::optional<QFont> carriedFont_;
};

}  // namespace grid
