/*
 * Shows the grid's rows in groups, under heading rows, without touching the order of the source
 * model, and lets code or the user's mouse change the grouping. GroupedRows sits between model and
 * view: Rebuild sorts the source rows by the levels and fills two tables that translate row
 * numbers both ways. Levels name their columns by serial, which is looked up again at each use,
 * since columns can move or go. Changes end in SetLevels or ResetAll, whose Regrouped signal makes
 * the grid renew the boxes in the grouping area and the spans of the headings. MakeShownRows must
 * run before InitGrouping, which connects to that signal.
 */
#include "platform/grid/GridGrouping.h"

#include <QApplication>
#include <QBrush>
#include <QFont>
#include <QHBoxLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QLabel>
#include <QMouseEvent>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>

#include "platform/grid/GridModel.h"
#include "platform/grid/SGGrid.h"
#include "platform/ui/Twips.h"

namespace grid {

// ---- Group and GroupBy ----

QString Group::ColumnKey() const {
  if (!grid_) throw GridError("The grid no longer exists");
  const auto& levels = grid_->shown_->Levels();
  if (level_ < 1 || level_ > levels.size()) throw GridError("The group no longer exists");
  // The level is a number from 1, not a fixed column: once an earlier level is removed, the same
  // Group answers with the key of the column that has moved up into its place.
  int l = grid_->model_->LogicalOfSerial(levels[level_ - 1].serial);
  if (l < 0) throw GridError("The column no longer exists");
  return grid_->model_->columns[l].key;
}

Group GroupCollection::Add(const QString& columnKey, int optionA, int optionB, int, int) {
  if (!grid_) throw GridError("The grid no longer exists");
  int l = grid_->model_->LogicalOfKey(columnKey);
  if (l < 0) throw GridError("Invalid column key");
  QVector<GroupLevel> levels = grid_->shown_->Levels();
  const int serial = grid_->model_->columns[l].serial;
  // A column groups at most once here: adding it again returns its present level, keeps the
  // options it already has and causes no regrouping.
  for (int i = 0; i < levels.size(); ++i)
    if (levels[i].serial == serial) return Group(grid_, i + 1);
  levels.push_back({serial, optionA, optionB});
  grid_->shown_->SetLevels(levels);
  grid_->GroupingChanged();
  return Group(grid_, int(levels.size()));
}

Group GroupCollection::Item(int level) const {
  if (!grid_) throw GridError("The grid no longer exists");
  if (level < 1 || level > grid_->shown_->Levels().size()) throw GridError("Invalid group index");
  return Group(grid_, level);
}

int GroupCollection::Count() const {
  if (!grid_) throw GridError("The grid no longer exists");
  return int(grid_->shown_->Levels().size());
}

void GroupCollection::Clear() {
  if (!grid_) throw GridError("The grid no longer exists");
  if (!grid_->shown_->Grouped()) return;
  grid_->shown_->SetLevels({});
  grid_->GroupingChanged();
}

// ---- The shown rows ----

GroupedRows::GroupedRows(GridModel* source, QObject* parent) : QAbstractProxyModel(parent), src_(source) {
  QAbstractProxyModel::setSourceModel(source);
  // Ungrouped, rows and columns are the same on both sides and the change is passed on as one
  // block. Grouped, the block has to be translated, or the whole order built anew.
  connect(src_, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& tl, const QModelIndex& br, const QList<int>& roles) {
            if (!Grouped()) {
              emit dataChanged(index(tl.row(), tl.column()), index(br.row(), br.column()), roles);
              return;
            }
            // A changed value of a grouping column may move its row to another group.
            for (const GroupLevel& g : levels_) {
              int l = src_->LogicalOfSerial(g.serial);
              // A level whose column is gone gives -1, which is below any first column, so it
              // never counts as touched.
              if (l >= tl.column() && l <= br.column()) {
                ResetAll();
                return;
              }
            }
            // Neighbouring source rows can lie far apart under their headings, so the block is
            // announced row by row: source rows 3 and 4 may be shown rows 5 and 12.
            for (int r = tl.row(); r <= br.row(); ++r) {
              int shown = ShownRow(r);
              emit dataChanged(index(shown, tl.column()), index(shown, br.column()), roles);
            }
          });
  connect(src_, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
  // Where a new row appears in a grouped list depends on its values, and it may bring headings
  // with it, so no range is announced in advance; the whole list is reset once the row is there.
  // Removed rows are handled the same way.
  connect(src_, &QAbstractItemModel::rowsAboutToBeInserted, this, [this](const QModelIndex&, int f, int l) {
    if (!Grouped()) beginInsertRows(QModelIndex(), f, l);
  });
  connect(src_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int, int) {
    if (!Grouped()) endInsertRows();
    else ResetAll();
  });
  connect(src_, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex&, int f, int l) {
    if (!Grouped()) beginRemoveRows(QModelIndex(), f, l);
  });
  connect(src_, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int, int) {
    if (!Grouped()) endRemoveRows();
    else ResetAll();
  });
  connect(src_, &QAbstractItemModel::columnsAboutToBeInserted, this,
          [this](const QModelIndex&, int f, int l) { beginInsertColumns(QModelIndex(), f, l); });
  connect(src_, &QAbstractItemModel::columnsInserted, this, [this] { endInsertColumns(); });
  connect(src_, &QAbstractItemModel::columnsAboutToBeRemoved, this,
          [this](const QModelIndex&, int f, int l) { beginRemoveColumns(QModelIndex(), f, l); });
  connect(src_, &QAbstractItemModel::columnsRemoved, this, [this] {
    endRemoveColumns();
    // Taken before pruning: when the last grouping column goes, Grouped() turns false, yet the
    // headings must still leave the view and the grouping area must still be renewed.
    const bool wasGrouped = Grouped();
    PruneLevels();
    if (wasGrouped) ResetAll();
  });
  connect(src_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
  connect(src_, &QAbstractItemModel::modelReset, this, [this] {
    const bool wasGrouped = Grouped();
    // Levels and tables are renewed before endResetModel, because the view asks for the row count
    // and the data as soon as the reset ends.
    PruneLevels();
    Rebuild();
    endResetModel();
    if (wasGrouped) emit Regrouped();
  });
  // Sorting: the rows keep their identifiers, so what the view holds on to (current and selected
  // cells) follows its rows.
  connect(src_, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] {
    // The signal goes out before the indexes are collected, since a view may create persistent
    // indexes of its own in answer to it.
    emit layoutAboutToBeChanged();
    saved_.clear();
    for (const QModelIndex& i : persistentIndexList()) {
      int s = SourceRow(i.row());
      // A heading has no source row and is saved with the identifier -1; its index becomes invalid
      // after sorting, because the heading may no longer exist.
      saved_.push_back({s < 0 ? -1 : src_->rows[s].id, i.column()});
    }
  });
  connect(src_, &QAbstractItemModel::layoutChanged, this, [this] {
    // The new tables must be in place before ShownRow is asked for the new positions below.
    Rebuild();
    QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    // Old and saved indexes are paired by their place in the list, so no persistent index may be
    // created or dropped between the two signals' handlers. A row that PositionOf no longer finds
    // gets an invalid index.
    for (int k = 0; k < from.size() && k < saved_.size(); ++k) {
      int s = saved_[k].rowId < 0 ? -1 : src_->PositionOf(saved_[k].rowId);
      to << (s < 0 ? QModelIndex() : index(ShownRow(s), saved_[k].column));
    }
    while (to.size() < from.size()) to << QModelIndex();
    changePersistentIndexList(from, to);
    saved_.clear();
    emit layoutChanged();
    if (Grouped()) emit Regrouped();
  });
}

