#include "platform/grid/SGGrid.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/grid/ColumnWidths.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/TextAdvances.h"
#include "platform/os/FileName.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/SteadyView.h"
#include "platform/ui/Twips.h"

namespace grid {

namespace {
SGGrid* Live(const QPointer<SGGrid>& g) {
  if (!g) throw GridError("The grid no longer exists");
  return g.data();
}

// Draws the cells. A cell's own text colour (a link's blue) holds while the grid can be used; a
// disabled grid (its window held by the window it opened) draws every text in the disabled
// colour, as every other control of the window shows that it takes no input.
//
// A cell of one plain line of text, or of none (nearly every cell of a long list), is drawn here
// with one layout of its text, in the look the style gives every cell: its panel by the style,
// its text placed as the style places it. The style's own drawing lays each text out three times
// (to place it, to elide it, to draw it) and copies the palette of every cell that has a colour
// of its own, which made a screenful of cells the dearest part of every paint of a list. Any
// other cell (a check box, several lines, an editor) is drawn by the style.
class CellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    std::array<QModelRoleData, 7> data{{QModelRoleData(Qt::DisplayRole), QModelRoleData(Qt::FontRole),
                                         QModelRoleData(Qt::TextAlignmentRole), QModelRoleData(Qt::ForegroundRole),
                                         QModelRoleData(Qt::CheckStateRole), QModelRoleData(Qt::BackgroundRole),
                                         QModelRoleData(Qt::DecorationRole)}};
    index.multiData(data);
    const QVariant& display = data[0].data();
    const QString* text = display.typeId() == QMetaType::QString ? static_cast<const QString*>(display.constData()) : nullptr;
    const bool plain = data[4].data().isNull() && data[6].data().isNull() && text &&
                       (text->isEmpty() || ColumnWidths::PlainText(*text));
    if (!plain || (option.state & QStyle::State_Editing)) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    QStyleOptionViewItem opt = option;
    opt.index = index;
    opt.features |= QStyleOptionViewItem::HasDisplay;
    opt.text = *text;
    if (!data[1].data().isNull()) {
      opt.font = qvariant_cast<QFont>(data[1].data()).resolve(opt.font);
      opt.fontMetrics = QFontMetrics(opt.font);
    }
    if (const QVariant& a = data[2].data(); !a.isNull())
      opt.displayAlignment = a.typeId() == QMetaType::Int ? Qt::Alignment(a.toInt()) : a.value<Qt::Alignment>();
    if (!data[5].data().isNull()) opt.backgroundBrush = qvariant_cast<QBrush>(data[5].data());
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();

