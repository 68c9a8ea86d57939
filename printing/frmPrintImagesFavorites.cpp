// The print window's favorites: named snapshots of the settings frame and the printer settings in
// "Favorite Settings - Print", the Favorites menu that lists them, applying one, and the window as
// the favorite-settings manager reaches it.
#include <QAction>
#include <QMenu>

#include "platform/component/ControlHost.h"
#include "platform/print/VSPrinter.h"
#include "platform/registry/Reg.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ColorPicker.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/UiService.h"
#include "printing/PrintSettingsText.h"
#include "printing/frmPrintImages.h"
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

// A favorite is one registry value whose text joins twenty-two fields with "|", and a field is
// known only by its position. The add command writes the fields and SetFavoritePrint cuts them off
// in the same order, so a change to one needs the same change in the other. RestoreFavorites fills
// the menu from the names of those values, and a click leads from the name kept in the menu item
// back to its record. The favorite-settings manager goes through one adapter object that forwards
// to these same methods.
const QString kFavorites = QStringLiteral("Favorite Settings - Print");
const QString kSection = QStringLiteral("Print Images");

// A menu caption shows "&" as itself.

// A printer code as the manager hands it over: the field's text.
int16_t CodeOf(const QString& text) {
  // Text that fails the numeric test raises a type mismatch, and a number beyond 16 bits raises
  // the overflow error in the rounding. Neither is caught here, so the manager gets both.
  if (!IsNumericText(text)) RaiseError(errTypeMismatch);
  return RoundToInteger(LeadingNumber(text));
}

// The print window as the favorite-settings manager sees it.
class PrintFavoriteTool : public IFavoriteTool {
 public:
  explicit PrintFavoriteTool(frmPrintImages& f) : f_(f) {}
  QWidget* Form() override { return &f_; }
  ui::StatusBar* staStatus() override { return f_.staStatus; }
  QStringList mnuFavorites() override { return favoritesMenu::Names(f_.mnuFavorites); }
  void mnuFavorites_Load(const QStringList& names) override {
    // The click handler holds the window, not this adapter, and passes on the index of the item,
    // from which the name is looked up at click time.
    favoritesMenu::Load(f_.mnuFavoritesRoot, f_.mnuFavorites, names, &f_,
                        [f = &f_](int index) { f->mnuFavorites_Click(index); });
  }
  void SetFavoritePrint(QString& sFavorite) override { f_.SetFavoritePrint(sFavorite); }
  QString GetOrientation(const QString& v) override { return frmPrintImages::GetOrientation(CodeOf(v)); }
  QString GetPaperSize(const QString& v) override { return frmPrintImages::GetPaperSize(CodeOf(v)); }
  QString GetPrintQuality(const QString& v) override { return frmPrintImages::GetPrintQuality(CodeOf(v)); }
  QString GetColorMode(const QString& v) override { return frmPrintImages::GetColorMode(CodeOf(v)); }
  QString ToInches(const QString& v) override { return frmPrintImages::ToInches(QVariant(v)); }

 private:
  frmPrintImages& f_;
};

}  // namespace

IFavoriteTool& frmPrintImages::FavoriteTool() {
  // Created on first use and then kept, so the returned reference stays good for as long as the
  // window exists.
  if (!favoriteTool_) favoriteTool_ = std::make_unique<PrintFavoriteTool>(*this);
  return *favoriteTool_;
}

QString frmPrintImages::FavoriteCaption(int Index) const {
  // The name is read from the item's data rather than its caption. Index 0 is the separator and
  // counts as no favorite.
  return Index > 0 && Index < mnuFavorites.size() ? mnuFavorites[Index]->data().toString() : QString();
}

