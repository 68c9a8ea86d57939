// The print window's Preview command and the preview control's page, zoom and error events: the
// window hands the drawing run its inputs (printing/PreviewRender).
#include <QLabel>
#include <QPushButton>

#include "platform/grid/SGGrid.h"
#include "platform/print/VSPrinter.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ColorPicker.h"
#include "platform/ui/StatusBar.h"
#include "printing/PreviewRender.h"
#include "printing/frmPrintImages.h"
#include "shell/RuntimeError.h"
#include "shell/modGlobals.h"

// Each preview event builds a new RunWindow here and hands it to PreviewRender. Colours and check
// boxes go in as callbacks, and the pages and centring offsets as pointers to the form's own
// fields, so a run reads their current values. Both refer to this window, so a RunWindow must not
// outlive it.
PreviewRender::RunWindow frmPrintImages::PreviewRunWindow() {
  PreviewRender::RunWindow w;
  PreviewRender::Inputs& in = w.inputs;
  in.control = vspPreview;
  in.view = ImgXPreview;
  in.directory = CurrentDirectory;
  in.pageBackground = [this] { return uint32_t(cpkPageBackground->PickedColor()); };
  in.printBackground = [this] { return uint32_t(cpkPrintBackground->PickedColor()); };
  in.rotateBestFit = [this] { return chkRotateImageForBestFit->Value() == 1; };
  in.showFilename = [this] { return chkShowFilename->Value() == 1; };
  w.owner = this;
  w.pages = &TemplatePages;
  w.centerOffsetX = &dCenterOffsetX;
  w.centerOffsetY = &dCenterOffsetY;
  w.status = [this](const QString& text) { staStatus->SetPanelText("Status", text); };
  w.focusGrid = [this] { sggPrintImages->SetFocus(); };
  w.focusWindow = [this] { activateWindow(); };
  return w;
}

void frmPrintImages::cmdPreview_Click() {
  Guard("frmPrintImages.cmdPreview_Click", [&] {
    // Cleared before the run, so a change flagged while it is going on is not wiped out at the
    // end.
    bSettingsChanged = false;
    PreviewRender::RunWindow w = PreviewRunWindow();
    lblPagesGenerated->setText(PreviewRender::Preview(w, [this] { return Template(); }));
  });
}

void frmPrintImages::vspPreview_AfterUserPage() {
  PreviewRender::RunWindow w = PreviewRunWindow();
  // No Template callback is passed, so turning a page uses the pages and offsets of the last
  // layout.
  PreviewRender::RunPreview(w, "frmPrintImages.vspPreview_AfterUserPage");
}

void frmPrintImages::vspPreview_AfterUserZoom() {
  Guard("frmPrintImages.vspPreview_AfterUserZoom", [&] {
    PreviewRender::RunWindow w = PreviewRunWindow();
    PreviewRender::ZoomChanged(w, "frmPrintImages.vspPreview_AfterUserZoom");
  });
}

void frmPrintImages::vspPreview_Error() {
  // The flag is shared with the loading of the print list, which clears it at the start and tests
  // it before each file.
  Guard("frmPrintImages.vspPreview_Error", [&] { CancelRequested = true; });
}