    painter->save();
    painter->setClipRect(opt.rect);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    painter->setPen(TextColour(opt, data[3].data()));
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = opt.rect.adjusted(margin, 0, -margin, 0);
    if (!opt.text.isEmpty()) DrawLine(painter, opt, textRect);
    if (opt.state & QStyle::State_HasFocus) {
      QStyleOptionFocusRect focus;
      focus.QStyleOption::operator=(opt);
      focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &opt, widget);
      focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
      const QPalette::ColorGroup group = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
      focus.backgroundColor =
          opt.palette.color(group, (opt.state & QStyle::State_Selected) ? QPalette::Highlight : QPalette::Window);
      style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
  }

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (option->state & QStyle::State_Enabled) return;
    // The cell's colour was set for every colour group; the disabled one is the view's own again.
    option->palette.setBrush(QPalette::Disabled, QPalette::Text, DisabledText(*option));
  }

 private:
  // The text colour of every cell of a disabled grid: the view's own.
  static QBrush DisabledText(const QStyleOptionViewItem& opt) {
    const QPalette& own = opt.widget ? opt.widget->palette() : opt.palette;
    return own.brush(QPalette::Disabled, QPalette::Text);
  }

  // The colour of a cell's text: the selection's, the disabled one, or the cell's own (the view's
  // text colour when it has none), in the colour group of the view's state.
  static QColor TextColour(const QStyleOptionViewItem& opt, const QVariant& foreground) {
    QPalette::ColorGroup group = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(opt.state & QStyle::State_Active)) group = QPalette::Inactive;
    // A cell's own colour is its text colour only: a selected cell's text has the selection's.
    if (opt.state & QStyle::State_Selected) return opt.palette.color(group, QPalette::HighlightedText);
    if (group == QPalette::Disabled) return DisabledText(opt).color();
    if (!foreground.isNull()) return qvariant_cast<QBrush>(foreground).color();
    return opt.palette.color(group, QPalette::Text);
  }

  // One line of text in the rectangle: laid out once, and again elided when it is wider than the
  // rectangle; aligned in it as the options say.
  static void DrawLine(QPainter* painter, const QStyleOptionViewItem& opt, const QRect& rect) {
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::ManualWrap);
    textOption.setTextDirection(opt.direction);
    textOption.setAlignment(QStyle::visualAlignment(opt.direction, opt.displayAlignment));
    QTextLayout layout(opt.text, opt.font);
    layout.setTextOption(textOption);
    // The glyphs shaped to measure the line are the ones drawn.
    layout.setCacheEnabled(true);
    const auto lay = [&] {
      layout.beginLayout();
      QTextLine line = layout.createLine();
      if (line.isValid()) line.setLineWidth(rect.width());
      layout.endLayout();
      return line;
    };
    QTextLine line = lay();
    if (!line.isValid()) return;
    if (line.naturalTextWidth() > rect.width()) {
      layout.setText(QFontMetrics(opt.font).elidedText(opt.text, opt.textElideMode, rect.width()));
      line = lay();
      if (!line.isValid()) return;
    }
    const int height = int(line.height());
    int top = rect.top();
    if (opt.displayAlignment & Qt::AlignBottom) top = rect.bottom() + 1 - height;
    else if (!(opt.displayAlignment & Qt::AlignTop)) top += (rect.height() - height) / 2;
    layout.draw(painter, QPointF(rect.left(), top));
  }
};

// The grid's view. A click makes the clicked cell the current one, and the view would scroll
// the current cell into view: a cell wider than the view would be scrolled to its left edge,
// taking the columns before it out of sight. The clicked cell is in view already, so a click
// scrolls nothing; the keys still bring the current cell into view.
class GridView : public ui::SteadyView<QTableView> {
 public:
  using ui::SteadyView<QTableView>::SteadyView;
  // The options the view measures a cell with (its size hint), for measuring many at once.
  void ItemOption(QStyleOptionViewItem* option) const { initViewItemOption(option); }
  void scrollTo(const QModelIndex& index, ScrollHint hint) override {
    if (!clicking_) QTableView::scrollTo(index, hint);
  }

