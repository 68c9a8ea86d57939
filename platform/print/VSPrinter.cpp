// The print and preview control as a widget: construction and the pane's zoom mode.

#include "platform/print/VSPrinter.h"

#include <QPainter>
#include <QPrinter>

#include "platform/error/RuntimeError.h"
#include "platform/print/PreviewDocument.h"
#include "platform/print/PreviewPane.h"
#include "platform/print/PrintOutput.h"
#include "platform/ui/Twips.h"

namespace print {

VSPrinter::VSPrinter(QWidget* parent)
    : QWidget(parent), doc_(std::make_unique<PreviewDocument>()) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The control starts on the system's default queue (a PDF file when there is none).
  SetDeviceName(QString());
  SetUpPane();
}

VSPrinter::~VSPrinter() = default;

void VSPrinter::SetZoomMode(int32_t mode) {
  if (!IsPreviewZoom(mode)) RaiseError(errInvalidPropertyValue);
  zoomMode_ = mode;
  SyncScroll();
  update();
}

}  // namespace print
