#include "platform/imaging/ImageView.h"

#include <QAccessible>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/ui/KeyCodes.h"
#include "platform/ui/SliceDeleter.h"
#include "platform/ui/Twips.h"

namespace imaging {
namespace {

// From a hundredth (a 12-megapixel photo in a few dozen pixels) to a thousandfold (single
// pixels as large blocks for retouching).
constexpr double kMinZoom = 0.01;
constexpr double kMaxZoom = 1000.0;
constexpr int kLoupeSize = 180;

}  // namespace

// Made without a parent and then given it: a parent that is disabled passes its state on as the
// view is parented, and only a view already made answers that through its own changeEvent.
ImageView::ImageView(QWidget* parent) : QWidget(nullptr) {
  if (parent) setParent(parent);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  image_.SetProgressHandler([this](int percent, const QString& task, bool& cancel) {
    emit Progress(percent, task, cancel);
  });
  image_.SetChangedHandler([this] { PictureChanged(); });
  image_.SetPixelsChangedHandler([this](const QRect& r) { PixelsChanged(r); });
  image_.SetReducedSizeHandler([this](const QSize& picture) {
    const QSize size = ReducedSize(ComputeLayout(picture), picture);
    return size.width() < picture.width() && size.height() < picture.height() ? size : QSize();
  });
}

// A view of a whole picture (a thumbnail, a fitted image) never scrolls: its bars are made the
// first time a zoomed picture needs them, so that a grid of thousands of views makes none.
QScrollBar* ImageView::Bar(Qt::Orientation orientation) {
  QScrollBar*& bar = orientation == Qt::Horizontal ? hbar_ : vbar_;
  if (bar) return bar;
  bar = new QScrollBar(orientation, this);
  double ImageView::*scroll = orientation == Qt::Horizontal ? &ImageView::scrollX_ : &ImageView::scrollY_;
  connect(bar, &QScrollBar::valueChanged, this, [this, scroll](int v) {
    if (syncingBars_) return;
    const Layout l = ComputeLayout();
    this->*scroll = v / l.zoom;
    update();
  });
  return bar;
}

// A view looks the same enabled or not, so a change of it paints nothing. Its window is disabled
// while a long operation runs, which reaches every one of a grid's thousands of views (and each
// view made meanwhile): the base class would repaint each view in sight as the window comes back,
// and build each view's accessible interface to report the change, which is left to a time when
// assistive technology is listening.
void ImageView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange && !QAccessible::isActive()) return;
  QWidget::changeEvent(event);
}

ImageView::~ImageView() {
  image_.SetProgressHandler({});
  image_.SetChangedHandler({});
  image_.SetPixelsChangedHandler({});
  image_.SetReducedSizeHandler({});
}

// ---------------------------------------------------------------------------------------------
// Properties

void ImageView::SetAutoZoom(bool on) {
  autoZoom_ = on;
  if (on) scrollX_ = scrollY_ = 0;
  Relayout();
  AskForDetail();
}

double ImageView::ZoomFactor() const { return ComputeLayout().zoom; }

void ImageView::SetZoomFactor(double zoom) {
  if (!(zoom > 0) || !std::isfinite(zoom)) return;
  zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
  autoZoom_ = false;
  Relayout();
  AskForDetail();
}

void ImageView::SetCenterImage(bool on) {
  centerImage_ = on;
  Relayout();
}

void ImageView::SetBorderStyle(int style) {
  borderStyle_ = style;
  Relayout();
}

void ImageView::SetBorderWidth(int width) {
  borderWidth_ = std::clamp(width, 0, 100);
  Relayout();
}

void ImageView::SetBackColor(uint32_t ole) {
  backColor_ = ole;
  update();
}

void ImageView::SetBorderColor(uint32_t ole) {
  borderColor_ = ole;
  update();
}

void ImageView::SetMouseTool(int tool) {
  mouseTool_ = tool;
  panning_ = magnifying_ = false;
  selecting_ = 0;
  UpdateCursor();
}

void ImageView::SetMousePointer(int code) {
  mousePointer_ = code;
  UpdateCursor();
}

void ImageView::SetMouseIcon(const QCursor& icon) {
  mouseIcon_ = icon;
  UpdateCursor();
}

void ImageView::SetScrollX(double x) {
  scrollX_ = x;
  Relayout();
}

void ImageView::SetScrollY(double y) {
  scrollY_ = y;
  Relayout();
}

void ImageView::SetRedraw(bool on) {
  redraw_ = on;
  setUpdatesEnabled(on);
  if (on) update();
}

