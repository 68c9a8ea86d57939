// The editor's side of the histogram window: opening it at entry when "Histogram" "On" says so,
// the "Histogram" button that shows and hides it, and a fresh chart after every change of the
// picture while it is shown.

#include "platform/imaging/ImageView.h"
#include "platform/ui/Owner.h"
#include "platform/ui/Toolbar.h"
#include "shell/RuntimeError.h"
#include "shell/modRegistry.h"
#include "viewedit/frmEdit.h"
#include "viewedit/frmHistogram.h"

void frmEdit::ImgXEdit_Changed() {
  Guard("frmEdit.ImgXEdit_Changed", [&] {
    if (!frmHistogram::IsLoaded() || !frmHistogram::Form()->isVisible()) return;
    // Inside a brush step every painted pixel is a change: the step fills the chart once at its end.
    if (changedBatch_ > 0) {
      histogramPending_ = true;
      return;
    }
    frmHistogram::Form()->LoadHistogram();
  });
}

// Shown modeless, owned by the editor, above the other windows, without taking the activation.
void frmEdit::ShowHistogramWindow() {
  frmHistogram* h = frmHistogram::Form();
  ui::SetOwnerWindow(h, this);
  if (!h->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) h->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  h->show();
  h->raise();
  tolTop->Button("Histogram")->SetValue(1);
}

void frmEdit::ToggleHistogramWindow() {
  const bool shown = frmHistogram::IsLoaded() && frmHistogram::Form()->isVisible();
  if (shown) frmHistogram::Form()->hide();
  else ShowHistogramWindow();
  SetRegistry("Histogram", "On", shown ? "False" : "True");
}
