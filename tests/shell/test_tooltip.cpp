#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "Fakes.h"
#include "platform/ui/Balloon.h"
#include "shell/clsTooltip.h"
#include "support/Patience.h"

using namespace testing_support;

namespace {

struct Host {
  QWidget window;
  QWidget* image;
  Host() {
    window.resize(400, 300);
    image = new QWidget(&window);
    image->setGeometry(20, 20, 200, 150);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
};

class TooltipTest : public ::testing::Test {
 protected:
  Sandbox sb;
};

TEST_F(TooltipTest, ANegativeTimeMeansNoTooltipAndClearsTheProperties) {
  Host h;
  for (auto [delay, visible] : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{-1000, -5}}) {
    clsTooltip tip;
    tip.SetHwndParentControl(h.image);
    tip.SetTitle("IMG_0001.jpg");
    tip.SetText("Dimensions: 640 x 480");
    tip.Create(false, 1000, 30000);
    ASSERT_NE(tip.Window(), nullptr);
    tip.Create(false, delay, visible);
    EXPECT_EQ(tip.Window(), nullptr);
    EXPECT_EQ(tip.HwndParentControl(), nullptr);
    EXPECT_EQ(tip.Title(), "");
    EXPECT_EQ(tip.Text(), "");
    EXPECT_EQ(ui::BalloonWindow::Count(), 0);
  }
}

TEST_F(TooltipTest, OneBalloonAtATimeAndDestroyRemovesIt) {
  Host h;
  QWidget* other = new QWidget(&h.window);
  other->setGeometry(230, 20, 100, 100);
  {
    clsTooltip tip;
    tip.SetHwndParentControl(h.image);
    tip.Create(false, 0, 0);
    tip.Create(true, 500, 30000);
    EXPECT_EQ(ui::BalloonWindow::Count(), 1);
    tip.SetHwndParentControl(other);
    tip.Create(true, 500, 30000);
    EXPECT_EQ(ui::BalloonWindow::Count(), 1);
    EXPECT_EQ(tip.Window()->Tool(), other);
    EXPECT_EQ(tip.HwndParentControl(), other) << "the property stays the record of the balloon's control";

    // No parent control: the previous balloon goes and none comes.
    tip.SetHwndParentControl(nullptr);
    tip.Create(false, 500, 30000);
    EXPECT_EQ(ui::BalloonWindow::Count(), 0);

    tip.SetHwndParentControl(h.image);
    tip.SetTitle("t");
    tip.Create(false, 500, 30000);
    tip.Destroy();
    EXPECT_EQ(ui::BalloonWindow::Count(), 0);
    EXPECT_EQ(tip.HwndParentControl(), nullptr);
    EXPECT_EQ(tip.Title(), "");
    tip.Create(false, 500, 30000);  // after Destroy there is no parent: still none
    EXPECT_EQ(ui::BalloonWindow::Count(), 0);
    tip.SetHwndParentControl(h.image);
    tip.Create(false, 500, 30000);
    tip.Destroy();
  }  // Destroy followed by the release destroys nothing twice
  EXPECT_EQ(ui::BalloonWindow::Count(), 0);
  EXPECT_TRUE(sb.errors.reports.isEmpty());
}

TEST_F(TooltipTest, TitleAndLinesShowAsPlainText) {
  Host h;
  clsTooltip tip;
  tip.SetHwndParentControl(h.image);
  const QString title = "<b>IMG_&amp;0001</b>.jpg";
  const QString longLine(400, QChar('x'));
  tip.SetTitle(title);
  tip.SetText("Make: <i>Canon</i>\r\n" + longLine + "\r\nISO: 200");
  tip.Create(false, 0, 0);
  ui::BalloonWindow* w = tip.Window();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Title(), title);
  EXPECT_EQ(w->Lines(), (QStringList{"Make: <i>Canon</i>", longLine, "ISO: 200"}));
  w->Popup(h.image->mapToGlobal(QPoint(10, 10)));
  EXPECT_TRUE(w->isVisible());
  const auto labels = w->findChildren<QLabel*>();
  ASSERT_EQ(labels.size(), 2);
  for (QLabel* l : labels) {
    EXPECT_EQ(l->textFormat(), Qt::PlainText);
    EXPECT_FALSE(l->wordWrap()) << "lines break only at the text's own line breaks";
    EXPECT_TRUE(l->isVisible());
  }
  EXPECT_TRUE(labels[0]->font().bold());
  EXPECT_GT(w->width(), QFontMetrics(labels[1]->font()).horizontalAdvance(longLine));