QModelIndex GroupedRows::index(int row, int column, const QModelIndex& parent) const {
  if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) return {};
  return createIndex(row, column);
}
QModelIndex GroupedRows::parent(const QModelIndex&) const { return {}; }
int GroupedRows::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return Grouped() ? int(entries_.size()) : src_->rowCount();
}
int GroupedRows::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : src_->columnCount(); }

// Gives -1 for a heading as well as for a row out of range, so callers must test the result before
// reading the source with it.
int GroupedRows::SourceRow(int shownRow) const {
  if (!Grouped()) return shownRow >= 0 && shownRow < src_->rowCount() ? shownRow : -1;
  if (shownRow < 0 || shownRow >= entries_.size()) return -1;
  return entries_[shownRow].source;
}

int GroupedRows::ShownRow(int sourceRow) const {
  // Ungrouped, the number is returned unchecked; index() turns one that is out of range into an
  // invalid index.
  if (!Grouped()) return sourceRow;
  if (sourceRow < 0 || sourceRow >= shownOfSource_.size()) return -1;
  return shownOfSource_[sourceRow];
}

// Levels count from 1, so 0 stands for an ordinary row, and also for a row out of range.
int GroupedRows::HeadingLevel(int shownRow) const {
  if (!Grouped() || shownRow < 0 || shownRow >= entries_.size()) return 0;
  return entries_[shownRow].level;
}

