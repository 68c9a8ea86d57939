#pragma once
// Start-up: clears outdated settings, takes the command line, finds the working directories,
// writes the "About" values and hands over to the main window.

#include <QString>
#include <QStringList>

namespace modStartup {

// The program's entry point after the application object exists. The command line is the
// program's arguments joined by blanks: the whole of it is one path. When it returns, the main
// window is shown and enabled and the program is driven by its events.
void Main(const QString& commandLine);

// Clears every section but "Registration" when the stored settings version differs.
void PurgeRegistry(int16_t version);

void GetDirs();
void SetAuthor();
void FindGoodStartupDir();
// Fills the main window's Favorites menu from the section "Favorite Directories".
void RestoreFavorites();
// Builds the main toolbar: 22 buttons, only "OpenDir", "Favorites" and "LumoraSettings" enabled.
void SetToolBar();
// Sets up the main image view and the thumbnail template, and the main view's mouse tool from
// "Main"/"Cursor".
void SetImgX();
// Places the main window from the "Main" section (first run: 93 % of the screen, centred) and
// sets its window state; a position beyond the screen moves it to 0, 0.
void PlaceMainWindow();

// Stores "Main"/"Last File" and "Main"/"Directory" from a command line (quotes removed,
// blanks trimmed); a text without a "/" stores nothing.
void TakeCommandLine(const QString& commandLine);

// The command line as one text from the program's arguments.
QString JoinArguments(const QStringList& arguments);

inline constexpr const char* AboutVersion = "v2-1-04";
inline constexpr const char* AboutEmail = "support@torvane-consulting.example";
inline constexpr const char* AboutWebPage = "https://www.torvane-consulting.example/lumora/";

}  // namespace modStartup