  // Without a title the title line is not shown.
  tip.SetTitle("");
  tip.Create(false, 0, 0);
  tip.Window()->Popup(h.image->mapToGlobal(QPoint(10, 10)));
  EXPECT_FALSE(tip.Window()->findChildren<QLabel*>()[0]->isVisible());
}

TEST_F(TooltipTest, TimesAndPlacement) {
  Host h;
  clsTooltip tip;
  tip.SetHwndParentControl(h.image);
  tip.Create(false, 0, 0);
  EXPECT_EQ(tip.Window()->InitialDelay(), ui::BalloonWindow::DefaultInitialDelay());
  EXPECT_EQ(tip.Window()->VisibleTime(), ui::BalloonWindow::DefaultVisibleTime());
  tip.Create(true, 2000, 30000);
  EXPECT_EQ(tip.Window()->InitialDelay(), 2000);
  EXPECT_EQ(tip.Window()->VisibleTime(), 30000);

  const QPoint cursor = h.image->mapToGlobal(QPoint(30, 40));
  // Centred: below the middle of the control's area, wherever the pointer is.
  // The control is 200 x 150: its middle column is 99, its last row 149.
  EXPECT_EQ(tip.Window()->TipPoint(cursor), h.image->mapToGlobal(QPoint(99, 149)));
  tip.Create(false, 2000, 30000);
  EXPECT_EQ(tip.Window()->TipPoint(cursor), cursor);
}

TEST_F(TooltipTest, ThePointerIsNeverOverABalloonShownAtIt) {
  // A pointer over the balloon would leave the control and take the balloon away at once.
  Host h;
  clsTooltip tip;
  tip.SetHwndParentControl(h.image);
  tip.SetTitle("IMG_0001.jpg");
  tip.SetText("Camera: Test\r\nISO: 100\r\nExposure: 1/250");
  tip.Create(false, 1, 30000);
  ui::BalloonWindow* w = tip.Window();
  EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowTransparentForInput));
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const QPoint points[] = {screen.topLeft() + QPoint(5, 5), screen.center(), QPoint(screen.center().x(), screen.bottom() - 3),
                           QPoint(screen.right() - 3, screen.center().y()), screen.bottomRight() - QPoint(3, 3)};
  for (const QPoint p : points) {
    w->Popup(p);
    const QRect g = w->geometry();
    // Clear of the pointer's picture, which hangs below and to the right of its hot spot.
    const QRect pointer(p, QSize(16, 20));
    EXPECT_FALSE(g.intersects(pointer)) << p.x() << "," << p.y();
    EXPECT_TRUE(screen.contains(g)) << p.x() << "," << p.y();
  }
}

TEST_F(TooltipTest, RestingOverTheControlShowsItAndLeavingHidesIt) {
  Host h;
  clsTooltip tip;
  tip.SetHwndParentControl(h.image);
  tip.SetText("ISO: 100");
  tip.Create(false, 1, 30000);
  ui::BalloonWindow* w = tip.Window();
  QPoint local(15, 15);
  QMouseEvent move(QEvent::MouseMove, local, h.image->mapToGlobal(local), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(h.image, &move);
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->isVisible(); }, testing_support::kPatienceMs));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(h.image, &leave);
  EXPECT_FALSE(w->isVisible());

  // Outside the area the control had when the balloon was made, nothing shows.
  h.image->resize(400, 250);
  QPoint outside(300, 200);
  QMouseEvent far(QEvent::MouseMove, outside, h.image->mapToGlobal(outside), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(h.image, &far);
  // A balloon this move had asked for would come once its delay of 1 ms is up: a timer started
  // after the move and due later runs after it would have, however late the machine runs both.
  bool later = false;
  QTimer::singleShot(20, [&] { later = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return later; }, testing_support::kPatienceMs));
  EXPECT_FALSE(w->isVisible());
}

TEST_F(TooltipTest, TheBalloonGoesWithItsControl) {
  Host h;
  clsTooltip tip;
  tip.SetHwndParentControl(h.image);
  tip.Create(false, 0, 0);
  ASSERT_EQ(ui::BalloonWindow::Count(), 1);
  delete h.image;
  EXPECT_EQ(ui::BalloonWindow::Count(), 0);
  EXPECT_EQ(tip.Window(), nullptr);
  EXPECT_EQ(tip.HwndParentControl(), nullptr);
  tip.Destroy();
}

}  // namespace
