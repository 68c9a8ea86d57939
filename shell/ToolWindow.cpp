#include "shell/ToolWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QWindow>

#include "platform/ui/Application.h"
#include "platform/ui/Owner.h"
#include "platform/ui/PaintMemory.h"
#include "platform/ui/Twips.h"
#include "shell/RuntimeError.h"
#include "shell/modForms.h"
#include "shell/modGlobals.h"

ToolWindowBase::ToolWindowBase(int widthTwips, int heightTwips, OnClose onClose)
    : QWidget(nullptr, Qt::Window), onClose_(onClose) {
  setWindowTitle(AppTitle());
  resize(ui::TwipsToPixelsX(widthTwips), ui::TwipsToPixelsY(heightTwips));
}

ToolWindowBase::~ToolWindowBase() {
  // Destroyed while open (not closed): the main window must not stay disabled.
  if (holding_) GiveBack();
}

ToolWindowBase* ToolWindowBase::HandOver(const char* label, QPointer<ToolWindowBase>& slot,
                                         const std::function<ToolWindowBase*()>& make, const ToolPhrases& phrases,
                                         bool show) {
  const bool ok = Guard((QByteArray(label) + ".Entry").constData(), [&] {
    modForms::EnterToolMode(phrases.entered);
    if (!slot) slot = make();
    slot->slot_ = &slot;
    slot->phrases_ = phrases;
    slot->holding_ = true;
    ui::SetHoldingOwner(slot, MainForm, !slot->MainWindowClosesThrough());
    if (show) modForms::ShowOwnedByMain(slot);
  });
  if (ok) return slot;
  // A window half opened is taken away with the main window given back.
  if (slot) {
    slot->holding_ = false;
    if (slot->onClose_ == OnClose::Unload) slot->Unloaded();
    else slot->hide();
  }
  Guard((QByteArray(label) + ".Entry").constData(), [&] { modForms::ExitToolMode(phrases.exited); });
  return nullptr;
}

bool ToolWindowBase::OpeningSteps(const char* label, const std::function<void()>& steps) {
  const QPointer<ToolWindowBase> self(this);
  const bool ok = Guard(label, steps);
  if (self && self->holding_ && !self->isVisible()) self->TakeAwayUnshown();
  return ok;
}

void ToolWindowBase::TakeAwayUnshown() {
  // Even a window that closing only hides is unloaded: half built, it is not kept for the next
  // opening, which makes it anew.
  Unloaded();
  GiveBack();
}

void ToolWindowBase::GiveBack() {
  holding_ = false;
  Guard((QByteArray(metaObject()->className()) + ".Form_Unload").constData(),
        [&] { modForms::ExitToolMode(phrases_.exited); });
}

bool ToolWindowBase::QueryUnload() {
  // A window that holds nothing is closed without a question (one hidden and kept loaded).
  if (!holding_) return true;
  bool keep = false;
  Guard((QByteArray(metaObject()->className()) + ".Form_QueryUnload").constData(),
        [&] { keep = !Form_QueryUnload(); });
  return !keep;
}

void ToolWindowBase::closeEvent(QCloseEvent* event) {
  if (holding_) {
    if (!QueryUnloadOnce()) {
      event->ignore();
      return;
    }
    Guard((QByteArray(metaObject()->className()) + ".Form_Unload").constData(), [&] { Form_Unload(); });
    if (onClose_ == OnClose::Hide) hide();
    GiveBack();
  }
  if (onClose_ == OnClose::Hide) {
    // Closing hides the window: it keeps its state for the next opening.
    hide();
    event->ignore();
  } else {
    event->accept();
    Unloaded();
  }
}

void ToolWindowBase::Unloaded() {
  // The window is no longer the open one: an opening from here on makes a new one. The accepted
  // close hides it; it is destroyed once every handler on the stack (the one that closed it, the
  // control whose event it was) has returned.
  if (slot_ && *slot_ == this) *slot_ = nullptr;
  hide();
  ui::DestroyWhenIdle(this);
}

namespace {
// The memory put in place between two looks at the clock: a few milliseconds of page faults.
constexpr qsizetype kPaintMemoryPiece = qsizetype(512) << 10;
}  // namespace

ToolOpening::ToolOpening(QWidget* window) : window_(window), job_(window) {}

ToolOpening::~ToolOpening() {
  if (window_) window_->setEnabled(true);
}

void ToolOpening::Show() {
  if (!window_) return;
  window_->setEnabled(false);
  {
    // The memory the window is painted into is put in place before it is shown, a piece at a
    // time with events let run between: its first paint, with every child to draw, would
    // otherwise pay for every page of it too.
    ui::PaintMemory memory(window_);
    events_.Step(true);
    while (memory.Prepare(kPaintMemoryPiece)) events_.Step();
  }
  modForms::ShowOwnedByMain(window_);
  awaitingPaint_ = true;
  events_.Step(true);
}

void ToolOpening::Step() {
  if (!window_) return;
  // Until the window system has shown the window (and it has been painted, in the same pass), the
  // events run at every step: the first paint, the longest, then comes after a short step rather
  // than after a step's worth of the list.
  events_.Step(AwaitingPaint());
}

bool ToolOpening::Due() const { return AwaitingPaint() || events_.Due(); }

bool ToolOpening::AwaitingPaint() const {
  if (!awaitingPaint_ || !window_ || !window_->isVisible()) return false;
  const QWindow* handle = window_->windowHandle();
  return handle && !handle->isExposed();
}

bool ToolOpening::Closing() const { return !window_ || ui::CloseWaiting(window_); }
