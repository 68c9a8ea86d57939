#include "platform/ui/StatusBar.h"

#include <QLabel>

#include "platform/ui/KeyedCollection.h"
#include "platform/ui/Twips.h"
#include "platform/error/RuntimeError.h"

namespace ui {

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
