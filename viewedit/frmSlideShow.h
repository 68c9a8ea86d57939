#pragma once
// The slide show: the selected files one after another on a black screen covering the main
// window's screen, each for "SlideShow" "Delay" seconds, in the list's order or reversed, once or
// repeatedly, with an optional beep at the end. While one picture is shown the next is decoded
// on a worker thread into the buffer, so that a change of slide is an in-memory copy. Space
// pauses and resumes; while paused the playlist keys browse and the chosen file is loaded into
// the view. Esc, F12 or a click end the show.
//
// A file the show cannot show (it fails the image check, or its picture does not decode) is
// told once and passed over; when no file of the list can be shown the show ends. A timer tick
// that comes while one of the show's messages is open is dropped.

#include <QListWidget>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

#include "viewedit/ScreenWindow.h"
#include "viewedit/ShowTimer.h"

namespace imaging {
class ImageObject;
class ImageView;
}  // namespace imaging

template <class T>
class QFutureWatcher;

class frmSlideShow : public ScreenWindow<frmSlideShow> {
  Q_OBJECT
 public:
  // Loads the window and shows it modal, owned by the main window; returns when it has unloaded.
  static void ShowModal();

  frmSlideShow();
  ~frmSlideShow() override;

  QListWidget* lstSlideShow = nullptr;
  imaging::ImageView* imgXSlideShow = nullptr;
  std::unique_ptr<ShowTimer> tmrSlideShow;
  std::unique_ptr<ShowTimer> tmrBuffer;
  std::unique_ptr<imaging::ImageObject> objBuffer;
  bool bCancelLoad = false;
  bool bLoading = false;
  bool bPlaying = false;
  int iScreenWidth = 0;
  int iScreenHeight = 0;

  // True while a buffer fill runs on its worker thread.
  bool FillRunning() const { return fillRunning_; }

  // Makes the window's two timers; unset, they are QTimers. Tests put a fake clock's in.
  static inline ShowTimerFactory TimerFactory;
  // Runs on the worker before the first picture of a run decodes (tests hold it there).
  static inline std::function<void()> DecodeHookForTesting;

  // Shows the current item (the one the buffer holds while playing, the chosen one while paused).
  void LoadSlideShow();

  struct FillResult;

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void Form_Unload() override;

 private:
  void Form_Load();
  void Form_Activate();
  // KeyCode set to 0 withholds the key from the playlist.
  void Form_KeyDown(int& KeyCode, int Shift);
  void Form_KeyUp(int KeyCode, int Shift);
  void Form_Click();
  void imgXSlideShow_Click();
  void imgXSlideShow_Progress(int Percent, const QString& Task, bool& Cancel);
  void tmrSlideShow_Timer();
  void tmrBuffer_Timer();

  int Current() const;
  void SetCurrent(int index);
  QString ItemPath(int index) const;
  // The image check of an item, telling the user once per show; false for an item that failed.
  bool CheckItem(int index);
  // Tells once that an item's picture does not decode and marks it as not showable.
  void MarkUndecodable(int index);
  // Passes over the current item, which cannot be shown; ends the show when none can.
  void SkipCurrent();
  // Plays from an item (start and resume): its picture decoded into the buffer, then shown. True
  // when the show then plays on; false when it closed or a key meanwhile decided what follows.
  bool PlayFrom(int index);
  // Loads an item into the buffer and waits for it, letting events run. False,
  // the buffer left as it was, when the show closed or another fill started meanwhile.
  bool FillBufferNow(int index);
  // Starts decoding the current item for the buffer on a worker thread.
  void StartFill();
  void FillFinished();
  void SetPointer(int code);
  // Hands a key to the playlist as if it had come there (the window has seen it already).
  void ForwardToPlaylist(QKeyEvent* e);

  QSet<int> bad_;            // items that cannot be shown; they are told once and passed over
  QSet<int> undecodable_;    // items whose buffer fill failed, not yet told
  bool inMessage_ = false;   // one of the show's messages is open
  bool reloadWanted_ = false;
  bool forwarding_ = false;
  bool fillRunning_ = false;
  int fillIndex_ = -1;
  quint64 fillGeneration_ = 0;
  QFutureWatcher<FillResult>* fillWatcher_ = nullptr;
};
