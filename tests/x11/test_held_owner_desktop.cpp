// The windows that hold the window that opened them until they close (a tool window over the main
// window, a favorites manager over its tool, the list's print preview over the list), on a desktop
// with the window manager's own requests. The window manager's close of a held window is refused:
// the program goes on with both windows open, and nothing is left behind over a window that has
// gone. An activation of a held window (a pager's, a click on it, Alt+Tab) leaves the window that
// holds it active and in front of it; the activation of a window at the foot of a chain (the main
// window under a tool under its manager) brings the whole chain to the front in order, a minimised
// window of it restored, with the last window active.
#include <QAbstractNativeEventFilter>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QDir>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <vector>
#include <xcb/xcb.h>

#include "RealInput.h"
#include "X11Session.h"
#include "browser/BrowserFixture.h"
#include "exiflist/frmList.h"
#include "exiflist/frmPrintList.h"
#include "maskedit/test_control_support.h"
#include "platform/grid/SGGrid.h"
#include "printing/frmPrintImages.h"
#include "publish/frmPublish.h"
#include "rename/frmRename.h"
#include "settings/frmFavoriteDirectories.h"
#include "settings/frmFavoriteSettings.h"
#include "shell/frmProgress.h"

using namespace browser_testing;
using namespace x11_testing;

namespace {

// Counts the calls the program puts off to its event loop (a queued call, a single shot without
// delay) as they run.
class PutOffWork : public QObject {
 public:
  PutOffWork() { qApp->installEventFilter(this); }
  ~PutOffWork() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::MetaCall) ++ran;
    return false;
  }
  int ran = 0;
};

// A window of the test's own that nothing holds and that never takes the focus. A close asked
// of the window manager for it after a request about another window arrives only once the window
// manager has dealt with that request and the program has taken what it was sent for it: the
// window manager takes requests in the order they come, and the program its events. The probe
// refuses its closes and counts them.
class Probe : public QWidget {
 public:
  Probe() : QWidget(nullptr, Qt::Window | Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("probe"));
    resize(60, 40);
    move(1180, 940);
  }
  bool Show() {
    show();
    return WaitForFramed(this);
  }
  // Waits until the window manager has dealt with every request made before.
  bool Echo() {
    const int before = closes_;
    AskWindowManagerToClose(this);
    return QTest::qWaitFor([&] { return closes_ > before; }, kPatienceMs);
  }

  // Waits until the window manager has dealt with every request made before, and the program
  // with all that brought it, down to the work it put off to its event loop for it (an
  // activation handed on along a chain is sent from there, once the activation it answers has
  // come in): that work has run, and the window manager has dealt with what it asked in turn.
  // Echo alone returns as soon as its own answer is taken, with such work still waiting, which
  // would then reach the window manager after whatever the test asks next. Settled once a round
  // through the window manager runs none of it.
  bool Settle() {
    PutOffWork work;
    const QDeadlineTimer deadline(kPatienceMs);
    while (!deadline.hasExpired()) {
      const int before = work.ran;
      if (!Echo()) return false;
      QCoreApplication::sendPostedEvents();
      if (work.ran == before) return true;
    }
    return false;
  }

 protected:
  void closeEvent(QCloseEvent* e) override {
    ++closes_;
    e->ignore();
  }

 private:
  int closes_ = 0;
};

// Whether `child` has the X server's focus (the window the user types into) and is stacked above
// `owner` by the window manager.
bool InFrontAndActive(QWidget* child, QWidget* owner) {
  return child && owner && child->isVisible() && FocusedWindow() == child->winId() &&
         StackingPlace(child) > StackingPlace(owner) && StackingPlace(owner) >= 0;
}

