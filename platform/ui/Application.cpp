#include "platform/ui/Application.h"

#include <QDialog>
#include <QPointer>
#include <QThread>
#include <QWindow>
#include <QVector>
#include <utility>

#include "platform/pipeline/OrderedPipeline.h"

namespace ui {

namespace {

// Touched on the user-interface thread only: other threads deliver events of their own objects.
int g_depth = 0;
QVector<QPointer<QObject>> g_pending;
// The receivers of the deliveries under way, outermost first. Only compared by address: one of
// them may have been deleted by its own handler.
QVector<const QObject*> g_receivers;
// The windows whose close waits for a job of theirs to return.
QVector<QPointer<QWidget>> g_closeWaiting;
// The window whose close takes every window with it.
QPointer<QWidget> g_programWindow;

std::function<void()>& JobCancel() {
  static std::function<void()> cancel;
  return cancel;
}

bool OnUiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

// Hands the waiting objects to Qt's deferred deletion from the outermost level: they go when
// control is back in the event loop, and never from inside a handler started after this.
void LetGo() {
  const QVector<QPointer<QObject>> pending = std::exchange(g_pending, {});
  for (const QPointer<QObject>& o : pending)
    if (o) o->deleteLater();
}

// True when one of the first `count` deliveries on the stack goes to `root` or to one of its
// descendants. Walks down from the root: a receiver on the stack may have been deleted, and is
// only compared by address.
bool DeliveredWithin(const QObject* root, qsizetype count) {
  for (qsizetype i = 0; i < count; ++i)
    if (g_receivers[i] == root) return true;
  for (const QObject* child : root->children())
    if (DeliveredWithin(child, count)) return true;
  return false;
}

// True when one of the first `count` deliveries on the stack is a job that a close of `window`
// waits for: a job of the window itself, or, for the program's window, whose close takes every
// window with it, a job of any window (work that is no window's, a bare timer's, is none).
bool JobBelow(const QWidget* window, qsizetype count) {
  if (count <= 0) return false;
  if (window != g_programWindow) return DeliveredWithin(window, count);
  const QWidgetList windows = QApplication::topLevelWidgets();
  for (const QWidget* w : windows)
    if (DeliveredWithin(w, count)) return true;
  return false;
}

// A close of a window while a handler of it runs below the one that asked for the close (or
// below the window system's delivery that brought it): that handler is a job letting events run.
// A window closed in code is closed through its native window, whose delivery comes between the
// handler that asked and the window.
bool HoldClose(QObject* receiver, const QEvent* event) {
  if (!receiver->isWidgetType()) return false;
  auto* window = static_cast<QWidget*>(receiver);
  if (!window->isWindow() || qobject_cast<QDialog*>(window)) return false;
  qsizetype below = g_receivers.size();
  if (below > 0 && window->windowHandle() && g_receivers.back() == window->windowHandle()) --below;
  if (!event->spontaneous() && below > 0) --below;
  if (!JobBelow(window, below)) return false;
  if (!CloseWaiting(window)) g_closeWaiting.append(window);
  // A job of the window itself is stopped, as Esc stops it. The program window's close lets
  // another window's job run to its end: what the user asked of that window (a filter on the
  // edited picture) is then part of what its question is about, and stays if the close is
  // abandoned.
  if (DeliveredWithin(window, below) && JobCancel()) JobCancel()();
  return true;
}

// The closes whose jobs have all returned are carried out, each from a pass of events of its own
// (where no handler of the window is on the stack). A window hidden meanwhile was closed by other
// means: a second close would be taken for another request.
void CloseWindowsOutOfJobs() {
  for (qsizetype i = 0; i < g_closeWaiting.size();) {
    const QPointer<QWidget> window = g_closeWaiting[i];
    if (window && JobBelow(window, g_receivers.size())) {
      ++i;
      continue;
    }
    g_closeWaiting.removeAt(i);
    if (window)
      QMetaObject::invokeMethod(
          window, [window] { if (window && window->isVisible()) window->close(); }, Qt::QueuedConnection);
  }
}

// A delivery (or a job outside every delivery) has returned.
void Leave() {
  g_receivers.removeLast();
  if (!g_closeWaiting.isEmpty()) CloseWindowsOutOfJobs();
  if (--g_depth == 0 && !g_pending.isEmpty()) LetGo();
}

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

Application::~Application() {
  // Whatever still waits goes with the application's own windows.
  const QVector<QPointer<QObject>> pending = std::exchange(g_pending, {});
  for (const QPointer<QObject>& o : pending) delete o.data();
  // An item of a cancelled list or proposal may still be working on a worker (its texts measured
  // in the list's font): it ends while the application still holds what it uses.
  pipeline::EndWorkers();
}

bool Application::notify(QObject* receiver, QEvent* event) {
  if (!OnUiThread()) return QApplication::notify(receiver, event);
  if (event->type() == QEvent::Close && HoldClose(receiver, event)) {
    event->ignore();
    return true;
  }
  ++g_depth;
  g_receivers.append(receiver);
  struct Leaving {
    ~Leaving() { Leave(); }
  } leaving;
  return QApplication::notify(receiver, event);
}

void DestroyWhenIdle(QObject* object) {
  if (!object || AwaitingDestruction(object)) return;
  if (!qobject_cast<Application*>(QCoreApplication::instance()) || !OnUiThread()) {
    object->deleteLater();
    return;
  }
  g_pending.append(object);
  // Asked outside every delivery (a direct call, start-up): Qt's deferred deletion from here.
  if (g_depth == 0) LetGo();
}

bool AwaitingDestruction(const QObject* object) {
  for (const QPointer<QObject>& o : g_pending)
    if (o == object) return true;
  return false;
}

int DeliveryDepth() { return OnUiThread() ? g_depth : 0; }

bool ReceivingEvent(const QObject* object) {
  if (!object || g_receivers.isEmpty() || !OnUiThread()) return false;
  if (g_receivers.contains(object)) return true;
  for (const QObject* child : object->children())
    if (ReceivingEvent(child)) return true;
  return false;
}

JobScope::JobScope(QObject* window) {
  if (!OnUiThread()) return;
  active_ = true;
  ++g_depth;
  g_receivers.append(window);
}

JobScope::~JobScope() {
  if (active_) Leave();
}

std::function<void()> SetJobCancel(std::function<void()> cancel) { return std::exchange(JobCancel(), std::move(cancel)); }

void SetProgramWindow(QWidget* window) { g_programWindow = window; }

bool CloseWaiting(const QObject* window) {
  for (const QPointer<QWidget>& w : g_closeWaiting)
    if (w && w.data() == window) return true;
  return false;
}

}  // namespace ui
