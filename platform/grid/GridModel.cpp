#include "platform/grid/GridModel.h"

#include <QBrush>
#include <QDateTime>
#include <algorithm>
#include <charconv>
#include <numeric>
#include <string>
#include <vector>

#include "platform/os/FileName.h"
#include "platform/ui/Twips.h"

namespace grid {

GridModel::~GridModel() {
  for (RowData& r : rows) GiveCells(r);
}

GridModel::CellRow GridModel::TakeCells() { return CellRow(store_.Take(), store_.Stride()); }

void GridModel::GiveCells(RowData& row) {
  store_.Give(row.cells.data());
  row.cells = CellRow();
}

void GridModel::Restride(int columns) {
  CellStore<CellData> moved(columns);
  moved.Reserve(size_t(rows.size()));
  const int kept = std::min(columns, store_.Stride());
  for (RowData& r : rows) {
    CellRow cells(moved.Take(), moved.Stride());
    for (int c = 0; c < kept; ++c) cells[c] = std::move(r.cells[c]);
    GiveCells(r);
    r.cells = cells;
  }
  store_ = std::move(moved);
}

int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows.size()); }
int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns.size()); }

QString GridModel::TextOf(const QVariant& value) {
  // Most cells hold text: handed over as it is, without a conversion.
  if (value.metaType() == QMetaType::fromType<QString>()) return *static_cast<const QString*>(value.constData());
  if (!value.isValid() || value.isNull()) return QString();
  if (value.typeId() == QMetaType::Bool) return value.toBool() ? "True" : "False";
  return value.toString();
}

QFont GridModel::FontOf(const StyleData& s) const {
  QFont f = baseFont;
  f.setUnderline(s.underline);
  f.setBold(s.bold);
  if (s.size > 0) f.setPointSizeF(s.size);
  return f;
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows.size() || index.column() >= columns.size()) return {};
  const ColumnData& c = columns[index.column()];
  const CellData& cell = rows[index.row()].cells[index.column()];
  switch (role) {
    case Qt::DisplayRole:
      if (c.editor == sgEditorCheckBox) return {};
      // A cell may hold a file name that is not UTF-8 or holds control characters: it is shown
      // the one way names are shown everywhere (its printout does the same).
      return os::ShownName(TextOf(cell.value));
    case Qt::CheckStateRole:
      if (c.editor != sgEditorCheckBox) return {};
      return cell.value.toBool() ? Qt::Checked : Qt::Unchecked;
    case Qt::ForegroundRole: return QBrush(ui::FromOleColor(cell.style.foreColor));
    case Qt::BackgroundRole: return QBrush(ui::FromOleColor(cell.style.backColor));
    case Qt::FontRole: return FontOf(cell.style);
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::Alignment(
          (c.dataType == sgtNumber ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    default: return {};
  }
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::CheckStateRole) return false;
  if (!(flags(index) & Qt::ItemIsUserCheckable)) return false;
  CellData& cell = rows[index.row()].cells[index.column()];
  cell.value = (value.toInt() == Qt::Checked);
  cell.carried = -1;
  emit dataChanged(index, index, {Qt::CheckStateRole});
  return true;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) {
    if (role == Qt::DisplayRole) return section + 1;
    return {};
  }
  if (section < 0 || section >= columns.size()) return {};
  const ColumnData& c = columns[section];
  switch (role) {
    case Qt::DisplayRole: return c.caption;
    case Qt::ForegroundRole: return QBrush(ui::FromOleColor(c.heading.foreColor));
    case Qt::BackgroundRole: return QBrush(ui::FromOleColor(c.heading.backColor));
    case Qt::FontRole: return FontOf(c.heading);
    default: return {};
  }
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const ColumnData& c = columns[index.column()];
  if (c.editor == sgEditorCheckBox && !c.readOnly && allowEdit) f |= Qt::ItemIsUserCheckable;
  return f;
}

void GridModel::Reindex() const {
  rowPos_.clear();
  rowPos_.reserve(rows.size());
  for (int i = 0; i < rows.size(); ++i) rowPos_.insert(rows[i].id, i);
  rowPosDirty_ = false;
}

int GridModel::PositionOf(int rowId) const {
  // Rows mostly stand in the order they were added, their identifiers counting up from the
  // first row's: the place that gives is tried first, and taken only when the row there is it.
  if (!rows.isEmpty()) {
    const qsizetype guess = qsizetype(rowId) - rows.front().id;
    if (guess >= 0 && guess < rows.size() && rows[guess].id == rowId) return int(guess);
  }
  if (rowPosDirty_) Reindex();
  return rowPos_.value(rowId, -1);
}

int GridModel::LogicalOfSerial(int serial) const {
  for (int i = 0; i < columns.size(); ++i)
    if (columns[i].serial == serial) return i;
  return -1;
}

