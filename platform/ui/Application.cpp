#include "platform/ui/Application.h"

#include <QPointer>
#include <QThread>
#include <QVector>
#include <utility>

namespace ui {

namespace {

// Touched on the user-interface thread only: other threads deliver events of their own objects.
int g_depth = 0;
QVector<QPointer<QObject>> g_pending;
// The receivers of the deliveries under way, outermost first. Only compared by address: one of
// them may have been deleted by its own handler.
QVector<const QObject*> g_receivers;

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

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

Application::~Application() {
  // Whatever still waits goes with the application's own windows.
  const QVector<QPointer<QObject>> pending = std::exchange(g_pending, {});
  for (const QPointer<QObject>& o : pending) delete o.data();
}

bool Application::notify(QObject* receiver, QEvent* event) {
  if (!OnUiThread()) return QApplication::notify(receiver, event);
  ++g_depth;
  g_receivers.append(receiver);
  struct Leave {
    ~Leave() {
      g_receivers.removeLast();
      if (--g_depth == 0 && !g_pending.isEmpty()) LetGo();
    }
  } leave;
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

}  // namespace ui
