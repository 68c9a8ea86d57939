// The report viewer: a row of commands over a pane that shows one page.

#include "platform/print/ReportViewer.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "platform/error/RuntimeError.h"
#include "platform/print/PrintOutput.h"
#include "platform/print/PreviewPane.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/Twips.h"
#include "platform/ui/UiService.h"

namespace print {

namespace {
constexpr int kGap = 8;  // pixels around the page in the pane
// Must stay in rising order: UserZoom takes the first entry above the current scale or the last
// one below it.
const int kPresets[] = {25, 50, 75, 100, 150, 200, 400};
}  // namespace

// The count is asked of the viewer on each call, so it follows SetPages; the object must not
// outlive its viewer.
int ReportPages::Count() const { return viewer_->Document().PageCount(); }

// The pane's content: the current page, painted from its records at the zoom's scale.
class ReportCanvas : public QWidget {
 public:
  explicit ReportCanvas(ReportViewer* viewer) : QWidget(nullptr), viewer_(viewer) {
    // Qt does not clear the background of an opaque widget, so paintEvent has to fill the whole
    // area itself, even without a page.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
  }
  QRectF PageRect() const {
    const double ppi = viewer_->ShownPixelsPerInch();
    const QSizeF paper = Paper();
    const QSizeF size(paper.width() * ppi, paper.height() * ppi);
    // The page is centred across the canvas but keeps the gap at the left: with a canvas 1000
    // wide, a page of 700 starts at 150, while one of 990 starts at 8 instead of 5.
    return QRectF(std::max<double>(kGap, (width() - size.width()) / 2), kGap, size.width(), size.height());
  }
  QSizeF Paper() const {
    const int page = viewer_->CurrentPage();
    return page > 0 ? viewer_->Document().Page(page).paper : QSizeF();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), ui::FromOleColor(ui::SysColorAppWorkspace));
    const int page = viewer_->CurrentPage();
    if (page < 1 || Paper().isEmpty()) return;
    const QRectF r = PageRect();
    p.fillRect(r.translated(3, 3), Qt::darkGray);
    viewer_->Document().PaintPage(p, page, r);
  }

 private:
  ReportViewer* viewer_;
};

void ReportViewer::SetStatus(const QString& text) {
  status_->setText(text);
  status_->setVisible(!text.isEmpty());
}

QString ReportViewer::Status() const { return status_->text(); }

bool ReportViewer::IsZoomCode(int code) {
  return code == ZoomWholePage || code == ZoomPageWidth || (code >= ZoomMinPercent && code <= ZoomMaxPercent);
}

ReportViewer::ReportViewer(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QWidget(this);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(4, 2, 4, 2);
  auto button = [&](const QString& text, const QString& tip) {
    auto* b = new QToolButton(bar);
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    // The commands take no focus, so after a click the keys still go to the canvas.
    b->setFocusPolicy(Qt::NoFocus);
    row->addWidget(b);
    return b;
  };
  print_ = button(QStringLiteral("Print..."), QStringLiteral("Print"));
  first_ = button(QStringLiteral("|<"), QStringLiteral("First Page"));
  previous_ = button(QStringLiteral("<"), QStringLiteral("Previous Page"));
  pageLabel_ = new QLabel(bar);
  row->addWidget(pageLabel_);
  next_ = button(QStringLiteral(">"), QStringLiteral("Next Page"));
  last_ = button(QStringLiteral(">|"), QStringLiteral("Last Page"));
  zoomBox_ = new QComboBox(bar);
  zoomBox_->setFocusPolicy(Qt::NoFocus);
  zoomBox_->addItem(QStringLiteral("Whole Page"), int(ZoomWholePage));
  zoomBox_->addItem(QStringLiteral("Page Width"), int(ZoomPageWidth));
  for (int p : kPresets) zoomBox_->addItem(QString::number(p) + QStringLiteral("%"), p);
  row->addWidget(zoomBox_);
  status_ = new QLabel(bar);
  status_->setTextFormat(Qt::PlainText);
  status_->setVisible(false);
  row->addSpacing(8);
  row->addWidget(status_);
  row->addStretch(1);
  layout->addWidget(bar);

  scroll_ = new QScrollArea(this);
  // Relayout sizes the canvas itself; the scroll area must not stretch it to the pane.
  scroll_->setWidgetResizable(false);
  scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  canvas_ = new ReportCanvas(this);
  // The canvas was made without a parent; from here the scroll area owns it.
  scroll_->setWidget(canvas_);
  layout->addWidget(scroll_, 1);
  setFocusProxy(canvas_);
  // The filter sees keys and wheel turns before the scroll area does, which would otherwise scroll
  // on Page Down instead of turning the page.
  for (QObject* o : {static_cast<QObject*>(scroll_), static_cast<QObject*>(scroll_->viewport()),
                     static_cast<QObject*>(canvas_), static_cast<QObject*>(this)})
    o->installEventFilter(this);

  connect(first_, &QToolButton::clicked, this, [this] { SetCurrentPage(1); });
  // The buttons and keys limit the number themselves, because SetCurrentPage raises an error for a
  // page out of range.
  connect(previous_, &QToolButton::clicked, this, [this] { SetCurrentPage(std::max(1, page_ - 1)); });
  connect(next_, &QToolButton::clicked, this, [this] { SetCurrentPage(std::min(doc_.PageCount(), page_ + 1)); });
  connect(last_, &QToolButton::clicked, this, [this] { SetCurrentPage(doc_.PageCount()); });
  connect(print_, &QToolButton::clicked, this, [this] {
    // An exception must not travel out of a slot into Qt's event loop, so a failed print ends here
    // as a message.
    try {
      PrintReport();
    } catch (const std::exception& e) {
      ui::MsgBox(QStringLiteral("Printing failed.\r\n") + QString::fromStdString(e.what()), ui::Buttons::OK,
                 ui::Icon::Exclamation);
    }
  });
  connect(zoomBox_, &QComboBox::activated, this, [this](int index) {
    // While SyncControls fills the box, its changes must not come back as a zoom chosen by the
    // user.
    if (!syncing_) SetViewerZoom(int16_t(zoomBox_->itemData(index).toInt()));
  });
  SyncControls();
}