  // Rows appended below what the view shows change nothing in sight: the layout they call for
  // sets the scroll bars again and repaints nothing. A long listing appends its rows in batches
  // while its first screenful is shown, and would otherwise repaint that screenful at each
  // batch. Any other change of the rows, columns or look lays out and repaints as before.
  void doItemsLayout() override {
    const int first = firstAppended_;
    const bool other = otherChange_;
    firstAppended_ = -1;
    otherChange_ = false;
    if (!other && first >= 0 && isVisible() && first < model()->rowCount() &&
        verticalHeader()->sectionViewportPosition(first) >= viewport()->height()) {
      updateGeometries();
      return;
    }
    QTableView::doItemsLayout();
  }
  void setModel(QAbstractItemModel* model) override {
    QTableView::setModel(model);
    otherChange_ = true;
    if (!model) return;
    const auto other = [this] { otherChange_ = true; };
    connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, other);
    connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this, other);
    connect(model, &QAbstractItemModel::columnsAboutToBeInserted, this, other);
    connect(model, &QAbstractItemModel::columnsAboutToBeRemoved, this, other);
    connect(model, &QAbstractItemModel::columnsAboutToBeMoved, this, other);
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, other);
  }
  void reset() override {
    otherChange_ = true;
    QTableView::reset();
  }

 protected:
  void rowsInserted(const QModelIndex& parent, int start, int end) override {
    QTableView::rowsInserted(parent, start, end);
    if (parent.isValid() || end + 1 != model()->rowCount()) otherChange_ = true;
    else if (firstAppended_ < 0 || start < firstAppended_) firstAppended_ = start;
  }
  // While a layout is pending the view leaves the cells that change to it: a change above the
  // appended rows may be in sight, and the layout repaints then.
  void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) override {
    QTableView::dataChanged(topLeft, bottomRight, roles);
    if (firstAppended_ >= 0 && (!topLeft.isValid() || topLeft.row() < firstAppended_)) otherChange_ = true;
  }
  void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override {
    otherChange_ = true;
    QTableView::rowsAboutToBeRemoved(parent, start, end);
  }
  bool event(QEvent* event) override {
    switch (event->type()) {
      case QEvent::StyleChange:
      case QEvent::FontChange:
      case QEvent::PaletteChange:
      case QEvent::LayoutDirectionChange:
        otherChange_ = true;
        break;
      default:
        break;
    }
    return QTableView::event(event);
  }
  void mousePressEvent(QMouseEvent* event) override {
    clicking_ = true;
    QTableView::mousePressEvent(event);
    clicking_ = false;
  }
  // The focus a click gives makes a first current cell too, before the press arrives.
  void focusInEvent(QFocusEvent* event) override {
    clicking_ = event->reason() == Qt::MouseFocusReason;
    QTableView::focusInEvent(event);
    clicking_ = false;
  }

 private:
  bool clicking_ = false;
  int firstAppended_ = -1;     // the first row appended since the last layout, -1 for none
  bool otherChange_ = true;    // anything else that asks for a layout since the last one
};

}  // namespace

// ---- Style and font ----

Style::Style(SGGrid* grid, int rowId, int serial, bool heading)
    : grid_(grid), rowId_(rowId), serial_(serial), heading_(heading) {}

uint32_t Style::ForeColor() const { return Live(grid_)->StyleOf(rowId_, serial_, heading_).foreColor; }
uint32_t Style::BackColor() const { return Live(grid_)->StyleOf(rowId_, serial_, heading_).backColor; }
int Style::LinkState() const { return Live(grid_)->StyleOf(rowId_, serial_, heading_).linkState; }

void Style::SetForeColor(uint32_t ole) {
  Live(grid_)->StyleOf(rowId_, serial_, heading_).foreColor = ole;
  grid_->StyleChanged(rowId_, serial_, heading_);
}
void Style::SetBackColor(uint32_t ole) {
  Live(grid_)->StyleOf(rowId_, serial_, heading_).backColor = ole;
  grid_->StyleChanged(rowId_, serial_, heading_);
}
void Style::SetLinkState(int state) {
  Live(grid_)->StyleOf(rowId_, serial_, heading_).linkState = state;
  grid_->StyleChanged(rowId_, serial_, heading_);
}
StyleFont Style::Font() const {
  Live(grid_);
  return StyleFont(*this);
}

StyleFont::StyleFont(const Style& s) : grid_(s.grid_), rowId_(s.rowId_), serial_(s.serial_), heading_(s.heading_) {}

bool StyleFont::Underline() const { return Live(grid_)->StyleOf(rowId_, serial_, heading_).underline; }
bool StyleFont::Bold() const { return Live(grid_)->StyleOf(rowId_, serial_, heading_).bold; }
double StyleFont::Size() const { return Live(grid_)->StyleOf(rowId_, serial_, heading_).size; }
void StyleFont::SetUnderline(bool underline) {
  Live(grid_)->StyleOf(rowId_, serial_, heading_).underline = underline;
  grid_->StyleChanged(rowId_, serial_, heading_);
}
void StyleFont::SetBold(bool bold) {
  Live(grid_)->StyleOf(rowId_, serial_, heading_).bold = bold;
  grid_->StyleChanged(rowId_, serial_, heading_);
}
void StyleFont::SetSize(double points) {
  if (points < 0) throw GridError("Invalid property value");
  Live(grid_)->StyleOf(rowId_, serial_, heading_).size = points;
  grid_->StyleChanged(rowId_, serial_, heading_);
}

