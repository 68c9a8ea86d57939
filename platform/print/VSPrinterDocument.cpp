// The document half of the print and preview control: the document's pages, drawing on them, and
// the pane that paints only the pages in view and lets the user page and zoom.

#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "platform/error/RuntimeError.h"
#include "platform/print/PreviewDocument.h"
#include "platform/print/PreviewPane.h"
#include "platform/print/VSPrinter.h"
#include "platform/ui/Twips.h"

namespace print {

namespace {
constexpr double kTwipsPerInch = 1440.0;
}

void VSPrinter::SetUpPane() {
  TextFont = font();
  TextFont.setPointSizeF(10);
  setFocusPolicy(Qt::ClickFocus);
  scroll_ = new QScrollBar(Qt::Vertical, this);
  // Keys reach keyPressEvent only while the control has the focus, so the bar must not take it
  // when clicked.
  scroll_->setFocusPolicy(Qt::NoFocus);
  // valueChanged also fires when SyncScroll sets the range or value. The flag lets only the user's
  // moves through to UserPage, which would otherwise emit AfterUserPage for moves made by code.
  connect(scroll_, &QScrollBar::valueChanged, this, [this](int v) {
    if (!settingScroll_) UserPage(v);
  });
  SyncScroll();
}

int32_t VSPrinter::PageCount() const { return doc_->PageCount(); }

void VSPrinter::ClearDocument() {
  doc_->Clear();
  previewPage_ = 1;
  SyncScroll();
  update();
}

void VSPrinter::StartDoc() {
  // Twips become inches here: portrait Letter is 612 points wide, so 12240 twips, so 8.5 inches.
  doc_->Start(QSizeF(PageWidth() / kTwipsPerInch, PageHeight() / kTwipsPerInch));
  previewPage_ = 1;
  SyncScroll();
  update();
}

// The view stays on its page and no repaint is asked for here; Refresh paints at once.
void VSPrinter::NewPage() {
  doc_->NewPage();
  SyncScroll();
}

void VSPrinter::EndDoc() {
  doc_->End();
  SyncScroll();
  update();
}

void VSPrinter::Refresh() {
  // Paints now, so a long drawing run shows each page as it is finished.
  repaint();
}

void VSPrinter::SetPreviewPage(int32_t page) {
  // An empty document still accepts page 1, the value previewPage_ rests at.
  const int32_t last = std::max(1, PageCount());
  if (page < 1 || page > last) RaiseError(errInvalidPropertyValue);
  previewPage_ = page;
  SyncScroll();
  update();
}

int32_t VSPrinter::PreviewPagesShown() const { return PagesShownFor(zoomMode_); }

void VSPrinter::ReopenPage(int32_t page, bool) { doc_->Reopen(page); }

void VSPrinter::ClosePage() { doc_->Close(); }

void VSPrinter::BlankPage(int32_t page) { doc_->BlankPage(page); }

void VSPrinter::PrepareDrawing() {
  if (doc_->OpenPage() == 0) RaiseError(errInvalidCall);
}

double VSPrinter::AreaLeft() const { return MarginLeft(); }
double VSPrinter::AreaTop() const { return MarginTop(); }
// Measured from the paper's left edge: portrait Letter with a 1440 margin gives 12240 - 1440 =
// 10800.
double VSPrinter::AreaRight() const { return PageWidth() - MarginRight(); }
double VSPrinter::AreaBottom() const { return PageHeight() - MarginBottom(); }

// Takes two corners, unlike the text boxes, which take a corner and a size.
void VSPrinter::DrawRectangle(double left, double top, double right, double bottom) {
  const QRectF r(QPointF(left / kTwipsPerInch, top / kTwipsPerInch),
                 QPointF(right / kTwipsPerInch, bottom / kTwipsPerInch));
  doc_->AddRectangle(r, ui::FromOleColor(FillColor));
}

double VSPrinter::LengthInches(const QString& text) {
  static const QRegularExpression re(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?([eE][-+]?[0-9]+)?in$"));
  if (!re.match(text).hasMatch()) RaiseError(errInvalidPropertyValue);
  bool ok = false;
  const double v = text.chopped(2).toDouble(&ok);
  // The pattern lets through numbers too large for a double, such as "1e999in"; the conversion
  // refuses them.
  if (!ok) RaiseError(errInvalidPropertyValue);
  return v;
}

void VSPrinter::DrawTextBox(const QString& text, const QString& left, const QString& top,
                            const QString& width, const QString& height, bool, bool, bool) {
  const QRectF box(LengthInches(left), LengthInches(top), LengthInches(width), LengthInches(height));
  doc_->AddText(text, box, TextFont);
}

void VSPrinter::SyncScroll() {
  if (!scroll_) return;
  settingScroll_ = true;
  const int count = std::max(1, PageCount());
  // The range goes first, since the bar clamps a value to the range it has at that moment.
  scroll_->setRange(1, count);
  scroll_->setPageStep(PreviewPagesShown());
  scroll_->setSingleStep(1);
  scroll_->setValue(previewPage_);
  scroll_->setVisible(PageCount() > PreviewPagesShown());
  settingScroll_ = false;
}

// Paging past either end stops at the end: from page 4 of 5 with 2 shown, page down asks for 6 and
// gets 5.
void VSPrinter::UserPage(int32_t page) {
  const int32_t clamped = std::clamp(page, 1, std::max(1, PageCount()));
  if (clamped == previewPage_) {
    // The bar may stand elsewhere than the view, so it is put back even though no page changed.
    SyncScroll();
    return;
  }
  previewPage_ = clamped;
  SyncScroll();
  update();
  emit AfterUserPage();
}

void VSPrinter::UserZoom(bool in) {
  const int32_t next = NextZoom(zoomMode_, in);
  if (next == zoomMode_) return;
  zoomMode_ = next;
  SyncScroll();
  update();
  emit AfterUserZoom();
}

void VSPrinter::resizeEvent(QResizeEvent*) {
  const int w = scroll_->sizeHint().width();
  scroll_->setGeometry(width() - w, 0, w, height());
}

void VSPrinter::wheelEvent(QWheelEvent* event) {
  const int dy = event->angleDelta().y();
  if (dy == 0) return;
  // Only the sign of the turn counts: each event moves one zoom step or one paneful, however large
  // its delta.
  if (event->modifiers() & Qt::ControlModifier)
    UserZoom(dy > 0);
  else
    UserPage(previewPage_ + (dy > 0 ? -1 : 1) * PreviewPagesShown());
  event->accept();
}

void VSPrinter::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_PageDown:
      UserPage(previewPage_ + PreviewPagesShown());
      break;
    case Qt::Key_PageUp:
      UserPage(previewPage_ - PreviewPagesShown());
      break;
    case Qt::Key_Home:
      UserPage(1);
      break;
    case Qt::Key_End:
      // With no pages this passes 0, which UserPage raises to 1.
      UserPage(PageCount());
      break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      UserZoom(true);
      break;
    case Qt::Key_Minus:
      UserZoom(false);
      break;
    default:
      QWidget::keyPressEvent(event);
      // Leaves before accept, so that the base class decides whether the key goes on to the
      // parent.
      return;
  }
  event->accept();
}

void VSPrinter::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The constructor sets WA_OpaquePaintEvent, so Qt clears nothing beforehand and this fill must
  // cover the whole widget.
  p.fillRect(rect(), ui::FromOleColor(ui::SysColorAppWorkspace));
  if (PageCount() == 0) return;
  QSizeF pane = size();
  if (scroll_->isVisible()) pane.rwidth() -= scroll_->width();
  // Page 1's paper sets the layout for every page in view, which is why an empty document has to
  // return first.
  const QSizeF paper = doc_->Page(1).paper;
  const std::vector<QRectF> rects = PaneLayout(pane, paper, zoomMode_, previewPage_, PageCount());
  // Only the pages in view are painted.
  for (size_t i = 0; i < rects.size(); ++i) {
    // Rectangles follow page order from the first page shown: with previewPage_ 3, index 1 is page
    // 4.
    const int page = previewPage_ + static_cast<int>(i);
    // The shadow is painted before its page, so that the page covers all but a 3-pixel strip at
    // the right and bottom.
    p.fillRect(rects[i].translated(3, 3), Qt::darkGray);
    doc_->PaintPage(p, page, rects[i]);
  }
}

}  // namespace print
