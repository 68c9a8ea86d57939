#include "platform/ui/FileListBox.h"

#include <QAction>
#include <QChildEvent>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>
#include <QWidgetAction>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ui/Twips.h"
#include "shell/RuntimeError.h"
#include "shell/modFile.h"

namespace {
[[noreturn]] void ElementNotFound() { RaiseError(errElementNotFound, QStringLiteral("Element not found")); }
}  // namespace

// ==============================================================================================
// ListBox

ListBox::ListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setUniformItemSizes(true);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &ListBox::OnSelectionChanged);
  // Rows removed or the model reset change the selection without telling; count it again.
  connect(model(), &QAbstractItemModel::rowsRemoved, this, &ListBox::Resync);
  connect(model(), &QAbstractItemModel::rowsInserted, this, &ListBox::Resync);
  connect(model(), &QAbstractItemModel::modelReset, this, &ListBox::Resync);
  // Scrolled by the user or by a new current entry: a kept top line no longer applies.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    if (!applyingTop_ && isVisible()) pendingTop_ = -1;
  });
}

ListBox::~ListBox() {
  // The items go after this object; their removal must not reach it any more.
  disconnect(model(), nullptr, this, nullptr);
  disconnect(selectionModel(), nullptr, this, nullptr);
}

QString ListBox::List(int index) const {
  if (index < 0 || index >= count()) return QString();
  return item(index)->text();
}

void ListBox::Clear() {
  pendingTop_ = -1;
  clear();
  selected_.clear();
  selCount_ = 0;
}

void ListBox::AddItems(const QStringList& texts) { addItems(texts); }

bool ListBox::Selected(int index) const {
  if (index < 0 || index >= selected_.size()) RaiseError(errInvalidCall);
  return selected_[index] != 0;
}

