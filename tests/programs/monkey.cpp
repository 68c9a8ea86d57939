// A random user for the whole program, run by scripts/run-monkey.sh on a private X server with a
// window manager. It starts the program as its own main does, on the folder given, and then, for
// the time given, sends it random but valid input through the X server itself (the XTEST
// extension): clicks on visible widgets and menu items, double clicks, drags, the wheel, keys
// (Enter, Esc, Tab, arrows, F-keys, Ctrl and Alt combinations, typed text), and the shortcut keys
// of the commands of the window in front (the managers, the folder searches, the tools), and the
// window manager's own requests: a close of any top-level window (as its close box sends it),
// more often while a job of the program runs (a load, a command) and lets events run, Alt+Tab,
// and the activation of any top-level window, a disabled owner of an open tool included. Every
// question, input box and file, folder, colour or printer dialog is answered at random, with
// files and folders inside the work folder only, and a path typed into a box that takes one is
// kept inside it too (KeepPathsInside); nothing is launched. Each dialog is first made over the
// window the real dialog would be made over, as the real one is, so a dialog asked over a window
// already destroyed is a sanitizer report here too.
//
// It ends with counts: the actions, each window opened (by class) and each question and dialog
// (by kind, the window it was asked over and, for the dialogs, their prompt or caption).
//
// Most runs start the program on the folder given. Some start it, as a user would from a file
// manager, on one large photo or on a large folder (made once in the work folder, so that the
// first load takes a while), and most of those close the main window through the window manager
// while that first load still runs.
//
//   lumora_monkey --seed N --seconds S --folder <album/> --work <dir>
//
// It prints its seed first. A user-interface thread that does not answer for 10 s is a hang: the
// program then aborts on that thread, so that the sanitizer prints where it stood. It ends with
// exit code 0 when the time is up or when the program itself ends (its main window unloaded).

#include <xcb/xcb.h>
#include <xcb/xtest.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QRegularExpression>
#include <QScreen>
#include <QTabBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <pthread.h>
#include <random>
#include <thread>
#include <unistd.h>

#include "browser/frmLumora.h"
#include "platform/imaging/Codec.h"
#include "platform/os/FileName.h"
#include "platform/os/OsService.h"
#include "platform/ui/Application.h"
#include "platform/ui/UiService.h"
#include "publish/frmPublish.h"
#include "shell/modStartup.h"

namespace {

std::mt19937_64 g_rng;
QString g_work;
std::map<std::string, long> g_counts;

// The last actions, for the report of a hang (read by the watch thread).
std::mutex g_actionsLock;
std::deque<std::string> g_actions;
void Record(const QString& what) {
  std::lock_guard<std::mutex> lock(g_actionsLock);
  g_actions.push_back(what.toStdString());
  if (g_actions.size() > 12) g_actions.pop_front();
}
QString Describe(const QWidget* w) {
  if (!w) return QStringLiteral("nothing");
  const QWidget* top = w->window();
  return QStringLiteral("%1 '%2' in %3").arg(w->metaObject()->className(), w->objectName(), top->metaObject()->className());
}

int Pick(int n) { return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(g_rng); }
bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(g_rng) < p; }
template <class T>
const T& PickOf(const QList<T>& list) { return list[Pick(int(list.size()))]; }

QString Out() {
  QDir().mkpath(g_work + "/out");
  return g_work + "/out/";
}

// ----------------------------------------------------------------------------------------------
// The answers

const QStringList kTexts = {"", "Holiday", "a", "Family 2026", "x/y", "..", "-1", "0", "99999999999", " ",
                            "Tom's \"best\" <b>&amp;</b>", "Ünïcødé 名前", QString(300, 'w'), "%s%n", "*?", "IMG_0001"};

