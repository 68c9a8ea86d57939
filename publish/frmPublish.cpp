#include "publish/frmPublish.h"

frmPublish::frmPublish() : ToolWindow(9000, 6000) {}

void frmPublish::Entry() { Open({"Publish mode  ", "Publish exited  "}); }