QString GroupedRows::ValueText(int sourceRow, int level) const {
  int l = src_->LogicalOfSerial(levels_[level - 1].serial);
  if (l < 0) return {};
  return GridModel::TextOf(src_->rows[sourceRow].cells[l].value);
}

QString GroupedRows::HeadingText(int shownRow) const {
  int level = HeadingLevel(shownRow);
  if (level == 0) return {};
  int l = src_->LogicalOfSerial(levels_[level - 1].serial);
  if (l < 0 || shownRow + 1 >= entries_.size()) return {};
  // The rows of the group follow their heading (deeper headings first).
  int r = shownRow + 1;
  while (r < entries_.size() && entries_[r].source < 0) ++r;
  // The heading stores no text; it borrows the value of the first row beneath it. With two levels
  // and the entries heading 1, heading 2, source row 4, the heading at 0 steps over entry 1 and
  // reads row 4. Values that compare as equal but are written differently therefore appear as in
  // that first row.
  if (r >= entries_.size()) return {};
  return src_->columns[l].caption + QStringLiteral(": ") + ValueText(entries_[r].source, level);
}

QModelIndex GroupedRows::mapToSource(const QModelIndex& proxyIndex) const {
  if (!proxyIndex.isValid()) return {};
  int s = SourceRow(proxyIndex.row());
  if (s < 0) return {};
  return src_->index(s, proxyIndex.column());
}

QModelIndex GroupedRows::mapFromSource(const QModelIndex& sourceIndex) const {
  if (!sourceIndex.isValid()) return {};
  int r = ShownRow(sourceIndex.row());
  if (r < 0) return {};
  return index(r, sourceIndex.column());
}

QVariant GroupedRows::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  int level = HeadingLevel(index.row());
  if (level == 0) return src_->data(mapToSource(index), role);
  // A heading answers alike in all columns, so its text shows whichever column the span begins in.
  switch (role) {
    case Qt::DisplayRole: return HeadingText(index.row());
    case Qt::FontRole: {
      QFont f = src_->baseFont;
      f.setBold(true);
      return f;
    }
    case Qt::BackgroundRole: return QBrush(ui::FromOleColor(ui::SysColorButtonFace));
    case Qt::ForegroundRole: return QBrush(ui::FromOleColor(ui::SysColorWindowText));
    case Qt::TextAlignmentRole: return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default: return {};
  }
}

QVariant GroupedRows::headerData(int section, Qt::Orientation orientation, int role) const {
  // Row numbers count what is shown, headings included, and so differ from the source's numbers
  // while grouped.
  if (orientation == Qt::Vertical) return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
  return src_->headerData(section, orientation, role);
}

Qt::ItemFlags GroupedRows::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // A heading is enabled but can be neither selected nor edited.
  if (HeadingLevel(index.row()) > 0) return Qt::ItemIsEnabled;
  return src_->flags(mapToSource(index));
}

bool GroupedRows::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Headings map to an invalid index and refuse the value. If a grouping column is edited, the
  // regrouping comes from the dataChanged handler, not from here.
  QModelIndex s = mapToSource(index);
  return s.isValid() && src_->setData(s, value, role);
}

