// The publish window's favorites: the fourteen publish settings kept under a name in the section
// "Favorite Settings - Publish", the Favorites menu that lists them, adding the current settings,
// applying one by name, and the favorite-settings manager opened over this window.
//
// A record is the fourteen fields joined by "|", written as they stand (numbers in decimal, a
// system colour negative). It is cut from the left when applied, the last field taking the whole
// rest, so a "|" typed into the home page address comes back whole and one typed into the title
// shifts the later fields.

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <cmath>

#include "platform/registry/Reg.h"
#include "platform/ui/ActiveLink.h"
#include "platform/ui/ColorPicker.h"
#include "platform/ui/Slider.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/UiService.h"
#include "publish/PublishRules.h"
#include "publish/frmPublish.h"
#include "settings/frmFavoriteSettings.h"
#include "shell/FavoritesMenu.h"
#include "shell/Command.h"
#include "shell/IFavoriteTool.h"
#include "shell/Rounding.h"
#include "shell/RuntimeError.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"

namespace {

const QString kFavorites = QStringLiteral("Favorite Settings - Publish");
const QString kSection = QStringLiteral("Publish");
const QString kNoBackground = QStringLiteral("Background Image Not Defined");
const QString kCrLf = QStringLiteral("\r\n");

// A menu caption shows "&" as itself; the name is kept in the action's data.

// A number field: the number its text begins with (0 for none), rounded halves to even.
double WholeField(const QString& field) { return RoundHalfEven(LeadingNumber(field)); }

// A slider's field brought into the slider's range, as the window does with a stored value when it
// opens: a record cut shifted (a "|" in the title) still applies every field.
int SliderField(publishrules::Slider kind, const QString& field) {
  const double v = WholeField(field);
  return publishrules::Clamp(kind, v < -9.0e18 ? -9000000000000000000LL : v > 9.0e18 ? 9000000000000000000LL : (long long)v);
}

// An OLE colour as stored: a 32-bit integer, a system colour negative.
uint32_t ColorField(const QString& field) {
  const double v = WholeField(field);
  if (v < -2147483648.0 || v > 2147483647.0) RaiseError(errOverflow);
  return uint32_t(int32_t(v));
}

QString ColorText(uint32_t ole) { return QString::number(int32_t(ole)); }

// The record consumed from the left, as every reader of a favorite cuts it.
class Cutter {
 public:
  explicit Cutter(QString record) : rest_(std::move(record)) {}
  QString Next() {
    const qsizetype bar = rest_.indexOf(u'|');
    if (bar < 0) RaiseError(errInvalidCall);
    QString field = rest_.left(bar);
    rest_ = rest_.mid(bar + 1);
    return field;
  }
  const QString& Rest() const { return rest_; }

 private:
  QString rest_;
};

}  // namespace

// What the favorite-settings manager reaches of this window. The window's own members of the same
// names (the status bar, the menu items) cannot be the interface's members themselves, so this
// small object stands for the window.
class frmPublish::Favorites : public IFavoriteTool {
 public:
  explicit Favorites(frmPublish* form) : form_(form) {}
  QWidget* Form() override { return form_; }
  ui::StatusBar* staStatus() override { return form_->staStatus; }
  QStringList mnuFavorites() override { return favoritesMenu::Names(form_->mnuFavorites); }
  void mnuFavorites_Load(const QStringList& names) override { form_->LoadFavoritesMenu(names); }
  void SetFavoritePublish(QString& sFavorite) override { form_->SetFavoritePublish(sFavorite); }

 private:
  frmPublish* form_;
};

frmPublish::~frmPublish() { delete favoriteTool_; }

IFavoriteTool& frmPublish::FavoriteTool() {
  if (!favoriteTool_) favoriteTool_ = new Favorites(this);
  return *favoriteTool_;
}

void frmPublish::AddFavoriteItem(const QString& name) {
  favoritesMenu::Add(mnuFavoritesRoot, mnuFavorites, name, this, [this](int index) { mnuFavorites_Click(index); });
}

void frmPublish::LoadFavoritesMenu(const QStringList& names) {
  favoritesMenu::Load(mnuFavoritesRoot, mnuFavorites, names, this, [this](int index) { mnuFavorites_Click(index); });
}

QString frmPublish::FavoriteCaption(int index) const { return favoritesMenu::Caption(mnuFavorites, index); }

