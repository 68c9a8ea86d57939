#include "platform/grid/ColumnWidths.h"

#include <QAbstractItemDelegate>
#include <QAbstractProxyModel>
#include <QFont>
#include <QFontMetricsF>
#include <QHashFunctions>
#include <QHeaderView>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/grid/GridModel.h"
#include "platform/grid/TextAdvances.h"

namespace grid {

namespace {

// What a cell's measured width depends on besides its column: whether the view shows its row,
// its font's marks and size, a check box, its text. Cells alike in all of these measure alike.
struct Look {
  int column = 0;
  bool shown = true;
  bool bold = false;
  bool underline = false;
  bool check = false;
  double size = 0;
  QString text;
  bool operator==(const Look&) const = default;
};

size_t qHash(const Look& l, size_t seed = 0) {
  return qHashMulti(seed, l.column, l.shown, l.bold, l.underline, l.check, l.size, l.text);
}

// The font and margins of one look apart from its text, found from the delegate by the first
// plain text of that look in a fit.
struct Face {
  int column = 0;
  bool shown = true;
  bool bold = false;
  bool underline = false;
  double size = 0;
  int margin = 0;
  TextAdvances* advances = nullptr;  // its font's advances, kept between fits
  bool carries = false;  // its font is the one the cells' carried measures were made in
};

// The text advances of the fonts measured last, most recent first, shared by every grid. Cells
// are measured on the user-interface thread only. Never destroyed: fonts must not outlive the
// application's font machinery, which goes before the program's statics would.
constexpr size_t kFontsKept = 4;
std::vector<std::shared_ptr<TextAdvances>>& KeptAdvances() {
  static auto* kept = new std::vector<std::shared_ptr<TextAdvances>>;
  return *kept;
}

std::shared_ptr<TextAdvances> AdvancesOf(const QFont& font) {
  std::vector<std::shared_ptr<TextAdvances>>& kept = KeptAdvances();
  auto found = std::find_if(kept.begin(), kept.end(), [&](const auto& a) { return a->Font() == font; });
  if (found == kept.end()) {
    if (kept.size() >= kFontsKept) kept.pop_back();
    found = kept.insert(kept.begin(), std::make_shared<TextAdvances>(font));
  }
  std::rotate(kept.begin(), found, found + 1);
  return kept.front();
}

// Advances grown too large for a grid are measured anew by every grid from then on.
void ForgetAdvances(const std::shared_ptr<TextAdvances>& advances) {
  std::vector<std::shared_ptr<TextAdvances>>& kept = KeptAdvances();
  kept.erase(std::remove(kept.begin(), kept.end(), advances), kept.end());
}

}  // namespace

ColumnWidths::ColumnWidths(QTableView* view, GridModel* model, std::function<void(QStyleOptionViewItem*)> itemOption)
    : QObject(model), view_(view), model_(model), itemOption_(std::move(itemOption)) {
  connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& a, const QModelIndex& b) {
    if (allDirty_) return;
    const int left = std::max(0, a.column()), right = std::min(b.column(), int(model_->columns.size()) - 1);
    for (int r = std::max(0, a.row()); r <= b.row() && r < model_->rows.size(); ++r) {
      if (left == right) MarkDirty(r, left);
      else if (left < right) MarkRun(r, left, right);
    }
  });
  connect(model, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int first, int last) { MarkRows(first, last); });
  connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
          [this](const QModelIndex&, int first, int last) { Forget(first, last); });
  connect(model, &QAbstractItemModel::columnsInserted, this, [this] { ResetAll(); });
  connect(model, &QAbstractItemModel::columnsRemoved, this, [this] { ResetAll(); });
  connect(model, &QAbstractItemModel::modelReset, this, [this] { ResetAll(); });
}

ColumnWidths::~ColumnWidths() = default;

void ColumnWidths::ResetAll() {
  MeasureAllAgain();
  dirty_.shrink_to_fit();
  dirtyRuns_.shrink_to_fit();
  advances_.clear();
}

void ColumnWidths::MeasureAllAgain() {
  allDirty_ = true;
  ForgetListed();
  counts_.clear();
}

void ColumnWidths::ForgetListed() {
  dirty_.clear();
  dirtyRuns_.clear();
  dirtyRunCells_ = 0;
}