class RandomUi : public ui::UiService {
 public:
  ui::Answer Message(const ui::MessageRequest& r) override {
    Asked("question", QString());
    using ui::Answer;
    static const std::map<ui::Buttons, QList<Answer>> kOffered = {
        {ui::Buttons::OK, {Answer::OK}},
        {ui::Buttons::OKCancel, {Answer::OK, Answer::Cancel}},
        {ui::Buttons::AbortRetryIgnore, {Answer::Abort, Answer::Retry, Answer::Ignore}},
        {ui::Buttons::YesNoCancel, {Answer::Yes, Answer::No, Answer::Cancel}},
        {ui::Buttons::YesNo, {Answer::Yes, Answer::No}},
        {ui::Buttons::RetryCancel, {Answer::Retry, Answer::Cancel}}};
    return PickOf(kOffered.at(r.buttons));
  }
  QString Input(const ui::InputRequest& r, bool* ok) override {
    Asked("input box", r.prompt);
    const bool given = Chance(0.7);
    if (ok) *ok = given;
    if (!given) return QString();
    return Chance(0.3) ? r.defaultText : PickOf(kTexts);
  }
  QString Folder(const ui::FolderRequest& r) override {
    Asked("folder dialog", r.prompt);
    if (Chance(0.3)) return QString();
    QStringList folders = {folder_, Out(), g_work + "/album/", g_work + "/missing/"};
    for (const QFileInfo& d : QDir(Out()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) folders << d.filePath() + "/";
    if (Chance(0.2)) {
      const QString made = Out() + QString("folder-%1/").arg(Pick(5));
      QDir().mkpath(made);
      return made;
    }
    return PickOf(folders);
  }
  QStringList File(const ui::FileRequest& r) override {
    Asked("file dialog", r.caption);
    if (Chance(0.3)) return {};
    if (r.save) {
      QString suffix = r.defaultSuffix;
      const QRegularExpressionMatch m = QRegularExpression(R"(\*\.(\w+))").match(r.filter);
      if (suffix.isEmpty() && m.hasMatch()) suffix = m.captured(1);
      QString name = Out() + QString("saved-%1").arg(Pick(6));
      if (!suffix.isEmpty() && Chance(0.9)) name += "." + suffix;
      return {name};
    }
    QStringList files;
    for (const QString& dir : {folder_, Out()})
      for (const QFileInfo& f : QDir(dir).entryInfoList(QDir::Files)) files << f.filePath();
    if (files.isEmpty() || Chance(0.05)) return {g_work + "/no-such-file.jpg"};
    QStringList chosen;
    const int n = r.multiSelect ? 1 + Pick(4) : 1;
    for (int i = 0; i < n; ++i) chosen << PickOf(files);
    return chosen;
  }
  void Beep() override { ++g_counts["beeps"]; }
  bool PrinterDialog(const ui::PrinterDialogRequest& r) override {
    Asked(r.pageSetup ? "page setup dialog" : "print dialog", QString());
    if (!r.printer || Chance(0.5)) return false;
    if (!r.pageSetup) {
      // Never a real printer: a file in the work folder.
      r.printer->setOutputFormat(QPrinter::PdfFormat);
      r.printer->setOutputFileName(Out() + QString("printed-%1.pdf").arg(Pick(3)));
      if (r.lastPage > 0 && Chance(0.3)) {
        r.printer->setPrintRange(QPrinter::PageRange);
        const int from = r.firstPage + Pick(r.lastPage - r.firstPage + 1);
        r.printer->setFromTo(from, from + Pick(r.lastPage - from + 1));
      }
    }
    return true;
  }
  bool Color(const ui::ColorRequest&, uint32_t* chosen) override {
    Asked("colour dialog", QString());
    if (Chance(0.4)) return false;
    *chosen = uint32_t(g_rng() & 0xFFFFFF);
    return true;
  }
  QString folder_;

 private:
  // The real service makes each dialog over this window: so is a stand-in here, never shown.
  void Asked(const char* kind, const QString& prompt) {
    QWidget* over = DialogParent();
    const QDialog standIn(over);
    QString what = QStringLiteral("%1 over %2").arg(QLatin1String(kind), over ? over->window()->metaObject()->className() : "nothing");
    if (!prompt.isEmpty()) what += QStringLiteral(": ") + prompt.left(60);
    ++g_counts[what.toStdString()];
    Record(what);
  }
};

// Nothing is started and no page opened: a random user must not reach outside the work folder.
class QuietOs : public os::OsService {
 public:
  bool OpenUrl(const QUrl&) override {
    ++g_counts["urls not opened"];
    return Chance(0.5);
  }
  bool StartProgram(const QString&, const QStringList&) override {
    ++g_counts["programs not started"];
    return Chance(0.5);
  }
  int RunProgram(const QString&, const QStringList&, QByteArray* output) override {
    ++g_counts["programs not run"];
    if (output) output->clear();
    return -1;
  }
};

// ----------------------------------------------------------------------------------------------
// Input through the X server

class XInput {
 public:
  bool Open() {
    c_ = xcb_connect(nullptr, nullptr);
    if (!c_ || xcb_connection_has_error(c_)) return false;
    const xcb_setup_t* setup = xcb_get_setup(c_);
    root_ = xcb_setup_roots_iterator(setup).data->root;
    min_ = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* map =
        xcb_get_keyboard_mapping_reply(c_, xcb_get_keyboard_mapping(c_, min_, count), nullptr);
    if (!map) return false;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
    for (int k = 0; k < count; ++k)
      for (int i = 0; i < map->keysyms_per_keycode; ++i) {
        const xcb_keysym_t s = syms[k * map->keysyms_per_keycode + i];
        if (s && !codes_.count(s)) codes_[s] = {uint8_t(min_ + k), i == 1};
      }
    free(map);
    return true;
  }
  // True when the pointer, moved there, is over a top-level window rather than the bare desktop
  // (where the window manager's own menus live).
  bool MoveTo(QPoint p) {
    xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, int16_t(p.x()), int16_t(p.y()), 0);
    xcb_query_pointer_reply_t* r = xcb_query_pointer_reply(c_, xcb_query_pointer(c_, root_), nullptr);
    const bool overWindow = r && r->child != XCB_NONE;
    free(r);
    return overWindow;
  }
  void Button(int button, bool down) {
    xcb_test_fake_input(c_, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, uint8_t(button), XCB_CURRENT_TIME, root_, 0, 0, 0);
  }
  void Key(uint32_t keysym, bool down) {
    auto it = codes_.find(keysym);
    if (it == codes_.end()) return;
    xcb_test_fake_input(c_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, it->second.first, XCB_CURRENT_TIME, root_, 0, 0, 0);
  }
  bool Shifted(uint32_t keysym) const {
    auto it = codes_.find(keysym);
    return it != codes_.end() && it->second.second;
  }
  void Flush() { xcb_flush(c_); }

