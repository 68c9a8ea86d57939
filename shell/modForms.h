#pragma once
// The bargain between the main window and the windows it opens: while a tool window, a manager
// or the settings dialog is open the main window is disabled and its "Status" panel names the
// tool; when it closes the main window is enabled again, the panel says so and the main window
// gets the focus back.

#include <QString>
#include <functional>

class QWidget;

namespace modForms {

// Writes the status phrase and disables the main window.
void EnterToolMode(const QString& sStatus);
// Enables the main window, writes the status phrase and gives the main window the focus; a main
// window that cannot take the focus is no failure.
void ExitToolMode(const QString& sStatus);
// Enables the main window and gives it the focus, as ExitToolMode without a status phrase.
void GiveBackMainForm();
// Shows a window modeless, owned by the main window (it stays in front of it).
void ShowOwnedByMain(QWidget* form);
// The step every opening of a window passes just before the window goes on the screen (a tool
// window's show, the editor's, a modal viewer's): the opening is part done, its owner held.
void BeforeShowing(QWidget* form);
// For tests: `fault` is called at BeforeShowing with the window, and may raise; nullptr for none.
void SetShowingFaultForTests(std::function<void(QWidget*)> fault);

}  // namespace modForms