void ListBox::SetSelected(int index, bool selected) {
  if (index < 0 || index >= count()) RaiseError(errInvalidCall);
  QModelIndex ix = model()->index(index, 0);
  selectionModel()->select(ix, selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

void ListBox::SelectIndexes(const QVector<int>& indexes) {
  QItemSelection sel;
  int n = int(indexes.size());
  for (int i = 0; i < n;) {
    int first = indexes[i], last = first;
    if (first < 0 || first >= count()) RaiseError(errInvalidCall);
    while (i + 1 < n && indexes[i + 1] == last + 1) last = indexes[++i];
    if (last >= count()) RaiseError(errInvalidCall);
    sel.append(QItemSelectionRange(model()->index(first, 0), model()->index(last, 0)));
    ++i;
  }
  if (!sel.isEmpty()) selectionModel()->select(sel, QItemSelectionModel::Select);
}

int ListBox::ListIndex() const {
  QModelIndex c = selectionModel()->currentIndex();
  return c.isValid() ? c.row() : -1;
}

void ListBox::SetListIndex(int index) {
  if (index < -1 || index >= count()) RaiseError(errInvalidPropertyValue);
  QModelIndex ix = index < 0 ? QModelIndex() : model()->index(index, 0);
  selectionModel()->setCurrentIndex(ix, QItemSelectionModel::NoUpdate);
}

int ListBox::MaxTop() const { return std::max(0, verticalScrollBar()->maximum()); }

int ListBox::TopIndex() const {
  if (count() == 0) return 0;
  if (pendingTop_ >= 0) return isVisible() ? std::min(pendingTop_, MaxTop()) : pendingTop_;
  return std::clamp(verticalScrollBar()->value(), 0, count() - 1);
}

void ListBox::SetTopIndex(int index) {
  if (index < 0 || (count() > 0 && index >= count())) RaiseError(errInvalidPropertyValue);
  pendingTop_ = index;
  ApplyPendingTop();
}

void ListBox::ApplyPendingTop() {
  if (pendingTop_ < 0) return;
  applyingTop_ = true;
  verticalScrollBar()->setValue(std::min(pendingTop_, MaxTop()));
  applyingTop_ = false;
  // Laid out and able to show the wanted line at the top: nothing more to wait for.
  if (isVisible() && MaxTop() >= pendingTop_) pendingTop_ = -1;
}

void ListBox::updateGeometries() {
  applyingTop_ = true;  // a range that shrinks on the way moves the scroll bar by itself
  QListWidget::updateGeometries();
  applyingTop_ = false;
  ApplyPendingTop();
}

void ListBox::mousePressEvent(QMouseEvent* event) {
  emit MouseDown(int(event->button()));
  QListWidget::mousePressEvent(event);
}

void ListBox::mouseReleaseEvent(QMouseEvent* event) {
  QListWidget::mouseReleaseEvent(event);
  emit MouseUp(int(event->button()));
}

void ListBox::focusInEvent(QFocusEvent* event) {
  // The item view makes the first entry current when it gains the focus without one; here
  // "no current entry" means several files are selected and none was picked, so keep it so.
  bool hadCurrent = selectionModel()->currentIndex().isValid();
  QListWidget::focusInEvent(event);
  if (!hadCurrent && selectionModel()->currentIndex().isValid())
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

void ListBox::OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  if (selected_.size() != count()) {
    Resync();
    return;
  }
  for (const QItemSelectionRange& r : deselected)
    for (int row = r.top(); row <= r.bottom(); ++row)
      if (row >= 0 && row < selected_.size() && selected_[row]) selected_[row] = 0, --selCount_;
  for (const QItemSelectionRange& r : selected)
    for (int row = r.top(); row <= r.bottom(); ++row)
      if (row >= 0 && row < selected_.size() && !selected_[row]) selected_[row] = 1, ++selCount_;
}

void ListBox::Resync() {
  selected_.fill(0, count());
  selCount_ = 0;
  const QItemSelection sel = selectionModel()->selection();
  for (const QItemSelectionRange& r : sel)
    for (int row = r.top(); row <= r.bottom(); ++row)
      if (row >= 0 && row < selected_.size() && !selected_[row]) selected_[row] = 1, ++selCount_;
}

// ==============================================================================================
// Toolbar

void ToolbarButton::SetImage(int image) {
  image_ = image;
  Sync();
}

void ToolbarButton::SetStyle(int style) {
  if (style != 0 && style != 3 && style != 4) RaiseError(errInvalidPropertyValue);
  if (style == style_) return;
  style_ = style;
  Rebuild();
}

void ToolbarButton::SetToolTipText(const QString& text) {
  toolTip_ = text;
  Sync();
}

void ToolbarButton::SetValue(int value) {
  value_ = value;
  Sync();
}

void ToolbarButton::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Sync();
}

int ToolbarButton::Index() const { return int(owner_->buttons_.indexOf(const_cast<ToolbarButton*>(this))) + 1; }

void ToolbarButton::Rebuild() {
  QAction* before = owner_->ActionAfter(this);
  QAction* old = action_;
  if (style_ == 3) {
    action_ = owner_->insertSeparator(before);
  } else if (style_ == 4) {
    auto* gap = new QWidget;
    int side = owner_->iconSize().width() + 8;
    gap->setFixedSize(side, side);
    action_ = owner_->insertWidget(before, gap);
  } else {
    action_ = new QAction(owner_);
    owner_->insertAction(before, action_);
    QObject::connect(action_, &QAction::triggered, owner_, [o = owner_, this] { emit o->ButtonClick(this); });
  }
  if (old) {
    owner_->removeAction(old);
    old->deleteLater();
  }
  Sync();
}

void ToolbarButton::Sync() {
  if (!action_) return;
  if (style_ == 0) {
    action_->setIcon(owner_->Picture(image_));
    action_->setToolTip(toolTip_);
  }
  action_->setEnabled(enabled_);
}

Toolbar::Toolbar(QWidget* parent) : QToolBar(parent) {
  setMovable(false);
  setFloatable(false);
  setIconSize(QSize(24, 24));
  setToolButtonStyle(Qt::ToolButtonIconOnly);
  setContextMenuPolicy(Qt::PreventContextMenu);
}

Toolbar::~Toolbar() { qDeleteAll(buttons_); }

QIcon Toolbar::Picture(int number) const {
  if (!images_ || number < 1 || number > images_->size()) return QIcon();
  return (*images_)[number - 1];
}

void Toolbar::Clear() {
  for (ToolbarButton* b : buttons_) {
    if (b->action_) {
      removeAction(b->action_);
      b->action_->deleteLater();
    }
    delete b;
  }
  buttons_.clear();
}

ToolbarButton* Toolbar::Add() {
  auto* b = new ToolbarButton(this);
  buttons_.append(b);
  b->Rebuild();
  return b;
}

ToolbarButton* Toolbar::Button(int index) const {
  if (index < 1 || index > buttons_.size()) ElementNotFound();
  return buttons_[index - 1];
}

ToolbarButton* Toolbar::Button(const QString& key) const {
  for (ToolbarButton* b : buttons_)
    if (!key.isEmpty() && b->key_ == key) return b;
  ElementNotFound();
}

QAction* Toolbar::ActionAfter(const ToolbarButton* b) const {
  int i = int(buttons_.indexOf(const_cast<ToolbarButton*>(b)));
  for (int j = i + 1; j >= 1 && j < buttons_.size(); ++j)
    if (buttons_[j]->action_) return buttons_[j]->action_;
  return nullptr;
}

// ==============================================================================================
// StatusBar

StatusPanel::StatusPanel(StatusBar* owner, const QString& key) : owner_(owner), key_(key) {
  label_ = new QLabel;
  label_->setTextFormat(Qt::PlainText);  // file names and EXIF texts are shown as they are
  label_->setFrameShape(QFrame::StyledPanel);
  label_->setFrameShadow(QFrame::Sunken);
  label_->setContentsMargins(3, 0, 3, 0);
}

QString StatusPanel::Text() const { return label_->text(); }
void StatusPanel::SetText(const QString& text) { label_->setText(text); }
QString StatusPanel::ToolTipText() const { return label_->toolTip(); }
void StatusPanel::SetToolTipText(const QString& text) { label_->setToolTip(text.toHtmlEscaped()); }

void StatusPanel::SetMinWidth(double twips) {
  minWidth_ = twips;
  label_->setMinimumWidth(ui::TwipsToPixelsX(twips));
}

void StatusPanel::SetAutoSize(int mode) {
  if (mode < 0 || mode > 2) RaiseError(errInvalidPropertyValue);
  autoSize_ = mode;
  owner_->Replace(this);
}

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent) { setSizeGripEnabled(true); }

