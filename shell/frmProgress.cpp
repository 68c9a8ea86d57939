// Minimal placeholder until the progress window is built.
#include "shell/frmProgress.h"

frmProgress::frmProgress(QWidget* parent) : QWidget(parent) {}
void frmProgress::Entry(QWidget*, const QString&, bool, bool) {}
frmProgress* frmProgress::Form() { return nullptr; }
void frmProgress::SetValue(int) {}
void frmProgress::Unload() {}
