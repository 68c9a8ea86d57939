// The tab strip: captions kept as given, the selected tab read and set, and Click raised
// whenever another tab is selected, by code or by the user, and never by filling the strip.

#include <gtest/gtest.h>

#include <QTabBar>
#include <QTest>

#include "ControlErrors.h"
#include "platform/ui/TabStrip.h"

using control_testing::ErrorOf;

namespace {

const QStringList kCaptions = {" General", " Image", "  Two & more", ""};

struct Strip {
  Strip() {
    for (const QString& c : kCaptions) tabs.AddTab(c);
    QObject::connect(&tabs, &ui::TabStrip::Click, [this] { clicks.push_back(tabs.SelectedIndex()); });
  }
  ui::TabStrip tabs;
  std::vector<int> clicks;
};

TEST(TabStrip, KeepsEveryCaptionExactlyAsGiven) {
  Strip s;
  ASSERT_EQ(s.tabs.TabCount(), kCaptions.size());
  for (int i = 0; i < kCaptions.size(); ++i) EXPECT_EQ(s.tabs.Caption(i), kCaptions[i]) << i;
  EXPECT_EQ(s.tabs.SelectedIndex(), 0);
  EXPECT_EQ(s.tabs.SelectedItem(), " General");
  EXPECT_TRUE(s.clicks.empty());  // filling the strip is nobody's click
}

TEST(TabStrip, SelectingFromCodeRaisesClickWithTheNewTabInPlaceAndReselectingNothing) {
  Strip s;
  s.tabs.SetSelectedIndex(2);
  s.tabs.SetSelectedIndex(2);
  s.tabs.SetSelectedIndex(0);
  EXPECT_EQ(s.clicks, (std::vector<int>{2, 0}));
  EXPECT_EQ(s.tabs.SelectedItem(), " General");
}

TEST(TabStrip, ANumberOutsideTheTabsIsAnInvalidPropertyValue) {
  Strip s;
  s.tabs.SetSelectedIndex(1);
  for (int bad : {-1, int(kCaptions.size()), 6}) {
    EXPECT_EQ(ErrorOf([&] { s.tabs.SetSelectedIndex(bad); }), errInvalidPropertyValue) << bad;
    EXPECT_EQ(ErrorOf([&] { s.tabs.Caption(bad); }), errInvalidPropertyValue) << bad;
  }
  EXPECT_EQ(s.tabs.SelectedIndex(), 1);
  EXPECT_EQ(s.clicks, (std::vector<int>{1}));
}

TEST(TabStrip, AUsersClickOnATabSelectsItAndRaisesClick) {
  Strip s;
  s.tabs.resize(500, 200);
  s.tabs.show();
  QTabBar* bar = s.tabs.findChild<QTabBar*>();
  ASSERT_NE(bar, nullptr);
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
  EXPECT_EQ(s.tabs.SelectedIndex(), 1);
  EXPECT_EQ(s.clicks, (std::vector<int>{1}));
}

}  // namespace
