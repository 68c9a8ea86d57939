/*
 * Keeps one hidden host widget whose CommonDialog member carries the settings into a file dialog
 * and the chosen path back out. dlgMain creates the host on first use, and both ShowOpen and
 * ShowSave go through Show, which copies the properties into a request for the dialog service.
 * Unload deletes the host and the dialog in it, so a reference taken from dlgMain must not be used
 * afterwards.
 */
#include "shell/frmCommonDialog.h"

#include <QPointer>

#include "platform/ui/Pointer.h"
#include "platform/ui/Twips.h"
#include "platform/ui/UiService.h"
#include "shell/RuntimeError.h"

namespace {
QPointer<frmCommonDialog> g_host;
}

frmCommonDialog::frmCommonDialog(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {
  Form_Load();
}

void frmCommonDialog::Form_Load() {
  Guard("frmCommonDialog.Form_Load", [&] {
    // Never shown: it only gives the dialogs a place a quarter of the screen in.
    setVisible(false);
    // qMax keeps the size at one pixel or more where a single twip rounds to zero.
    setGeometry(ui::TwipsToPixelsX(ui::ScreenWidthTwips() / 4), ui::TwipsToPixelsY(ui::ScreenHeightTwips() / 4),
                qMax(1, ui::TwipsToPixelsX(1)), qMax(1, ui::TwipsToPixelsY(1)));
  });
}

void frmCommonDialog::Form_Activate() {
  // The command that opens a dialog may hold a busy pointer; the dialog needs the normal one.
  Guard("frmCommonDialog.Form_Activate", [&] { ui::SetScreenMousePointer(ui::vbDefault); });
}

CommonDialog& frmCommonDialog::dlgMain() {
  if (!g_host) g_host = new frmCommonDialog();
  return g_host->dialog_;
}

frmCommonDialog* frmCommonDialog::Form() { return g_host; }

void frmCommonDialog::Unload() {
  frmCommonDialog* host = g_host;
  g_host = nullptr;
  delete host;
}

void CommonDialog::ShowOpen() { Show(false); }
void CommonDialog::ShowSave() { Show(true); }

void CommonDialog::Show(bool save) {
  if (frmCommonDialog* host = frmCommonDialog::Form()) host->Form_Activate();
  ui::FileRequest r;
  r.caption = DialogTitle;
  r.initialDir = InitDir;
  r.fileName = FileName;
  r.filter = Filter;
  r.filterIndex = FilterIndex;
  r.save = save;
  r.overwritePrompt = (Flags & cdlOFNOverwritePrompt) != 0;
  QStringList chosen = ui::Ui().File(r);
  if (chosen.isEmpty()) {
    if (CancelError) RaiseError(cdlCancel, "Cancel was selected.");
    return;
  }
  // Just the first path is taken, even if the service returns several.
  FileName = chosen.first();
}
