#include "exiflist/frmList.h"

frmList::frmList() : ToolWindow(9000, 6000) {}

void frmList::Entry() { Open({"List mode  ", "List exited  "}); }