ReportViewer::~ReportViewer() = default;

void ReportViewer::SetViewerZoom(int16_t code) {
  if (!IsZoomCode(code)) RaiseError(errInvalidPropertyValue);
  // Setting the code already in use ends here, so ZoomChanged is sent for real changes only. It is
  // sent last, when the layout and the controls already match the new code.
  if (code == zoom_) return;
  zoom_ = code;
  Relayout();
  SyncControls();
  emit ZoomChanged();
}

void ReportViewer::SetPages(PreviewDocument pages) {
  doc_ = std::move(pages);
  // Page 0 stands for no pages; the layout and painting code test for it before they ask for a
  // page.
  page_ = doc_.PageCount() > 0 ? 1 : 0;
  Relayout();
  SyncControls();
}

void ReportViewer::SetCurrentPage(int page) {
  // Without pages any number is ignored rather than refused.
  if (doc_.PageCount() == 0) return;
  if (page < 1 || page > doc_.PageCount()) RaiseError(errInvalidPropertyValue);
  if (page == page_) return;
  page_ = page;
  Relayout();
  SyncControls();
  // A newly shown page starts at its top, however far the last one was scrolled.
  scroll_->verticalScrollBar()->setValue(0);
}

double ReportViewer::ShownPixelsPerInch() const {
  if (page_ < 1) return 0;
  const QSizeF paper = doc_.Page(page_).paper;
  if (paper.isEmpty()) return 0;
  // This is the pane's size as if no scroll bars were shown, so the scale does not jump when a bar
  // comes or goes.
  const QSize pane = scroll_->maximumViewportSize();
  // Room for the vertical bar is always set aside: a pane 1000 wide with a bar of 14 leaves 1000 -
  // 16 - 14 = 970, so a page 8.5 inches wide is shown at about 114 pixels per inch in the page
  // width view.
  const double w = std::max(1, pane.width() - 2 * kGap - scroll_->verticalScrollBar()->sizeHint().width());
  const double h = std::max(1, pane.height() - 2 * kGap);
  switch (zoom_) {
    case ZoomWholePage: {
      // The same page rectangle the print window's pane gives one whole page.
      const std::vector<QRectF> r = PaneLayout(QSizeF(pane), paper, ZoomWholePage, 1, 1);
      return r.empty() ? std::min(w / paper.width(), h / paper.height()) : r[0].width() / paper.width();
    }
    case ZoomPageWidth:
      return w / paper.width();
    default:
      // On a screen of 96 dots per inch, code 150 gives 144 pixels per inch.
      return logicalDpiX() * zoom_ / 100.0;
  }
}

