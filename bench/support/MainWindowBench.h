#pragma once
// The main window for benchmarks: opened as start-up leaves it on a folder, every file selected,
// and one whole thumbnail grid timed.

class frmLumora;
class QString;

namespace imaging_bench {

// Before the application object is made: the offscreen platform (unless one is set) and private
// settings and data folders under `config`.
void PrepareEnvironment(const QString& config);
// After it: the program's own folder under `config`, the main window's closing not ending the
// program, and the settings of an installed copy.
void PrepareProgram(const QString& config);

// The main window as start-up leaves it, showing dir (ending in "/").
frmLumora* OpenWindow(const QString& dir);
// Selects every file of the window's list.
void SelectAll(frmLumora* f);
// Seconds for one whole grid of every file in the window's folder (the grid before is then let go,
// as the program's event loop does after the command); -1 when a thumbnail is missing.
double GridRun(frmLumora* f);
// Unloads the main window, if loaded.
void UnloadWindow();

}  // namespace imaging_bench