// The windows the X server gives the focus to while it lives, as the program takes its focus-in
// events: what the window manager did, whatever the program made of it afterwards.
class FocusGiven : public QAbstractNativeEventFilter {
 public:
  FocusGiven() { qApp->installNativeEventFilter(this); }
  ~FocusGiven() override { qApp->removeNativeEventFilter(this); }
  bool To(const QWidget* w) const { return std::find(windows_.begin(), windows_.end(), uint32_t(w->winId())) != windows_.end(); }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    if ((static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7f) != XCB_FOCUS_IN) return false;
    const auto* in = static_cast<const xcb_focus_in_event_t*>(message);
    // Not the focus lent to the window under the pointer while the screen's root has it, nor
    // the focus going and coming back as the keyboard is grabbed and let go: the focus given.
    if (in->mode != XCB_NOTIFY_MODE_GRAB && in->mode != XCB_NOTIFY_MODE_UNGRAB && in->detail != XCB_NOTIFY_DETAIL_POINTER)
      windows_.push_back(in->event);
    return false;
  }

 private:
  std::vector<uint32_t> windows_;
};

std::string Describe(QWidget* child, QWidget* owner) {
  const QWidget* a = QApplication::activeWindow();
  return std::string("active: ") + (a ? a->metaObject()->className() : "none") + ", stacking: child " +
         std::to_string(child ? StackingPlace(child) : -1) + " owner " + std::to_string(owner ? StackingPlace(owner) : -1);
}

class HeldOwnerDesktop;

// A property of the window made of 32-bit values, as the X server has it now.
std::vector<uint32_t> Property32(const QWidget* w, xcb_atom_t property, xcb_atom_t type) {
  std::vector<uint32_t> values;
  xcb_connection_t* c = Connection();
  xcb_get_property_reply_t* r =
      xcb_get_property_reply(c, xcb_get_property(c, 0, xcb_window_t(w->winId()), property, type, 0, 64), nullptr);
  if (!r) return values;
  if (r->format == 32) {
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
    values.assign(v, v + xcb_get_property_value_length(r) / 4);
  }
  free(r);
  return values;
}

// The owner the window manager is told of for `w` (WM_TRANSIENT_FOR), or 0.
uint32_t ToldOwner(const QWidget* w) {
  const std::vector<uint32_t> v = Property32(w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW);
  return v.empty() ? 0 : v.front();
}

// Windows of the program, the first held by the second, and so on.
using Chain = std::vector<QPointer<QWidget>>;

// One window over the window it holds, and how the test opens them.
struct HeldCase {
  const char* name;
  // Opens the pair from the main window, shown and active; the holding window is returned.
  std::function<QWidget*(HeldOwnerDesktop&)> open;
  // The window that holds the main window: the tool itself, or the tool under its manager or
  // preview.
  std::function<QWidget*()> tool;
};

void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }

class HeldOwnerDesktop : public MainWindowTest, public ::testing::WithParamInterface<HeldCase> {
 public:
  frmLumora* main = nullptr;
  Probe probe;

