#pragma once
// What the favorite-settings manager needs of a tool window that keeps named favorite settings
// (rename, publish, EXIF list, print). It lives in shell/ beside the tool-window base because the
// manager (settings/) and the four tool windows (rename/, publish/, exiflist/, printing/) are
// different subsystems: each may use shell/, none may reach into another's insides, so the type
// they share belongs here.
//
// The members keep the names the tool windows use for them. A tool implements the apply member
// of its own tool word and, for "Print", the printer-code functions; the others stay unused.

#include <QString>
#include <QStringList>

#include "platform/error/RuntimeError.h"

class QWidget;
namespace ui { class StatusBar; }

class IFavoriteTool {
 public:
  virtual ~IFavoriteTool() = default;

  // The window itself: disabled while the manager is open, the manager's owner, focused after.
  virtual QWidget* Form() = 0;
  // The status bar with its panel keyed "Status".
  virtual ui::StatusBar* staStatus() = 0;
  // The names of the Favorites menu's favorites (items 1 and up), in menu order.
  virtual QStringList mnuFavorites() = 0;
  // Unloads the favorites of the Favorites menu (the separator, item 0, stays) and loads one
  // item per name, in order; each caption shows the name as it stands ("&" included).
  virtual void mnuFavorites_Load(const QStringList& names) = 0;

  // Apply the favorite stored under the name; only the tool word's own member is called.
  virtual void SetFavoriteRename(QString& sFavorite) { Unsupported(sFavorite); }
  virtual void SetFavoritePublish(QString& sFavorite) { Unsupported(sFavorite); }
  virtual void SetFavoriteList(QString& sFavorite) { Unsupported(sFavorite); }
  virtual void SetFavoritePrint(QString& sFavorite) { Unsupported(sFavorite); }

  // The print window's texts of its printer codes and of a length in twips.
  virtual QString GetOrientation(const QString& iPrinterValue) { return Unsupported(iPrinterValue); }
  virtual QString GetPaperSize(const QString& iPrinterValue) { return Unsupported(iPrinterValue); }
  virtual QString GetPrintQuality(const QString& iPrinterValue) { return Unsupported(iPrinterValue); }
  virtual QString GetColorMode(const QString& iPrinterValue) { return Unsupported(iPrinterValue); }
  virtual QString ToInches(const QString& vTwips) { return Unsupported(vTwips); }

 private:
  [[noreturn]] static QString Unsupported(const QString&) { RaiseError(errObjectDoesNotSupport); }
};
