// The main view's own events: the image view's pop-up menu, its mouse, tooltip and readouts,
// and the thumbnails' highlighting.
#include "browser/frmLumora.h"

void frmLumora::mnuPopUpFullScreen_Click() {}
void frmLumora::mnuPopUpImageNormal_Click() {}
void frmLumora::mnuPopUpImageFit_Click() {}
void frmLumora::mnuPopUpImageZoom_Click() {}
void frmLumora::mnuPopUpImagePan_Click() {}
void frmLumora::mnuPopUpImageMagnifier_Click() {}