int ImageView::DisplayOption(char letter) const {
  const int i = letter - 'A';
  return i >= 0 && i < int(displayOptions_.size()) ? displayOptions_[size_t(i)] : 0;
}

void ImageView::SetDisplayOption(char letter, int value) {
  const int i = letter - 'A';
  if (i < 0 || i >= int(displayOptions_.size())) return;
  displayOptions_[size_t(i)] = value;
  update();
}

// ---------------------------------------------------------------------------------------------
// Layout

ImageView::Layout ImageView::ComputeLayout(const QSize& p) const {
  Layout l;
  const int b = Border();
  QRect area = rect().adjusted(b, b, -b, -b);
  if (area.width() < 0) area.setWidth(0);
  if (area.height() < 0) area.setHeight(0);
  l.content = area;
  // The size alone: laying out a parked picture does not bring its pixels back.
  if (p.isEmpty() || area.isEmpty()) {
    l.zoom = autoZoom_ ? 1.0 : zoom_;
    return l;
  }
  const double w = p.width(), h = p.height();
  if (autoZoom_) {
    l.zoom = std::min(area.width() / w, area.height() / h);
  } else {
    l.zoom = zoom_;
    // Scroll bars where the zoomed picture does not fit; one bar can make the other needed.
    const int extent = style() ? style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 16;
    for (int pass = 0; pass < 2; ++pass) {
      l.hbar = w * l.zoom > l.content.width() + 1e-9;
      l.vbar = h * l.zoom > l.content.height() + 1e-9;
      l.content = area.adjusted(0, 0, l.vbar ? -extent : 0, l.hbar ? -extent : 0);
    }
  }
  const double sw = w * l.zoom, sh = h * l.zoom;
  double x, y;
  if (sw <= l.content.width()) x = l.content.left() + (centerImage_ ? (l.content.width() - sw) / 2.0 : 0.0);
  else x = l.content.left() - std::clamp(scrollX_, 0.0, w - l.content.width() / l.zoom) * l.zoom;
  if (sh <= l.content.height()) y = l.content.top() + (centerImage_ ? (l.content.height() - sh) / 2.0 : 0.0);
  else y = l.content.top() - std::clamp(scrollY_, 0.0, h - l.content.height() / l.zoom) * l.zoom;
  l.image = QRectF(x, y, sw, sh);
  return l;
}

QSize ImageView::ReducedSize(const Layout& l, const QSize& picture) const {
  // Reduced pictures are drawn at the device's resolution (a pixel ratio above 1 gets that many
  // more pixels); a picture already the size it is shown at is drawn as it is.
  const qreal dpr = devicePixelRatioF();
  if (picture.isEmpty() || l.image.isEmpty() || !(l.zoom * dpr < 1.0) || DisplayOption('C') == 0) return QSize();
  return QSize(std::max(1, int(std::lround(l.image.width() * dpr))), std::max(1, int(std::lround(l.image.height() * dpr))));
}

void ImageView::ClampScroll(const Layout& l) {
  const QSize p = image_.ShownSize();
  if (p.isEmpty()) {
    scrollX_ = scrollY_ = 0;
    return;
  }
  scrollX_ = l.hbar ? std::clamp(scrollX_, 0.0, p.width() - l.content.width() / l.zoom) : 0.0;
  scrollY_ = l.vbar ? std::clamp(scrollY_, 0.0, p.height() - l.content.height() / l.zoom) : 0.0;
}

void ImageView::Relayout() {
  const Layout l = ComputeLayout();
  ClampScroll(l);
  const int b = Border();
  const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  syncingBars_ = true;
  // Each bar shows what of the zoomed picture lies beyond the content area along its side.
  const auto place = [&](Qt::Orientation o, bool needed, const QRect& at, double image, int content, double scroll) {
    QScrollBar* made = o == Qt::Horizontal ? hbar_ : vbar_;
    if (!needed) {
      if (made) made->hide();
      return;
    }
    QScrollBar* bar = Bar(o);
    bar->setGeometry(at);
    bar->setRange(0, std::max(0, int(std::ceil(image - content))));
    bar->setPageStep(content);
    bar->setSingleStep(std::max(1, content / 20));
    bar->setValue(int(std::lround(scroll * l.zoom)));
    bar->show();
  };
  place(Qt::Horizontal, l.hbar, QRect(b, height() - b - extent, l.content.width(), extent), l.image.width(),
        l.content.width(), scrollX_);
  place(Qt::Vertical, l.vbar, QRect(width() - b - extent, b, extent, l.content.height()), l.image.height(),
        l.content.height(), scrollY_);
  syncingBars_ = false;
  // A new picture starts from the fit as far as a cancelled zoom is concerned; a layout of a
  // picture is noted while what the view holds covers it.
  if (image_.IsEmpty()) held_ = HeldLayout();
  else if (ScaleSuffices(l)) held_ = HeldLayout{autoZoom_, zoom_, scrollX_, scrollY_};
  update();
}