// ---- Column ----

QString Column::Key() const {
  SGGrid* g = Live(grid_);
  return g->model_->columns[g->LogicalOf(serial_)].key;
}
QString Column::Caption() const {
  SGGrid* g = Live(grid_);
  return g->model_->columns[g->LogicalOf(serial_)].caption;
}
void Column::SetCaption(const QString& caption) {
  SGGrid* g = Live(grid_);
  int l = g->LogicalOf(serial_);
  g->model_->columns[l].caption = caption;
  g->model_->HeadingChanged(l);
}
int Column::DataType() const {
  SGGrid* g = Live(grid_);
  return g->model_->columns[g->LogicalOf(serial_)].dataType;
}
void Column::SetDataType(int type) {
  SGGrid* g = Live(grid_);
  int l = g->LogicalOf(serial_);
  g->model_->columns[l].dataType = type;
  if (g->model_->rowCount() > 0)
    emit g->model_->dataChanged(g->model_->index(0, l), g->model_->index(g->model_->rowCount() - 1, l));
}
bool Column::ReadOnly() const {
  SGGrid* g = Live(grid_);
  return g->model_->columns[g->LogicalOf(serial_)].readOnly;
}
void Column::SetReadOnly(bool readOnly) {
  SGGrid* g = Live(grid_);
  g->model_->columns[g->LogicalOf(serial_)].readOnly = readOnly;
}
int Column::Editor() const {
  SGGrid* g = Live(grid_);
  return g->model_->columns[g->LogicalOf(serial_)].editor;
}
void Column::SetEditor(int kind) {
  SGGrid* g = Live(grid_);
  int l = g->LogicalOf(serial_);
  g->model_->columns[l].editor = kind;
  if (g->model_->rowCount() > 0)
    emit g->model_->dataChanged(g->model_->index(0, l), g->model_->index(g->model_->rowCount() - 1, l));
}
bool Column::Hidden() const {
  SGGrid* g = Live(grid_);
  return g->view_->isColumnHidden(g->LogicalOf(serial_));
}
void Column::SetHidden(bool hidden) {
  SGGrid* g = Live(grid_);
  g->view_->setColumnHidden(g->LogicalOf(serial_), hidden);
}
int Column::Position() const {
  SGGrid* g = Live(grid_);
  return g->view_->horizontalHeader()->visualIndex(g->LogicalOf(serial_));
}
void Column::SetPosition(int position) {
  SGGrid* g = Live(grid_);
  int l = g->LogicalOf(serial_);
  int n = g->model_->columnCount();
  if (position < 0 || position >= n) throw GridError("Invalid column position");
  // The column exchanges places with the one standing there, so that positions put one after
  // another, from any column to any other, always end as put.
  QHeaderView* h = g->view_->horizontalHeader();
  h->swapSections(h->visualIndex(l), position);
}
int Column::Index() const {
  SGGrid* g = Live(grid_);
  return g->LogicalOf(serial_) + 1;
}
int Column::Width() const {
  SGGrid* g = Live(grid_);
  return g->view_->columnWidth(g->LogicalOf(serial_));
}
Style Column::HeadingStyle() const {
  SGGrid* g = Live(grid_);
  g->LogicalOf(serial_);
  return Style(g, 0, serial_, true);
}

// ---- Row and cell ----

int Row::Id() const {
  SGGrid* g = Live(grid_);
  g->PositionOfRow(id_);
  return id_;
}
int Row::Index() const { return Live(grid_)->PositionOfRow(id_) + 1; }

