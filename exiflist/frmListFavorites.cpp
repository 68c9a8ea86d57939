// The list window's favorites: named choices of its 16 column switches, kept in the settings
// store one value per name, and the window as the favorite-settings manager sees it.

#include <QAction>
#include <QCheckBox>
#include <QMenu>

#include "exiflist/frmList.h"
#include "platform/registry/Reg.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/UiService.h"
#include "settings/frmFavoriteSettings.h"
#include "shell/FavoritesMenu.h"
#include "shell/Command.h"
#include "shell/IFavoriteTool.h"
#include "shell/IgnoreErrors.h"
#include "shell/Rounding.h"
#include "shell/RuntimeError.h"
#include "shell/clsMousePointer.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"

namespace {

const QString kFavorites = QStringLiteral("Favorite Settings - List");

// A menu caption that shows the name as it stands: "&" is no mnemonic here.

int SwitchValue(const QCheckBox* box) {
  switch (box->checkState()) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    default: return 0;
  }
}

// Sets a switch to a value a switch can take (0, 1, 2); any other number fails and leaves it.
void SetSwitch(QCheckBox* box, double value) {
  const double v = RoundHalfEven(value);
  if (v != 0 && v != 1 && v != 2) RaiseError(errInvalidPropertyValue);
  box->setCheckState(v == 1 ? Qt::Checked : v == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

// The list window to the manager: its status bar, its Favorites menu and its apply member.
class ListFavoriteTool : public IFavoriteTool {
 public:
  explicit ListFavoriteTool(frmList* form) : form_(form) {}
  QWidget* Form() override { return form_; }
  ui::StatusBar* staStatus() override { return form_->staStatus; }
  QStringList mnuFavorites() override { return favoritesMenu::Names(form_->mnuFavorites); }
  void mnuFavorites_Load(const QStringList& names) override {
    favoritesMenu::Load(form_->mnuFavoritesRoot, form_->mnuFavorites, names, form_,
                        [f = form_](int index) { f->mnuFavorites_Click(index); });
  }
  void SetFavoriteList(QString& sFavorite) override { form_->SetFavoriteList(sFavorite); }

 private:
  frmList* form_;
};

}  // namespace

IFavoriteTool& frmList::FavoriteTool() {
  if (!favoriteTool_) favoriteTool_ = std::make_unique<ListFavoriteTool>(this);
  return *favoriteTool_;
}

QString frmList::FavoriteCaption(int index) const { return favoritesMenu::Caption(mnuFavorites, index); }

QString frmList::ListFavorite() const {
  QStringList fields;
  for (const QCheckBox* box : chkColumns) fields << QString::number(SwitchValue(box));
  return fields.join(u'|');
}

void frmList::RestoreFavorites() {
  Guard("frmList.RestoreFavorites", [&] {
    registry::Reg& reg = registry::SettingsObject();
    reg.hkey = registry::HiveUser;
    reg.keypath = modRegistry::SectionPath(kFavorites);
    if (!reg.keyexists()) return;
    const QStringList names = reg.enumvalues();
    if (reg.resultcode == registry::ResultNothingToEnumerate) return;
    // Appends after the items there (only the separator, as every caller leaves it).
    FavoriteTool().mnuFavorites_Load(favoritesMenu::Names(mnuFavorites) + names);
  });
}

void frmList::mnuAddCurrentSettings_Click() {
  Command("frmList.mnuAddCurrentSettings_Click", [&] {
    bool noName = false;
    const QString name = favoritesMenu::AskNewName(mnuFavorites, &noName);
    if (noName) {
      staStatus->SetPanelText("Status", "Add favorite cancelled  ");
      return;
    }
    if (name.isEmpty()) return;
    SetRegistry(kFavorites, name, ListFavorite());
    FavoriteTool().mnuFavorites_Load({});
    RestoreFavorites();
    staStatus->SetPanelText("Status", name + " added to favorites  ");
  });
}

void frmList::mnuFavorites_Click(int Index) {
  Guard("frmList.mnuFavorites_Click", [&] {
    QString name = FavoriteCaption(Index);
    SetFavoriteList(name);
    staStatus->SetPanelText("Status", "Favorite " + name + " selected  ");
  });
}

void frmList::SetFavoriteList(QString& sFavorite) {
  clsMousePointer pointer;
  pointer.Hourglass();
  // Every step goes on past a failure of the one before; nothing is reported.
  QString record;
  IgnoreErrors([&] { record = GetRegistry(kFavorites, sFavorite, QString(), "String").toString(); });
  if (record.isEmpty()) return;
  for (int k = 0; k < 15 && k < chkColumns.size(); ++k) {
    IgnoreErrors([&] {
      const qsizetype bar = record.indexOf(u'|');
      if (bar < 0) RaiseError(errInvalidCall);
      SetSwitch(chkColumns[k], LeadingNumber(record.left(bar)));
    });
    IgnoreErrors([&] {
      const qsizetype bar = record.indexOf(u'|');
      if (bar < 0) RaiseError(errInvalidCall);
      record = record.mid(bar + 1);
    });
  }
  IgnoreErrors([&] {
    if (!IsNumericText(record)) RaiseError(errTypeMismatch);
    SetSwitch(chkColumns[15], LeadingNumber(record.trimmed()));
  });
  cmdPreview_Click();
}

void frmList::mnuManage_Click() {
  Guard("frmList.mnuManage_Click", [&] { frmFavoriteSettings::Entry(FavoriteTool(), QStringLiteral("List")); });
}
