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
#include <functional>

class QWidget;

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

// A job of a window: work of one of its handlers that lets events run before it returns (a load
// through its progress reports, a command's loop of items, a question it asks). Whatever those
// events do, the window and every view it holds outlive the job: a close of the window that
// arrives while a job of it runs (the window manager's close box, Alt+F4, the Exit command
// pressed during the load) is not carried out there. The job is asked to stop, as Esc would
// stop it (SetJobCancel), and the window is closed as soon as no handler of it is on the stack.
// A close asked by the handler that runs (a command that closes its own window, a click on a
// link that closes the manager) is that handler's own doing and goes ahead: what it unloads is
// destroyed once idle (DestroyWhenIdle). Dialogs run by exec() are left alone: made on the stack
// of their caller, they outlive every handler by construction, and their done() closes them.
//
// Work outside every event delivery has no handler on the stack to mark it: start-up runs its
// first load before the event loop. JobScope marks such work as a job of `window`, a delivery to
// it for as long as the scope lasts.
class JobScope {
 public:
  explicit JobScope(QObject* window);
  ~JobScope();
  JobScope(const JobScope&) = delete;
  JobScope& operator=(const JobScope&) = delete;

 private:
  bool active_ = false;
};

// What a close that waits for a job does to the job: the program stops its running operation.
// Returns what was set before.
std::function<void()> SetJobCancel(std::function<void()> cancel);

// True while a close of `window` waits for a job of it to return.
bool CloseWaiting(const QObject* window);

// The window whose close ends the program (the main window), or nullptr. Its close takes every
// other window with it and first asks each its closing question (save the edited picture?), so
// a job of any window is a job of it: its close that arrives while a job of any window runs is
// held as a window's close is held for its own jobs, the close carried out once no job of any
// window is on the stack; a job of another window is not asked to stop (its own jobs are), so
// that what it makes is kept or saved with the rest. No question is then asked, nothing saved and no
// window unloaded while a job of another window still works on what the question is about.
void SetProgramWindow(QWidget* window);

}  // namespace ui