StatusBar::~StatusBar() { qDeleteAll(panels_); }

void StatusBar::ClearPanels() {
  for (StatusPanel* p : panels_) {
    removeWidget(p->label_);
    delete p->label_;
    delete p;
  }
  panels_.clear();
}

StatusPanel* StatusBar::AddPanel(const QString& key) {
  if (!key.isEmpty() && HasPanel(key)) RaiseError(35602, QStringLiteral("Key is not unique in collection"));
  auto* p = new StatusPanel(this, key);
  panels_.append(p);
  addWidget(p->label_, 0);
  p->label_->show();
  return p;
}

StatusPanel* StatusBar::Panel(int index) const {
  if (index < 1 || index > panels_.size()) ElementNotFound();
  return panels_[index - 1];
}

StatusPanel* StatusBar::Panel(const QString& key) const {
  for (StatusPanel* p : panels_)
    if (p->key_.compare(key, Qt::CaseInsensitive) == 0) return p;
  ElementNotFound();
}

bool StatusBar::HasPanel(const QString& key) const {
  for (StatusPanel* p : panels_)
    if (p->key_.compare(key, Qt::CaseInsensitive) == 0) return true;
  return false;
}

QStringList StatusBar::Keys() const {
  QStringList keys;
  for (StatusPanel* p : panels_) keys << p->key_;
  return keys;
}

void StatusBar::Replace(StatusPanel* panel) {
  // A spring panel takes the room the others leave; the others keep to their text.
  int at = int(panels_.indexOf(panel));
  removeWidget(panel->label_);
  insertWidget(at, panel->label_, panel->autoSize_ == 1 ? 1 : 0);
  panel->label_->show();
}

// ==============================================================================================
// ActiveSizer

ActiveSizer::ActiveSizer(QWidget* parent) : QSplitter(Qt::Horizontal, parent) {
  setChildrenCollapsible(false);
  connect(this, &QSplitter::splitterMoved, this, [this] {
    pending_.clear();
    emit AfterSizeChildren();
  });
}

QString ActiveSizer::SplitterLayout() const {
  QStringList parts;
  for (int s : pending_.isEmpty() ? sizes() : pending_) parts << QString::number(s);
  return parts.join(',');
}

void ActiveSizer::SetSplitterLayout(const QString& layout) {
  const QStringList parts = layout.split(',');
  if (parts.size() != count()) return;
  QList<int> s;
  for (const QString& p : parts) {
    bool ok = false;
    int v = p.trimmed().toInt(&ok);
    if (!ok || v < 0) return;
    s << v;
  }
  if (!isVisible()) {
    pending_ = s;
    return;
  }
  pending_.clear();
  setSizes(s);
}

void ActiveSizer::resizeEvent(QResizeEvent* event) {
  QSplitter::resizeEvent(event);
  ApplyPending();
  QueueAfterSize();
}

void ActiveSizer::showEvent(QShowEvent* event) {
  QSplitter::showEvent(event);
  ApplyPending();
}

void ActiveSizer::ApplyPending() {
  if (pending_.isEmpty() || !isVisible() || width() <= 0) return;
  // A layout given before the splitter had its size: spread the widths over the width there is,
  // in their proportions, until the window has settled (it is active) or a drag moves them.
  double total = 0;
  for (int v : pending_) total += v;
  const int room = width() - handleWidth() * (count() - 1);
  QList<int> s;
  for (int v : pending_) s << (total > 0 ? int(v * room / total) : room / int(pending_.size()));
  const QList<int> keep = pending_;
  setSizes(s);
  pending_ = window()->isActiveWindow() ? QList<int>() : keep;
}

