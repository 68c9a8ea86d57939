#pragma once
// The Favorites menu of a tool window (rename, publish, EXIF list, print): item 0 is the
// separator, items 1 and up one favorite each. An item shows its name with "&" as itself and
// keeps the name as its data, so the name a click applies is never the caption's escaped form.

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class QAction;
class QMenu;
class QObject;

namespace favoritesMenu {

// Appends the item of `name`; choosing it calls click(index) while `context` lives.
void Add(QMenu* root, QVector<QAction*>& items, const QString& name, QObject* context,
         const std::function<void(int index)>& click);
// Removes items 1 and up and adds one item per name, in order.
void Load(QMenu* root, QVector<QAction*>& items, const QStringList& names, QObject* context,
          const std::function<void(int index)>& click);
// The name of item `index`; "" outside 1..last.
QString Caption(const QVector<QAction*>& items, int index);
// The names of items 1 and up, in menu order.
QStringList Names(const QVector<QAction*>& items);

// The name for a new favorite, asked for and trimmed; when the menu holds that name already,
// ignoring case, the user is asked whether to overwrite it. "" when no name was given (*noName
// set) or overwriting was declined.
QString AskNewName(const QVector<QAction*>& items, bool* noName);

}  // namespace favoritesMenu