int GridModel::LogicalOfKey(const QString& key) const {
  if (key.isEmpty()) return -1;
  if (const auto known = keyLogical_.constFind(key); known != keyLogical_.constEnd()) return *known;
  for (int i = 0; i < columns.size(); ++i)
    if (columns[i].key.compare(key, Qt::CaseInsensitive) == 0) {
      keyLogical_.insert(key, i);
      return i;
    }
  return -1;
}

void GridModel::SetRowCount(int count) {
  int n = int(rows.size());
  if (count == n) return;
  if (count == 0) {
    beginResetModel();
    for (RowData& r : rows) GiveCells(r);
    rows.clear();
    rowPosDirty_ = true;
    endResetModel();
    return;
  }
  if (count > n) {
    beginInsertRows(QModelIndex(), n, count - 1);
    // Rows added one at a time (a listing) grow the storage geometrically, not by one each.
    if (count > rows.capacity()) rows.reserve(std::max<qsizetype>(count, 2 * rows.capacity()));
    // The rows added in one go share one block of cells.
    store_.Reserve(size_t(count - n));
    for (int i = n; i < count; ++i) {
      RowData r;
      r.id = nextRowId_++;
      r.cells = TakeCells();
      // Appended rows keep the positions of the rows before them: the index only grows.
      if (!rowPosDirty_) rowPos_.insert(r.id, i);
      rows.push_back(std::move(r));
    }
  } else {
    beginRemoveRows(QModelIndex(), count, n - 1);
    for (int i = count; i < n; ++i) GiveCells(rows[i]);
    rows.resize(count);
    rowPosDirty_ = true;
  }
  if (count > n) endInsertRows();
  else endRemoveRows();
}

void GridModel::ReserveRows(int count) {
  if (count <= rows.size()) return;
  if (count > rows.capacity()) rows.reserve(count);
  store_.Reserve(size_t(count - rows.size()));
}

void GridModel::RemoveRow(int position) {
  beginRemoveRows(QModelIndex(), position, position);
  GiveCells(rows[position]);
  rows.remove(position);
  rowPosDirty_ = true;
  endRemoveRows();
}

void GridModel::ClearColumns() {
  beginResetModel();
  columns.clear();
  keyLogical_.clear();
  Restride(0);
  endResetModel();
}

int GridModel::AddColumn(const QString& key) {
  int n = int(columns.size());
  beginInsertColumns(QModelIndex(), n, n);
  ColumnData c;
  c.serial = nextSerial_++;
  c.key = key;
  columns.push_back(c);
  keyLogical_.clear();
  Restride(int(columns.size()));
  endInsertColumns();
  return c.serial;
}

namespace {
QDateTime AsDate(const QVariant& v) {
  if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
  if (v.typeId() == QMetaType::QDate) return v.toDate().startOfDay();
  QString t = v.toString().trimmed();
  for (const char* fmt : {"yyyy:MM:dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss", "yyyy:MM:dd", "yyyy-MM-dd"}) {
    QDateTime d = QDateTime::fromString(t, QString::fromLatin1(fmt));
    if (d.isValid()) return d;
  }
  return QDateTime::fromString(t, Qt::ISODate);
}
}  // namespace

bool GridModel::NumberOf(const QVariant& value, double* number) { return NumberOf(value, TextOf(value), number); }

bool GridModel::NumberOf(const QVariant& value, const QString& text, double* number) {
  if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int ||
      value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Float) {
    bool ok = false;
    *number = value.toDouble(&ok);
    return ok;
  }
  // A plain decimal number, or one with its thousands grouped by commas ("1,234"): the forms the
  // grid's number columns are filled with. Anything else ("?", "f/2.8", "") is no number.
  QStringView t = QStringView(text).trimmed();
  auto digit = [](QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; };
  qsizetype i = 0;
  if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) ++i;
  const qsizetype intStart = i;
  qsizetype group = -1;  // digits since the last comma; -1 before any comma
  bool grouped = false;
  while (i < t.size() && (digit(t[i]) || t[i] == u',')) {
    if (t[i] == u',') {
      if (i == intStart || (grouped && group != 3) || (!grouped && i - intStart > 3)) return false;
      grouped = true;
      group = 0;
    } else if (grouped) {
      ++group;
    }
    ++i;
  }
  if (i == intStart || (grouped && group != 3)) return false;
  if (i < t.size() && t[i] == u'.') {
    ++i;
    while (i < t.size() && digit(t[i])) ++i;
  }
  if (i != t.size()) return false;
  // Only ASCII digits, signs, commas and a point are left: read as plain characters, without
  // the commas, with the nearest double as the conversion of text to number gives it.
  std::string plain;
  plain.reserve(size_t(t.size()));
  for (QChar c : t)
    if (c != u',' && c != u'+') plain.push_back(char(c.unicode()));
  double v = 0;
  const auto [end, err] = std::from_chars(plain.data(), plain.data() + plain.size(), v);
  if (err != std::errc() || end != plain.data() + plain.size()) return false;
  *number = v;
  return true;
}