  // The main window listing three photos, all selected, framed and active.
  void SetUp() override {
    MainWindowTest::SetUp();
    ASSERT_EQ(velmira_test::ComponentRegistry::Register(velmira_test::LibraryPath()), component::S_OK);
    qputenv("CUPS_SERVER", QFile::encodeName(cups.path() + "/no-server.sock"));
    ASSERT_TRUE(probe.Show());
    WriteMany(3);
    main = Open();
    main->activateWindow();
    ASSERT_TRUE(WaitForFramed(main));
    ASSERT_TRUE(QTest::qWaitForWindowActive(main, kPatienceMs));
    ASSERT_TRUE(QTest::qWaitFor([] { return !modViews::IsLayoutBusy(); }, kPatienceMs));
    main->mnuSelectAll->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !modViews::IsLayoutBusy() && main->mnuRename->isEnabled(); }, kPatienceMs));
  }

  void TearDown() override {
    if (frmFavoriteSettings::Form()) frmFavoriteSettings::Unload();
    if (frmPrintList::Form()) frmPrintList::Form()->close();
    if (frmFavoriteDirectories::Form()) frmFavoriteDirectories::Unload();
    frmRename::Unload();
    frmPublish::Unload();
    frmList::Unload();
    delete frmPrintImages::Form();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MainWindowTest::TearDown();
    qunsetenv("CUPS_SERVER");
  }

  // Waits until `w` is on the screen where the window manager put it, with the server's focus.
  static bool Up(QWidget* w) {
    if (!w) return false;
    const bool up = WaitForFramed(w) &&
                    QTest::qWaitFor([w] { return FocusedWindow() == w->winId(); }, kPatienceMs);
    const QWidget* a = QApplication::activeWindow();
    if (!up)
      ADD_FAILURE() << w->metaObject()->className() << " is not up: active " << (a ? a->metaObject()->className() : "none")
                    << ", focus " << FocusedWindow() << " (it is " << w->winId() << ")";
    return up;
  }

  // The main window's command, and the tool window it opens once up.
  template <class F>
  F* Tool(QAction* command) {
    command->trigger();
    F* f = F::Form();
    return Up(f) ? f : nullptr;
  }

  // A window manager that ignores who owns whom: the hint is taken off the windows, and what is
  // left is the program's own handing on of an activation.
  void TakeOwnersFromWindowManager(const Chain& chain) {
    xcb_connection_t* c = Connection();
    for (const QPointer<QWidget>& w : chain) xcb_delete_property(c, xcb_window_t(w->winId()), XCB_ATOM_WM_TRANSIENT_FOR);
    xcb_flush(c);
    ASSERT_TRUE(probe.Echo());
    for (const QPointer<QWidget>& w : chain) ASSERT_EQ(ToldOwner(w), 0u);
  }

  // Alt+Tab as a person types it: Alt held while Tab goes down and up, and let go once the window
  // manager has taken the Tab and holds the keyboard for its choice of a window, which it makes
  // as Alt goes up. The window manager takes the Tab before the probe's close, asked after it.
  void AltTab() {
    PressKey(kKeyAlt);
    TapKey(kKeyTab);
    const bool taken = probe.Echo();
    ReleaseKey(kKeyAlt);
    ASSERT_TRUE(taken);
  }

  // The tool's Favorites > Manage..., and the manager once up.
  template <class F>
  static QWidget* Manager(F* tool) {
    if (!tool) return nullptr;
    tool->mnuManage_Click();
    frmFavoriteSettings* m = frmFavoriteSettings::Form();
    return m && Up(m) && QTest::qWaitFor([m] { return m->Activated(); }, kPatienceMs) ? m : nullptr;
  }


 private:
  velmira_test::ComponentRegistry components;
  QTemporaryDir cups;
};

const HeldCase kOverMain[] = {
    {"Rename", [](HeldOwnerDesktop& t) -> QWidget* { return t.Tool<frmRename>(t.main->mnuRename); },
     [] { return static_cast<QWidget*>(frmRename::Form()); }},
    {"Publish", [](HeldOwnerDesktop& t) -> QWidget* { return t.Tool<frmPublish>(t.main->mnuPublish); },
     [] { return static_cast<QWidget*>(frmPublish::Form()); }},
    {"FavoriteDirectories",
     [](HeldOwnerDesktop& t) -> QWidget* {
       QWidget* m = t.Tool<frmFavoriteDirectories>(t.main->mnuManage);
       return m && QTest::qWaitFor([] { return !frmFavoriteDirectories::Form()->Busy(); }, kPatienceMs) ? m : nullptr;
     },
     [] { return static_cast<QWidget*>(frmFavoriteDirectories::Form()); }},
};