void GroupedRows::SetLevels(const QVector<GroupLevel>& levels) {
  beginResetModel();
  // The levels change inside the reset because the row count depends on them. Regrouped follows
  // after it, as its receiver walks the new rows to set spans.
  levels_ = levels;
  Rebuild();
  endResetModel();
  emit Regrouped();
}

void GroupedRows::ResetAll() {
  beginResetModel();
  Rebuild();
  endResetModel();
  emit Regrouped();
}

void GroupedRows::PruneLevels() {
  // The remaining levels keep their order and close up: of A, B, C without B, C becomes level 2.
  // The entries still carry the old level numbers until the caller rebuilds.
  levels_.erase(std::remove_if(levels_.begin(), levels_.end(),
                               [this](const GroupLevel& g) { return src_->LogicalOfSerial(g.serial) < 0; }),
                levels_.end());
}

// Fills entries_ (what each shown row is: a heading with source -1 and its level, or a source row
// with level 0) and its inverse shownOfSource_. Both hold plain row numbers and are out of date as
// soon as source rows are added, removed or sorted.
void GroupedRows::Rebuild() {
  entries_.clear();
  shownOfSource_.clear();
  if (levels_.isEmpty()) return;
  const int n = src_->rowCount();
  QVector<int> logical;
  for (const GroupLevel& g : levels_) logical << src_->LogicalOfSerial(g.serial);
  QVector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  // Row numbers are sorted, not rows. The sort is stable, so rows alike in all levels keep the
  // source's order, and a sort the user made on another column survives within each group.
  std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
    for (int k = 0; k < levels_.size(); ++k) {
      int l = logical[k];
      if (l < 0) continue;
      int c = GridModel::Compare(src_->rows[x].cells[l].value, src_->rows[y].cells[l].value,
                                 src_->columns[l].dataType);
      // Both directions use a strict comparison, and equal rows fall through to false;
      // std::stable_sort needs this to be a consistent order.
      if (c != 0) return levels_[k].optionA == sgSortDescending ? c > 0 : c < 0;
    }
    return false;
  });
  // Room for one heading to every four rows is only an estimate; the vector grows if there are
  // more.
  entries_.reserve(n + n / 4);
  shownOfSource_.resize(n);
  int prev = -1;
  for (int s : order) {
    // The first level whose value differs from the previous row's starts new groups from there on.
    int from = prev < 0 ? 0 : int(levels_.size());
    // The comparison is the one used for sorting, so equal values are neighbours and a group is
    // not split.
    for (int k = 0; prev >= 0 && k < levels_.size(); ++k) {
      int l = logical[k];
      if (l >= 0 && GridModel::Compare(src_->rows[s].cells[l].value, src_->rows[prev].cells[l].value,
                                       src_->columns[l].dataType) != 0) {
        from = k;
        break;
      }
    }
    // A change at one level also opens new headings for all deeper ones. With two levels and the
    // rows (A,x), (A,y), (B,y), the entries are H1 H2 row, H2 row, H1 H2 row: the rows are shown
    // at 2, 4 and 7, and the last gets a new second heading although y has not changed.
    for (int k = from; k < levels_.size(); ++k) entries_.push_back({-1, k + 1});
    shownOfSource_[s] = int(entries_.size());
    entries_.push_back({s, 0});
    prev = s;
  }
}

// ---- The grouping area ----

GroupingArea::GroupingArea(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Mid);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 4, 6, 4);
  layout->setSpacing(6);
  hint_ = new QLabel(HintText(), this);
  hint_->setTextFormat(Qt::PlainText);
  // Mouse events fall through the label to the area, where the event filter is installed.
  hint_->setAttribute(Qt::WA_TransparentForMouseEvents);
  layout->addWidget(hint_);
  // The stretch stays last and keeps the boxes, which are inserted in front of the hint, at the
  // left edge.
  layout->addStretch(1);
  setMinimumHeight(QFontMetrics(font()).height() + 16);
  setMouseTracking(true);
}

QString GroupingArea::HintText() { return QStringLiteral("Drag a column heading here to group by that column"); }

