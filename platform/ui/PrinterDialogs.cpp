// The real page setup and print dialogs of the dialog service: Qt's dialogs on the given printer.

#include <QPageSetupDialog>
#include <QPrintDialog>
#include <algorithm>

#include "platform/ui/UiService.h"

namespace ui {

bool QtUiService::PrinterDialog(const PrinterDialogRequest& request) {
  if (!request.printer) return false;
  QWidget* parent = DialogParent();
  if (request.pageSetup) {
    QPageSetupDialog dlg(request.printer, parent);
    return dlg.exec() == QDialog::Accepted;
  }
  QPrintDialog dlg(request.printer, parent);
  if (request.lastPage > 0) {
    dlg.setMinMax(std::max(1, request.firstPage), request.lastPage);
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, true);
  }
  return dlg.exec() == QDialog::Accepted;
}

}  // namespace ui