QVariant Cell::Value() const {
  SGGrid* g = Live(grid_);
  return g->model_->rows[g->PositionOfRow(rowId_)].cells[g->LogicalOf(serial_)].value;
}
void Cell::SetValue(const QVariant& value) { SetValue(QVariant(value)); }

void Cell::SetValue(QVariant&& value) { SetValue(std::move(value), -1); }

void Cell::SetValue(QVariant&& value, int measuredAdvance) {
  SGGrid* g = Live(grid_);
  const int p = g->PositionOfRow(rowId_);
  g->StoreCellValue(p, g->LogicalOf(serial_), std::move(value), measuredAdvance);
}
QString Cell::Text() const { return GridModel::TextOf(Value()); }
Style Cell::Style() const {
  SGGrid* g = Live(grid_);
  g->PositionOfRow(rowId_);
  g->LogicalOf(serial_);
  return grid::Style(g, rowId_, serial_, false);
}
Row Cell::Row() const {
  SGGrid* g = Live(grid_);
  g->PositionOfRow(rowId_);
  return grid::Row(g, rowId_);
}
Column Cell::Column() const {
  SGGrid* g = Live(grid_);
  g->LogicalOf(serial_);
  return grid::Column(g, serial_);
}

// ---- Collections ----

void ColumnCollection::Clear() { Live(grid_)->model_->ClearColumns(); }

Column ColumnCollection::Add(const QString& key) {
  SGGrid* g = Live(grid_);
  if (g->model_->LogicalOfKey(key) >= 0) throw GridError("Key is not unique in collection");
  return Column(g, g->model_->AddColumn(key));
}

Column ColumnCollection::Item(const QString& key) const {
  SGGrid* g = Live(grid_);
  int l = g->model_->LogicalOfKey(key);
  if (l < 0) throw GridError("Invalid column key");
  return Column(g, g->model_->columns[l].serial);
}

Column ColumnCollection::Item(int index) const {
  SGGrid* g = Live(grid_);
  if (index < 1 || index > g->model_->columns.size()) throw GridError("Invalid column index");
  return Column(g, g->model_->columns[index - 1].serial);
}

Column ColumnCollection::ItemAt(int position) const {
  SGGrid* g = Live(grid_);
  if (position < 0 || position >= g->model_->columns.size()) throw GridError("Invalid column position");
  int l = g->view_->horizontalHeader()->logicalIndex(position);
  return Column(g, g->model_->columns[l].serial);
}

int ColumnCollection::Count() const { return int(Live(grid_)->model_->columns.size()); }

Row RowCollection::Item(int index) const {
  SGGrid* g = Live(grid_);
  if (index < 1 || index > g->model_->rows.size()) throw GridError("Invalid row index");
  return Row(g, g->model_->rows[index - 1].id);
}

void RowCollection::Remove(int id) {
  SGGrid* g = Live(grid_);
  g->model_->RemoveRow(g->PositionOfRow(id));
}

int RowCollection::Count() const { return int(Live(grid_)->model_->rows.size()); }

// ---- The grid ----

