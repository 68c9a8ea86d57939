// Toolbar pictures: a freedesktop name comes from the icon theme (the installed fallback theme
// where the desktop names none), a name no theme has gives Qt's standard picture, and a drawn
// picture is painted afresh at every size, faded when disabled, and drawn once for each size,
// mode and state however often it is asked for (a toolbar asks at every paint).
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>

#include "platform/ui/ThemeIcons.h"

namespace {

int Opaque(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 200;
  return n;
}

TEST(ThemeIcons, NamesComeFromTheThemeAndUnknownNamesFromTheStandardPictures) {
  const QVector<QIcon> icons = ui::ThemeIcons({{"document-print", QStyle::SP_FileIcon},
                                               {"edit-undo", QStyle::SP_ArrowBack},
                                               {"no-such-picture-anywhere", QStyle::SP_TrashIcon}});
  ASSERT_EQ(icons.size(), 3);
  auto standard = [](QStyle::StandardPixmap p) { return QApplication::style()->standardIcon(p).pixmap(24, 24).toImage(); };
  // The theme's own pictures, not blanks and not the standard ones.
  EXPECT_GT(Opaque(icons[0].pixmap(24, 24).toImage()), 24);
  EXPECT_NE(icons[0].pixmap(24, 24).toImage(), standard(QStyle::SP_FileIcon));
  EXPECT_NE(icons[1].pixmap(24, 24).toImage(), standard(QStyle::SP_ArrowBack));
  EXPECT_EQ(icons[2].pixmap(24, 24).toImage(), standard(QStyle::SP_TrashIcon));
}

TEST(ThemeIcons, ADrawnPictureIsPaintedAtEverySizeAndFadedWhenDisabled) {
  // A filled square over the middle half of the canvas.
  const QIcon icon = ui::DrawnIcon([](QPainter& p) { p.fillRect(QRectF(12, 12, 24, 24), Qt::black); });
  for (int side : {16, 24, 48, 96}) {
    const QImage image = icon.pixmap(side, side).toImage();
    ASSERT_EQ(image.size(), QSize(side, side)) << side;
    // Half the side both ways: a quarter of the pixels, give or take the edges.
    EXPECT_NEAR(Opaque(image), side * side / 4, side) << side;
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << side;
  }
  const QImage disabled = icon.pixmap(QSize(48, 48), QIcon::Disabled).toImage();
  EXPECT_GT(qAlpha(disabled.pixel(24, 24)), 0);
  EXPECT_LT(qAlpha(disabled.pixel(24, 24)), 128);
}

TEST(ThemeIcons, ADrawnPictureIsDrawnOnceForEachSizeModeAndState) {
  int drawn = 0;
  const QIcon icon = ui::DrawnIcon([&drawn](QPainter& p) {
    ++drawn;
    p.fillRect(QRectF(12, 12, 24, 24), Qt::black);
  });
  struct Ask { int side; QIcon::Mode mode; QIcon::State state; int drawnAfter; };
  const Ask asks[] = {
      {24, QIcon::Disabled, QIcon::Off, 1}, {24, QIcon::Disabled, QIcon::Off, 1}, {24, QIcon::Normal, QIcon::Off, 2},
      {24, QIcon::Normal, QIcon::Off, 2},   {24, QIcon::Normal, QIcon::On, 3},    {32, QIcon::Disabled, QIcon::Off, 4},
      {24, QIcon::Disabled, QIcon::Off, 4},
  };
  QImage firstDisabled;
  for (const Ask& a : asks) {
    const QImage image = icon.pixmap(QSize(a.side, a.side), a.mode, a.state).toImage();
    EXPECT_EQ(drawn, a.drawnAfter) << a.side << " " << a.mode << " " << a.state;
    if (a.side == 24 && a.mode == QIcon::Disabled) {
      if (firstDisabled.isNull()) firstDisabled = image;
      EXPECT_EQ(image, firstDisabled) << "the same picture each time";
    }
  }
  // The disabled picture kept is the faded one, not the normal one.
  EXPECT_LT(qAlpha(firstDisabled.pixel(12, 12)), 128);
  EXPECT_EQ(qAlpha(icon.pixmap(QSize(24, 24)).toImage().pixel(12, 12)), 255);
}

}  // namespace