// A manager or a preview over a tool window, which holds the main window.
const HeldCase kOverTool[] = {
    {"PrintUnderItsManager",
     [](HeldOwnerDesktop& t) { return HeldOwnerDesktop::Manager(t.Tool<frmPrintImages>(t.main->mnuPrint)); },
     [] { return static_cast<QWidget*>(frmPrintImages::Form()); }},
    {"PublishUnderItsManager",
     [](HeldOwnerDesktop& t) { return HeldOwnerDesktop::Manager(t.Tool<frmPublish>(t.main->mnuPublish)); },
     [] { return static_cast<QWidget*>(frmPublish::Form()); }},
    {"RenameUnderItsManager",
     [](HeldOwnerDesktop& t) { return HeldOwnerDesktop::Manager(t.Tool<frmRename>(t.main->mnuRename)); },
     [] { return static_cast<QWidget*>(frmRename::Form()); }},
    {"ListUnderItsManager",
     [](HeldOwnerDesktop& t) -> QWidget* {
       frmList* list = t.Tool<frmList>(t.main->mnuList);
       if (!list || !QTest::qWaitFor([list] { return list->sggList->RowCount() == 3; }, kPatienceMs)) return nullptr;
       return HeldOwnerDesktop::Manager(list);
     },
     [] { return static_cast<QWidget*>(frmList::Form()); }},
    {"ListUnderItsPreview",
     [](HeldOwnerDesktop& t) -> QWidget* {
       frmList* list = t.Tool<frmList>(t.main->mnuList);
       if (!list || !QTest::qWaitFor([list] { return list->sggList->RowCount() == 3; }, kPatienceMs)) return nullptr;
       list->mnuPrint_Click();
       frmPrintList* p = frmPrintList::Form();
       return HeldOwnerDesktop::Up(p) ? p : nullptr;
     },
     [] { return static_cast<QWidget*>(frmList::Form()); }},
};

// ---- the window manager's close of the held main window ---------------------------------------

class CloseOfHeldMain : public HeldOwnerDesktop {};

TEST_P(CloseOfHeldMain, IsRefusedAndTheToolStaysOpen) {
  const HeldCase& c = GetParam();
  QPointer<QWidget> tool = c.open(*this);
  ASSERT_TRUE(tool);
  ASSERT_FALSE(main->isEnabled());

  QPointer<frmLumora> alive = main;
  AskWindowManagerToClose(main);
  ASSERT_TRUE(probe.Echo());
  ASSERT_EQ(frmLumora::Loaded(), main) << "the program ended";
  ASSERT_TRUE(alive && main->isVisible()) << "the main window was closed";
  ASSERT_TRUE(tool) << "the tool window was closed";
  EXPECT_TRUE(tool->isVisible());
  EXPECT_EQ(c.tool(), tool.data());
  EXPECT_FALSE(main->isEnabled());
  EXPECT_TRUE(QTest::qWaitFor([&] { return InFrontAndActive(tool, main); }, kPatienceMs)) << Describe(tool, main);

  // The tool's own close box still closes it and gives the main window back.
  AskWindowManagerToClose(tool);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !c.tool() && main->isEnabled(); }, kPatienceMs));
  EXPECT_TRUE(QTest::qWaitFor([&] { return FocusedWindow() == main->winId(); }, kPatienceMs));
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Tools, CloseOfHeldMain, ::testing::ValuesIn(kOverMain),
                         [](const ::testing::TestParamInfo<HeldCase>& i) { return std::string(i.param.name); });

// The favorite-directories manager's folder search: the close arrives while the search runs, in
// one of the passes of events it lets run with its progress window open over the manager.
TEST_F(HeldOwnerDesktop, TheCloseOfTheMainWindowDuringTheManagersFolderSearchIsRefused) {
  QDir(Dir()).mkpath(QStringLiteral("a/b/c"));
  QDir(Dir()).mkpath(QStringLiteral("d/e"));
  QPointer<frmFavoriteDirectories> m = Tool<frmFavoriteDirectories>(main->mnuManage);
  ASSERT_TRUE(m);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m->Busy(); }, kPatienceMs));

  bool during = false, echoed = false, mainStayed = false;
  QTimer inSearch;
  QObject::connect(&inSearch, &QTimer::timeout, [&] {
    if (!m || !m->Busy() || !frmProgress::Form() || during) return;
    during = true;
    inSearch.stop();
    AskWindowManagerToClose(main);
    echoed = probe.Echo();
    mainStayed = frmLumora::Loaded() == main && main->isVisible() && m && m->isVisible();
  });
  inSearch.start(0);
  s.ui.folders.push_back(Dir());
  m->mnuFindJPGs_Click();
  inSearch.stop();

  ASSERT_TRUE(during) << "the search ran no events";
  ASSERT_TRUE(echoed);
  EXPECT_TRUE(mainStayed) << "the close went through during the search";
  ASSERT_TRUE(m);
  EXPECT_EQ(frmLumora::Loaded(), main);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !m->Busy() && InFrontAndActive(m, main); }, kPatienceMs)) << Describe(m, main);
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