void GroupingArea::SetBoxes(const QStringList& captions) {
  // Deleting a label also takes it out of the layout, so the new boxes can be inserted from
  // position 0.
  for (QLabel* b : boxes_) delete b;
  boxes_.clear();
  auto* layout = static_cast<QHBoxLayout*>(this->layout());
  for (int i = 0; i < captions.size(); ++i) {
    auto* box = new QLabel(captions[i], this);
    box->setTextFormat(Qt::PlainText);
    box->setFrameShape(QFrame::Panel);
    box->setFrameShadow(QFrame::Raised);
    box->setAutoFillBackground(true);
    box->setBackgroundRole(QPalette::Button);
    box->setContentsMargins(6, 1, 6, 1);
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->insertWidget(i, box);
    box->show();
    boxes_ << box;
  }
  hint_->setVisible(captions.isEmpty());
  // Lays the boxes out at once, as LevelAt goes by their geometry.
  layout->activate();
}

int GroupingArea::LevelAt(const QPoint& p) const {
  for (int i = 0; i < boxes_.size(); ++i)
    if (boxes_[i]->geometry().contains(p)) return i + 1;
  // No box was hit; levels count from 1, so 0 is free to mean this.
  return 0;
}

// ---- The grid's side ----

// Watches the headings and the grouping area for the user's drags; every event goes on to its
// widget and to the grid's own mouse events.
class GroupingFilter : public QObject {
 public:
  GroupingFilter(SGGrid* grid) : QObject(grid), grid_(grid) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only the mouse: other events also come while the grid is being destroyed.
    const QEvent::Type t = event->type();
    if (t == QEvent::MouseButtonPress || t == QEvent::MouseMove || t == QEvent::MouseButtonRelease)
      grid_->GroupingEvent(watched, event);
    return false;
  }

 private:
  SGGrid* grid_;
};

QAbstractItemModel* SGGrid::MakeShownRows() {
  shown_ = new GroupedRows(model_, this);
  return shown_;
}

void SGGrid::InitGrouping() {
  groupArea_ = new GroupingArea(this);
  groupArea_->setVisible(false);
  // Relies on the grid's layout being a QVBoxLayout that already holds the widget meant to stand
  // above the area.
  static_cast<QVBoxLayout*>(layout())->insertWidget(1, groupArea_);
  // Belongs to no layout: GroupingEvent moves it freely over the grid, in the grid's own
  // coordinates.
  dragLabel_ = new QLabel(this);
  dragLabel_->setTextFormat(Qt::PlainText);
  dragLabel_->setFrameShape(QFrame::Box);
  dragLabel_->setAutoFillBackground(true);
  dragLabel_->setBackgroundRole(QPalette::ToolTipBase);
  dragLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  dragLabel_->hide();
  auto* filter = new GroupingFilter(this);
  // Mouse events of a header arrive at its viewport, so the filter goes there and not on the
  // header.
  view_->horizontalHeader()->viewport()->installEventFilter(filter);
  groupArea_->installEventFilter(filter);
  connect(shown_, &GroupedRows::Regrouped, this, [this] { GroupingChanged(); });
  QHeaderView* h = view_->horizontalHeader();
  // Fitting a column to its contents stops at the screen's width: one very long text (an EXIF
  // field of thousands of characters) would otherwise make its column wider than any screen.
  // Anything a screen can show is shown whole (a long filename mask, a path).
  const QScreen* screen = view_->screen() ? view_->screen() : QGuiApplication::primaryScreen();
  h->setMaximumSectionSize(std::max(200, screen ? screen->availableGeometry().width() : 0));
  connect(h, &QHeaderView::sectionMoved, this, [this] { PlaceHeadingSpans(); });
  connect(h, &QHeaderView::sectionResized, this, [this](int, int oldSize, int newSize) {
    // A hidden section has size 0. Going from 120 to 0 changes which column is the first visible
    // one and moves the spans; going from 120 to 80 does not, and is skipped to spare a pass over
    // all rows.
    if ((oldSize == 0) != (newSize == 0)) PlaceHeadingSpans();  // shown or hidden
  });
}

void SGGrid::SetAllowGrouping(bool allow) {
  allowGrouping_ = allow;
  // Existing levels stay in force when grouping is switched off; only the area, and with it the
  // user's way to change them, disappears.
  groupArea_->setVisible(allow);
}

