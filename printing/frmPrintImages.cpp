#include "printing/frmPrintImages.h"

frmPrintImages::frmPrintImages() : ToolWindow(9000, 6000, OnClose::Hide) {}

void frmPrintImages::Entry() { Open({"Print mode  ", "Print exited  "}); }
