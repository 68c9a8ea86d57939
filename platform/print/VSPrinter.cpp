// The print and preview control as a widget: the pane's zoom mode and the document's discarding.

#include "platform/print/VSPrinter.h"

#include <QPainter>
#include <QPrinter>

#include "platform/error/RuntimeError.h"
#include "platform/ui/Twips.h"

namespace print {

VSPrinter::VSPrinter(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The control starts on the system's default queue (a PDF file when there is none).
  SetDeviceName(QString());
}

VSPrinter::~VSPrinter() = default;

void VSPrinter::SetZoomMode(int32_t mode) {
  if (mode < 0) RaiseError(errInvalidPropertyValue);
  zoomMode_ = mode;
}

void VSPrinter::ClearDocument() {
  pageCount_ = 0;
  update();
}

void VSPrinter::paintEvent(QPaintEvent*) {
  // Without a document the pane shows its empty background.
  QPainter p(this);
  p.fillRect(rect(), ui::FromOleColor(ui::SysColorAppWorkspace));
}

}  // namespace print