void ColumnWidths::MarkDirty(int row, int column) {
  GridModel::RowData& r = model_->rows[row];
  if (column >= r.cells.size()) return;
  GridModel::CellData& cell = r.cells[column];
  if (allDirty_ || cell.queued) return;
  // The cells of rows removed before a fit stay listed (the fit passes them over): rows coming
  // and going many times between two fits would pile them up, and measuring every cell afresh
  // costs no more then.
  if (TooManyListed(1)) {
    ResetAll();
    return;
  }
  cell.queued = true;
  dirty_.push_back(KeyOf(r.id, model_->columns[column].serial));
}

void ColumnWidths::MarkRun(int row, int left, int right) {
  if (allDirty_) return;
  if (TooManyListed(size_t(right - left + 1))) {
    ResetAll();
    return;
  }
  dirtyRuns_.push_back(DirtyRun{model_->rows[row].id, left, right});
  dirtyRunCells_ += size_t(right - left + 1);
}

bool ColumnWidths::TooManyListed(size_t more) const {
  return dirty_.size() + dirtyRunCells_ + more > 2 * size_t(model_->rows.size()) * size_t(model_->columns.size()) + 4096;
}

void ColumnWidths::MarkRows(int first, int last) {
  if (allDirty_) return;
  // Rows outnumbering those there before (a list filled in one go) are cheaper to measure with
  // every other cell, in place, than to list cell by cell: the next fit measures all afresh.
  if (last - first + 1 > model_->rows.size() - (last - first + 1)) {
    MeasureAllAgain();
    return;
  }
  for (int r = first; r <= last && r < model_->rows.size(); ++r)
    if (!model_->columns.isEmpty()) MarkRun(r, 0, int(model_->columns.size()) - 1);
}

void ColumnWidths::Forget(int first, int last) {
  if (allDirty_) return;
  for (int r = first; r <= last && r < model_->rows.size(); ++r) {
    GridModel::RowData& row = model_->rows[r];
    for (int c = 0; c < model_->columns.size() && c < row.cells.size(); ++c) {
      int& measured = row.cells[c].measured;
      if (measured < 0) continue;
      std::map<int, int>& counts = counts_[model_->columns[c].serial];
      if (auto w = counts.find(measured); w != counts.end() && --w->second == 0) counts.erase(w);
      measured = -1;
    }
  }
}

// The cell is measured as the view shows it, with the view's delegate and options (the options
// are the same for every cell, so a fit makes them once). A row the view hides (grouping) is
// measured by the same delegate with the widget's own options.
int ColumnWidths::SizeHint(const QModelIndex& cell, const QModelIndex& shown,
                           const QStyleOptionViewItem& option) const {
  if (shown.isValid()) {
    QAbstractItemDelegate* delegate = view_->itemDelegateForIndex(shown);
    return delegate ? delegate->sizeHint(option, shown).width() : 0;
  }
  QStyleOptionViewItem hidden;
  hidden.initFrom(view_);
  hidden.font = view_->font();
  return view_->itemDelegate()->sizeHint(hidden, cell).width();
}

// A cell of plain text on one line measures as its text's advance, rounded up, plus margins that
// depend only on its look (column, font, shown or hidden): the delegate gives those once per look,
// and every other text of that look is measured by the font alone, as the delegate's layout of a
// single unwrapped line would measure it.
bool ColumnWidths::PlainText(const QString& text) {
  if (text.isEmpty() || text.back().isSpace()) return false;
  for (const QChar c : text) {
    // ASCII, which names are mostly made of, has no line or paragraph separator; its controls
    // (the tab among them) are the codes below the space and DEL.
    if (c.unicode() < 0x80) {
      if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
      continue;
    }
    if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
        c.category() == QChar::Separator_Paragraph)
      return false;
  }
  return true;
}

int ColumnWidths::TextAdvance(const QFontMetricsF& metrics, const QString& text) {
  return int(std::ceil(metrics.horizontalAdvance(text)));
}

int ColumnWidths::FittingWidth(int logical) {
  MeasureChanged();
  const std::map<int, int>& counts = counts_[model_->columns[logical].serial];
  const int content = counts.empty() ? 0 : counts.rbegin()->first;
  QHeaderView* h = view_->horizontalHeader();
  const int heading = h->isHidden() ? 0 : h->sectionSizeHint(logical);
  return qMax(content, heading);
}

