// Windows that keep their place, on a real desktop with a window manager that frames them: closed
// and opened again, each comes back where it was left, frame and all, however often; a place kept
// with the title bar above the screen comes back with the title bar on it, the size kept.
#include <QDir>
#include <QResizeEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <map>
#include <set>
#include <gtest/gtest.h>

#include "X11Session.h"
#include "exiflist/frmList.h"
#include "maskedit/test_control_support.h"
#include "platform/ImagingFixtures.h"
#include "platform/ui/Twips.h"
#include "platform/ui/WindowPlacement.h"
#include "printing/frmPrintImages.h"
#include "publish/frmPublish.h"
#include "rename/frmRename.h"
#include "settings/frmFavoriteDirectories.h"
#include "settings/frmFavoriteSettings.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "support/Fakes.h"

using namespace x11_testing;

namespace {

struct PlaceCase {
  const char* name;
  const char* section;
  std::function<QWidget*()> open;  // opens the window, returns it
  std::function<void()> close;     // closes it as the user does
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

QWidget* OpenPublish() {
  frmPublish::Entry();
  return frmPublish::Form();
}

const PlaceCase kCases[] = {
    {"FavoriteDirectories", "Manage Favorite Directories",
     [] {
       frmFavoriteDirectories::Entry();
       return (QWidget*)frmFavoriteDirectories::Form();
     },
     [] { frmFavoriteDirectories::Form()->close(); }},
    {"FavoriteSettings", "Manage Favorite Settings",
     [] {
       frmPublish* p = frmPublish::Form() ? frmPublish::Form() : (frmPublish*)OpenPublish();
       if (!p) return (QWidget*)nullptr;
       p->mnuManage_Click();
       return (QWidget*)frmFavoriteSettings::Form();
     },
     [] { frmFavoriteSettings::Form()->close(); }},
    {"ExifList", "List",
     [] {
       frmList::Entry();
       return (QWidget*)frmList::Form();
     },
     [] { frmList::Form()->close(); }},
    {"Rename", "Rename",
     [] {
       frmRename::Entry();
       return (QWidget*)frmRename::Form();
     },
     [] { frmRename::Form()->close(); }},
    {"Publish", "Publish", [] { return OpenPublish(); }, [] { frmPublish::Form()->close(); }},
    {"PrintImages", "Print Images",
     [] {
       frmPrintImages::Entry();
       return (QWidget*)frmPrintImages::Form();
     },
     [] { frmPrintImages::Form()->close(); }},
};

std::string Text(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}

class WindowPlaces : public ::testing::TestWithParam<PlaceCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(components_.Register(velmira_test::LibraryPath()) == component::S_OK);
    qputenv("CUPS_SERVER", QFile::encodeName(cups_.path() + "/no-server.sock"));
    CurrentDirectory = dir_.path() + "/";
    SelectedFiles = {SelectedFile{}};
    for (int i = 0; i < 3; ++i) {
      const QString name = QStringLiteral("photo %1.jpg").arg(i + 1);
      ASSERT_TRUE(fixtures::WriteBytes(CurrentDirectory + name, fixtures::MakeJpeg(64, 48)));
      SelectedFiles.push_back(SelectedFile{name, int16_t(i + 1)});
    }
  }
  void TearDown() override {
    if (frmPublish::Form()) frmPublish::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SelectedFiles.clear();
    qunsetenv("CUPS_SERVER");
  }