  // The window manager's requests of a pager or a close box (EWMH, source "pager", so that no
  // focus-stealing rule of the window manager refuses them): it closes the window by the
  // program's own protocol (WM_DELETE_WINDOW), or activates and raises it.
  void CloseWindow(uint32_t window) { Request(window, "_NET_CLOSE_WINDOW", {XCB_CURRENT_TIME, 2, 0}); }
  void ActivateWindow(uint32_t window) { Request(window, "_NET_ACTIVE_WINDOW", {2, XCB_CURRENT_TIME, 0}); }

 private:
  void Request(uint32_t window, const char* name, std::initializer_list<uint32_t> data) {
    xcb_atom_t& atom = atoms_[name];
    if (!atom) {
      xcb_intern_atom_reply_t* r =
          xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(std::strlen(name)), name), nullptr);
      if (!r) return;
      atom = r->atom;
      free(r);
    }
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = window;
    e.type = atom;
    int i = 0;
    for (uint32_t d : data) e.data.data32[i++] = d;
    xcb_send_event(c_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&e));
  }

  std::map<std::string, xcb_atom_t> atoms_;
  xcb_connection_t* c_ = nullptr;
  xcb_window_t root_ = 0;
  uint8_t min_ = 8;
  std::map<xcb_keysym_t, std::pair<uint8_t, bool>> codes_;
};

// ----------------------------------------------------------------------------------------------
// Paths typed kept inside the work folder

// The program's text boxes that take a path, which the monkey types into: each names a place that
// the program then writes to.
QList<QPlainTextEdit*> PathBoxes() {
  QList<QPlainTextEdit*> boxes;
  if (frmPublish* publish = frmPublish::Form()) boxes << publish->txtDestinationDirectory;
  return boxes;
}

// Where a path typed in a box leads, as the program takes it (trimmed, up to a NUL), a relative
// one from the program's working folder, which is the work folder.
QString Resolved(const QString& typed) {
  QString t = typed.trimmed();
  if (const qsizetype nul = t.indexOf(QChar(0)); nul >= 0) t.truncate(nul);
  return QDir::cleanPath(QDir(g_work).absoluteFilePath(t));
}

bool InsideWork(const QString& path) { return path == g_work || path.startsWith(g_work + QLatin1Char('/')); }