// ---- the window manager's close of a tool held by its manager or preview ----------------------

class CloseOfHeldTool : public HeldOwnerDesktop {};

TEST_P(CloseOfHeldTool, IsRefusedAndNothingIsLeftWithoutItsOwner) {
  const HeldCase& c = GetParam();
  QPointer<QWidget> child = c.open(*this);
  ASSERT_TRUE(child);
  QPointer<QWidget> tool = c.tool();
  ASSERT_TRUE(tool);
  ASSERT_FALSE(tool->isEnabled());

  AskWindowManagerToClose(tool);
  ASSERT_TRUE(probe.Echo());
  ASSERT_TRUE(tool) << "the tool window was unloaded";
  EXPECT_TRUE(tool->isVisible()) << "the tool window was closed under its " << child->metaObject()->className();
  ASSERT_TRUE(child);
  EXPECT_TRUE(child->isVisible());
  EXPECT_FALSE(main->isEnabled()) << "the main window was given back with the tool window's child open";
  EXPECT_TRUE(QTest::qWaitFor([&] { return InFrontAndActive(child, tool); }, kPatienceMs)) << Describe(child, tool);

  // The child closes, then the tool: each gives its owner back, and nothing stays over the main
  // window.
  AskWindowManagerToClose(child);
  ASSERT_TRUE(QTest::qWaitFor([&] { return (!child || !child->isVisible()) && tool && tool->isEnabled(); }, kPatienceMs));
  ASSERT_TRUE(QTest::qWaitFor([&] { return FocusedWindow() == tool->winId(); }, kPatienceMs));
  AskWindowManagerToClose(tool);
  ASSERT_TRUE(QTest::qWaitFor([&] { return main->isEnabled() && (!tool || !tool->isVisible()); }, kPatienceMs));
  EXPECT_EQ(frmFavoriteSettings::Form(), nullptr);
  EXPECT_TRUE(!frmPrintList::Form() || !frmPrintList::Form()->isVisible());
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Children, CloseOfHeldTool, ::testing::ValuesIn(kOverTool),
                         [](const ::testing::TestParamInfo<HeldCase>& i) { return std::string(i.param.name); });

// ---- the activation of a held window ----------------------------------------------------------

class ActivationOfHeldWindow : public HeldOwnerDesktop {};