SGGrid::SGGrid(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  caption_ = new QLabel(this);
  caption_->setTextFormat(Qt::PlainText);
  caption_->setAlignment(Qt::AlignCenter);
  caption_->setAutoFillBackground(true);
  caption_->setBackgroundRole(QPalette::Button);
  caption_->setVisible(false);
  GridView* view = new GridView(this);
  // The headings are a view of their own: steady on activation as the cells are, and made as the
  // table makes its own.
  auto* headings = new ui::SteadyView<QHeaderView>(Qt::Horizontal, view);
  headings->setSectionsClickable(true);
  headings->setHighlightSections(true);
  view->setHorizontalHeader(headings);
  view_ = view;
  model_ = new GridModel(this);
  model_->baseFont = view_->font();
  view_->setModel(MakeShownRows());
  view_->setItemDelegate(new CellDelegate(view_));
  widths_ = new ColumnWidths(view_, model_, [view](QStyleOptionViewItem* option) { view->ItemOption(option); });
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
  view_->verticalHeader()->setVisible(false);
  view_->horizontalHeader()->setSectionsMovable(false);
  view_->horizontalHeader()->setHighlightSections(false);
  view_->setWordWrap(false);
  layout->addWidget(caption_);
  layout->addWidget(view_);
  setFocusProxy(view_);

  // Every part of the grid reports the pointer as the grid's own mouse events.
  setMouseTracking(true);
  caption_->setMouseTracking(true);
  view_->setMouseTracking(true);
  view_->viewport()->setMouseTracking(true);
  view_->horizontalHeader()->setMouseTracking(true);
  view_->horizontalHeader()->viewport()->setMouseTracking(true);
  caption_->installEventFilter(this);
  view_->viewport()->installEventFilter(this);
  view_->horizontalHeader()->viewport()->installEventFilter(this);
  SetBackColor(backColor_);
  InitGrouping();
}

SGGrid::~SGGrid() = default;

QString SGGrid::GridCaption() const { return captionText_; }

void SGGrid::SetGridCaption(const QString& caption) {
  // The caption is often a folder's path: it shows the way every name is shown.
  captionText_ = caption;
  caption_->setText(os::ShownName(caption));
  caption_->setVisible(!caption.isEmpty());
}

void SGGrid::SetBackColor(uint32_t ole) {
  backColor_ = ole;
  QPalette p = view_->viewport()->palette();
  p.setColor(QPalette::Base, ui::FromOleColor(ole));
  view_->viewport()->setPalette(p);
  view_->viewport()->update();
}

void SGGrid::SetAlign(int align) {
  if (align < 0 || align > 4) throw GridError("Invalid property value");
  align_ = align;
  Dock();
}

void SGGrid::Dock() {
  QWidget* p = parentWidget();
  if (dockedIn_ && dockedIn_ != p) dockedIn_->removeEventFilter(this);
  dockedIn_ = nullptr;
  if (align_ == 0 || !p) return;
  dockedIn_ = p;
  p->installEventFilter(this);
  QRect r = p->contentsRect();
  switch (align_) {
    case 1: setGeometry(r.left(), r.top(), r.width(), height()); break;
    case 2: setGeometry(r.left(), r.bottom() - height() + 1, r.width(), height()); break;
    case 3: setGeometry(r.left(), r.top(), width(), r.height()); break;
    case 4: setGeometry(r.right() - width() + 1, r.top(), width(), r.height()); break;
  }
}

void SGGrid::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ParentChange) Dock();
  QWidget::changeEvent(event);
}

