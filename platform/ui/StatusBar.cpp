#include "platform/ui/StatusBar.h"

#include <QFrame>
#include <QPainter>
#include <QStyle>

#include "platform/ui/KeyedCollection.h"
#include "platform/ui/Twips.h"
#include "platform/error/RuntimeError.h"

namespace ui {

// A panel's text: one line of plain text (file names and EXIF texts are shown as they are) in a
// sunken frame. A spring panel takes the room the other panels leave, whatever it says, so its
// text plays no part in the bar's layout; the others are as wide as their text. A new text lays
// the bar out again only when the panel's size changes with it: a phrase written at every step
// of a long operation would otherwise lay the whole window out again each time.
class PanelText : public QFrame {
 public:
  PanelText() {
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setContentsMargins(3, 0, 3, 0);
  }
  const QString& text() const { return text_; }
  void setText(const QString& text) {
    if (text == text_) return;
    const QSize before = sizeHint();
    text_ = text;
    if (sizeHint() != before) updateGeometry();
    update();
  }
  void SetSpring(bool on) {
    if (spring_ == on) return;
    spring_ = on;
    updateGeometry();
  }
  QSize sizeHint() const override {
    const QFontMetrics fm = fontMetrics();
    // The frame and the margins around the text, whatever the widget's size.
    const QRect whole = rect(), inside = contentsRect();
    const int width = spring_ ? 0 : fm.horizontalAdvance(text_);
    return QSize(width + whole.width() - inside.width(), fm.height() + whole.height() - inside.height());
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QFrame::paintEvent(event);
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter)),
                          palette(), isEnabled(), text_, foregroundRole());
  }

 private:
  QString text_;
  bool spring_ = false;
};

StatusPanel::StatusPanel(StatusBar* owner, const QString& key) : owner_(owner), key_(key) { label_ = new PanelText; }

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
  label_->SetSpring(mode == 1);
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
  if (!key.isEmpty() && Find(key)) RaiseKeyNotUnique();
  auto* p = new StatusPanel(this, key);
  panels_.append(p);
  addWidget(p->label_, 0);
  p->label_->show();
  return p;
}

StatusPanel* StatusBar::Panel(int index) const { return PartAt(panels_, index); }

StatusPanel* StatusBar::Find(const QString& key) const {
  for (StatusPanel* p : panels_)
    if (p->key_.compare(key, Qt::CaseInsensitive) == 0) return p;
  return nullptr;
}

StatusPanel* StatusBar::Panel(const QString& key) const {
  if (StatusPanel* p = Find(key)) return p;
  RaiseElementNotFound();
}

void StatusBar::SetPanelText(const QString& key, const QString& text) {
  if (StatusPanel* p = Find(key)) p->SetText(text);
  emit PanelTextSet(key, text);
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

}  // namespace ui
