#pragma once
// Deletes objects a few at a time between passes of events, instead of all at once.
//
// A grid of thousands of thumbnail views that is replaced lets go of every one of them in one
// command. Deleted in one pass (as deleteLater would, once the command has returned) they hold
// the event loop for a few hundred milliseconds on a busy machine: the window freezes and Esc is
// not answered. Handed here, they are deleted in the order they were handed over, in slices of
// at most kSliceMs, one slice per pass of the event loop, so that input and painting go on
// between slices. Slices also run in the passes of events of a long command (the next grid
// being made), but never delete an object while an event is being delivered to it or to one of
// its children: that one waits for a later slice.
//
// The caller makes the object inert first (hidden, disabled): it stays a child of its parent
// until its turn comes, and is simply deleted with the parent if that goes first. Where the
// application is not our own (a tool without ui::Application), Qt's deferred deletion is used.

#include <QtGlobal>

class QObject;

namespace ui {

// The longest one slice of deletions runs.
constexpr qint64 kSliceMs = 2;

// Deletes object in a slice of a later pass of events. An object handed over twice is deleted
// once.
void DeleteInSlices(QObject* object);

// How many objects handed over are still to be deleted (those deleted meanwhile by their parent
// not counted).
int ObjectsWaitingToGo();

// Deletes every object still waiting that no event is being delivered to, at once.
void DeleteWaitingObjectsNow();

}  // namespace ui