// Adds the stored names after those already in the menu, with no test for duplicates here, so a
// caller that refreshes a filled menu must empty it first.
void frmPrintImages::RestoreFavorites() {
  Guard("frmPrintImages.RestoreFavorites", [&] {
    // The settings object is shared, so hive and path are set before the key is tested or listed.
    registry::Reg& reg = registry::SettingsObject();
    reg.hkey = registry::HiveUser;
    reg.keypath = modRegistry::SectionPath(kFavorites);
    if (!reg.keyexists()) return;
    const QStringList names = reg.enumvalues();
    // A key can exist without holding values; the menu then stays as it is.
    if (reg.resultcode == registry::ResultNothingToEnumerate) return;
    QStringList all = FavoriteTool().mnuFavorites();
    all << names;
    FavoriteTool().mnuFavorites_Load(all);
  });
}

void frmPrintImages::mnuAddCurrentSettings_Click() {
  Command("frmPrintImages.mnuAddCurrentSettings_Click", [&] {
    bool noName = false;
    const QString name = favoritesMenu::AskNewName(mnuFavorites, &noName);
    // Two ways to end without a name: the flag gives a status message, an empty name without the
    // flag ends silently.
    if (noName) {
      staStatus->SetPanelText("Status", "Add favorite cancelled  ");
      return;
    }
    if (name.isEmpty()) return;
    const print::VSPrinter* v = vspPreview;
    auto box = [](const std::unique_ptr<component::ControlHost>& b) {
      return printing::StoredNumber(b->Get("Value").Number());
    };
    auto check = [](const ui::CheckBox* c) { return QString::number(RoundToInteger(c->Value())); };
    const QStringList fields = {
        box(mskWidth),
        box(mskHeight),
        box(mskSpacing),
        box(mskDuplicates),
        QString::number(int32_t(cpkPrintBackground->PickedColor())),
        QString::number(int32_t(cpkPageBackground->PickedColor())),
        check(chkFillToMargins),
        check(chkMaximizePrintsPerPage),
        check(chkOnePrintPerPage),
        check(chkCenter),
        check(chkRotateImageForBestFit),
        check(chkShowFilename),
        v->DeviceName().trimmed(),
        QString::number(RoundToLong(v->PageOrientation())),
        QString::number(RoundToLong(v->PaperSize())),
        QString::number(RoundToLong(v->PrintQuality())),
        QString::number(RoundToLong(v->ColorMode())),
        QString::number(RoundToInteger(v->CopyCount())),
        printing::StoredNumber(v->MarginLeft()),
        printing::StoredNumber(v->MarginRight()),
        printing::StoredNumber(v->MarginTop()),
        printing::StoredNumber(v->MarginBottom()),
    };
    // Stored before the menu is rebuilt, because the rebuild reads the names back from the
    // registry.
    SetRegistry(kFavorites, name, fields.join('|'));
    while (mnuFavorites.size() > 1) delete mnuFavorites.takeLast();
    // Only the separator is left at this point, so the existing favorites are not listed twice.
    RestoreFavorites();
    staStatus->SetPanelText("Status", name + " added to favorites  ");
  });
}

void frmPrintImages::mnuFavorites_Click(int Index) {
  Command("frmPrintImages.mnuFavorites_Click", [&] {
    QString name = FavoriteCaption(Index);
    SetFavoritePrint(name);
    staStatus->SetPanelText("Status", "Favorite " + name + " selected  ");
  });
}

void frmPrintImages::mnuManage_Click() {
  Command("frmPrintImages.mnuManage_Click", [&] { frmFavoriteSettings::Entry(FavoriteTool(), "Print"); });
}

