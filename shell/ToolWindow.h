#pragma once
// The windows the main window hands over to: the batch tools (list, rename, publish, print), the
// editor, the settings dialog and the managers. While one is open the main window is disabled and
// its "Status" panel names the tool; on every way out (closed by the user or by Unload, destroyed
// while open, or an opening that fails) the main window is enabled again, the panel says so and
// the main window gets the focus back. Each tool window is one instance: opening it again shows
// the same window.
//
// A tool window derives from ToolWindow of itself and opens with its status phrases:
//   class frmRename : public ToolWindow<frmRename> { Q_OBJECT ... };
//   void frmRename::Entry() { Open({"Rename mode  ", "Rename exited  "}); }

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "platform/ui/Application.h"
#include "shell/EventStep.h"
#include "shell/UnloadQuery.h"

// What the main window's status panel says while a tool window is open and after it has closed.
struct ToolPhrases {
  QString entered;
  QString exited;
};

class ToolWindowBase : public QWidget, public UnloadQuery {
  Q_OBJECT
 public:
  ~ToolWindowBase() override;

 protected:
  // What closing the window does: unload it, or hide it so that it keeps its state for the next
  // opening. An unloaded window hides at once, is no longer Form(), and is destroyed once every
  // handler on the stack has returned (ui::DestroyWhenIdle): a handler that closes its own window
  // may go on processing events or calling other windows, as long as it touches no member of it.
  enum class OnClose { Unload, Hide };
  ToolWindowBase(int widthTwips, int heightTwips, OnClose onClose = OnClose::Unload);

  // The form's own steps as it closes, before the main window is given back (clearing
  // CancelRequested, ...). A failure here is reported and the main window is given back still.
  virtual void Form_Unload() {}
  // Asked first when the window is closed while it holds the main window: false keeps the window
  // open and nothing of the close happens (a question answered Cancel). A failure here is
  // reported and the close goes on. The main window's close asks it before its own steps, and
  // the window then closes without asking again.
  virtual bool Form_QueryUnload() { return true; }
  // Whether the window manager's close of the main window still reaches it while this window
  // holds it. Every other tool window is modal to the main window, which is inert under it (the
  // close is refused, an activation comes to the tool window); the editor answers such a close
  // itself, asking whether to save the picture, as the main window's closing closes it.
  virtual bool MainWindowClosesThrough() const { return false; }

  void closeEvent(QCloseEvent* event) override;

  // Hands the main window over to the instance in `slot`, made by `make` when there is none: the
  // entry phrase, the main window disabled, the window owned by the main window and, with `show`,
  // shown in front of it. A failure on the way is reported under "<label>.Entry", and the main
  // window is given back with the exit phrase. Returns the instance, or nullptr after a failure.
  static ToolWindowBase* HandOver(const char* label, QPointer<ToolWindowBase>& slot,
                                  const std::function<ToolWindowBase*()>& make, const ToolPhrases& phrases,
                                  bool show);

  // Runs the steps of an opening that follow the hand-over (Open with show false) under `label`:
  // a failure on the way is reported there, and a window that is not on the screen when the steps
  // end, whatever ended them, is taken away and gives the main window back with its exit phrase.
  // No window ever holds the main window unseen. A window already shown stays, for the user to
  // use or leave. Returns whether the steps ran to their end.
  bool OpeningSteps(const char* label, const std::function<void()>& steps);

 protected:
  // Unloads the window without the steps of a close: it stops being the open one, hides, and is
  // destroyed once every handler on the stack has returned.
  void Unloaded();

 private:
  bool QueryUnload() override;
  void GiveBack();
  // Takes away a window whose opening ended before it was shown: it is unloaded without its
  // closing steps (it has shown nothing and has nothing to keep, not even its place), and the main
  // window is given back.
  void TakeAwayUnshown();
  ToolPhrases phrases_;
  OnClose onClose_;
  bool holding_ = false;
  // The slot of the one instance that HandOver filled.
  QPointer<ToolWindowBase>* slot_ = nullptr;
};

// The opening of a tool window that lists many files. The window is shown and painted first, and
// its lists are built after, in steps that let events run between them (EventStep): a folder of
// ten thousand files never keeps the window from being drawn, nor the program from answering,
// while its rows are made, sorted and fitted.
//
// The opening is the window's job (ui::JobScope): a close that comes meanwhile waits for it, and
// the steps left are not taken (Closing). Until it ends the window takes no input, as under the
// progress window of its first build: it is disabled before it is first shown, so that it is
// drawn once as the build shows it and once more when the opening gives it back, rather than
// shown enabled, disabled by the build and enabled again, every child repainted each time.
class ToolOpening {
 public:
  explicit ToolOpening(QWidget* window);
  // The window takes input again, however the opening ended.
  ~ToolOpening();
  ToolOpening(const ToolOpening&) = delete;
  ToolOpening& operator=(const ToolOpening&) = delete;

  // Shows the window in front of the main window, owned by it, and lets events run: it is
  // painted as soon as the window system has it on the screen.
  void Show();
  // Between two steps of the building: lets events run when they are due, and at every step
  // while the window shown waits for the window system to put it on the screen.
  void Step();
  // Whether a Step() would let events run (for a loop that flushes what it holds first).
  bool Due() const;
  // Whether a close of the window waits for the opening to end: the steps left are not taken.
  bool Closing() const;

 private:
  bool AwaitingPaint() const;

  QPointer<QWidget> window_;
  ui::JobScope job_;
  // Each step of the opening carries a stretch of the building (a part of the window, a stretch
  // of the list): its first paint, the longest pass, is followed by the next pass at the next step.
  EventStep events_{0, EventStep::Pace::FromPassStart};
  bool awaitingPaint_ = false;  // shown, not yet on the screen
};

template <class F>
class ToolWindow : public ToolWindowBase {
 public:
  // The loaded window, shown or hidden, or nullptr.
  static F* Form() { return static_cast<F*>(instance_.data()); }
  // Closes the window as the user would; false when the window stayed open.
  static bool Unload() {
    return instance_ ? instance_->close() : true;
  }

 protected:
  using ToolWindowBase::ToolWindowBase;

  // Opens (or shows again) the one instance, owned by the main window; with show false it is
  // loaded and handed the main window, and the caller shows it.
  static F* Open(const ToolPhrases& phrases, bool show = true) {
    return static_cast<F*>(
        HandOver(F::staticMetaObject.className(), instance_, [] { return new F(); }, phrases, show));
  }

 private:
  static inline QPointer<ToolWindowBase> instance_;
};
