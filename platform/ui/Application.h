#pragma once
// The application object of our programs, and the one way a window is destroyed after it has
// been unloaded.
//
// A window is often unloaded from inside one of its own handlers: a click on a link cell closes
// the manager and then refreshes the main window, Esc closes a viewer while its load lets events
// run. Handlers that run further may process pending events or call into other windows, and the
// control whose event is still being delivered (the grid under its own mouse release) is a child
// of the window. So an unloaded window is hidden at once, and destroyed only when no event is
// being delivered at all: after every handler on the stack, of this window and of any other, has
// returned. Qt's own deferred deletion is not enough: it is measured against the nesting where it
// was asked for, and a close that goes through the window system asks for it deeper than the
// handler that closed, so the handler's next processing of events would delete the window under
// it.

#include <QApplication>

namespace ui {

class Application : public QApplication {
  Q_OBJECT
 public:
  Application(int& argc, char** argv);
  ~Application() override;

  // Every event is delivered through here: the depth of nested deliveries is counted, and the
  // objects waiting for destruction are let go when the outermost delivery returns.
  bool notify(QObject* receiver, QEvent* event) override;
};

// Destroys `object` once no event is being delivered on the user-interface thread (when the
// application is not an ui::Application, Qt's deferred deletion from the caller's nesting).
// Until then it stays as it is; the caller hides it. Safe to call more than once.
void DestroyWhenIdle(QObject* object);

// True while `object` waits for DestroyWhenIdle.
bool AwaitingDestruction(const QObject* object);

// How deep event deliveries are nested on the user-interface thread right now (0 outside every
// handler).
int DeliveryDepth();

// True while an event is being delivered to `object` or to one of its descendants on the
// user-interface thread: a handler of it is on the stack, and deleting it would pull the object
// from under that handler.
bool ReceivingEvent(const QObject* object);

}  // namespace ui
