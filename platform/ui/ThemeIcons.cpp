#include "platform/ui/ThemeIcons.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <vector>

namespace ui {

namespace {

// Makes the fallback theme known to Qt's icon lookup, once. A desktop that names its own theme
// keeps it, and the fallback theme only fills its gaps; without one ("" or the bare "hicolor"
// base every theme builds on) the fallback theme is the theme.
void UseFallbackTheme() {
  static const bool done = [] {
    const QString fallback = QString::fromLatin1(kFallbackIconTheme);
    const QString theme = QIcon::themeName();
    if (theme.isEmpty() || theme == QLatin1String("hicolor")) QIcon::setThemeName(fallback);
    const QString inherited = QIcon::fallbackThemeName();
    if (inherited.isEmpty() || inherited == QLatin1String("hicolor")) QIcon::setFallbackThemeName(fallback);
    // A platform without a desktop theme (offscreen) looks in no folder at all: the icons
    // folders of the system's data folders are where the installed themes are.
    QStringList paths = QIcon::themeSearchPaths();
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty()) dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& dir : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
      const QString icons = dir + QStringLiteral("/icons");
      if (!paths.contains(icons)) paths << icons;
    }
    QIcon::setThemeSearchPaths(paths);
    return true;
  }();
  (void)done;
}

constexpr int kCanvas = 48;

class DrawnEngine : public QIconEngine {
 public:
  explicit DrawnEngine(std::function<void(QPainter&)> paint) : paint_(std::move(paint)) {}
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Square, centred in the rectangle asked for.
    const int side = qMin(rect.width(), rect.height());
    painter->translate(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0);
    painter->scale(side / double(kCanvas), side / double(kCanvas));
    if (mode == QIcon::Disabled) painter->setOpacity(0.35);
    paint_(*painter);
    painter->restore();
  }
  // Drawn once for each size, mode and state asked: a toolbar asks for its pictures at every
  // paint, and a bar disabled and enabled around every long operation would otherwise draw its
  // pictures again each time, antialiased, on the user-interface thread.
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    for (const Drawn& d : drawn_)
      if (d.size == size && d.mode == mode && d.state == state) return d.pixmap;
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    {
      QPainter p(&pm);
      paint(&p, QRect(QPoint(0, 0), size), mode, state);
    }
    if (drawn_.size() >= kKept) drawn_.erase(drawn_.begin());
    drawn_.push_back({size, mode, state, pm});
    return pm;
  }
  QIconEngine* clone() const override { return new DrawnEngine(paint_); }

 private:
  // A picture is shown at a few sizes at most (a bar's, a menu's), each in a few modes.
  static constexpr size_t kKept = 16;
  struct Drawn {
    QSize size;
    QIcon::Mode mode;
    QIcon::State state;
    QPixmap pixmap;
  };
  std::function<void(QPainter&)> paint_;
  std::vector<Drawn> drawn_;
};

}  // namespace

QIcon DrawnIcon(std::function<void(QPainter&)> paint) { return QIcon(new DrawnEngine(std::move(paint))); }

QIcon ThemeIcon(const ThemePicture& picture) {
  UseFallbackTheme();
  const QIcon themed = QIcon::fromTheme(QString::fromLatin1(picture.name));
  if (!themed.isNull()) return themed;
  return QApplication::style()->standardIcon(picture.fallback);
}

QVector<QIcon> ThemeIcons(std::initializer_list<ThemePicture> pictures) {
  QVector<QIcon> icons;
  icons.reserve(int(pictures.size()));
  for (const ThemePicture& p : pictures) icons << ThemeIcon(p);
  return icons;
}

}  // namespace ui