void frmPrintImages::SetFavoritePrint(QString& sFavorite) {
  clsMousePointer pointer;
  pointer.Hourglass();
  // 1. The record; nothing happens without one.
  QString rest;
  // A failed read leaves the text empty and so ends like a favorite that does not exist.
  IgnoreErrors([&] { rest = GetRegistry(kFavorites, sFavorite, QString(), "String").toString(); });
  if (rest.isEmpty()) return;

  // The record is cut at the first "|" of what remains, field by field. Once no "|" is left
  // every further cut fails and its field is skipped; the remaining text stays the last field.
  auto cut = [&rest]() -> QString {
    const qsizetype bar = rest.indexOf(u'|');
    if (bar < 0) RaiseError(errInvalidCall);
    // With "8|10|0.5" left, the first cut gives "8", the second "10", and the third raises an
    // error and leaves "0.5" in place.
    const QString field = rest.left(bar);
    rest = rest.mid(bar + 1);
    return field;
  };
  // The field is cut off before it is converted, so a value that is refused is still used up and
  // the next control gets its own field.
  auto number = [&cut] { return LeadingNumber(cut()); };

  // 2. The settings frame; each control's own handler runs on its new value.
  for (const std::unique_ptr<component::ControlHost>* b : {&mskWidth, &mskHeight, &mskSpacing, &mskDuplicates})
    IgnoreErrors([&] { (*b)->Put("Value", number()); });
  // Colours are stored as signed numbers: 0xFFFFFFFF is written as -1, and the cast back to
  // unsigned restores the same bits.
  IgnoreErrors([&] { cpkPrintBackground->SetPickedColor(uint32_t(RoundToLong(number()))); });
  IgnoreErrors([&] { cpkPageBackground->SetPickedColor(uint32_t(RoundToLong(number()))); });
  for (ui::CheckBox* c : {chkFillToMargins, chkMaximizePrintsPerPage, chkOnePrintPerPage, chkCenter,
                          chkRotateImageForBestFit, chkShowFilename})
    IgnoreErrors([&] { c->SetValue(RoundToInteger(number())); });

  // 3, 4. The printer settings, to the control only.
  print::VSPrinter* v = vspPreview;
  bool printerSet = false;
  QString printer;
  // When the record ends before the printer name, the printer steps are skipped without a message.
  if (IgnoreErrors([&] { printer = cut(); })) {
    try {
      v->SetDeviceName(printer);
      printerSet = true;
    } catch (...) {
      // This runs outside the Guard below, so an error from the message box itself would otherwise
      // leave the method before the preview.
      IgnoreErrors([&] {
        ui::MsgBox(printer + " is unavailable.", ui::Buttons::OK, ui::Icon::Information, AppTitle());
      });
    }
  }
  // The codes, copies and margins are applied only after the printer was accepted; otherwise the
  // control keeps its present ones.
  if (printerSet) {
    IgnoreErrors([&] { v->SetPageOrientation(RoundToLong(number())); });
    IgnoreErrors([&] { v->SetPaperSize(RoundToLong(number())); });
    IgnoreErrors([&] { v->SetPrintQuality(RoundToLong(number())); });
    IgnoreErrors([&] { v->SetColorMode(RoundToLong(number())); });
    IgnoreErrors([&] { v->SetCopyCount(RoundToInteger(number())); });
    IgnoreErrors([&] { v->SetMarginLeft(number()); });
    IgnoreErrors([&] { v->SetMarginRight(number()); });
    IgnoreErrors([&] { v->SetMarginTop(number()); });
    // The last field has no "|" after it, so a cut would fail; what remains of the record is the
    // bottom margin.
    IgnoreErrors([&] { v->SetMarginBottom(LeadingNumber(rest)); });
  }

  // 5. With errors reported again.
  Guard("frmPrintImages.SetFavoritePrint", [&] {
    UpdateStatusBar();
    // Comes after all the fields, because the layout reads the boxes, the check boxes and the page
    // setup.
    cmdPreview_Click();
    // The window reads its settings from this section when it opens, so the favorite's colours are
    // stored there as well.
    SetRegistry(kSection, "Print Background", QString::number(int32_t(cpkPrintBackground->PickedColor())));
    SetRegistry(kSection, "Page Background", QString::number(int32_t(cpkPageBackground->PickedColor())));
  });
}