// Keys typed, pasted or deleted in a path box can make it name any place: "/Bax", "..", or the
// work folder's own path with a separator taken out ("/tmp/lumora-monkey.Xalbum/"). The program
// then does what it is told there, which the run's rule against writes outside the work folder
// would count as a fault of the program's (and which a run as root would carry out). So before
// each input reaches the program, a path box that leads outside the work folder is given that
// same path under the work folder's out/outside, as a user would retype it, the cursor at its
// end: whatever the program does with it next stays inside.
void KeepPathsInside() {
  for (QPlainTextEdit* box : PathBoxes()) {
    if (!box) continue;
    const QString at = Resolved(box->toPlainText());
    if (InsideWork(at)) continue;
    const QString inside = Out() + QStringLiteral("outside") + at;
    box->setPlainText(inside);
    box->moveCursor(QTextCursor::End);
    ++g_counts["paths typed outside the work folder put inside it"];
    Record(QStringLiteral("path %1 put inside as %2").arg(at, inside));
  }
}

constexpr uint32_t kShift = 0xffe1, kControl = 0xffe3, kAlt = 0xffe9;
constexpr uint32_t kReturn = 0xff0d, kEscape = 0xff1b, kTab = 0xff09, kF1 = 0xffbe, kF4 = 0xffc1;
const QList<uint32_t> kKeys = {kReturn, kReturn, kEscape, kEscape, kTab, 0xff08 /*BackSpace*/, 0xffff /*Delete*/,
                               0xff50 /*Home*/, 0xff57 /*End*/, 0xff55 /*PageUp*/, 0xff56 /*PageDown*/,
                               0xff51, 0xff52, 0xff53, 0xff54 /*arrows*/, 0x20 /*space*/, 0xff63 /*Insert*/};

// The key symbol of a Qt key, 0 for one the monkey does not type.
uint32_t KeySymOf(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return uint32_t('a' + (key - Qt::Key_A));
  if (key >= 0x20 && key < 0x7f) return uint32_t(key);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return kF1 + uint32_t(key - Qt::Key_F1);
  static const std::map<int, uint32_t> kOthers = {
      {Qt::Key_Delete, 0xffff}, {Qt::Key_Insert, 0xff63}, {Qt::Key_Return, kReturn}, {Qt::Key_Enter, kReturn},
      {Qt::Key_Escape, kEscape}, {Qt::Key_Tab, kTab}, {Qt::Key_Backspace, 0xff08}, {Qt::Key_Home, 0xff50},
      {Qt::Key_End, 0xff57}, {Qt::Key_PageUp, 0xff55}, {Qt::Key_PageDown, 0xff56}, {Qt::Key_Left, 0xff51},
      {Qt::Key_Up, 0xff52}, {Qt::Key_Right, 0xff53}, {Qt::Key_Down, 0xff54}};
  auto it = kOthers.find(key);
  return it == kOthers.end() ? 0 : it->second;
}

class Monkey : public QObject {
 public:
  // `closeAtStart`: the number of passes of events, once the main window shows during start-up,
  // after which the window manager is asked to close it; -1 for never.
  Monkey(XInput& x, double seconds, int closeAtStart) : x_(x), seconds_(seconds), closeAtStart_(closeAtStart) {
    qApp->installEventFilter(this);
    clock_.start();
    connect(&timer_, &QTimer::timeout, this, [this] { Step(); });
    timer_.start(60);
  }
  long Actions() const { return actions_; }
  // Whether the program's start-up (its first load included) is still under way.
  void SetStartingUp(bool on) { startingUp_ = on; }

