#include "platform/ui/TabStrip.h"

#include <QTabBar>

#include "platform/error/RuntimeError.h"

namespace ui {

namespace {
// Qt reads "&" in a tab text as a mnemonic marker; the caption is kept as given, so the text
// shown doubles it to show the character itself.
QString ShownCaption(const QString& caption) { return QString(caption).replace('&', "&&"); }
}  // namespace

TabStrip::TabStrip(QWidget* parent) : QTabWidget(parent) {
  connect(this, &QTabWidget::currentChanged, this, [this](int) {
    if (!adding_) emit Click();
  });
}

QWidget* TabStrip::AddTab(const QString& caption, QWidget* page, const QIcon& icon) {
  if (!page) page = new QWidget;
  // The first tab becomes the selected one by itself; that is no choice of anybody's.
  adding_ = true;
  int index = addTab(page, icon, ShownCaption(caption));
  adding_ = false;
  tabBar()->setTabData(index, caption);
  return page;
}

void TabStrip::CheckIndex(int index) const {
  if (index < 0 || index >= count()) RaiseError(errInvalidPropertyValue);
}

QString TabStrip::Caption(int index) const {
  CheckIndex(index);
  return tabBar()->tabData(index).toString();
}

QWidget* TabStrip::Page(int index) const {
  CheckIndex(index);
  return widget(index);
}

void TabStrip::SetSelectedIndex(int index) {
  CheckIndex(index);
  setCurrentIndex(index);
}

QString TabStrip::SelectedItem() const {
  int i = currentIndex();
  return i < 0 ? QString() : tabBar()->tabData(i).toString();
}

}  // namespace ui