TEST_P(ActivationOfHeldWindow, LeavesTheWindowThatHoldsItInFrontAndActive) {
  const HeldCase& c = GetParam();
  QPointer<QWidget> child = c.open(*this);
  ASSERT_TRUE(child);
  QPointer<QWidget> tool = c.tool();
  ASSERT_TRUE(tool);
  ASSERT_TRUE(WaitForFramed(tool));

  // The child beside its owner, so that a part of the owner is in sight to click.
  const QRect owner = PlaceOnServer(tool);
  child->move(owner.center().x(), owner.top() + 40);
  ASSERT_TRUE(WaitForFramed(child));
  ASSERT_TRUE(QTest::qWaitFor([&] { return InFrontAndActive(child, tool); }, kPatienceMs)) << Describe(child, tool);
  const QPoint ownerInSight(owner.left() + owner.width() / 6, owner.center().y());
  ASSERT_FALSE(PlaceOnServer(child).adjusted(-8, -40, 8, 8).contains(ownerInSight));

  const std::pair<const char*, std::function<void()>> ways[] = {
      {"a pager's activation", [&] { AskWindowManagerToActivate(tool); }},
      {"a click", [&] { ClickAt(ownerInSight); }},
      {"the main window's activation", [&] { AskWindowManagerToActivate(main); }},
  };
  for (const auto& [way, act] : ways) {
    act();
    ASSERT_TRUE(probe.Settle()) << way;
    EXPECT_TRUE(QTest::qWaitFor([&] { return InFrontAndActive(child, tool); }, kPatienceMs))
        << way << ": " << Describe(child, tool);
  }
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

// Alt+Tab goes from the window with the focus to the one that had it before. A window manager
// told who holds whom never stops on a held window (it would hand the focus on to the window
// holding it anyway): only one that knows no owners lets Alt+Tab reach it, and gives it the focus
// and the front, and the program hands the activation on itself.
TEST_P(ActivationOfHeldWindow, ByAltTabUnderAWindowManagerThatKnowsNoOwnersLeavesTheWindowThatHoldsItInFrontAndActive) {
  const HeldCase& c = GetParam();
  QPointer<QWidget> child = c.open(*this);
  ASSERT_TRUE(child);
  QPointer<QWidget> tool = c.tool();
  ASSERT_TRUE(tool);
  ASSERT_NO_FATAL_FAILURE(TakeOwnersFromWindowManager({main, tool, child}));
  // The held window the last to have had the focus before the window holding it, whatever else
  // of the program had it while the windows were opened: a pager's activation of each in turn,
  // the window manager's own doing whatever the program makes of the first.
  FocusGiven primed;
  AskWindowManagerToActivate(tool);
  ASSERT_TRUE(QTest::qWaitFor([&] { return primed.To(tool); }, kPatienceMs)) << Describe(child, tool);
  AskWindowManagerToActivate(child);
  ASSERT_TRUE(probe.Settle());
  ASSERT_TRUE(QTest::qWaitFor([&] { return InFrontAndActive(child, tool); }, kPatienceMs)) << Describe(child, tool);

  FocusGiven given;
  ASSERT_NO_FATAL_FAILURE(AltTab());
  // The window manager really did activate the held window, the one that had the focus before.
  ASSERT_TRUE(QTest::qWaitFor([&] { return given.To(tool); }, kPatienceMs))
      << "Alt+Tab did not reach the held " << tool->metaObject()->className() << ": " << Describe(child, tool);
  ASSERT_TRUE(probe.Settle());
  EXPECT_TRUE(QTest::qWaitFor([&] { return InFrontAndActive(child, tool); }, kPatienceMs)) << Describe(child, tool);
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Children, ActivationOfHeldWindow, ::testing::ValuesIn(kOverTool),
                         [](const ::testing::TestParamInfo<HeldCase>& i) { return std::string(i.param.name); });

// ---- a chain of held windows brought up from its foot -----------------------------------------

// Whether the window manager has the window minimised, out of sight (_NET_WM_STATE_HIDDEN).
bool Minimised(const QWidget* w) {
  const std::vector<uint32_t> v = Property32(w, AtomNamed("_NET_WM_STATE"), XCB_ATOM_ATOM);
  return std::find(v.begin(), v.end(), AtomNamed("_NET_WM_STATE_HIDDEN")) != v.end();
}

// The window manager asked to minimise the window, as its title bar's button or a pager asks it
// (WM_CHANGE_STATE to the iconic state).
void AskWindowManagerToMinimise(const QWidget* w) {
  xcb_connection_t* c = Connection();
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_client_message_event_t e{};
  e.response_type = XCB_CLIENT_MESSAGE;
  e.format = 32;
  e.window = xcb_window_t(w->winId());
  e.type = AtomNamed("WM_CHANGE_STATE");
  e.data.data32[0] = 3;  // IconicState
  xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&e));
  xcb_flush(c);
}

// Whether the windows of the chain are stacked in its order (each above the one before, the first
// above `under` when given), none minimised, and the last has the X server's focus.
bool UpInOrder(const Chain& chain, const QWidget* under) {
  int below = under ? StackingPlace(under) : -1;
  if (under && below < 0) return false;
  for (const QPointer<QWidget>& w : chain) {
    if (!w || !w->isVisible()) return false;
    const int place = StackingPlace(w);
    if (place <= below || Minimised(w)) return false;
    below = place;
  }
  return FocusedWindow() == chain.back()->winId();
}

