#pragma once
// Module globals shared by the whole program. They live on the user-interface thread only.

#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>
#include <cstdint>
#include <functional>

class clsTooltip;

struct SelectedFile {
  QString FileName;     // name without directory
  int16_t Index = 0;    // thumbnail number for highlighted thumbnails, else a running ordinal
};

namespace modGlobals {
inline constexpr int SettingsVersion = 9;
inline constexpr const char* ProgramKey = "Software\\Torvane Consulting\\Lumora\\";
}  // namespace modGlobals

// The directory being browsed; always ends in one "/".
extern QString CurrentDirectory;
// The folder the program writes its own files to (the wallpaper bitmap), ending in "/".
extern QString WindowsDirectory;
// 1-based: element 0 stays empty. Rebuilt only by modViews::UpdateSelected.
extern QVector<SelectedFile> SelectedFiles;
// The one cancel flag of every long operation.
extern bool CancelRequested;
extern int ThumbnailCount;
extern bool ImageLoaded;
extern clsTooltip* SharedTooltip;
extern double ZoomWindowMagnification;

// The main window, set by the main window itself when it is created (nullptr before and after),
// so that shared windows and tool windows can disable, enable and focus it without knowing it.
// Held weakly: a main window destroyed by a path that forgot to clear it reads as none.
extern QPointer<QWidget> MainForm;
// Writes a phrase to the main window's "Status" panel; the main window installs the writer.
extern std::function<void(const QString&)> StatusTextHandler;
// Writes through StatusTextHandler; nothing when no main window has installed one.
void SetStatusText(const QString& sText);

// The program's title ("Lumora") and its own directory (qualified, ending in "/").
QString AppTitle();
QString AppPath();
// Tests point the program's directory somewhere else.
void SetAppPathForTesting(const QString& path);

// Lets pending window events run (the long-operation protocol's step after each item).
void DoEvents();
