/*
 * Keeps a menu and a vector of its actions in step, a vector position being the index passed to
 * click. Load rebuilds the favorites through Add; the other functions read names back from the
 * actions' data. Slot 0 must be filled before the first Add.
 */
#include "shell/FavoritesMenu.h"

#include <QAction>
#include <QMenu>

#include "platform/ui/UiService.h"
#include "shell/modGlobals.h"

namespace favoritesMenu {

void Add(QMenu* root, QVector<QAction*>& items, const QString& name, QObject* context,
         const std::function<void(int index)>& click) {
  QAction* item = root->addAction(QString(name).replace(u'&', QStringLiteral("&&")));
  item->setData(name);
  // Taken before the append, so it equals the item's own position: with only the separator
  // present, the first favorite gets 1.
  const int index = int(items.size());
  QObject::connect(item, &QAction::triggered, context, [click, index] { click(index); });
  items << item;
}

// Deleting an action also removes it from the menu and drops its connection.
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

QString AskNewName(const QVector<QAction*>& items, bool* noName) {
  bool ok = false;
  const QString name =
      ui::Ui().Input(ui::InputRequest{QStringLiteral("Please enter favorite name."), AppTitle(), QString()}, &ok).trimmed();
  *noName = name.isEmpty();
  if (name.isEmpty()) return {};
  const QString lower = name.toLower();
  for (int i = 1; i < items.size(); ++i) {
    if (Caption(items, i).toLower() != lower) continue;
    if (ui::MsgBox(QStringLiteral("This name is already a favorite.\r\nDo you want to overwrite it?"), ui::Buttons::YesNo,
                   ui::Icon::Question) != ui::Answer::Yes)
      return {};
    break;
  }
  // Keeps the typed case: "trip" confirmed over "Trip" returns "trip".
  return name;
}

}  // namespace favoritesMenu
