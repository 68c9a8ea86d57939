// Minimal placeholder until the About window is built.
#include "shell/frmAbout.h"

frmAbout::frmAbout(QWidget* parent) : QDialog(parent) {}
void frmAbout::Entry(bool) {}
bool frmAbout::IsVisible() { return false; }
void frmAbout::AddStatusDot() {}
void frmAbout::Unload() {}
