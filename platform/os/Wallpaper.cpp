/*
 * Turns the session's desktop names into a Desktop value and uses it to choose which command-line
 * tool to run, with which key and which form of the image's location. The overloads without a
 * desktop or variable texts only supply those from the environment and call the fuller ones. No
 * state is kept between calls, so a change of the environment is seen by the next call. A tool's
 * result of 0 counts as success.
 */
#include "platform/os/Wallpaper.h"

#include <QList>
#include <QUrl>

#include "platform/os/FileName.h"
#include "platform/os/OsService.h"

namespace os {

namespace {

// Trimming and lower-casing come first, so " X-Cinnamon" matches "x-cinnamon". Prefix tests let
// session variants through, as "plasmawayland" gives Plasma, while "mate" has to match whole.
Desktop FromName(const QString& raw) {
  const QString name = raw.trimmed().toLower();
  if (name.isEmpty()) return Desktop::Unknown;
  if (name == QLatin1String("x-cinnamon") || name.startsWith(QLatin1String("cinnamon")))
    return Desktop::Cinnamon;
  if (name == QLatin1String("kde") || name.startsWith(QLatin1String("plasma"))) return Desktop::Plasma;
  if (name.startsWith(QLatin1String("xfce"))) return Desktop::Xfce;
  if (name == QLatin1String("mate")) return Desktop::Mate;
  // Ubuntu's and Unity's sessions keep GNOME's background settings.
  if (name == QLatin1String("gnome") || name.startsWith(QLatin1String("gnome-")) ||
      name == QLatin1String("ubuntu") || name == QLatin1String("unity"))
    return Desktop::Gnome;
  return Desktop::Unknown;
}

const QString kGsettings = QStringLiteral("gsettings");
const QString kXfconf = QStringLiteral("xfconf-query");

}  // namespace

// With "ubuntu:GNOME" the first part already gives Gnome. An empty list, or one with unknown names
// only, falls through to the session name.
Desktop DetectDesktop(const QString& xdgCurrentDesktop, const QString& desktopSession) {
  // The list names the most specific desktop first ("ubuntu:GNOME"); take the first known one.
  for (const QString& part : xdgCurrentDesktop.split(':', Qt::SkipEmptyParts)) {
    Desktop d = FromName(part);
    if (d != Desktop::Unknown) return d;
  }
  // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole name; "/a/b/xfce" becomes
  // "xfce".
  QString session = desktopSession.trimmed();
  // DESKTOP_SESSION may be a path to the session file.
  session = session.mid(session.lastIndexOf('/') + 1);
  return FromName(session);
}

Desktop DetectDesktop() {
  return DetectDesktop(qEnvironmentVariable("XDG_CURRENT_DESKTOP"), qEnvironmentVariable("DESKTOP_SESSION"));
}

bool SetDesktopWallpaper(const QString& imagePath, Desktop desktop) {
  OsService& os = Os();
  // The URI of the file's exact bytes (a name that is not UTF-8 stays that file's name).
  const QString uri = QStringLiteral("file://") +
                      QString::fromLatin1(PathBytes(imagePath).toPercentEncoding("/!$&'()*+,;=:@"));
  switch (desktop) {
    case Desktop::Gnome: {
      bool ok = os.RunProgram(kGsettings, {QStringLiteral("set"), QStringLiteral("org.gnome.desktop.background"),
                                           QStringLiteral("picture-uri"), uri}) == 0;
      // The dark-style picture exists from GNOME 42 on; older versions lack the key.
      if (ok)
        os.RunProgram(kGsettings, {QStringLiteral("set"), QStringLiteral("org.gnome.desktop.background"),
                                   QStringLiteral("picture-uri-dark"), uri});
      // Only the first key decides the result; a failure to set the dark one is ignored.
      return ok;
    }
    case Desktop::Cinnamon:
      return os.RunProgram(kGsettings, {QStringLiteral("set"), QStringLiteral("org.cinnamon.desktop.background"),
                                        QStringLiteral("picture-uri"), uri}) == 0;
    case Desktop::Mate:
      return os.RunProgram(kGsettings, {QStringLiteral("set"), QStringLiteral("org.mate.background"),
                                        QStringLiteral("picture-filename"), imagePath}) == 0;
    case Desktop::Plasma:
      return os.RunProgram(QStringLiteral("plasma-apply-wallpaperimage"), {imagePath}) == 0;
    case Desktop::Xfce: {
      // Xfce keeps one picture per monitor and workspace: set every one that exists.
      QByteArray listing;
      // Output of a failed listing is dropped, which leads to the fallback below.
      if (os.RunProgram(kXfconf, {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-l")},
                        &listing) != 0)
        listing.clear();
      QStringList properties;
      for (const QByteArray& line : listing.split('\n')) {
        const QString p = QString::fromUtf8(line).trimmed();
        if (p.startsWith('/') && p.endsWith(QLatin1String("/last-image"))) properties << p;
      }
      // With nothing listed, one default property is set; -n creates it if missing, and creation
      // needs the type given by -t.
      if (properties.isEmpty())
        return os.RunProgram(kXfconf, {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-p"),
                                       QStringLiteral("/backdrop/screen0/monitor0/workspace0/last-image"),
                                       QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("string"),
                                       QStringLiteral("-s"), imagePath}) == 0;
      // One success is enough. The call stands left of ||, so a success does not keep the
      // remaining properties from being set.
      bool any = false;
      for (const QString& p : properties)
        any = (os.RunProgram(kXfconf, {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-p"), p,
                                       QStringLiteral("-s"), imagePath}) == 0) || any;
      return any;
    }
    case Desktop::Unknown:
      break;
  }
  return false;
}

bool SetDesktopWallpaper(const QString& imagePath) { return SetDesktopWallpaper(imagePath, DetectDesktop()); }

}  // namespace os