void ImageView::ReturnToHeldLayout() {
  autoZoom_ = held_.autoZoom;
  zoom_ = held_.zoom;
  scrollX_ = held_.scrollX;
  scrollY_ = held_.scrollY;
  Relayout();
}

bool ImageView::PixelsSuffice() const { return !magnifying_ && ScaleSuffices(ComputeLayout()); }

bool ImageView::ScaleSuffices(const Layout& l) const {
  if (!image_.IsStandIn()) return true;
  const QSize held = image_.PictureSize();
  const qreal dpr = devicePixelRatioF();
  // A pixel's worth of slack: the fitted size is not a whole number of pixels.
  return l.image.width() * dpr <= held.width() + 1.0 && l.image.height() * dpr <= held.height() + 1.0;
}

void ImageView::AskForDetail() {
  if (detailAsked_ || PixelsSuffice()) return;
  detailAsked_ = true;
  // From the event loop: a load started by the owner lets events run, which must not happen
  // inside a layout, a resize or a mouse handler of this view.
  QMetaObject::invokeMethod(
      this,
      [this] {
        detailAsked_ = false;
        if (!PixelsSuffice()) emit DetailWanted(!autoZoom_ || magnifying_);
      },
      Qt::QueuedConnection);
}

QRectF ImageView::HeldRect(const QRectF& shown) const {
  const QSize whole = image_.ShownSize(), held = image_.PictureSize();
  if (whole == held || whole.isEmpty()) return shown;
  const double sx = double(held.width()) / whole.width(), sy = double(held.height()) / whole.height();
  return QRectF(shown.left() * sx, shown.top() * sy, shown.width() * sx, shown.height() * sy);
}

ColorObject ImageView::ShownPixel(int x, int y) const {
  const QSize whole = image_.ShownSize(), held = image_.PictureSize();
  if (x < 0 || y < 0 || x >= whole.width() || y >= whole.height() ||
      !ScaleSuffices(ComputeLayout()))
    throw ImagingError(QStringLiteral("Invalid procedure call or argument"));
  const int hx = std::min(held.width() - 1, int(int64_t(x) * held.width() / whole.width()));
  const int hy = std::min(held.height() - 1, int(int64_t(y) * held.height() / whole.height()));
  return image_.ImageInfo().GetPixel(hx, hy);
}

void ImageView::ForgetScaledCopy() {
  scaled_ = QImage();
  scaledKey_ = 0;
  damage_ = QRect();
}

void ImageView::Park(const PackedPicture& packed) {
  // The reduced copy may share the pixels (a picture shown at its own size): it goes too.
  ForgetScaledCopy();
  image_.Park(packed);
}

void ImageView::Dismiss() {
  hide();
  // Disabled on its own account, so that while it waits to be deleted it is passed over when its
  // window is disabled and enabled again (as the window is around every long operation). Marked
  // so directly: setEnabled would also tell the view and its children of the change and look
  // for a focus and a cursor to move, all for a hidden view about to go, and a grid lets go of
  // thousands at once. What setEnabled(false) leaves is the same: disabled, and kept so when the
  // window is enabled.
  setAttribute(Qt::WA_ForceDisabled);
  setAttribute(Qt::WA_Disabled);
  // A grid lets go of thousands of views at once: they are deleted, with their pictures, a slice
  // at a time between passes of events (those of the next grid's load too), so that the window
  // goes on answering while they go. Giving back each picture here would cost as much again,
  // all before the next grid's first pass of events.
  ui::DeleteInSlices(this);
}

void ImageView::PictureChanged() {
  ForgetScaledCopy();
  Relayout();
  AskForDetail();
  emit Changed();
}

QRectF ImageView::ImageRect() const { return image_.IsEmpty() ? QRectF() : ComputeLayout().image; }

QPointF ImageView::ViewToImage(const QPointF& viewPoint) const {
  const Layout l = ComputeLayout();
  if (image_.IsEmpty() || l.zoom <= 0) return QPointF();
  return QPointF((viewPoint.x() - l.image.left()) / l.zoom, (viewPoint.y() - l.image.top()) / l.zoom);
}