void ActiveSizer::QueueAfterSize() {
  // The window handles its own resize after its children have been laid out; the report of the
  // new layout must come after that.
  if (queued_) return;
  queued_ = true;
  QTimer::singleShot(0, this, [this] {
    queued_ = false;
    emit AfterSizeChildren();
  });
}

ActiveSizerStack::ActiveSizerStack(QWidget* parent) : QWidget(parent) { setAutoFillBackground(true); }

void ActiveSizerStack::SetBackColor(uint32_t oleColor) {
  QPalette p = palette();
  p.setColor(QPalette::Window, ui::FromOleColor(oleColor));
  setPalette(p);
}

void ActiveSizerStack::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  for (QObject* o : children())
    if (o->isWidgetType() && !static_cast<QWidget*>(o)->isWindow()) static_cast<QWidget*>(o)->setGeometry(rect());
}

void ActiveSizerStack::childEvent(QChildEvent* event) {
  QWidget::childEvent(event);
  if (event->added() && event->child()->isWidgetType()) {
    auto* w = static_cast<QWidget*>(event->child());
    if (!w->isWindow()) w->setGeometry(rect());
  }
}

// ==============================================================================================
// FileListBox, DirListBox

namespace {

// Wildcards as the file system matches them: "*" and "?" without regard to case. The usual
// "*.ext" is a plain suffix test.
class NameMatcher {
 public:
  explicit NameMatcher(const QString& pattern) {
    if (pattern.startsWith(QLatin1String("*.")) && !pattern.mid(1).contains('*') && !pattern.contains('?')) {
      suffix_ = pattern.mid(1);
    } else {
      re_ = QRegularExpression(QRegularExpression::wildcardToRegularExpression(
                                   pattern, QRegularExpression::UnanchoredWildcardConversion),
                               QRegularExpression::CaseInsensitiveOption);
      re_.setPattern("^(?:" + re_.pattern() + ")$");
    }
  }
  bool Matches(const QString& name) const {
    if (!suffix_.isEmpty()) return name.size() > suffix_.size() - 1 && name.endsWith(suffix_, Qt::CaseInsensitive);
    return re_.match(name).hasMatch();
  }

 private:
  QString suffix_;
  QRegularExpression re_;
};

}  // namespace

void FileListBox::Refresh() {
  entries_.clear();
  if (path_.isEmpty()) return;
  QByteArray dirPath = QFile::encodeName(modFile::UnQualifyPath(path_).isEmpty() ? QStringLiteral("/") : path_);
  DIR* d = ::opendir(dirPath.constData());
  if (!d) return;
  int dfd = ::dirfd(d);
  NameMatcher match(Pattern);
  struct dirent* e;
  while ((e = ::readdir(d)) != nullptr) {
    const char* n = e->d_name;
    if (n[0] == '.' && !Hidden) continue;  // dot-files are the hidden ones
    QString name = QFile::decodeName(n);
    if (!match.Matches(name)) continue;
    if (e->d_type == DT_DIR) continue;
    Entry entry;
    entry.name = name;
    if (e->d_type != DT_REG) {
      // Links and file systems that do not tell the kind: look at what the name leads to.
      struct stat st;
      if (::fstatat(dfd, n, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
      entry.size = st.st_size;
      entry.modified = st.st_mtim.tv_sec;
      entry.statted = true;
    }
    entries_.append(std::move(entry));
  }
  ::closedir(d);
  std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    int c = QString::compare(a.name, b.name, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
  });
}

const FileListBox::Entry& FileListBox::Info(int index) {
  if (index < 0 || index >= entries_.size()) RaiseError(errSubscript);
  Entry& e = entries_[index];
  if (!e.statted) {
    struct stat st;
    if (::stat(QFile::encodeName(path_ + e.name).constData(), &st) != 0) RaiseError(errFileNotFound);
    e.size = st.st_size;
    e.modified = st.st_mtim.tv_sec;
    e.statted = true;
  }
  return e;
}

void DirListBox::SetPath(const QString& path) {
  if (!modFile::FolderExists(path)) RaiseError(errPathNotFound);
  QByteArray p = QFile::encodeName(modFile::UnQualifyPath(path).isEmpty() ? QStringLiteral("/") : path);
  DIR* d = ::opendir(p.constData());
  if (!d) RaiseError(errPathNotFound);
  ::closedir(d);
  path_ = path;
}
