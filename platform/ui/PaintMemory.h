#pragma once
// The memory a top-level window is painted into, put in place ahead of its first paint.
//
// A window's first paint fills its whole backing store, fresh memory shared with the X server:
// every page of it faults on its first touch, and on a window covering most of a screen those
// faults cost more than the painting itself (tens of milliseconds, the more on a virtual machine,
// where each fault is a trip to the host). A window about to be shown makes its store at its size
// beforehand and has its pages put in place, in pieces of the caller's choosing, so that its first
// paint finds them there. It is the store the first paint uses: the window keeps one of its size,
// and keeps its memory through a resize to a somewhat smaller size (the window manager's frame
// taken off it).

#include <QPointer>
#include <QtGlobal>

class QWidget;

namespace ui {

class PaintMemory {
 public:
  // The memory of `window`'s store (a top-level window), made now at the window's size; none for
  // a window already shown, whose store is in use, nor for one to be shown maximised, full screen
  // or minimised, whose size the window system gives.
  explicit PaintMemory(QWidget* window);
  // Puts up to `bytes` more of it in place; false once all of it is (or there is none).
  bool Prepare(qsizetype bytes);
  // The bytes left to put in place.
  qsizetype Left() const { return end_ - next_; }

 private:
  // Whether the window's store is still the memory found at the start.
  bool Same() const;

  QPointer<QWidget> window_;
  const uchar* bits_ = nullptr;
  qsizetype bytes_ = 0;
  uchar* next_ = nullptr;
  uchar* end_ = nullptr;
};

}  // namespace ui