  // Each window as it is shown, by class: what the run reached.
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Before any input reaches the program (a key, a click, the override check of a shortcut).
    if (event->isInputEvent()) KeepPathsInside();
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
      auto* w = static_cast<QWidget*>(watched);
      if (w->isWindow() && Candidate(w) && w->windowType() != Qt::Popup)
        ++g_counts[std::string("window shown ") + w->metaObject()->className()];
    }
    return false;
  }

 private:
  static bool Candidate(const QWidget* w) {
    if (!w->isVisible() || w->testAttribute(Qt::WA_DontShowOnScreen)) return false;
    const Qt::WindowType t = w->windowType();
    return t == Qt::Window || t == Qt::Dialog || t == Qt::Popup || t == Qt::Tool || t == Qt::Sheet;
  }

  QWidget* TargetWindow() {
    if (QWidget* p = QApplication::activePopupWidget()) return p;
    if (QWidget* m = QApplication::activeModalWidget(); m && m->isVisible()) return m;
    QList<QWidget*> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (Candidate(w)) windows << w;
    if (windows.isEmpty()) return nullptr;
    QWidget* active = QApplication::activeWindow();
    if (active && Candidate(active) && Chance(0.6)) return active;
    return PickOf(windows);
  }

  // A point on the screen over a visible part of a widget of `window`, interactive ones first.
  QPoint TargetPoint(QWidget* window) {
    if (auto* menu = qobject_cast<QMenu*>(window)) {
      QList<QRect> items;
      for (QAction* a : menu->actions())
        if (a->isVisible() && !a->isSeparator()) items << menu->actionGeometry(a);
      if (!items.isEmpty() && Chance(0.9)) return menu->mapToGlobal(PickOf(items).center());
    }
    QList<QWidget*> all = window->findChildren<QWidget*>();
    all << window;
    QList<QWidget*> interactive, others;
    for (QWidget* w : all) {
      if (!w->isVisible() || w->width() < 3 || w->height() < 3) continue;
      const bool active = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                          qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSlider*>(w) ||
                          qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QTabBar*>(w) ||
                          qobject_cast<QMenuBar*>(w) || qobject_cast<QTextEdit*>(w) ||
                          (w->parentWidget() && qobject_cast<QAbstractItemView*>(w->parentWidget()));
      (active ? interactive : others) << w;
    }
    QWidget* w = !interactive.isEmpty() && Chance(0.75) ? PickOf(interactive) : (others.isEmpty() ? window : PickOf(others));
    if (auto* bar = qobject_cast<QMenuBar*>(w)) {
      QList<QRect> items;
      for (QAction* a : bar->actions())
        if (a->isVisible()) items << bar->actionGeometry(a);
      if (!items.isEmpty()) return bar->mapToGlobal(PickOf(items).center());
    }
    QRect r = w->visibleRegion().boundingRect();
    if (r.isEmpty()) r = w->rect();
    const QPoint local(r.left() + Pick(std::max(1, r.width())), r.top() + Pick(std::max(1, r.height())));
    QPoint p = w->mapToGlobal(local);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    p.setX(std::clamp(p.x(), screen.left(), screen.right()));
    p.setY(std::clamp(p.y(), screen.top(), screen.bottom()));
    return p;
  }

  void Click(QWidget* window, int clicks) {
    const QPoint at = TargetPoint(window);
    if (!x_.MoveTo(at)) return;  // never the bare desktop
    int button = 1;
    if (Chance(0.12) && window->isActiveWindow()) button = 3;
    else if (Chance(0.03) && window->isActiveWindow()) button = 2;
    for (int i = 0; i < clicks; ++i) {
      x_.Button(button, true);
      x_.Button(button, false);
    }
    ++g_counts[clicks == 2 ? "double clicks" : button == 1 ? "clicks" : "other buttons"];
    Record(QStringLiteral("button %1 x%2 on %3").arg(button).arg(clicks).arg(Describe(QApplication::widgetAt(at))));
  }

  void Drag(QWidget* window) {
    const QPoint from = TargetPoint(window), to = TargetPoint(window);
    if (!x_.MoveTo(from)) return;
    x_.Button(1, true);
    for (int i = 1; i <= 4; ++i) x_.MoveTo(from + (to - from) * i / 4);
    x_.Button(1, false);
    ++g_counts["drags"];
    Record(QStringLiteral("drag from %1").arg(Describe(QApplication::widgetAt(from))));
  }

  void Wheel(QWidget* window) {
    if (!x_.MoveTo(TargetPoint(window))) return;
    const int button = Chance(0.5) ? 4 : 5;
    for (int i = 1 + Pick(3); i > 0; --i) {
      x_.Button(button, true);
      x_.Button(button, false);
    }
    ++g_counts["wheel turns"];
    Record(QStringLiteral("wheel in %1").arg(Describe(window)));
  }

  void Press(uint32_t keysym, QList<uint32_t> modifiers = {}) {
    if (x_.Shifted(keysym)) modifiers << kShift;
    for (uint32_t m : modifiers) x_.Key(m, true);
    x_.Key(keysym, true);
    x_.Key(keysym, false);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) x_.Key(*it, false);
    QStringList mods;
    for (uint32_t m : modifiers) mods << (m == kShift ? "Shift" : m == kControl ? "Ctrl" : "Alt");
    mods << QString::number(keysym, 16);
    Record(QStringLiteral("key %1 to %2").arg(mods.join('+'), Describe(QApplication::focusWidget())));
  }

  void Keys(QWidget* window) {
    const int kind = Pick(100);
    if (kind < 40) {
      Press(PickOf(kKeys), Chance(0.15) ? QList<uint32_t>{kShift} : QList<uint32_t>{});
    } else if (kind < 55) {
      Press(kF1 + Pick(12), Chance(0.2) ? QList<uint32_t>{Chance(0.5) ? kShift : kControl} : QList<uint32_t>{});
    } else if (kind < 75) {
      Press('a' + Pick(26), {kControl});
    } else if (kind < 85) {
      Press('a' + Pick(26), {kAlt});
    } else if (kind < 98) {
      for (int i = 1 + Pick(8); i > 0; --i) Press(PickOf(QList<uint32_t>{'a', 'e', 'x', '1', '0', '.', '-', ' ', '/', 'Z'}) + (Chance(0.3) ? Pick(20) : 0));
    } else {
      // The window manager closes the window; the main window seldom, as it ends the run.
      if (window == frmLumora::Loaded() && !Chance(0.05)) return;
      Press(kF4, {kAlt});
      ++g_counts["window manager closes by Alt+F4"];
    }
    ++g_counts["keys"];
  }

  // A job of the program runs (a load, a command, start-up's first load) and lets events run
  // inside it: this step's own delivery is nested in another's, or start-up is under way. (The
  // busy pointer tells it less surely: a window's activation puts the pointer back.)
  bool JobRuns() const { return ui::DeliveryDepth() > 1 || startingUp_; }

  QList<QWidget*> ManagedWindows() {
    QList<QWidget*> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (Candidate(w) && w->windowType() != Qt::Popup && w->windowHandle()) windows << w;
    return windows;
  }

  void CloseThroughWindowManager(QWidget* w, const char* when) {
    x_.CloseWindow(uint32_t(w->windowHandle()->winId()));
    const QString what = QStringLiteral("window manager closes %1%2").arg(w->metaObject()->className(), QLatin1String(when));
    ++g_counts[what.toStdString()];
    Record(what);
  }

  // The close box of any window, whether or not it is in front or enabled; the main window
  // seldom, as it ends the run (sessions that close it during start-up's load are made for
  // that), a little more often during a job, where a close must wait for the job.
  void CloseAny(bool duringJob) {
    QList<QWidget*> windows = ManagedWindows();
    QWidget* main = frmLumora::Loaded();
    if (windows.size() > 1 && !Chance(duringJob ? 0.06 : 0.03)) windows.removeAll(main);
    else if (windows.size() == 1 && windows.front() == main && !Chance(duringJob ? 0.06 : 0.03)) return;
    if (windows.isEmpty()) return;
    CloseThroughWindowManager(PickOf(windows), duringJob ? " during a job" : "");
  }

  // Another window in front: Alt+Tab through the window manager's list, or the activation of a
  // window as a taskbar or a click on it asks it, a disabled one (the owner of an open tool or
  // manager, the main window during a load) as often as any.
  void Switch() {
    if (Chance(0.5)) {
      const int tabs = 1 + Pick(3);
      x_.Key(kAlt, true);
      for (int i = 0; i < tabs; ++i) {
        x_.Key(kTab, true);
        x_.Key(kTab, false);
      }
      x_.Key(kAlt, false);
      ++g_counts["Alt+Tab"];
      Record(QStringLiteral("Alt+Tab x%1").arg(tabs));
      return;
    }
    const QList<QWidget*> windows = ManagedWindows();
    QList<QWidget*> disabled;
    for (QWidget* w : windows)
      if (!w->isEnabled()) disabled << w;
    if (windows.isEmpty()) return;
    QWidget* w = !disabled.isEmpty() && Chance(0.5) ? PickOf(disabled) : PickOf(windows);
    x_.ActivateWindow(uint32_t(w->windowHandle()->winId()));
    const QString what =
        QStringLiteral("window manager activates %1%2").arg(w->metaObject()->className(), w->isEnabled() ? "" : " (disabled)");
    ++g_counts[what.toStdString()];
    Record(what);
  }

  // The shortcut of one of the window's enabled commands (its menus' items included), pressed.
  bool Shortcut(QWidget* window) {
    QList<QAction*> actions = window->actions();
    actions += window->findChildren<QAction*>();
    QList<std::pair<uint32_t, QList<uint32_t>>> keys;
    for (QAction* a : actions) {
      if (!a->isEnabled() || a->shortcut().isEmpty()) continue;
      const QKeyCombination k = a->shortcut()[0];
      const uint32_t sym = KeySymOf(k.key());
      if (!sym) continue;
      QList<uint32_t> mods;
      if (k.keyboardModifiers() & Qt::ControlModifier) mods << kControl;
      if (k.keyboardModifiers() & Qt::AltModifier) mods << kAlt;
      if (k.keyboardModifiers() & Qt::ShiftModifier) mods << kShift;
      // The program's own way out ends the run; seldom.
      if (sym == kF1 + 11 && mods.isEmpty() && window == frmLumora::Loaded() && !Chance(0.05)) continue;
      keys.push_back({sym, mods});
    }
    if (keys.isEmpty()) return false;
    const auto& [sym, mods] = PickOf(keys);
    Press(sym, mods);
    ++g_counts["shortcuts"];
    return true;
  }

  void Step() {
    if (clock_.elapsed() > seconds_ * 1000) {
      Finish("the time is up");
      return;
    }
    if (CloseAtStart()) return;
    QWidget* window = TargetWindow();
    if (!window) return;
    if (JobRuns() && Chance(0.04)) {
      CloseAny(true);
    } else {
      // A main window that is the only thing open takes most of the time: menus and keys first.
      const int kind = Pick(100);
      if (kind < 10) {
        if (!Shortcut(window)) Keys(window);
      } else if (kind < 44) Click(window, 1);
      else if (kind < 51) Click(window, 2);
      else if (kind < 80) Keys(window);
      else if (kind < 87) Drag(window);
      else if (kind < 94) Wheel(window);
      else if (kind < 98) Switch();
      else CloseAny(false);
    }
    x_.Flush();
    ++actions_;
  }

  // During start-up, once the main window shows: its close, after the planned passes of events,
  // asked again every few passes while start-up goes on (the window manager takes a request
  // only for a window it has framed). True when it was asked now.
  bool CloseAtStart() {
    if (!startingUp_ || closeAtStart_ < 0) return false;
    QWidget* main = frmLumora::Loaded();
    if (!main || !main->isVisible() || !main->windowHandle()) return false;
    const int pass = startPasses_++ - closeAtStart_;
    if (pass < 0 || pass % 10 != 0) return false;
    CloseThroughWindowManager(main, " during start-up");
    x_.Flush();
    ++actions_;
    return true;
  }

 public:
  void Finish(const char* why) {
    timer_.stop();
    std::fprintf(stderr, "monkey: %s after %ld actions in %.1f s\n", why, actions_, clock_.elapsed() / 1000.0);
    for (const auto& [what, n] : g_counts) std::fprintf(stderr, "monkey:   %s %ld\n", what.c_str(), n);
    std::fflush(stderr);
    // Whatever is open stays so: the run is over, not the program's way out.
    std::_Exit(0);
  }

 private:
  XInput& x_;
  double seconds_;
  int closeAtStart_;
  bool startingUp_ = false;
  int startPasses_ = 0;
  QElapsedTimer clock_;
  QTimer timer_;
  long actions_ = 0;
};

