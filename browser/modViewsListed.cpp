/*
 * Looks up the loaded main form on every call and works on its file list directly, so no state is
 * kept between calls.
 */
#include "browser/modViewsListed.h"

#include <QSet>

#include "browser/frmLumora.h"
#include "platform/ui/ListBox.h"

namespace modViews {

QStringList ListedFiles() {
  QStringList names;
  frmLumora* f = frmLumora::Loaded();
  if (!f) return names;
  const int n = f->lstFiles->ListCount();
  names.reserve(n);
  for (int i = 0; i < n; ++i) names << f->lstFiles->List(i);
  return names;
}

void SelectListedFiles(const QStringList& names) {
  frmLumora* f = frmLumora::Loaded();
  if (!f) return;
  QSet<QString> wanted;
  wanted.reserve(names.size());
  for (const QString& n : names) wanted.insert(n.toLower());
  // Filled in ascending list order; a wanted name that is repeated or not listed adds no index.
  QVector<int> indexes;
  for (int i = 0, n = f->lstFiles->ListCount(); i < n; ++i)
    if (wanted.contains(f->lstFiles->List(i).toLower())) indexes << i;
  f->lstFiles->SelectIndexes(indexes);
}

}  // namespace modViews