int ReportViewer::PercentNow() const {
  const double ppi = ShownPixelsPerInch();
  // Turns the shown scale back into a percentage, whichever code produced it: 144 on a screen of
  // 96 gives 150. Without a page it answers 100.
  return ppi > 0 ? int(std::lround(ppi / logicalDpiX() * 100)) : 100;
}

void ReportViewer::UserZoom(bool in) {
  // Steps start from the percentage really shown, so they also work from the whole page and page
  // width codes. At 110 percent, zooming in gives 150 and zooming out gives 100; below the
  // smallest preset, zooming out ends at the whole page.
  const int now = PercentNow();
  int code = zoom_;
  if (in) {
    code = kPresets[std::size(kPresets) - 1];
    for (int p : kPresets)
      if (p > now) {
        code = p;
        break;
      }
  } else {
    code = ZoomWholePage;
    for (int p : kPresets)
      if (p < now) code = p;
  }
  SetViewerZoom(int16_t(code));
}

void ReportViewer::Relayout() {
  const double ppi = ShownPixelsPerInch();
  QSize size = scroll_->maximumViewportSize();
  if (page_ > 0 && ppi > 0) {
    const QSizeF paper = doc_.Page(page_).paper;
    // The canvas holds at least the page and a gap on both sides: 8.5 by 11 inches at 96 pixels
    // per inch needs 832 by 1072. It is widened to fill the pane, less the vertical bar outside
    // the whole page view, and only the whole page view also fills the height.
    size = QSize(std::max(size.width() - (zoom_ == ZoomWholePage ? 0 : scroll_->verticalScrollBar()->sizeHint().width()),
                          int(std::ceil(paper.width() * ppi)) + 2 * kGap),
                 std::max(zoom_ == ZoomWholePage ? size.height() : 0, int(std::ceil(paper.height() * ppi)) + 2 * kGap));
  }
  canvas_->resize(size);
  // Turning to a page of the same size leaves the canvas size alone, so the repaint has to be
  // asked for.
  canvas_->update();
}

void ReportViewer::SyncControls() {
  syncing_ = true;
  const int count = doc_.PageCount();
  pageLabel_->setText(count > 0 ? QStringLiteral("Page %1 of %2").arg(page_).arg(count) : QString());
  first_->setEnabled(page_ > 1);
  previous_->setEnabled(page_ > 1);
  next_->setEnabled(page_ < count);
  last_->setEnabled(page_ < count);
  print_->setEnabled(count > 0);
  int index = zoomBox_->findData(int(zoom_));
  if (index < 0) {
    // A code missing from the list, such as 120 set by the host window, gets an entry of its own,
    // which stays in the list for later use.
    zoomBox_->addItem(QString::number(zoom_) + QStringLiteral("%"), int(zoom_));
    index = zoomBox_->count() - 1;
  }
  zoomBox_->setCurrentIndex(index);
  syncing_ = false;
}

void ReportViewer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The scale can depend on the pane, so it is worked out anew; the zoom code stays, and no
  // ZoomChanged is sent.
  Relayout();
}

bool ReportViewer::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* k = static_cast<QKeyEvent*>(event);
      const int count = doc_.PageCount();
      // Returning true uses the event up; leaving the switch hands it on to its usual receiver, as
      // happens to these keys when there are no pages.
      if (count == 0) break;
      switch (k->key()) {
        case Qt::Key_PageDown: SetCurrentPage(std::min(count, page_ + 1)); return true;
        case Qt::Key_PageUp: SetCurrentPage(std::max(1, page_ - 1)); return true;
        case Qt::Key_Home:
          // Home and End without Ctrl are passed on.
          if (k->modifiers() & Qt::ControlModifier) {
            SetCurrentPage(1);
            return true;
          }
          break;
        case Qt::Key_End:
          if (k->modifiers() & Qt::ControlModifier) {
            SetCurrentPage(count);
            return true;
          }
          break;
        case Qt::Key_Plus:
        // The equals key counts as well, so that zooming in needs no Shift on keyboards where plus
        // shares that key.
        case Qt::Key_Equal: UserZoom(true); return true;
        case Qt::Key_Minus: UserZoom(false); return true;
        default: break;
      }
      break;
    }
    case QEvent::KeyRelease: {
      auto* k = static_cast<QKeyEvent*>(event);
      // A held key may send repeated releases; only the final one is reported.
      if (k->isAutoRepeat()) break;
      // One report per release, from whichever part had the focus.
      if (watched == this || watched == canvas_ || watched == scroll_ || watched == scroll_->viewport()) {
        // An unused key event climbs from the canvas to its parents, which have this filter too.
        // While the canvas has the focus, it alone reports the release.
        if (watched != canvas_ && canvas_->hasFocus()) break;
        emit KeyUp(int16_t(ui::VirtualKeyCode(k)), int16_t(ui::ShiftMask(k->modifiers())));
        return true;
      }
      break;
    }
    case QEvent::Wheel: {
      auto* w = static_cast<QWheelEvent*>(event);
      const int dy = w->angleDelta().y();
      // A purely sideways turn is not handled here.
      if (dy == 0) break;
      if (w->modifiers() & Qt::ControlModifier) {
        UserZoom(dy > 0);
        return true;
      }
      // In the whole-page view the wheel turns the pages; otherwise it scrolls the page.
      if (zoom_ == ZoomWholePage && doc_.PageCount() > 0) {
        // One wheel event turns one page, whatever its size. At the first or last page the limit
        // gives the same page again, and the event is still used up.
        SetCurrentPage(std::clamp(page_ + (dy > 0 ? -1 : 1), 1, doc_.PageCount()));
        return true;
      }
      break;
    }
    default: break;
  }
  return QWidget::eventFilter(watched, event);
}

