#pragma once
// The program's own worker threads run below its user-interface thread.
//
// On a machine whose every core is busy (a compile, a render beside the program), a worker at the
// user-interface thread's priority takes its full share of a core beside it: the windows then wait
// for a core while the workers run ahead of them, and every pass of events comes late by that
// wait. A worker a few steps nicer still has every core the machine leaves idle, and the user-
// interface thread, which needs a core only now and then, gets one when it asks.
//
// A thread so lowered must never hold a lock across its work that the user-interface thread
// takes: that thread would then wait for a worker that waits longer for a core than it does (the
// two priorities inverted). The workers' hand-overs (the ordered pipeline, the filters' bands, the
// cut's walks, the pictures decoded ahead) hold their locks for short steps of constant time
// only, and a wait of the user-interface thread for a worker's result lets its events run.

#include <functional>
#include <memory>

class QThreadPool;

namespace os {

// How much nicer than the user-interface thread a worker is: on a core shared with it and with
// one more busy thread, the user-interface thread gets three times the worker's time.
constexpr int kWorkerNiceness = 5;

// Puts the calling thread kWorkerNiceness below the user-interface thread (the process's main
// thread), once per thread: later calls cost a test of a thread-local flag. Every worker of the
// program calls it before its work. It never raises a thread, and never lowers the main thread
// (a task that the calling thread works itself, as Qt's blocking maps do, is not lowered there).
void LowerThisThread();

// Whether the calling thread is the process's main thread, the user-interface thread.
bool OnMainThread();

// The nice value of the calling thread.
int ThisThreadNiceness();

// The pool for the program's own tasks run on Qt's pools (a slide decoded ahead, a page's
// drawing compressed, a folder flushed): Qt's global pool also works for the user-interface
// thread itself (the bands of a large picture converted or scaled), whose threads must not be
// lowered. Its tasks call LowerThisThread first.
QThreadPool& WorkerPool();
// Runs `work` on WorkerPool, lowered.
void RunLowered(std::function<void()> work);

// Destroys what `held` holds on WorkerPool, lowered. A block is freed into the heap it came from,
// under that heap's lock: the user-interface thread freeing what a worker made would take the
// worker's lock, and wait for the worker holding it, which on a busy machine may get no core for
// a long while. A picture of hundreds of megabytes also takes longer to free than the user waits.
template <class Held>
void LetGoOnWorker(Held held) {
  RunLowered([box = std::make_shared<Held>(std::move(held))]() mutable { box.reset(); });
}

// A pool of the same kind for one sort of work that must not queue behind the others (the
// filters' bands): a thread a core, kept a while between batches. Never destroyed, as tasks may
// still run at the program's end, after the statics.
QThreadPool* NewWorkerPool();

// Works items 0..count-1, each once, on the calling thread and on up to `helpers` tasks of pool
// (lowered), and returns once all are worked. The calling thread takes every item no helper has
// begun, so it waits only for the items a helper is in the middle of, never for a helper that has
// not had a core yet; a helper that starts once every item is taken returns without touching
// anything of the caller's. The first exception of an item's work is thrown here once every
// item has ended; the items not begun by then are not worked.
void WorkTogether(QThreadPool& pool, int helpers, int count, const std::function<void(int)>& work);

}  // namespace os
