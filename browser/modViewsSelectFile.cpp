#include "browser/frmLumora.h"
#include "browser/modViews.h"
#include "shell/modGlobals.h"

namespace modViews {

void SelectOnlyFile(const QString& path) {
  frmLumora* f = frmLumora::Loaded();
  if (!f) return;
  ui::ListBox* lst = f->lstFiles;
  int found = -1;
  for (int i = 0, n = lst->ListCount(); i < n; ++i) {
    lst->SetSelected(i, false);
    // File names are bytes: the same name differs from another in case.
    if (found < 0 && CurrentDirectory + lst->List(i) == path) found = i;
  }
  if (found >= 0) {
    lst->SetSelected(found, true);
    lst->SetListIndex(found);
  }
  UpdateSelected();
}

}  // namespace modViews
