// The thumbnail grid of a large folder on a real desktop: the wheel turned over the grid brings
// the pictures of the rows it scrolls to back on screen, and gives back those left far behind.
// Views made far from sight wait hidden until the wheel brings the grid near them, and then show
// the same pixels as views parked after they were shown.
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "RealInput.h"
#include "X11Session.h"
#include "browser/BrowserFixture.h"
#include "browser/ThumbnailGrid.h"
#include "browser/ThumbnailLoader.h"
#include "platform/imaging/ImageView.h"

using namespace browser_testing;
using namespace x11_testing;

namespace {

constexpr int kFiles = 60;  // 20 rows of 3

QRgb Colour(int i) { return qRgb(30 + 3 * i, 220 - 3 * i, (i * 41) % 256); }

QByteArray Plain(QRgb c, int w, int h) {
  std::vector<unsigned char> px(size_t(w) * h * 3);
  for (size_t i = 0; i < px.size(); i += 3) {
    px[i] = (unsigned char)qRed(c);
    px[i + 1] = (unsigned char)qGreen(c);
    px[i + 2] = (unsigned char)qBlue(c);
  }
  return testing_support::EncodeJpeg(px, w, h, TJPF_RGB, TJSAMP_444, 95);
}

bool Near(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) <= 12 && std::abs(qGreen(a) - qGreen(b)) <= 12 && std::abs(qBlue(a) - qBlue(b)) <= 12;
}

class ThumbnailScrollDesktop : public MainWindowTest {};

TEST_F(ThumbnailScrollDesktop, TheWheelBringsFarPicturesBackOnScreenAndGivesBackThoseLeftBehind) {
  for (int i = 1; i <= kFiles; ++i)
    ASSERT_TRUE(testing_support::WriteFile(Dir() + QStringLiteral("g_%1.jpg").arg(i, 2, 10, QLatin1Char('0')),
                                           Plain(Colour(i), 640, 480)));
  modRegistry::SetRegistry("Thumbnail", "Columns", 3);
  frmLumora* f = Window();
  f->resize(900, 600);
  Open();
  f->activateWindow();
  ASSERT_TRUE(WaitForFramed(f));
  for (int r = 0; r < f->lstFiles->ListCount(); ++r) f->lstFiles->SetSelected(r, true);
  modViews::LoadJPGs(true, true);
  ASSERT_EQ(ThumbnailCount, kFiles);
  ASSERT_TRUE(f->vsvThumbs->isVisible());
  auto view = [f](int k) { return f->imgXThumbnail[k]; };
  ASSERT_TRUE(view(kFiles)->IsParked()) << "the last row is far below the viewport";
  ASSERT_FALSE(view(1)->IsParked());
  EXPECT_TRUE(view(kFiles)->isHidden()) << "a view made far from sight waits to be shown";
  EXPECT_TRUE(view(1)->isVisible());

  // The wheel over the grid, a few notches at a time, until the last row is in sight.
  QScrollBar* bar = f->vsvThumbs->verticalScrollBar();
  const QPoint over = CentreOf(f->vsvThumbs->viewport());
  MovePointer(over);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        if (bar->value() < bar->maximum()) TurnWheel(3);
        return bar->value() == bar->maximum();
      },
      kPatienceMs));
  EXPECT_FALSE(view(kFiles)->IsParked());
  EXPECT_TRUE(view(kFiles)->isVisible());
  // Made far from sight, it never had pixels of its own: it shows exactly what a thumbnail parked
  // after being shown shows once it is back.
  const QString lastFile = Dir() + QStringLiteral("g_%1.jpg").arg(kFiles);
  EXPECT_TRUE(view(kFiles)->CurrentImage().Picture() ==
              imaging::PackedPicture::Pack(browser::ThumbnailLoader::Decode(lastFile, ThumbnailGrid::PictureBox())).Unpack());
  for (int k = 1; k <= kFiles; ++k) EXPECT_TRUE(view(k)->isVisible()) << k << ": the wheel passed it";
  EXPECT_TRUE(view(1)->IsParked()) << "the first row is far behind";
  // On screen, the last thumbnail shows its own file's colour.
  const QPoint last = view(kFiles)->mapToGlobal(view(kFiles)->rect().center());
  QImage shot;
  EXPECT_TRUE(WaitForScreen([&](const QImage& s) { return Near(s.pixel(last), Colour(kFiles)); }, kPatienceMs, &shot))
      << "screen shows " << std::hex << shot.pixel(last);

  // And back up: the first row comes back, the last is given back.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        if (bar->value() > 0) TurnWheel(-3);
        return bar->value() == 0;
      },
      kPatienceMs));
  EXPECT_FALSE(view(1)->IsParked());
  EXPECT_TRUE(view(kFiles)->IsParked());
  const QPoint first = view(2)->mapToGlobal(view(2)->rect().center());
  EXPECT_TRUE(WaitForScreen([&](const QImage& s) { return Near(s.pixel(first), Colour(2)); }, kPatienceMs, &shot))
      << "screen shows " << std::hex << shot.pixel(first);
}

}  // namespace