void SGGrid::SetColumnMoveMode(int mode) { columnMoveMode_ = mode; }

GroupCollection SGGrid::GroupBy() { return GroupCollection(this); }

int SGGrid::ModelRowOfShown(int shownRow) const { return shown_->SourceRow(shownRow); }

QModelIndex SGGrid::ShownIndex(int sourceRow, int logical) const {
  return shown_->index(shown_->ShownRow(sourceRow), logical);
}

void SGGrid::GroupingChanged() {
  QStringList captions;
  for (const GroupLevel& g : shown_->Levels()) {
    int l = model_->LogicalOfSerial(g.serial);
    // A missing column still gets an empty caption, so that the number of a box remains the number
    // of its level.
    captions << (l < 0 ? QString() : model_->columns[l].caption);
  }
  groupArea_->SetBoxes(captions);
  PlaceHeadingSpans();
}

void SGGrid::PlaceHeadingSpans() {
  // Spans are tied to row numbers, so those of the previous grouping have to go before new ones
  // are set.
  view_->clearSpans();
  if (!shown_->Grouped()) return;
  QHeaderView* h = view_->horizontalHeader();
  const int n = model_->columnCount();
  int first = -1;
  for (int pos = 0; pos < n && first < 0; ++pos)
    if (!h->isSectionHidden(h->logicalIndex(pos))) first = h->logicalIndex(pos);
  if (first < 0) return;
  // Counted in visual positions: with 6 columns and the first two places hidden, the loop stops at
  // position 2 and the span covers 6 - 2 = 4 columns.
  const int width = n - h->visualIndex(first);
  // A span of a single cell would change nothing.
  if (width < 2) return;
  for (int r = 0; r < shown_->rowCount(); ++r)
    if (shown_->HeadingLevel(r) > 0) view_->setSpan(r, first, 1, width);
}

void SGGrid::UserAddsGroup(int logical) {
  // The serial is kept because handlers of the signal below may add, remove or move columns, after
  // which the logical number could mean another column.
  const int serial = model_->columns[logical].serial;
  QVector<GroupLevel> levels = shown_->Levels();
  for (const GroupLevel& g : levels)
    if (g.serial == serial) return;
  int optionA = sgSortAscending;
  int optionB = sgSortByDataType;
  bool cancel = false;
  const int level = int(levels.size()) + 1;
  emit BeforeGroupChange(1, 0, level, optionA, optionB, 0, cancel);
  if (cancel || model_->LogicalOfSerial(serial) < 0) return;
  // Read again, since a handler may have changed the grouping as well; the level reported at the
  // end is therefore the real one, not the one announced before.
  levels = shown_->Levels();
  levels.push_back({serial, optionA, optionB});
  shown_->SetLevels(levels);
  GroupingChanged();
  emit AfterGroupChange(1, int(levels.size()));
}

void SGGrid::UserRemovesGroup(int level) {
  QVector<GroupLevel> levels = shown_->Levels();
  if (level < 1 || level > levels.size()) return;
  int optionA = levels[level - 1].optionA;
  int optionB = levels[level - 1].optionB;
  bool cancel = false;
  emit BeforeGroupChange(2, 0, level, optionA, optionB, 0, cancel);
  if (cancel) return;
  levels = shown_->Levels();
  if (level > levels.size()) return;
  // Looked up before the level is removed. The signal reports columns from 1, so a column that no
  // longer exists is reported as 0.
  const int logical = model_->LogicalOfSerial(levels[level - 1].serial);
  levels.remove(level - 1);
  shown_->SetLevels(levels);
  GroupingChanged();
  emit AfterGroupChange(2, logical + 1);
}

void SGGrid::UserMovesColumn(int logical, int toPosition) {
  QHeaderView* h = view_->horizontalHeader();
  const int from = h->visualIndex(logical);
  // A negative position means that the drop hit no place; dropping a heading on itself is no move
  // either, and neither emits a signal.
  if (toPosition < 0 || toPosition == from) return;
  // Only the visual order changes; the model's columns keep their logical numbers. The header's
  // sectionMoved signal places the spans anew before ColMove goes out.
  h->moveSection(from, toPosition);
  emit ColMove(logical + 1, from, toPosition);
}