void frmPublish::RestoreFavorites() {
  Guard("frmPublish.RestoreFavorites", [&] {
    registry::Reg& reg = registry::SettingsObject();
    reg.hkey = registry::HiveUser;
    reg.keypath = modRegistry::SectionPath(kFavorites);
    if (!reg.keyexists()) return;
    const QStringList names = reg.enumvalues();
    if (reg.resultcode == registry::ResultNothingToEnumerate) return;
    for (const QString& name : names) AddFavoriteItem(name);
  });
}

void frmPublish::mnuAddCurrentSettings_Click() {
  Command("frmPublish.mnuAddCurrentSettings_Click", [&] {
    bool noName = false;
    const QString name = favoritesMenu::AskNewName(mnuFavorites, &noName);
    if (noName) {
      SetStatus(QStringLiteral("Add favorite cancelled  "));
      return;
    }
    if (name.isEmpty()) return;
    const QStringList fields = {DestinationText(),
                                txtFilenameSuffix->text(),
                                QString::number(sldSize->Value()),
                                QString::number(sldCompression->Value()),
                                QString::number(sldSharpen->Value()),
                                QString::number(sldGamma->Value()),
                                QString::number(chkCreateWebPages->isChecked() ? 1 : 0),
                                txtIndexPageTitle->text(),
                                ColorText(cpkText->PickedColor()),
                                ColorText(cpkBackground->PickedColor()),
                                urlBackground->TipText(),
                                QString::number(sldColumns->Value()),
                                QString::number(sldThumbnailSize->Value()),
                                txtHomePageURL->text()};
    SetRegistry(kFavorites, name, fields.join(u'|'));
    while (mnuFavorites.size() > 1) delete mnuFavorites.takeLast();
    RestoreFavorites();
    SetStatus(name + QStringLiteral(" added to favorites  "));
  });
}

void frmPublish::mnuFavorites_Click(int Index) {
  Command("frmPublish.mnuFavorites_Click", [&] {
    QString name = FavoriteCaption(Index);
    SetFavoritePublish(name);
    SetStatus(QStringLiteral("Favorite ") + name + QStringLiteral(" selected  "));
  });
}

void frmPublish::SetFavoritePublish(QString& sFavorite) {
  Command("frmPublish.SetFavoritePublish", [&] {
    const QString data = GetRegistry(kFavorites, sFavorite, QString(), "String").toString();
    if (data.isEmpty()) return;
    // Every assignment runs the control's own change handler, which stores the value and
    // updates what depends on it; a failure part-way keeps what was applied before it.
    Cutter cut(data);
    SetDestinationText(cut.Next());
    txtFilenameSuffix->setText(cut.Next());
    sldSize->SetValue(SliderField(publishrules::Slider::Size, cut.Next()));
    sldCompression->SetValue(SliderField(publishrules::Slider::Compression, cut.Next()));
    sldSharpen->SetValue(SliderField(publishrules::Slider::Sharpen, cut.Next()));
    sldGamma->SetValue(SliderField(publishrules::Slider::Gamma, cut.Next()));
    const double check = WholeField(cut.Next());
    if (check < 0 || check > 2) RaiseError(errInvalidPropertyValue);
    chkCreateWebPages->setChecked(check != 0);
    txtIndexPageTitle->setText(cut.Next());
    cpkText->SetPickedColor(ColorField(cut.Next()));
    cpkBackground->SetPickedColor(ColorField(cut.Next()));
    // A chosen image is a full path; without a separator in what remains there is none.
    const bool path = cut.Rest().contains(u'/');
    const QString image = cut.Next();
    urlBackground->SetTipText(path ? image : kNoBackground);
    sldColumns->SetValue(SliderField(publishrules::Slider::Columns, cut.Next()));
    sldThumbnailSize->SetValue(SliderField(publishrules::Slider::ThumbnailSize, cut.Next()));
    txtHomePageURL->setText(cut.Rest());
    SetRegistry(kSection, QStringLiteral("Web Page Text Color"), double(int32_t(cpkText->PickedColor())));
    SetRegistry(kSection, QStringLiteral("Web Page Background Color"), double(int32_t(cpkBackground->PickedColor())));
    SetRegistry(kSection, QStringLiteral("Web Page Background Image"), urlBackground->TipText());
  });
}

void frmPublish::mnuManage_Click() {
  Guard("frmPublish.mnuManage_Click", [&] { frmFavoriteSettings::Entry(FavoriteTool(), QStringLiteral("Publish")); });
}