namespace {

// What a cell compares by in a column of a data type, made once per cell when rows are sorted
// rather than at every comparison.
struct SortKey {
  QString text;
  bool isNumber = false;
  double number = 0;
  QDateTime date;
};

SortKey KeyOf(const QVariant& v, int dataType) {
  SortKey k;
  k.text = GridModel::TextOf(v);
  if (dataType == sgtNumber) k.isNumber = GridModel::NumberOf(v, k.text, &k.number);
  if (dataType == sgtDate && !k.text.isEmpty()) k.date = AsDate(v);
  return k;
}

int CompareKeys(const SortKey& a, const SortKey& b, int dataType) {
  const QString& ta = a.text;
  const QString& tb = b.text;
  if (dataType == sgtNumber) {
    // Numbers by value first, then other texts ("?"), then empty cells.
    if (a.isNumber && b.isNumber) return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    if (a.isNumber != b.isNumber) return a.isNumber ? -1 : 1;
    if (ta.isEmpty() || tb.isEmpty()) return ta.isEmpty() == tb.isEmpty() ? 0 : (ta.isEmpty() ? 1 : -1);
  }
  if (ta.isEmpty() || tb.isEmpty()) return ta.isEmpty() == tb.isEmpty() ? 0 : (ta.isEmpty() ? -1 : 1);
  if (dataType == sgtDate) {
    const QDateTime& da = a.date;
    const QDateTime& db = b.date;
    if (da.isValid() && db.isValid()) return da < db ? -1 : (da > db ? 1 : 0);
    if (da.isValid() != db.isValid()) return da.isValid() ? -1 : 1;
  }
  int c = QString::compare(ta, tb, Qt::CaseInsensitive);
  if (c == 0) c = QString::compare(ta, tb, Qt::CaseSensitive);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

int GridModel::Compare(const QVariant& a, const QVariant& b, int dataType) {
  return CompareKeys(KeyOf(a, dataType), KeyOf(b, dataType), dataType);
}

void GridModel::SortRows(int first, int last, int logicalColumn, bool descending) {
  if (first >= last) return;
  int type = columns[logicalColumn].dataType;
  emit layoutAboutToBeChanged();
  QModelIndexList before = persistentIndexList();
  QVector<int> oldIds;
  for (const QModelIndex& i : before) oldIds << rows[i.row()].id;
  const int n = last - first + 1;
  std::vector<SortKey> keys;
  keys.reserve(size_t(n));
  for (int r = first; r <= last; ++r) keys.push_back(KeyOf(rows[r].cells[logicalColumn].value, type));
  const auto precedes = [&](int x, int y) {
    int c = CompareKeys(keys[size_t(x)], keys[size_t(y)], type);
    return descending ? c > 0 : c < 0;
  };
  // Rows already in order (a list made in name order, sorted by name) stay where they are, as
  // the stable sort would leave them: finding that out costs one comparison a row.
  bool inOrder = true;
  for (int k = 1; k < n && inOrder; ++k) inOrder = !precedes(k, k - 1);
  if (!inOrder) {
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), precedes);
    std::vector<RowData> sorted;
    sorted.reserve(size_t(n));
    for (const int k : order) sorted.push_back(std::move(rows[first + k]));
    std::move(sorted.begin(), sorted.end(), rows.begin() + first);
    rowPosDirty_ = true;
  }
  QModelIndexList after;
  for (int k = 0; k < before.size(); ++k) after << index(PositionOf(oldIds[k]), before[k].column());
  changePersistentIndexList(before, after);
  emit layoutChanged();
}

void GridModel::CellChanged(int position, int logical) {
  if (holding_ > 0) {
    if (heldTop_ < 0) {
      heldTop_ = heldBottom_ = position;
      heldLeft_ = heldRight_ = logical;
    } else {
      heldTop_ = std::min(heldTop_, position);
      heldBottom_ = std::max(heldBottom_, position);
      heldLeft_ = std::min(heldLeft_, logical);
      heldRight_ = std::max(heldRight_, logical);
    }
    return;
  }
  QModelIndex i = index(position, logical);
  emit dataChanged(i, i);
}

void GridModel::FlushChanges() {
  if (heldTop_ < 0) return;
  // Rows or columns removed while held shrink the range to what is left.
  const int bottom = std::min(heldBottom_, int(rows.size()) - 1), right = std::min(heldRight_, int(columns.size()) - 1);
  const int top = heldTop_, left = heldLeft_;
  heldTop_ = heldBottom_ = heldLeft_ = heldRight_ = -1;
  if (top <= bottom && left <= right) emit dataChanged(index(top, left), index(bottom, right));
}

void GridModel::ReleaseChanges() {
  if (holding_ > 0 && --holding_ == 0) FlushChanges();
}

void GridModel::HeadingChanged(int logical) { emit headerDataChanged(Qt::Horizontal, logical, logical); }

}  // namespace grid