// Follows one drag through press, move and release. The press notes either a column (dragLogical_)
// or a level box (dragLevel_), a move far enough turns it into a drag, and the release decides
// what the drop does. The result is false throughout, so the header still handles its own clicks
// and resizing.
bool SGGrid::GroupingEvent(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseMove &&
      event->type() != QEvent::MouseButtonRelease)
    return false;
  auto* e = static_cast<QMouseEvent*>(event);
  QHeaderView* h = view_->horizontalHeader();
  // Events come from two widgets with coordinates of their own; in the grid's coordinates, start,
  // label and drop can be compared.
  const QPoint at = mapFromGlobal(e->globalPosition().toPoint());
  if (event->type() == QEvent::MouseButtonPress) {
    // Any press, with whichever button, ends what an earlier one began, even if its release never
    // arrived.
    dragLogical_ = -1;
    dragLevel_ = 0;
    dragging_ = false;
    if (e->button() != Qt::LeftButton) return false;
    if (watched == h->viewport() && (allowGrouping_ || columnMoveMode_ != 0)) {
      dragLogical_ = h->logicalIndexAt(e->position().toPoint());
    } else if (watched == groupArea_) {
      dragLevel_ = groupArea_->LevelAt(e->position().toPoint());
    }
    dragStart_ = at;
    return false;
  }
  if (dragLogical_ < 0 && dragLevel_ == 0) return false;
  if (event->type() == QEvent::MouseMove) {
    if (!(e->buttons() & Qt::LeftButton)) return false;
    // Below this distance it remains a click. With a distance of 10, a move of 6 across and 4 down
    // is just enough.
    if (!dragging_ && (at - dragStart_).manhattanLength() >= QApplication::startDragDistance()) {
      dragging_ = true;
      QString caption;
      if (dragLogical_ >= 0 && dragLogical_ < model_->columnCount()) caption = model_->columns[dragLogical_].caption;
      if (dragLevel_ > 0) {
        int l = model_->LogicalOfSerial(shown_->Levels().value(dragLevel_ - 1).serial);
        caption = l < 0 ? QString() : model_->columns[l].caption;
      }
      dragLabel_->setText(caption);
      dragLabel_->adjustSize();
    }
    if (dragging_) {
      dragLabel_->move(at + QPoint(8, 8));
      dragLabel_->raise();
      dragLabel_->show();
    }
    return false;
  }
  // Release: the drop.
  const bool wasDragging = dragging_;
  // The state is copied and reset before anything is changed, because the signals sent from here
  // run handlers that may themselves let further mouse events in.
  const int logical = dragLogical_;
  const int level = dragLevel_;
  dragLogical_ = -1;
  dragLevel_ = 0;
  dragging_ = false;
  dragLabel_->hide();
  if (!wasDragging) return false;
  const bool inArea = groupArea_->isVisible() && groupArea_->geometry().contains(at);
  // Checked again, since columns may have been removed during the drag.
  if (logical >= 0 && logical < model_->columnCount()) {
    if (inArea && allowGrouping_) {
      UserAddsGroup(logical);
    } else if (columnMoveMode_ != 0) {
      QPoint hp = h->viewport()->mapFrom(this, at);
      // A drop counts from the top of the headings to the bottom of the cells: with headings 20
      // high and cells 300 high, y may be 0 to 319. Above or below that, the column stays where it
      // is.
      if (hp.y() >= 0 && hp.y() < h->viewport()->height() + view_->viewport()->height()) {
        int target = h->visualIndexAt(hp.x());
        // To the right of the last heading means the last position; to the left of the first, the
        // target stays -1 and UserMovesColumn ignores it.
        if (target < 0 && hp.x() >= 0) target = model_->columnCount() - 1;
        UserMovesColumn(logical, target);
      }
    }
  } else if (level > 0 && !inArea) {
    // A box dropped anywhere outside the area, even outside the grid, removes its level; dropped
    // inside, it changes nothing, so levels are not reordered by dragging.
    UserRemovesGroup(level);
  }
  return false;
}

}  // namespace grid
