#pragma once
// Module globals shared by the whole program. They live on the user-interface thread only.

#include <QString>
#include <QVector>
#include <cstdint>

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

// The program's title ("Lumora") and its own directory (qualified, ending in "/").
QString AppTitle();
QString AppPath();
// Tests point the program's directory somewhere else.
void SetAppPathForTesting(const QString& path);

// Lets pending window events run (the long-operation protocol's step after each item).
void DoEvents();