// ----------------------------------------------------------------------------------------------
// Large starts: made once in the work folder and kept for the later runs of the same work folder.

// A photo of fine noise over a gradient: about as costly to decode as a detailed photo of its size.
bool WriteNoisePhoto(const QString& path, int width, int height) {
  if (QFileInfo(path).size() > 0) return true;
  QImage picture(width, height, QImage::Format_RGB32);
  uint32_t state = 0x9E3779B9u;
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      const int noise = int(state >> 27);
      line[x] = qRgb(x * 223 / width + noise, y * 223 / height + noise, (x + y) * 223 / (width + height) + noise);
    }
  }
  const QByteArray jpeg = imaging::EncodeJpeg(picture, 92);
  QFile out(path + ".part");
  if (jpeg.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(jpeg) != jpeg.size()) return false;
  out.close();
  return QFile::rename(path + ".part", path);
}

// One 54-megapixel photo.
QString LargePhoto() {
  QDir().mkpath(g_work + "/large");
  const QString path = g_work + "/large/large.jpg";
  if (!WriteNoisePhoto(path, 9000, 6000)) {
    std::fprintf(stderr, "monkey: cannot write %s\n", qPrintable(path));
    return QString();
  }
  return path;
}

// A folder of 120 six-megapixel photos: names of one file, so that it costs its size only once.
QString LargeFolder() {
  QDir().mkpath(g_work + "/large/folder");
  const QString source = g_work + "/large/source.jpg";
  if (!WriteNoisePhoto(source, 3000, 2000)) {
    std::fprintf(stderr, "monkey: cannot write %s\n", qPrintable(source));
    return QString();
  }
  for (int i = 1; i <= 120; ++i) {
    const QString name = g_work + QStringLiteral("/large/folder/photo_%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
    if (!QFileInfo::exists(name)) (void)::link(os::PathBytes(source).constData(), os::PathBytes(name).constData());
  }
  return g_work + "/large/folder/";
}

// ----------------------------------------------------------------------------------------------
// The hang watch: the user-interface thread beats every 100 ms while it takes events.

std::atomic<long long> g_lastBeat{0};
pthread_t g_uiThread;

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Set once the sanitizer has begun a report: it stops the thread for as long as it takes to write
// it, which is no hang of the program's, and an abort in the middle would cut the report short.
std::atomic<bool> g_reporting{false};

void PrintLastActions() {
  // Not waited for: the sanitizer may have stopped the thread that holds it.
  std::unique_lock<std::mutex> lock(g_actionsLock, std::try_to_lock);
  if (!lock.owns_lock()) return;
  for (const std::string& a : g_actions) std::fprintf(stderr, "monkey:   %s\n", a.c_str());
  std::fflush(stderr);
}

void WatchForHangs() {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    if (NowMs() - g_lastBeat.load() > 10000 && !g_reporting) {
      std::fprintf(stderr, "monkey: HANG: the user-interface thread took no events for over 10 s; the last actions:\n");
      PrintLastActions();
      // The sanitizer prints where the thread stands; symbolising takes a while on a busy machine.
      pthread_kill(g_uiThread, SIGABRT);
      std::this_thread::sleep_for(std::chrono::seconds(60));
      std::_Exit(3);
    }
  }
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's hook, called as it begins a report.
extern "C" void __asan_on_error() { g_reporting = true; }

// After a sanitizer's report, before the process ends: what the monkey did last.
void SayLastActions() {
  std::fprintf(stderr, "monkey: the last actions before the report:\n");
  PrintLastActions();
}
#endif

int main(int argc, char** argv) {
  ui::Application app(argc, argv);  // as the program's own main: windows unloaded in a handler go safely
  app.setApplicationName("Lumora");
  app.setOrganizationName("Torvane Consulting");
  unsigned long long seed = 1;
  double seconds = 60;
  QString folder;
  for (int i = 1; i + 1 < argc; i += 2) {
    const QByteArray key = argv[i];
    if (key == "--seed") seed = std::strtoull(argv[i + 1], nullptr, 10);
    else if (key == "--seconds") seconds = std::atof(argv[i + 1]);
    else if (key == "--folder") folder = os::PathText(argv[i + 1]);
    else if (key == "--work") g_work = os::PathText(argv[i + 1]);
  }
  if (folder.isEmpty() || g_work.isEmpty()) {
    std::fprintf(stderr, "usage: lumora_monkey --seed N --seconds S --folder <album/> --work <dir>\n");
    return 2;
  }
  std::fprintf(stderr, "monkey: seed %llu, %.0f s, on %s\n", seed, seconds, qPrintable(folder));
  g_rng.seed(seed);
  XInput x;
  if (!x.Open()) {
    std::fprintf(stderr, "monkey: no X server with the XTEST extension\n");
    return 2;
  }
  RandomUi answers;
  answers.folder_ = folder;
  ui::SetUi(&answers);
  QuietOs quiet;
  os::SetOs(&quiet);

  // What the program is started on, and whether its first load is closed. The large files are
  // made before the hang watch begins: making them is no work of the program's.
  QString start = folder;
  int closeAtStart = -1;
  const int how = Pick(100);
  if (how < 15) start = LargePhoto();
  else if (how < 30) start = LargeFolder();
  if (start.isEmpty()) return 2;
  if (start != folder) {
    if (Chance(0.85)) closeAtStart = Pick(30);
    std::fprintf(stderr, "monkey: started on %s%s\n", qPrintable(start), closeAtStart >= 0 ? ", closed during its first load" : "");
    ++g_counts[start.endsWith('/') ? "runs on a large folder" : "runs on a large photo"];
  }

#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_set_death_callback(SayLastActions);
#endif
  g_uiThread = pthread_self();
  g_lastBeat = NowMs();
  QTimer beat;
  QObject::connect(&beat, &QTimer::timeout, [] { g_lastBeat = NowMs(); });
  beat.start(100);
  std::thread(WatchForHangs).detach();

  Monkey monkey(x, seconds, closeAtStart);
  monkey.SetStartingUp(true);
  modStartup::Main(modStartup::JoinArguments({start}));
  monkey.SetStartingUp(false);
  if (frmLumora::Loaded() && frmLumora::Loaded()->isVisible()) app.exec();
  monkey.Finish("the program ended");
  return 0;
}
