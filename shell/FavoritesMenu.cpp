#include "shell/FavoritesMenu.h"

#include <QAction>
#include <QMenu>

namespace favoritesMenu {

void Add(QMenu* root, QVector<QAction*>& items, const QString& name, QObject* context,
         const std::function<void(int index)>& click) {
  QAction* item = root->addAction(QString(name).replace(u'&', QStringLiteral("&&")));
  item->setData(name);
  const int index = int(items.size());
  QObject::connect(item, &QAction::triggered, context, [click, index] { click(index); });
  items << item;
}

void Load(QMenu* root, QVector<QAction*>& items, const QStringList& names, QObject* context,
          const std::function<void(int index)>& click) {
  while (items.size() > 1) delete items.takeLast();
  for (const QString& name : names) Add(root, items, name, context, click);
}

QString Caption(const QVector<QAction*>& items, int index) {
  return index > 0 && index < items.size() ? items[index]->data().toString() : QString();
}

QStringList Names(const QVector<QAction*>& items) {
  QStringList names;
  for (int i = 1; i < items.size(); ++i) names << Caption(items, i);
  return names;
}

}  // namespace favoritesMenu
