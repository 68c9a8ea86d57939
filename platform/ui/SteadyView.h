#pragma once
// Item views that are repainted when their window is activated or deactivated only when that
// changes how they look, as every other widget is.
//
// Qt's item views repaint their whole viewport whenever their window is activated or
// deactivated, whatever they show; any other widget repaints then only when its palette differs
// between an active and an inactive window. With a palette that is the same in both, a view
// looks the same in both, and that repaint is a whole paint of the view, and a flush of it to the
// window system, for nothing: once more on every opening of a tool window (the window shown
// becomes active, the window under it inactive), each of them waiting for the window system
// first. A SteadyView's viewport takes the activation as any widget does.

#include <QEvent>

namespace ui {

template <class View>
class SteadyView : public View {
 public:
  using View::View;

 protected:
  bool viewportEvent(QEvent* event) override {
    // Left to the viewport itself: it repaints when its palette differs between the two, and
    // passes the activation on to its children.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) return false;
    return View::viewportEvent(event);
  }
};

}  // namespace ui
