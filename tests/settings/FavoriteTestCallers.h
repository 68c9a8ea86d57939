/*
 * Stands in for a tool window that the favorites manager can list and apply to, with no real tool
 * behind it. The tool word given at construction decides which setter succeeds: the matching one
 * appends the name to the applied list, the others raise an error. Menu actions and plain captions
 * are kept side by side, so names can be read back without the doubled ampersands of the menu. The
 * printer texts are worked out from the number in the string.
 */
#pragma once
// Small tool windows for the favorite-settings manager's tests: each keeps a Favorites menu, a
// status bar and records what was applied; the "Print" caller also gives the print window's
// printer-code texts and inches.

#include <QAction>
#include <QMenu>
#include <QVector>
#include <QWidget>
#include <cmath>
#include <memory>

#include "platform/ui/StatusBar.h"
#include "shell/IFavoriteTool.h"

class TestFavoriteCaller : public QWidget, public IFavoriteTool {
 public:
  explicit TestFavoriteCaller(QString toolWord, const QStringList& names = {})
      : toolWord_(std::move(toolWord)), status_(new ui::StatusBar(this)), menu_(new QMenu(this)) {
    status_->AddPanel(QStringLiteral("Status"));
    items_.append(menu_->addSeparator());
    mnuFavorites_Load(names);
  }

  QWidget* Form() override { return this; }
  ui::StatusBar* staStatus() override { return status_; }
  QStringList mnuFavorites() override {
    QStringList out;
    // The separator sits at index 0, so the action at i belongs to captions_[i - 1].
    for (int i = 1; i < items_.size(); ++i) out << captions_[i - 1];
    return out;
  }
  // Deletes the old actions but leaves the separator in place; deleting a QAction also takes it
  // out of the menu.
  void mnuFavorites_Load(const QStringList& names) override {
    while (items_.size() > 1) delete items_.takeLast();
    captions_ = names;
    for (const QString& n : names) {
      QAction* a = menu_->addAction(QString(n).replace('&', QStringLiteral("&&")));
      items_.append(a);
    }
  }
  // The menu's shown texts, for the tests of "&".
  QStringList MenuTexts() const {
    QStringList out;
    for (int i = 1; i < items_.size(); ++i) out << items_[i]->text();
    return out;
  }

  void SetFavoriteRename(QString& s) override { Applied("Rename", s); }
  void SetFavoritePublish(QString& s) override { Applied("Publish", s); }
  void SetFavoriteList(QString& s) override { Applied("List", s); }
  void SetFavoritePrint(QString& s) override { Applied("Print", s); }

  QString GetOrientation(const QString& v) override { return Short(v) == 1 ? "Landscape" : "Portrait"; }
  QString GetPaperSize(const QString& v) override {
    const int c = Short(v);
    if (c < 1 || c > 68) return "Custom";
    if (c == 48 || c == 49) return "RESERVED";
    if (c == 1) return "Letter 8 1/2 x 11 in";
    if (c == 9) return "A4 210 x 297 mm";
    return QStringLiteral("paper %1").arg(c);
  }
  QString GetPrintQuality(const QString& v) override {
    switch (Short(v)) {
      case -4: return "High";
      case -3: return "Medium";
      case -2: return "Low";
      case -1: return "Draft";
      default: return "Other";
    }
  }
  QString GetColorMode(const QString& v) override { return Short(v) == 2 ? "Color" : "Monochrome"; }
  QString ToInches(const QString& v) override {
    bool ok = false;
    const double d = v.trimmed().toDouble(&ok);
    if (!ok) return QString();
    // Twips to tenths of an inch: 720 gives 0.5, and 1440 gives 1.0, which loses its ".0" and
    // becomes "1".
    QString t = QString::number(std::round(d / 1440 * 10) / 10, 'f', 1);
    if (t.endsWith(".0")) t.chop(2);
    return t;
  }

  QStringList applied;

 private:
  void Applied(const char* word, const QString& name) {
    if (toolWord_ != QLatin1String(word)) RaiseError(errObjectDoesNotSupport);
    applied << name;
  }
  static int Short(const QString& v) {
    bool ok = false;
    const double d = v.trimmed().toDouble(&ok);
    if (!ok) RaiseError(errTypeMismatch);
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    return int(std::nearbyint(d));
  }

  QString toolWord_;
  ui::StatusBar* status_;
  QMenu* menu_;
  QVector<QAction*> items_;
  QStringList captions_;
};