bool ReportViewer::PrintReport() {
  if (doc_.PageCount() == 0) return false;
  QPrinter printer(QPrinter::HighResolution);
  printer.setFullPage(true);
  const QSizeF paper = doc_.Page(1).paper;
  // The first page's paper serves for the whole job. Its width and height are passed as they are
  // and the orientation stays portrait, so a wide page is simply wide paper and is not turned
  // twice.
  printer.setPageSize(QPageSize(paper, QPageSize::Inch, QString(), QPageSize::FuzzyMatch));
  printer.setPageOrientation(QPageLayout::Portrait);
  // With no default printer the dialog starts on PDF output, which PrintTo then writes through the
  // file sink.
  if (QPrinterInfo::defaultPrinter().isNull()) printer.setOutputFormat(QPrinter::PdfFormat);
  ui::PrinterDialogRequest request;
  request.printer = &printer;
  request.firstPage = 1;
  request.lastPage = doc_.PageCount();
  if (!ui::Ui().PrinterDialog(request)) return false;
  PrintTo(printer);
  return true;
}

namespace {
// The printer values of a report's pages: its own paper, no margins (the pages hold their own).
PrintJobSettings JobOf(const PreviewDocument& doc, int dotsPerInch) {
  // Needs at least one page, since the paper is read from page 1; both callers test for that.
  PrintJobSettings s;
  s.paper = QPageSize(doc.Page(1).paper, QPageSize::Inch, QString(), QPageSize::FuzzyMatch);
  s.orientation = 0;
  s.dotsPerInch = dotsPerInch;
  for (double& m : s.marginsTwips) m = 0;
  return s;
}

void PrintPagesToPdf(const PreviewDocument& doc, const QString& path, int dotsPerInch) {
  if (doc.PageCount() == 0) return;
  PrintJobSettings s = JobOf(doc, dotsPerInch);
  s.outputFile = path;
  // If Append or End raises, the sink's destructor clears up and an earlier file at the path stays
  // as it was.
  PdfSink sink(s);
  sink.Append(doc);
  sink.End();
}
}  // namespace

void ReportViewer::PrintToPdf(const QString& path, int dotsPerInch) const { PrintPagesToPdf(doc_, path, dotsPerInch); }

void ReportViewer::PrintTo(QPrinter& printer) const {
  const int dpi = printer.resolution() > 0 ? printer.resolution() : 600;
  // The pages chosen in the print dialog, else all of them.
  PreviewDocument chosen;
  // A first page of 0 means no range was set; a last page of 0 means up to the end of the
  // document.
  const bool range = printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0;
  if (range) chosen = doc_.Pages(printer.fromPage(), printer.toPage() > 0 ? printer.toPage() : doc_.PageCount());
  const PreviewDocument& doc = range ? chosen : doc_;
  if (doc.PageCount() == 0) return;
  // PDF output goes by file name and needs no queue; the remaining values are read only for a CUPS
  // job.
  if (printer.outputFormat() == QPrinter::PdfFormat) {
    PrintPagesToPdf(doc, printer.outputFileName(), dpi);
    return;
  }
  PrintJobSettings s = JobOf(doc, dpi);
  s.queue = printer.printerName();
  s.color = printer.colorMode() == QPrinter::Color;
  s.copies = std::max(1, printer.copyCount());
  SendToQueue(doc, s, window()->windowTitle());
}

}  // namespace print
