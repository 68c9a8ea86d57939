#pragma once
// The main window for benchmarks: opened as start-up leaves it on a folder, every file selected,
// and one whole thumbnail grid timed.

#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "platform/ui/Application.h"

class frmLumora;
class QString;

namespace imaging_bench {

// Before the application object is made: the offscreen platform (unless one is set) and private
// settings and data folders under `config`.
void PrepareEnvironment(const QString& config);
// After it: the program's own folder under `config`, the main window's closing not ending the
// program, and the settings of an installed copy.
void PrepareProgram(const QString& config);

// The program as a bench runs it, for as long as this lives: a settings folder of its own,
// prepared before and after the program's own application object is made, as it runs.
class BenchProgram {
 public:
  BenchProgram(int& argc, char** argv);
  BenchProgram(const BenchProgram&) = delete;
  BenchProgram& operator=(const BenchProgram&) = delete;

 private:
  QTemporaryDir config_;
  std::unique_ptr<ui::Application> app_;
};

// The main window as start-up leaves it, showing dir (ending in "/").
frmLumora* OpenWindow(const QString& dir);
// Selects every file of the window's list (nothing to do when they all are).
void SelectAll(frmLumora* f);
// The views of a grid replaced go a slice at a time between passes of the program's event loop,
// after the new grid is on screen: runs that loop until they are gone, so that each run pays for
// what it let go and no run is made beside a pile of earlier views.
void RunEventsUntilViewsLetGoAreGone();
// Seconds for one whole grid of every file in the window's folder, with the grid before let go
// as the program's event loop does after the command; -1 when a thumbnail is missing.
double GridRun(frmLumora* f);
// Unloads the main window, if loaded.
void UnloadWindow();
// The main window on a folder `dir` (ending in "/") of one photograph, "photo.jpg" holding
// `jpeg`, selected and shown in its view, the editor's save questions off; nullptr when the file
// could not be written.
frmLumora* OpenWindowOnPhoto(const QString& dir, const QByteArray& jpeg);
// Runs the program's event loop until `done` holds. The thread sleeps while no event is due, as
// the program's own loop does while the user looks: a loop that spun instead would leave it, at
// the next command, with none of the scheduler's credit that a waiting program has, and its
// pauses would be the bench's own.
void RunEventsUntil(const std::function<bool()>& done);

}  // namespace imaging_bench
