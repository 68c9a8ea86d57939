#include "rename/frmRename.h"

frmRename::frmRename() : ToolWindow(9000, 6000) {}

void frmRename::Entry() { Open({"Rename mode  ", "Rename exited  "}); }