void ColumnWidths::MeasureChanged() {
  // A fresh pass counts every cell anew: the widths its cells hold from before are not counted.
  // It goes over every cell in place, without listing them first.
  const bool fresh = allDirty_;
  if (allDirty_) {
    allDirty_ = false;
    ForgetListed();
  }
  size_t kept = 0;
  for (const auto& a : advances_) kept += a->Kept();
  if (kept > 2 * size_t(model_->rows.size()) * size_t(model_->columns.size()) + 4096) {
    for (const auto& a : advances_) ForgetAdvances(a);
    advances_.clear();
  }
  if (fresh || !dirty_.empty() || !dirtyRuns_.empty()) {
    QStyleOptionViewItem option;
    if (itemOption_) itemOption_(&option);
    auto* proxy = qobject_cast<QAbstractProxyModel*>(view_->model());
    const int grid = view_->showGrid() ? 1 : 0;
    // Cells of one column showing the same text in the same look measure the same: the texts the
    // delegate measures (check boxes, several lines, tabs) are measured once per text and look in
    // this pass.
    QHash<Look, int> sameLook;
    std::vector<std::pair<Look, int>> empties;
    Look look;
    std::vector<Face> faces;
    // The columns by serial for this pass; the changed cells come row by row, so the last row
    // found is asked first.
    std::vector<int> logicalOf;
    std::vector<std::map<int, int>*> countsOf;
    for (int c = 0; c < model_->columns.size(); ++c) {
      const int serial = model_->columns[c].serial;
      if (serial < 0) continue;
      if (size_t(serial) >= logicalOf.size()) {
        logicalOf.resize(size_t(serial) + 1, -1);
        countsOf.resize(size_t(serial) + 1, nullptr);
      }
      logicalOf[size_t(serial)] = c;
      counts_[serial];  // every column's counts made first: a later insertion may move the others
    }
    for (int c = 0; c < model_->columns.size(); ++c)
      if (model_->columns[c].serial >= 0) countsOf[size_t(model_->columns[c].serial)] = &counts_[model_->columns[c].serial];
    // Whether the view shows a row is asked once per row: the grouping hides or shows whole rows.
    int shownRow = -1;
    bool rowShown = true;
    // The cells counted in this pass, a run of one width per column (by serial) at a time: the
    // cells of a column mostly measure alike (empty, or texts of one width), and a run is added to
    // the column's counts once, when a cell of another width ends it or the pass ends. A cell not
    // yet in the counts is in its column's run.
    struct Run {
      int width = -1;
      int cells = 0;
    };
    std::vector<Run> runs(countsOf.size());
    const auto endRun = [&](size_t serial) {
      Run& run = runs[serial];
      if (run.cells > 0) (*countsOf[serial])[run.width] += run.cells;
      run = Run{};
    };
    // The empty look last found in each column (by logical index), tried first.
    std::vector<int> lastEmpty(size_t(model_->columns.size()), -1);
    const auto measure = [&](int row, int column, int serial) {
      std::map<int, int>& counts = *countsOf[size_t(serial)];
      Run& run = runs[size_t(serial)];
      GridModel::CellData& data = model_->rows[row].cells[column];
      data.queued = false;
      if (!fresh && data.measured >= 0) {
        if (run.cells > 0 && run.width == data.measured) --run.cells;
        else if (auto w = counts.find(data.measured); w != counts.end() && --w->second == 0) counts.erase(w);
      }
      if (row != shownRow) {
        shownRow = row;
        rowShown = !proxy || proxy->mapFromSource(model_->index(row, 0)).isValid();
      }
      // The cell's indexes are made only for the delegate, which measures few of the cells.
      const auto cell = [&] { return model_->index(row, column); };
      const auto shown = [&] { return proxy ? proxy->mapFromSource(cell()) : cell(); };
      look.column = column;
      look.shown = rowShown;
      look.bold = data.style.bold;
      look.underline = data.style.underline;
      look.check = model_->columns[column].editor == sgEditorCheckBox;
      look.size = data.style.size;
      // The cell's text is read in place when it holds one (most cells do), not copied.
      QString made;
      const QString* text = &made;
      if (data.value.typeId() == QMetaType::QString) text = static_cast<const QString*>(data.value.constData());
      else made = GridModel::TextOf(data.value);
      int width;
      // A carried measure was made of this text, found plain where it was measured.
      if (!look.check && (data.carried >= 0 || PlainText(*text))) {
        // A plain text is measured by its face's kept advances, which are cheaper to ask than a
        // table of the looks seen in this pass.
        auto face = std::find_if(faces.begin(), faces.end(), [&](const Face& f) {
          return f.column == look.column && f.shown == look.shown && f.bold == look.bold &&
                 f.underline == look.underline && f.size == look.size;
        });
        if (face == faces.end()) {
          face = faces.insert(faces.end(),
                              Face{look.column, look.shown, look.bold, look.underline, look.size, 0, nullptr, false});
          // The delegate's own font: the cell's font resolved against the options it is measured with.
          const QFont base = look.shown ? option.font : view_->font();
          const QFont font = model_->data(cell(), Qt::FontRole).value<QFont>().resolve(base);
          auto kept = std::find_if(advances_.begin(), advances_.end(),
                                   [&](const auto& a) { return a->Font() == font; });
          if (kept == advances_.end()) kept = advances_.insert(advances_.end(), AdvancesOf(font));
          face->advances = kept->get();
          face->carries = carriedFont_ && font == *carriedFont_;
          width = SizeHint(cell(), shown(), option) + grid;
          face->margin = width - face->advances->Advance(*text);
        } else if (data.carried >= 0 && face->carries) {
          width = data.carried + face->margin;
        } else {
          width = face->advances->Advance(*text) + face->margin;
        }
      } else if (text->isEmpty()) {
        // Empty cells, often most of a list's before it is filled, measure alike in each look:
        // found among the few looks of this pass without hashing one.
        look.text = QString();
        int& last = lastEmpty[size_t(column)];
        if (last < 0 || !(empties[size_t(last)].first == look)) {
          auto empty = std::find_if(empties.begin(), empties.end(), [&](const auto& e) { return e.first == look; });
          if (empty == empties.end())
            empty = empties.insert(empties.end(), {look, SizeHint(cell(), shown(), option) + grid});
          last = int(empty - empties.begin());
        }
        width = empties[size_t(last)].second;
      } else {
        look.text = *text;
        auto known = sameLook.constFind(look);
        if (known == sameLook.constEnd()) known = sameLook.insert(look, SizeHint(cell(), shown(), option) + grid);
        width = *known;
      }
      data.measured = width;
      if (run.width != width) {
        endRun(size_t(serial));
        run.width = width;
      }
      ++run.cells;
    };
    if (fresh) {
      for (int row = 0; row < model_->rows.size(); ++row)
        for (int column = 0; column < model_->columns.size(); ++column)
          if (model_->columns[column].serial >= 0) measure(row, column, model_->columns[column].serial);
    } else {
      int lastId = 0, lastRow = -1;
      for (const quint64 key : dirty_) {
        const int id = int(key >> 32);
        if (id != lastId || lastRow < 0) {
          lastId = id;
          lastRow = model_->PositionOf(id);
        }
        const int serial = int(uint32_t(key));
        const int column = serial >= 0 && size_t(serial) < logicalOf.size() ? logicalOf[size_t(serial)] : -1;
        if (lastRow >= 0 && column >= 0) measure(lastRow, column, serial);
      }
      // A cell both listed and in a run, or in two runs, is measured again: the same width
      // replaces the same width.
      for (const DirtyRun& run : dirtyRuns_) {
        const int row = model_->PositionOf(run.rowId);
        if (row < 0) continue;
        for (int column = run.left; column <= run.right && column < model_->columns.size(); ++column)
          if (model_->columns[column].serial >= 0) measure(row, column, model_->columns[column].serial);
      }
    }
    for (size_t serial = 0; serial < runs.size(); ++serial)
      if (countsOf[serial]) endRun(serial);
    ForgetListed();
  }
}

TextMeasurer ColumnWidths::Measurer() {
  QStyleOptionViewItem option;
  if (itemOption_) itemOption_(&option);
  const QFont font = model_->FontOf(StyleData{}).resolve(option.font);
  // Measures carried in another font (the grid's font changed since) are dropped, not mistaken
  // for measures in this one.
  if (carriedFont_ && *carriedFont_ != font) {
    for (GridModel::RowData& row : model_->rows)
      for (qsizetype c = 0; c < row.cells.size(); ++c) row.cells[c].carried = -1;
  }
  carriedFont_ = font;
  return TextMeasurer(font);
}

}  // namespace grid
