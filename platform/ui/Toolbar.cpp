#include "platform/ui/Toolbar.h"

#include <QAction>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionToolBar>
#include <QToolButton>
#include <QWidget>
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/ui/KeyedCollection.h"
#include "platform/error/RuntimeError.h"

namespace ui {

namespace {

// What the style's background of a bar depends on. A style is compared by its address: the
// program's styles live as long as it does.
struct BackgroundKey {
  QSize size;
  int state = 0, area = 0, line = 0, within = 0, features = 0, lineWidth = 0, midLineWidth = 0;
  QPalette palette;
  const void* style = nullptr;
  qreal ratio = 0;
  bool operator==(const BackgroundKey& o) const {
    return size == o.size && state == o.state && area == o.area && line == o.line && within == o.within &&
           features == o.features && lineWidth == o.lineWidth && midLineWidth == o.midLineWidth && style == o.style &&
           ratio == o.ratio && palette == o.palette;
  }
};

struct Background {
  BackgroundKey key;
  QImage image;
};

// A bar is drawn enabled and disabled, in an active window and an inactive one, and the program
// has a few bars of different widths.
constexpr size_t kKeptBackgrounds = 12;

// Used on the user-interface thread alone, as widgets are.
std::vector<Background>& Backgrounds() {
  static std::vector<Background> kept;
  return kept;
}

}  // namespace

// Every change of a shown property goes to the button's action at once, and only that property:
// the picture set again would make the button take the whole action in once more (its size, its
// layout, its paint), which every window's activation (tooltips set from the settings) and every
// load's locking of the toolbar would pay for.
void ToolbarButton::SetImage(int image) { image_ = image, Sync(); }
void ToolbarButton::SetToolTipText(const QString& text) {
  toolTip_ = text;
  if (action_ && (style_ == 0 || style_ == 1)) action_->setToolTip(text);
}
void ToolbarButton::SetValue(int value) {
  value_ = value;
  if (action_ && style_ == 1) action_->setChecked(value != 0);
}
void ToolbarButton::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (action_) action_->setEnabled(enabled);
}

// A new style is a new kind of action in the same place.
void ToolbarButton::SetStyle(int style) {
  if (style != 0 && style != 1 && style != 3 && style != 4) RaiseError(errInvalidPropertyValue);
  if (style == style_) return;
  style_ = style;
  Rebuild();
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
    QObject::connect(action_, &QAction::triggered, owner_, [o = owner_, this](bool checked) {
      // A check button turns its own pressed state before its click is reported.
      if (style_ == 1) value_ = checked ? 1 : 0;
      emit o->ButtonClick(this);
    });
  }
  if (old) {
    owner_->removeAction(old);
    old->deleteLater();
  }
  Sync();
}

void ToolbarButton::Sync() {
  if (!action_) return;
  if (style_ == 0 || style_ == 1) {
    action_->setIcon(owner_->Picture(image_));
    action_->setToolTip(toolTip_);
    action_->setCheckable(style_ == 1);
    if (style_ == 1) action_->setChecked(value_ != 0);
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

void Toolbar::paintEvent(QPaintEvent* event) {
  // A bar shown as a window of its own, or opened out by its extension button, is drawn by the
  // base class as it draws those (filled and framed).
  const QToolButton* extension =
      findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"), Qt::FindDirectChildrenOnly);
  if (isWindow() || (extension && extension->isChecked())) {
    QToolBar::paintEvent(event);
    return;
  }
  QStyleOptionToolBar opt;
  initStyleOption(&opt);
  const qreal ratio = devicePixelRatioF();
  const BackgroundKey key{opt.rect.size(),
                          int(opt.state),
                          int(opt.toolBarArea),
                          int(opt.positionOfLine),
                          int(opt.positionWithinLine),
                          int(opt.features),
                          opt.lineWidth,
                          opt.midLineWidth,
                          palette(),
                          style(),
                          ratio};
  // The last used first; the least used goes when a new look comes.
  std::vector<Background>& kept = Backgrounds();
  auto found = std::find_if(kept.begin(), kept.end(), [&](const Background& b) { return b.key == key; });
  if (found == kept.end()) {
    QImage image((QSizeF(opt.rect.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
      QPainter p(&image);
      QStyleOptionToolBar at = opt;
      at.rect.moveTo(0, 0);
      style()->drawControl(QStyle::CE_ToolBar, &at, &p, this);
    }
    if (kept.size() >= kKeptBackgrounds) kept.pop_back();
    kept.insert(kept.begin(), Background{key, std::move(image)});
  } else if (found != kept.begin()) {
    std::rotate(kept.begin(), found, found + 1);
  }
  const QImage& background = kept.front().image;
  QPainter p(this);
  p.drawImage(opt.rect.topLeft(), background);
  opt.rect = style()->subElementRect(QStyle::SE_ToolBarHandle, &opt, this);
  if (opt.rect.isValid()) style()->drawPrimitive(QStyle::PE_IndicatorToolBarHandle, &opt, &p, this);
}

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

void Toolbar::AddRows(std::initializer_list<Row> rows) {
  for (const Row& r : rows) {
    ToolbarButton* b = Add();
    b->SetStyle(r.style);
    if (r.style == 0) b->Define(QString::fromLatin1(r.key), r.image, QString::fromLatin1(r.tip));
  }
}

ToolbarButton* Toolbar::Add() {
  auto* b = new ToolbarButton(this);
  buttons_.append(b);
  b->Rebuild();
  return b;
}

ToolbarButton* Toolbar::Button(int index) const { return PartAt(buttons_, index); }

ToolbarButton* Toolbar::Button(const QString& key) const {
  for (ToolbarButton* b : buttons_)
    if (!key.isEmpty() && b->key_ == key) return b;
  RaiseElementNotFound();
}

QAction* Toolbar::ActionAfter(const ToolbarButton* b) const {
  int i = int(buttons_.indexOf(const_cast<ToolbarButton*>(b)));
  for (int j = i + 1; j >= 1 && j < buttons_.size(); ++j)
    if (buttons_[j]->action_) return buttons_[j]->action_;
  return nullptr;
}

}  // namespace ui
