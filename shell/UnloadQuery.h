#pragma once
// A window whose closing may ask the user first (the editor: save the edited picture? a manager:
// remove the checked favorites?) and may be kept open by the answer.
//
// When the main window closes, the program ends with every window in it. So every window's
// question is asked before anything of that close happens: a window kept open (Cancel) keeps the
// main window, every other window and the settings exactly as they were. Only when every window
// agrees does the main window write its settings and unload the windows, and a window that has
// agreed then closes without asking again.

#include <QPointer>
#include <QVector>
#include <QWidget>

class UnloadQuery {
 public:
  // Asks every loaded window but `except` its closing question, the last loaded first, as the
  // main window's unload walks them (an order kept from run to run, not the order of their
  // addresses). False as soon as one is kept open: the answers given so far are forgotten, and
  // the next close of those windows asks again.
  static bool AskAll(const QWidget* except);
  // The loaded windows that ask, in the order they were loaded.
  static QVector<QPointer<QWidget>> Loaded();

 protected:
  UnloadQuery();
  virtual ~UnloadQuery();
  UnloadQuery(const UnloadQuery&) = delete;
  UnloadQuery& operator=(const UnloadQuery&) = delete;

  // The window's closing question, as its own close asks it: false keeps the window open.
  virtual bool QueryUnload() = 0;
  // For the window's own close: the question, unless the program's close has just asked it and
  // the answer was to close; that answer is used once.
  bool QueryUnloadOnce();

 private:
  bool agreed_ = false;
};