std::string Describe(const Chain& chain, const QWidget* under) {
  std::string out = "stacking, bottom first:";
  if (under)
    out += " the other program's window " + std::to_string(StackingPlace(under)) +
           (FocusedWindow() == under->winId() ? " (focused)" : "") + ",";
  for (const QPointer<QWidget>& w : chain) {
    if (!w) return out + " a window of the chain is gone";
    out += std::string(" ") + w->metaObject()->className() + " " + std::to_string(StackingPlace(w)) +
           (Minimised(w) ? " (minimised)" : "") + (FocusedWindow() == w->winId() ? " (focused)" : "") + ",";
  }
  const QWidget* a = QApplication::activeWindow();
  return out + " active " + (a ? a->metaObject()->className() : "none") + ", focus " + std::to_string(FocusedWindow());
}

// A window of another program, that the chain is to come in front of.
class OtherProgram : public QWidget {
 public:
  OtherProgram() : QWidget(nullptr, Qt::Window) { setWindowTitle(QStringLiteral("another program")); }
};

class ChainOfHeldWindows : public HeldOwnerDesktop {
 public:
  // Opens the case's windows: the main window, the tool holding it and the window holding the
  // tool, if any. Each is told to the window manager as owned by the window it holds.
  Chain Open() {
    const HeldCase& c = GetParam();
    QWidget* last = c.open(*this);
    if (!last) return {};
    Chain chain{main, c.tool()};
    if (last != chain.back()) chain.push_back(last);
    return chain;
  }

  // Places each window of the chain over the right part of the one before, so that the left
  // part of the main window is in sight, and gives a point there.
  static QPoint Arrange(const Chain& chain) {
    const QRect main = PlaceOnServer(chain.front());
    QRect below = main;
    for (size_t i = 1; i < chain.size(); ++i) {
      chain[i]->move(below.left() + below.width() / 3, below.top() + 40);
      EXPECT_TRUE(WaitForFramed(chain[i]));
      below = PlaceOnServer(chain[i]);
    }
    const QPoint inSight(main.left() + main.width() / 6, main.center().y());
    for (size_t i = 1; i < chain.size(); ++i)
      EXPECT_FALSE(PlaceOnServer(chain[i]).adjusted(-8, -40, 8, 8).contains(inSight)) << "the main window is covered";
    return inSight;
  }

  struct Way {
    const char* name;
    std::function<void()> act;
  };

  // The ways a person brings the chain up: a click on the main window's part in sight, and a
  // pager's activation of the main window and of the window the last one holds.
  std::vector<Way> WaysToActivate(const Chain& chain, QPoint inSight) {
    return {{"a click on the main window", [inSight] { ClickAt(inSight); }},
            {"a pager's activation of the main window", [this] { AskWindowManagerToActivate(main); }},
            {"a pager's activation of the window the last one holds",
             [this, &chain] { AskWindowManagerToActivate(chain[chain.size() - 2]); }}};
  }

  // Each way in turn, from another program's window active over the chain (all of it but the
  // main window's part in sight): the chain comes in front of it in order, the last one active.
  void BringUp(const Chain& chain, QPoint inSight, const std::vector<Way>& ways) {
    OtherProgram other;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    other.setGeometry(QRect(QPoint(inSight.x() + 60, screen.top() + 60), screen.bottomRight() - QPoint(40, 60)));
    other.show();
    ASSERT_TRUE(WaitForFramed(&other));
    ASSERT_FALSE(PlaceOnServer(&other).adjusted(-8, -40, 8, 8).contains(inSight));
    for (const Way& way : ways) {
      // The pointer over the other window, where the window manager may give the focus to the
      // window under it.
      MovePointer(PlaceOnServer(&other).center());
      AskWindowManagerToActivate(&other);
      ASSERT_TRUE(QTest::qWaitFor(
          [&] { return FocusedWindow() == other.winId() && StackingPlace(&other) > StackingPlace(chain.back()); },
          kPatienceMs))
          << way.name << ", before: " << Describe(chain, &other);
      way.act();
      ASSERT_TRUE(probe.Echo()) << way.name;
      EXPECT_TRUE(QTest::qWaitFor([&] { return UpInOrder(chain, &other); }, kPatienceMs))
          << way.name << ": " << Describe(chain, &other);
      // And it stays so, once what the program and the window manager had in hand is done: the
      // next way begins only then.
      ASSERT_TRUE(probe.Settle()) << way.name;
      EXPECT_TRUE(UpInOrder(chain, &other)) << way.name << ", settled: " << Describe(chain, &other);
    }
  }