void SGGrid::SetTabStop(bool tabStop) {
  tabStop_ = tabStop;
  view_->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

bool SGGrid::AllowEdit() const { return model_->allowEdit; }

void SGGrid::SetAllowEdit(bool allow) {
  model_->allowEdit = allow;
  view_->viewport()->update();
}

void SGGrid::SetProperty(int id, const QVariant& value) {
  switch (id) {
    case dispid::BackColor: SetBackColor(value.toUInt()); break;
    case dispid::ColumnMoveMode: SetColumnMoveMode(value.toInt()); break;
    case dispid::AllowEdit: SetAllowEdit(value.toBool()); break;
    case dispid::AllowGrouping: SetAllowGrouping(value.toBool()); break;
    case dispid::EnterKeyBehavior: SetEnterKeyBehavior(value.toInt()); break;
    case dispid::TabKeyBehavior: SetTabKeyBehavior(value.toInt()); break;
    default: properties_.insert(id, value); break;
  }
}

QVariant SGGrid::Property(int id) const {
  switch (id) {
    case dispid::BackColor: return QVariant::fromValue(backColor_);
    case dispid::ColumnMoveMode: return columnMoveMode_;
    case dispid::AllowEdit: return AllowEdit();
    case dispid::AllowGrouping: return allowGrouping_;
    case dispid::EnterKeyBehavior: return enterKeyBehavior_;
    case dispid::TabKeyBehavior: return tabKeyBehavior_;
    default: return properties_.value(id);
  }
}

int SGGrid::RowCount() const { return model_->rowCount(); }

void SGGrid::SetRowCount(int count) {
  if (count < 0) throw GridError("Invalid property value");
  model_->SetRowCount(count);
}

void SGGrid::ReserveRows(int count) { model_->ReserveRows(count); }

int SGGrid::RowExtent() const { return model_->rowCount(); }
int SGGrid::ColumnCount() const { return model_->columnCount(); }

int SGGrid::LogicalOf(int serial) const {
  int l = model_->LogicalOfSerial(serial);
  if (l < 0) throw GridError("The column no longer exists");
  return l;
}

int SGGrid::PositionOfRow(int rowId) const {
  int p = model_->PositionOf(rowId);
  if (p < 0) throw GridError("Invalid row identifier");
  return p;
}

StyleData& SGGrid::StyleOf(int rowId, int serial, bool heading) {
  int l = LogicalOf(serial);
  if (heading) return model_->columns[l].heading;
  return model_->rows[PositionOfRow(rowId)].cells[l].style;
}

void SGGrid::StyleChanged(int rowId, int serial, bool heading) {
  int l = LogicalOf(serial);
  if (heading) model_->HeadingChanged(l);
  else model_->CellChanged(PositionOfRow(rowId), l);
}

Cell SGGrid::CellByIndex(int row, int columnPosition) {
  if (row < 1 || row > model_->rowCount()) throw GridError("Invalid row index");
  if (columnPosition < 0 || columnPosition >= model_->columnCount()) throw GridError("Invalid column position");
  int l = view_->horizontalHeader()->logicalIndex(columnPosition);
  return Cell(this, model_->rows[row - 1].id, model_->columns[l].serial);
}

Cell SGGrid::CellByKey(int rowId, const QString& columnKey) {
  int l = model_->LogicalOfKey(columnKey);
  if (l < 0) throw GridError("Invalid column key");
  PositionOfRow(rowId);
  return Cell(this, rowId, model_->columns[l].serial);
}

void SGGrid::SetCellValues(int rowId, const QString* keys, QVariant* values, const int* advances, int count) {
  int p = -1;  // the row's position, found once a key is known good
  for (int k = 0; k < count; ++k) {
    const int l = model_->LogicalOfKey(keys[k]);
    if (l < 0) throw GridError("Invalid column key");
    if (p < 0) p = PositionOfRow(rowId);
    StoreCellValue(p, l, std::move(values[k]), advances ? advances[k] : -1);
  }
}

void SGGrid::StoreCellValue(int position, int logical, QVariant&& value, int measuredAdvance) {
  GridModel::CellData& cell = model_->rows[position].cells[logical];
  cell.value = std::move(value);
  cell.carried = std::int16_t(measuredAdvance >= 0 && measuredAdvance <= INT16_MAX ? measuredAdvance : -1);
  model_->CellChanged(position, logical);
}

int SGGrid::HitTest(int X, int Y) {
  mouseRow_ = -1;
  mouseCol_ = -1;
  QPoint p(X, Y);
  if (!rect().contains(p)) return sgHitNothing;
  if (caption_->isVisible() && caption_->geometry().contains(p)) return sgHitCaption;
  QHeaderView* h = view_->horizontalHeader();
  if (h->isVisible()) {
    QPoint hp = h->viewport()->mapFrom(this, p);
    if (h->viewport()->rect().contains(hp)) {
      int l = h->logicalIndexAt(hp);
      if (l < 0) return sgHitNothing;
      mouseRow_ = 0;
      mouseCol_ = h->visualIndex(l);
      return sgHitHeading;
    }
  }
  QPoint vp = view_->viewport()->mapFrom(this, p);
  if (!view_->viewport()->rect().contains(vp)) return sgHitNothing;
  QModelIndex i = view_->indexAt(vp);
  if (!i.isValid()) return sgHitNothing;
  const int modelRow = ModelRowOfShown(i.row());
  if (modelRow < 0) return sgHitNothing;  // a group heading row
  mouseRow_ = modelRow + 1;
  mouseCol_ = h->visualIndex(i.column());
  return sgHitCell;
}

void SGGrid::RefreshCell(int row, int columnPosition) {
  if (row < 1 || row > model_->rowCount()) throw GridError("Invalid row index");
  if (columnPosition < 0 || columnPosition >= model_->columnCount()) throw GridError("Invalid column position");
  int l = view_->horizontalHeader()->logicalIndex(columnPosition);
  view_->update(ShownIndex(row - 1, l));
}

void SGGrid::SortColumn(int firstRow, int lastRow, const QString& key, int direction, int) {
  int l = model_->LogicalOfKey(key);
  if (l < 0) throw GridError("Invalid column key");
  if (direction != sgSortAscending && direction != sgSortDescending) throw GridError("Invalid procedure call or argument");
  int n = model_->rowCount();
  int first = 0;
  int last = n - 1;
  if (firstRow >= 1 || lastRow >= 1) {
    first = qMax(1, firstRow) - 1;
    last = (lastRow < 1 ? n : qMin(lastRow, n)) - 1;
  }
  model_->SortRows(first, last, l, direction == sgSortDescending);
}

void SGGrid::AutoSizeColumns(int firstColumn, int lastColumn) {
  QHeaderView* h = view_->horizontalHeader();
  int n = model_->columnCount();
  // Only the cells written since the last fit are measured (ColumnWidths).
  for (int pos = qMax(0, firstColumn); pos <= qMin(lastColumn, n - 1); ++pos) {
    const int l = h->logicalIndex(pos);
    h->resizeSection(l, widths_->FittingWidth(l));
  }
}

void SGGrid::MeasureChangedCells() { widths_->MeasureChanged(); }

TextMeasurer SGGrid::PlainTextMeasurer() { return widths_->Measurer(); }

void SGGrid::ScrollBy(int rows, int columns) {
  QScrollBar* v = view_->verticalScrollBar();
  QScrollBar* hs = view_->horizontalScrollBar();
  auto to = [](QScrollBar* bar, int by) {
    qint64 target = qint64(bar->value()) + by;
    bar->setValue(int(std::clamp<qint64>(target, bar->minimum(), bar->maximum())));
  };
  to(v, rows);
  to(hs, columns);
}

void SGGrid::SetFocus() { view_->setFocus(Qt::OtherFocusReason); }

bool SGGrid::Mouse(QWidget* source, QMouseEvent* event) {
  QPoint p = source == this ? event->position().toPoint() : source->mapTo(this, event->position().toPoint());
  int shift = ui::ShiftMask(event->modifiers());
  switch (event->type()) {
    case QEvent::MouseButtonPress: emit MouseDown(ui::ButtonMask(event->button()), shift, p.x(), p.y()); break;
    case QEvent::MouseMove: emit MouseMove(ui::ButtonMask(event->buttons()), shift, p.x(), p.y()); break;
    case QEvent::MouseButtonRelease: emit MouseUp(ui::ButtonMask(event->button()), shift, p.x(), p.y()); break;
    default: break;
  }
  return false;
}

bool SGGrid::eventFilter(QObject* watched, QEvent* event) {
  if (watched == dockedIn_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
    Dock();
    return false;
  }
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
      if (auto* w = qobject_cast<QWidget*>(watched); w && w != dockedIn_)
        Mouse(w, static_cast<QMouseEvent*>(event));
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void SGGrid::mousePressEvent(QMouseEvent* event) { Mouse(this, event); }
void SGGrid::mouseMoveEvent(QMouseEvent* event) { Mouse(this, event); }
void SGGrid::mouseReleaseEvent(QMouseEvent* event) { Mouse(this, event); }

}  // namespace grid