void ImageView::ZoomAt(const QPointF& viewPoint, double factor) {
  if (image_.IsEmpty()) return;
  const Layout before = ComputeLayout();
  const QPointF p = ViewToImage(viewPoint);
  const double z = std::clamp(before.zoom * factor, kMinZoom, kMaxZoom);
  autoZoom_ = false;
  zoom_ = z;
  // Keep the clicked image point under the mouse.
  scrollX_ = p.x() - (viewPoint.x() - before.content.left()) / z;
  scrollY_ = p.y() - (viewPoint.y() - before.content.top()) / z;
  Relayout();
  AskForDetail();
}

void ImageView::UpdateCursor() {
  switch (mouseTool_) {
    case kToolPan: setCursor(panning_ ? Qt::ClosedHandCursor : Qt::OpenHandCursor); break;
    case kToolZoom: setCursor(Qt::CrossCursor); break;
    case kToolMagnifier: setCursor(magnifying_ ? Qt::BlankCursor : Qt::CrossCursor); break;
    default:
      if (mousePointer_ == 99) setCursor(mouseIcon_);
      else unsetCursor();
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// Events

void ImageView::resizeEvent(QResizeEvent*) {
  Relayout();
  AskForDetail();
}

void ImageView::paintEvent(QPaintEvent*) {
  const QRect damage = std::exchange(damage_, QRect());
  QPainter painter(this);
  const Layout l = ComputeLayout();
  const int b = Border();
  const QRect inside = rect().adjusted(b, b, -b, -b);
  if (b > 0)
    for (const QRect& r : QRegion(rect()).subtracted(inside)) painter.fillRect(r, ui::FromOleColor(borderColor_));
  const QImage& p = image_.Picture();
  if (p.isNull() || l.content.isEmpty()) {
    painter.fillRect(inside, ui::FromOleColor(backColor_));
    return;
  }
  const bool smooth = DisplayOption('C') != 0;
  const qreal dpr = devicePixelRatioF();
  QSize device = ReducedSize(l, image_.ShownSize());
  // A stand-in shown larger than its pixels (until finer ones come) is drawn from them directly,
  // only what is visible, rather than through an enlarged copy of the whole.
  if (device.width() > p.width() || device.height() > p.height()) device = QSize();
  // The picture is opaque (the object holds RGB32): the background goes around it only, as
  // filling a large view under it first cost a load about as much as drawing the picture. Its
  // edges, which may fall between pixels, are filled and then drawn over, as before.
  QRegion background(inside);
  const QRectF drawn = (device.isEmpty() ? l.image : QRectF(l.image.topLeft(), QSizeF(device) / dpr)).intersected(QRectF(l.content));
  const QRect under(QPoint(int(std::ceil(drawn.left())) + 1, int(std::ceil(drawn.top())) + 1),
                    QPoint(int(std::floor(drawn.right())) - 2, int(std::floor(drawn.bottom())) - 2));
  if (under.isValid()) background -= under;
  for (const QRect& r : background) painter.fillRect(r, ui::FromOleColor(backColor_));
  painter.setClipRect(l.content);
  if (!device.isEmpty()) {
    // Reduced display: an area-averaged copy made once per size, not a resample per paint.
    const qint64 key = p.cacheKey() ^ (qint64(device.width()) << 32) ^ qint64(device.height()) << 16;
    // Pixels painted since the copy was made change that part of it alone (every other change
    // of the picture drops the copy).
    if (!damage.isEmpty() && !scaled_.isNull() && scaled_.size() == device) {
      PatchScaled(p, damage);
      scaledKey_ = key;
    }
    if (scaled_.isNull() || scaledKey_ != key || scaled_.size() != device) {
      // The copy a load made while it decoded, when it is of this picture at this size.
      const QImage made = image_.MadeReducedCopy();
      scaled_ = made.size() == device ? made
                                      : p.size() == device ? p
                                                           : p.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      scaled_.setDevicePixelRatio(dpr);
      scaledKey_ = key;
    }
    painter.drawImage(QPointF(l.image.left(), l.image.top()), scaled_);
  } else {
    // 1:1 and enlarged: only the visible part, pixels kept sharp when enlarged.
    const QRectF visible = l.image.intersected(QRectF(l.content));
    const QRectF src((visible.left() - l.image.left()) / l.zoom, (visible.top() - l.image.top()) / l.zoom,
                     visible.width() / l.zoom, visible.height() / l.zoom);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth && l.zoom < 1.0);
    painter.drawImage(visible, p, HeldRect(src));
  }
  PaintSelection(painter, l.image, l.zoom);
  if (magnifying_) {
    // The loupe: twice the shown magnification (at least 2:1) around the mouse.
    const double z = std::max(2.0, l.zoom * 2.0);
    const QPointF at = ViewToImage(magnifierAt_);
    const double half = kLoupeSize / 2.0;
    const QRectF box(magnifierAt_.x() - half, magnifierAt_.y() - half, kLoupeSize, kLoupeSize);
    const QRectF src(at.x() - half / z, at.y() - half / z, kLoupeSize / z, kLoupeSize / z);
    painter.setClipping(false);
    painter.fillRect(box, ui::FromOleColor(backColor_));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QSize whole = image_.ShownSize();
    const QRectF srcClipped = src.intersected(QRectF(0, 0, whole.width(), whole.height()));
    if (!srcClipped.isEmpty()) {
      const QRectF dst(box.left() + (srcClipped.left() - src.left()) * z, box.top() + (srcClipped.top() - src.top()) * z,
                       srcClipped.width() * z, srcClipped.height() * z);
      painter.drawImage(dst, p, HeldRect(srcClipped));
    }
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(box.adjusted(0, 0, -1, -1));
  }
}

void ImageView::mousePressEvent(QMouseEvent* event) {
  const QPointF pos = event->position();
  if (event->button() == Qt::LeftButton) clickPressed_ = true;
  emit MouseDown(ui::ButtonMask(event->button()), ui::ShiftMask(event->modifiers()), pos.x(), pos.y());
  if (event->button() != Qt::LeftButton || image_.IsEmpty()) return;
  switch (mouseTool_) {
    case kToolSelect: SelectPress(pos); break;
    case kToolPan:
      panning_ = true;
      panStart_ = pos;
      panScrollX_ = scrollX_;
      panScrollY_ = scrollY_;
      break;
    case kToolZoom:
      // Click to zoom in, Shift+click to zoom out (the right button opens the caller's menu).
      ZoomAt(pos, (event->modifiers() & Qt::ShiftModifier) ? 0.5 : 2.0);
      break;
    case kToolMagnifier:
      magnifying_ = true;
      magnifierAt_ = pos;
      update();
      AskForDetail();
      break;
    default: break;
  }
  UpdateCursor();
}

void ImageView::mouseMoveEvent(QMouseEvent* event) {
  const QPointF pos = event->position();
  const int buttons = ui::ButtonMask(event->buttons());
  const int shift = ui::ShiftMask(event->modifiers());
  if (panning_) {
    const Layout l = ComputeLayout();
    scrollX_ = panScrollX_ - (pos.x() - panStart_.x()) / l.zoom;
    scrollY_ = panScrollY_ - (pos.y() - panStart_.y()) / l.zoom;
    Relayout();
  } else if (magnifying_) {
    magnifierAt_ = pos;
    update();
  } else if (selecting_ != 0) {
    SelectDrag(pos);
  }
  emit MouseMove(buttons, shift, pos.x(), pos.y());
  if (!image_.IsEmpty()) {
    const QPointF ip = ViewToImage(pos);
    const int x = int(std::floor(ip.x())), y = int(std::floor(ip.y()));
    const QSize p = image_.ShownSize();
    if (x >= 0 && y >= 0 && x < p.width() && y < p.height()) emit MouseMovePixel(buttons, shift, x, y);
  }
}

void ImageView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    panning_ = false;
    if (selecting_ != 0) SelectRelease();
    if (magnifying_) {
      magnifying_ = false;
      update();
    }
    UpdateCursor();
  }
  const QPointF pos = event->position();
  const bool click = event->button() == Qt::LeftButton && clickPressed_ && rect().contains(pos.toPoint());
  if (event->button() == Qt::LeftButton) clickPressed_ = false;
  const QPointer<ImageView> alive(this);
  emit MouseUp(ui::ButtonMask(event->button()), ui::ShiftMask(event->modifiers()), pos.x(), pos.y());
  // Click comes after MouseUp, unless a MouseUp handler has done away with the view.
  if (click && alive) emit Click();
}

void ImageView::wheelEvent(QWheelEvent* event) {
  // Nobody listening: the wheel goes on to the parent, as it did before anybody asked.
  if (!isSignalConnected(QMetaMethod::fromSignal(&ImageView::MouseWheelScroll))) {
    event->ignore();
    return;
  }
  event->accept();
  // 120 eighths of a degree make one notch of a common wheel, and a notch is 3 units; the finer
  // steps of a touchpad add up until they make a unit.
  wheelRest_ += event->angleDelta().y();
  const int amount = wheelRest_ / 40;
  wheelRest_ -= amount * 40;
  if (amount == 0) return;
  emit MouseWheelScroll(amount, ui::ShiftMask(event->modifiers()));
}

}  // namespace imaging
