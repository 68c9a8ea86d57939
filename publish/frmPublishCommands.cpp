// The publish window's commands and links.
#include "publish/frmPublish.h"

void frmPublish::mnuPublish_Click() {}
void frmPublish::urlDestinationDirectory_Click() {}
void frmPublish::urlExplore_BeforeJump(bool& Cancel) { Cancel = true; }
void frmPublish::urlUpdate_BeforeJump(bool& Cancel) { Cancel = true; }
void frmPublish::urlView_Click(bool& Cancel) { Cancel = true; }
void frmPublish::urlBackground_BeforeJump(bool& Cancel) { Cancel = true; }
bool frmPublish::Publish() { return false; }
bool frmPublish::UpdateThumbs() { return false; }