  // Each window of the chain but the main window minimised in turn, the last first; then each
  // way in turn: the chain is restored, in order, the last one active.
  void Restore(const Chain& chain, const std::vector<Way>& ways) {
    for (size_t i = chain.size() - 1; i >= 1; --i)
      for (const Way& way : ways) {
        AskWindowManagerToMinimise(chain[i]);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Minimised(chain[i]); }, kPatienceMs))
            << chain[i]->metaObject()->className() << " was not minimised";
        way.act();
        ASSERT_TRUE(probe.Echo()) << way.name;
        EXPECT_TRUE(QTest::qWaitFor([&] { return UpInOrder(chain, nullptr); }, kPatienceMs))
            << chain[i]->metaObject()->className() << " minimised, " << way.name << ": " << Describe(chain, nullptr);
        ASSERT_TRUE(probe.Settle()) << way.name;
        EXPECT_TRUE(UpInOrder(chain, nullptr))
            << chain[i]->metaObject()->className() << " minimised, " << way.name << ", settled: " << Describe(chain, nullptr);
      }
  }
};

TEST_P(ChainOfHeldWindows, EachWindowIsToldToTheWindowManagerAsOwnedByTheWindowItHolds) {
  const Chain chain = Open();
  ASSERT_GE(chain.size(), 2u);
  EXPECT_EQ(ToldOwner(main), 0u);
  for (size_t i = 1; i < chain.size(); ++i)
    EXPECT_TRUE(QTest::qWaitFor([&] { return ToldOwner(chain[i]) == chain[i - 1]->winId(); }, kPatienceMs))
        << chain[i]->metaObject()->className() << " is told as owned by " << ToldOwner(chain[i]) << ", not by "
        << chain[i - 1]->metaObject()->className() << " " << chain[i - 1]->winId();
}

TEST_P(ChainOfHeldWindows, ComesToTheFrontInOrderWhenAWindowOfItIsActivated) {
  const Chain chain = Open();
  ASSERT_GE(chain.size(), 2u);
  const QPoint inSight = Arrange(chain);
  BringUp(chain, inSight, WaysToActivate(chain, inSight));
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

// A window manager that does not keep owned windows with their owners: the program hands the
// activation of a held window on itself, along the chain.
TEST_P(ChainOfHeldWindows, ComesToTheFrontInOrderUnderAWindowManagerThatKnowsNoOwners) {
  const Chain chain = Open();
  ASSERT_GE(chain.size(), 2u);
  const QPoint inSight = Arrange(chain);
  TakeOwnersFromWindowManager(chain);
  BringUp(chain, inSight, WaysToActivate(chain, inSight));
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

TEST_P(ChainOfHeldWindows, AMinimisedWindowOfItIsRestoredWhenTheMainWindowIsActivated) {
  const Chain chain = Open();
  ASSERT_GE(chain.size(), 2u);
  Restore(chain, {{"a pager's activation of the main window", [&] { AskWindowManagerToActivate(main); }}});
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

// There the main window stays in sight as a window holding it is minimised, and can be clicked.
TEST_P(ChainOfHeldWindows, AMinimisedWindowOfItIsRestoredUnderAWindowManagerThatKnowsNoOwners) {
  const Chain chain = Open();
  ASSERT_GE(chain.size(), 2u);
  const QPoint inSight = Arrange(chain);
  TakeOwnersFromWindowManager(chain);
  Restore(chain, {{"a click on the main window", [&] { ClickAt(inSight); }},
                  {"a pager's activation of the main window", [&] { AskWindowManagerToActivate(main); }}});
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Tools, ChainOfHeldWindows, ::testing::ValuesIn(kOverMain),
                         [](const ::testing::TestParamInfo<HeldCase>& i) { return std::string(i.param.name); });
INSTANTIATE_TEST_SUITE_P(Children, ChainOfHeldWindows, ::testing::ValuesIn(kOverTool),
                         [](const ::testing::TestParamInfo<HeldCase>& i) { return std::string(i.param.name); });

}  // namespace