  // Opens the window and waits until the window manager has framed it where it belongs: the
  // frame known, and no longer moving.
  QWidget* OpenFramed(QRect* frame) {
    QWidget* w = GetParam().open();
    if (!w) return nullptr;
    EXPECT_TRUE(WaitForFramed(w)) << "never framed, or never still";
    *frame = w->frameGeometry();
    return w;
  }
  void Close() {
    GetParam().close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  double Stored(const char* name) { return GetRegistry(GetParam().section, name, -99999, "Long").toDouble(); }
  // The window's place in its settings: its frame at `frame`, in the normal state.
  void StorePlace(const QRect& frame) {
    const QString section = GetParam().section;
    SetRegistry(section, "Left", qRound(ui::PixelsToTwipsX(frame.left())));
    SetRegistry(section, "Top", qRound(ui::PixelsToTwipsY(frame.top())));
    SetRegistry(section, "Width", qRound(ui::PixelsToTwipsX(frame.width())));
    SetRegistry(section, "Height", qRound(ui::PixelsToTwipsY(frame.height())));
    SetRegistry(section, "Window State", 0);
  }

  testing_support::Sandbox sb_;
  velmira_test::ComponentRegistry components_;
  QTemporaryDir dir_, cups_;
  testing_support::FakeMainWindow main_;
};

TEST_P(WindowPlaces, FiveClosesAndOpeningsLeaveTheWindowWhereItWas) {
  // Away from every edge, so that nothing but the placement moves it.
  const QRect asked(210, 160, 700, 520);
  StorePlace(asked);
  QRect first;
  for (int cycle = 0; cycle < 5; ++cycle) {
    QRect frame;
    QWidget* w = OpenFramed(&frame);
    ASSERT_NE(w, nullptr) << "cycle " << cycle;
    if (cycle == 0) {
      first = frame;
      // The frame covers the stored rectangle: the window manager's frame is not added to it.
      EXPECT_LE(std::abs(frame.left() - asked.left()), 1);
      EXPECT_LE(std::abs(frame.top() - asked.top()), 1);
      EXPECT_LE(std::abs(frame.width() - asked.width()), 1);
      EXPECT_LE(std::abs(frame.height() - asked.height()), 1);
    }
    const std::string frames = "cycle " + std::to_string(cycle) + ": frame " + Text(frame) +
                               ", client " + Text(w->geometry()) + ", first frame " +
                               Text(first);
    EXPECT_LE((frame.topLeft() - first.topLeft()).manhattanLength(), 1) << frames;
    EXPECT_LE(std::abs(frame.width() - first.width()) + std::abs(frame.height() - first.height()), 1) << frames;
    Close();
    EXPECT_LE(std::abs(Stored("Left") - ui::PixelsToTwipsX(first.left())), ui::TwipsPerPixelX()) << "cycle " << cycle;
    EXPECT_LE(std::abs(Stored("Top") - ui::PixelsToTwipsY(first.top())), ui::TwipsPerPixelY()) << "cycle " << cycle;
  }
  EXPECT_TRUE(sb_.errors.reports.isEmpty()) << sb_.errors.reports.join("\n").toStdString();
}

// A window opened over the framed main window is shown at the size it keeps in the frame it gets:
// the window manager's frame takes nothing from it afterwards, so its first paint is its only one.
TEST_P(WindowPlaces, OpensAtTheSizeItKeepsInItsFrame) {
  ASSERT_TRUE(WaitForFramed(&main_.window));
  const QRect asked(230, 140, 720, 540);
  StorePlace(asked);
  // The size each window is shown at, then each size it is given.
  struct SizesAfterShow : QObject {
    std::map<QObject*, std::vector<QSize>> sizes;
    std::set<QObject*> shown;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (o->isWidgetType() && static_cast<QWidget*>(o)->isWindow()) {
        if (e->type() == QEvent::Show && shown.insert(o).second) sizes[o].push_back(static_cast<QWidget*>(o)->size());
        if (shown.count(o) && e->type() == QEvent::Resize) sizes[o].push_back(static_cast<QResizeEvent*>(e)->size());
      }
      return false;
    }
  } watch;
  qApp->installEventFilter(&watch);
  QRect frame;
  QWidget* w = OpenFramed(&frame);
  qApp->removeEventFilter(&watch);
  ASSERT_NE(w, nullptr);
  EXPECT_LE(std::abs(frame.width() - asked.width()) + std::abs(frame.height() - asked.height()), 1) << Text(frame);
  std::string sizes;
  for (const QSize& s : watch.sizes[w]) {
    // Appended piece by piece: `" " + std::string` draws a wrong warning from GCC 12 at -O3.
    sizes += ' ';
    sizes += std::to_string(s.width());
    sizes += 'x';
    sizes += std::to_string(s.height());
  }
  ASSERT_FALSE(watch.sizes[w].empty());
  for (const QSize& s : watch.sizes[w]) EXPECT_EQ(s, watch.sizes[w].front()) << "shown at, then resized to:" << sizes;
  Close();
}

TEST_P(WindowPlaces, APlaceAboveTheScreenComesBackWithTheTitleBarOnIt) {
  const QString section = GetParam().section;
  SetRegistry(section, "Left", -15);
  SetRegistry(section, "Top", -450);
  SetRegistry(section, "Width", qRound(ui::PixelsToTwipsX(640)));
  SetRegistry(section, "Height", qRound(ui::PixelsToTwipsY(480)));
  SetRegistry(section, "Window State", 0);
  QRect frame;
  QWidget* w = OpenFramed(&frame);
  ASSERT_NE(w, nullptr);
  const QRect screen = w->screen()->availableGeometry();
  EXPECT_GE(frame.top(), screen.top()) << "the title bar is above the screen";
  EXPECT_GE(frame.left(), screen.left());
  EXPECT_LE(std::abs(frame.width() - 640) + std::abs(frame.height() - 480), 1) << "the size is kept";
  // The title bar is where the pointer can take it: a press there is the window manager's.
  EXPECT_LT(w->mapToGlobal(QPoint(0, 0)).y(), screen.top() + 80);
  EXPECT_GT(w->mapToGlobal(QPoint(0, 0)).y(), frame.top());
  Close();
  EXPECT_GE(Stored("Top"), 0);
}

INSTANTIATE_TEST_SUITE_P(Desktop, WindowPlaces, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

// The rule itself, on a 1280 x 1024 screen.
TEST(TitleBarOnScreen, BringsBackOnlyWhatTheUserCouldNotReach) {
  const QRect screen(0, 0, 1280, 1024);
  struct Case {
    QRect outer, expected;
  } cases[] = {
      {{100, 100, 600, 400}, {100, 100, 600, 400}},     // on the screen: left alone
      {{100, -30, 600, 400}, {100, 0, 600, 400}},       // title bar above the top
      {{-1, 200, 600, 400}, {0, 200, 600, 400}},        // a pixel beside the left edge
      {{900, 200, 600, 400}, {680, 200, 600, 400}},     // the right end beyond the edge
      {{100, 1010, 600, 400}, {100, 624, 600, 400}},    // title bar below the bottom
      {{1281, 200, 600, 400}, {0, 0, 600, 400}},        // beyond the screen's width: the corner
      {{1280, 200, 600, 400}, {680, 200, 600, 400}},    // just off the right edge: brought back
      {{100, 1100, 600, 400}, {0, 0, 600, 400}},        // wholly below the screen: the corner
      {{-50, -50, 1400, 1100}, {0, 0, 1400, 1100}},     // larger than the screen: its corner on it
      {{100, 700, 600, 400}, {100, 700, 600, 400}},     // the bottom cut off, the title bar seen
  };
  for (const Case& c : cases)
    EXPECT_EQ(ui::TitleBarOnScreen(c.outer, screen), c.expected)
        << c.outer.x() << "," << c.outer.y() << " " << c.outer.width() << "x" << c.outer.height();
}

}  // namespace
