/*
 * Keeps a paged drawing as lists of records measured in inches, and replays one page at a time
 * into a painter at whatever scale the target rectangle implies. Start or NewPage opens a page,
 * the Add functions append records to it, and PaintPage later maps those records to the target.
 * Pictures are reduced to the pixels their box needs when they are added, and their bytes are
 * counted against a budget. When the count passes the budget, pictures of earlier pages become
 * JPEGs, which PaintPage unpacks again for the paint that needs them. The byte count and the queue
 * of pages holding pixels must change together with the records, so the functions that add, pack,
 * copy or drop pictures update them too.
 */
#include "platform/print/PreviewDocument.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <turbojpeg.h>

#include "platform/error/RuntimeError.h"
#include "platform/imaging/Codec.h"

namespace print {

// The smaller of the two ratios makes the picture touch the box on one axis and leaves equal
// margins on the other. The units may differ, since only the ratio counts: 400 x 200 pixels in a 4
// x 4 inch box give a scale of 0.01, a size of 4 x 2 and a top margin of 1. An empty picture or
// box gives a zero-sized rectangle at the box's centre, which also keeps the division from meeting
// a zero.
QRectF FitCentred(const QSizeF& picture, const QRectF& box) {
  if (picture.isEmpty() || box.isEmpty()) return QRectF(box.center(), QSizeF(0, 0));
  const double s = std::min(box.width() / picture.width(), box.height() / picture.height());
  const QSizeF size(picture.width() * s, picture.height() * s);
  return QRectF(box.left() + (box.width() - size.width()) / 2,
                box.top() + (box.height() - size.height()) / 2, size.width(), size.height());
}

QImage KeptPicture(const QImage& picture, const QSizeF& boxInches, double dotsPerInch) {
  if (picture.isNull()) return QImage();
  // Keep no more pixels than the box shows.
  const QRectF shown = FitCentred(picture.size(), QRectF(QPointF(0, 0), boxInches));
  // Rounded up and at least 1, so a very thin picture keeps a pixel. A 400 x 200 shape in a 4 x 4
  // inch box shows as 4 x 2 inches, which at 192 dots per inch is 768 x 384 pixels.
  const int w = std::max(1, static_cast<int>(std::ceil(shown.width() * dotsPerInch)));
  const int h = std::max(1, static_cast<int>(std::ceil(shown.height() * dotsPerInch)));
  // Scaled down only; a picture already within the limit keeps its own pixels, as enlarging it
  // would cost memory without adding detail.
  QImage kept = picture.width() > w || picture.height() > h
                    ? picture.scaled(w, h, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                    : picture;
  // A failed scaling or conversion leaves a null image here, which AddPicture turns into its
  // out-of-memory error.
  return kept.convertToFormat(QImage::Format_RGB32);
}

QByteArray PackPicture(const QImage& picture, int quality) { return imaging::EncodeJpeg(picture, quality); }

QImage UnpackPicture(const QByteArray& packed, const QSizeF& shown) {
  tjhandle h = tjInitDecompress();
  if (!h) return {};
  int w = 0, ht = 0, sub = 0, space = 0;
  QImage picture;
  const auto* data = reinterpret_cast<const unsigned char*>(packed.constData());
  // The product is taken in 64 bits because two int sizes could overflow before the limit is
  // compared. At four bytes a pixel, 2^28 pixels are already 1 GiB.
  if (tjDecompressHeader3(h, data, static_cast<unsigned long>(packed.size()), &w, &ht, &sub, &space) == 0 && w > 0 &&
      ht > 0 && qint64(w) * ht <= (qint64(1) << 28)) {
    if (!shown.isEmpty()) {
      // Goes from the strongest reduction to the weakest and stops at the first that covers the
      // paint on both axes. A 4000 x 3000 JPEG shown at 900 x 700 fails at 1/8 (500 x 375) and is
      // unpacked at 1/4 (1000 x 750). When none covers it, w and ht keep the full size.
      for (int denom : {8, 4, 2}) {
        const int sw = TJSCALED(w, (tjscalingfactor{1, denom})), sh = TJSCALED(ht, (tjscalingfactor{1, denom}));
        if (sw >= std::ceil(shown.width()) && sh >= std::ceil(shown.height())) {
          w = sw;
          ht = sh;
          break;
        }
      }
    }
    // The decoder picks its reduction from the w and ht passed to it, so the image must be made
    // with the reduced size. BGRX is the byte order of RGB32 in little-endian memory, so no
    // conversion follows.
    picture = QImage(w, ht, QImage::Format_RGB32);
    if (!picture.isNull() && tjDecompress2(h, data, static_cast<unsigned long>(packed.size()), picture.bits(), w,
                                           int(picture.bytesPerLine()), ht, TJPF_BGRX, 0) != 0)
      picture = QImage();
  }
  tjDestroy(h);
  return picture;
}

namespace {

size_t PixelBytes(const QImage& picture) { return picture.isNull() ? 0 : size_t(picture.sizeInBytes()); }

// A kept picture (RGB32) as a JPEG of good quality; empty when it cannot be made.
QByteArray Pack(const QImage& picture) { return imaging::EncodeJpeg(picture, 90, true); }


}  // namespace

// A lower budget takes effect at once; a higher one does not unpack what is already packed.
void PreviewDocument::SetPictureBudget(size_t bytes) {
  pictureBudget_ = bytes;
  KeepWithinBudget();
}

// Each round takes one page out of the queue, whether or not its pictures could be packed, so the
// loop ends. The bytes can therefore stay above the budget when only the open page or pictures
// that must remain pixels are left.
void PreviewDocument::KeepWithinBudget() {
  while (pictureBytes_ > pictureBudget_) {
    // The page drawn longest ago that is not open for drawing.
    auto it = std::find_if(pixelPages_.begin(), pixelPages_.end(), [&](int page) { return page != open_; });
    if (it == pixelPages_.end()) return;
    const int page = *it;
    pixelPages_.erase(it);
    if (page < 1 || page > PageCount()) continue;
    for (PreviewItem& item : pages_[size_t(page - 1)].items) {
      if (item.kind != PreviewItem::Picture || item.picture.isNull()) continue;
      // Only what the pane shows is packed; a picture kept at a printer's resolution is printed
      // from its own pixels.
      const QRectF shown = FitCentred(item.picture.size(), item.box);
      // The box is in inches, so this compares the kept width with the pane's, allowing one pixel
      // for rounding. A picture shown 4 inches wide is packed up to 769 pixels and left as pixels
      // from 770.
      if (shown.width() > 0 && item.picture.width() > std::ceil(shown.width() * PreviewMaxDotsPerInch) + 1) continue;
      QByteArray packed = Pack(item.picture);
      if (packed.isEmpty()) continue;  // kept as pixels
      // Must run while the item still holds its pixels. The subtraction is held at zero because an
      // unsigned count would wrap round to a huge value.
      pictureBytes_ -= std::min(pictureBytes_, PixelBytes(item.picture));
      item.packed = std::move(packed);
      item.packedPixels = item.picture.size();
      item.picture = QImage();
    }
  }
}

void PreviewDocument::Start(QSizeF paperInches) {
  pages_.clear();
  pixelPages_.clear();
  pictureBytes_ = 0;
  paper_ = paperInches;
  pages_.push_back(PreviewPageRecord{paper_, {}});
  open_ = 1;
  started_ = true;
}

// Needs a started document, whereas Reopen works on the pages left after End.
void PreviewDocument::NewPage() {
  if (!started_) RaiseError(errInvalidCall);
  // The pages of a report hold about as many records each: the new page gets room for as many as
  // the one before, so that its records are not moved again and again as it fills.
  const size_t before = pages_.empty() ? 0 : pages_.back().items.size();
  pages_.push_back(PreviewPageRecord{paper_, {}});
  pages_.back().items.reserve(before);
  open_ = PageCount();
}

void PreviewDocument::End() {
  started_ = false;
  open_ = 0;
}

void PreviewDocument::Clear() {
  pages_.clear();
  pixelPages_.clear();
  pictureBytes_ = 0;
  started_ = false;
  open_ = 0;
}

// The copies are numbered from 1 again and the byte count and queue are rebuilt to match: Pages(3,
// 5) of a four-page document gives two pages, numbered 1 and 2. The queue follows page order here,
// not the order of drawing.
PreviewDocument PreviewDocument::Pages(int first, int last) const {
  PreviewDocument d;
  d.pictureBudget_ = pictureBudget_;
  d.paper_ = paper_;
  for (int p = std::max(first, 1); p <= std::min(last, PageCount()); ++p) {
    d.pages_.push_back(pages_[size_t(p - 1)]);
    bool pixels = false;
    for (const PreviewItem& item : d.pages_.back().items) {
      if (item.kind != PreviewItem::Picture || item.picture.isNull()) continue;
      d.pictureBytes_ += PixelBytes(item.picture);
      pixels = true;
    }
    if (pixels) d.pixelPages_.push_back(d.PageCount());
  }
  return d;
}

void PreviewDocument::Reopen(int page) {
  if (page < 1 || page > PageCount()) RaiseError(errInvalidPropertyValue);
  open_ = page;
}

// Uncounts the pictures before the records go. The page also leaves the queue, so that a picture
// drawn on it later queues it afresh at the end.
void PreviewDocument::BlankPage(int page) {
  if (page < 1 || page > PageCount()) return;
  std::vector<PreviewItem>& items = pages_[size_t(page - 1)].items;
  for (const PreviewItem& item : items)
    if (item.kind == PreviewItem::Picture) pictureBytes_ -= std::min(pictureBytes_, PixelBytes(item.picture));
  // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
  std::vector<PreviewItem>().swap(items);
  pixelPages_.erase(std::remove(pixelPages_.begin(), pixelPages_.end(), page), pixelPages_.end());
}

// The reference lasts only until pages_ next grows or is cleared, so it is fetched anew for each
// record.
PreviewPageRecord& PreviewDocument::OpenRecord() {
  if (open_ < 1 || open_ > PageCount()) RaiseError(errInvalidCall);
  return pages_[open_ - 1];
}

void PreviewDocument::AddRectangle(const QRectF& inches, const QColor& fill) {
  PreviewPageRecord& r = OpenRecord();
  PreviewItem it;
  it.kind = PreviewItem::Rectangle;
  it.box = inches.normalized();
  it.fill = fill;
  r.items.push_back(std::move(it));
}

void PreviewDocument::AddPicture(const QImage& picture, const QRectF& inches, const QColor& fill,
                                 double dotsPerInch) {
  PreviewPageRecord& r = OpenRecord();
  PreviewItem it;
  it.kind = PreviewItem::Picture;
  it.box = inches.normalized();
  it.fill = fill;
  if (!picture.isNull()) {
    // Made before the record is appended, so a throw leaves the page and the byte count as they
    // were.
    it.picture = KeptPicture(picture, it.box.size(), dotsPerInch);
    // No memory for the kept picture: the drawing fails rather than leave the box empty unsaid.
    if (it.picture.isNull()) throw imaging::ImagingError(QString::fromLatin1(imaging::errors::kNoMemory));
  }
  // Read before the move, which empties the item's picture.
  const size_t bytes = PixelBytes(it.picture);
  r.items.push_back(std::move(it));
  if (bytes == 0) return;
  pictureBytes_ += bytes;
  // A page is queued once, at its first picture. One that was packed and then reopened for another
  // picture joins again at the end.
  if (std::find(pixelPages_.begin(), pixelPages_.end(), open_) == pixelPages_.end()) pixelPages_.push_back(open_);
  KeepWithinBudget();
}

void PreviewDocument::AddPackedPicture(const QByteArray& jpeg, const QSize& pixels, const QRectF& inches,
                                       const QColor& fill, const QImage& shown) {
  PreviewPageRecord& r = OpenRecord();
  PreviewItem it;
  it.kind = PreviewItem::Picture;
  it.box = inches.normalized();
  it.fill = fill;
  if (!jpeg.isEmpty() && !pixels.isEmpty()) {
    it.packed = jpeg;
    it.packedPixels = pixels;
    it.shownPicture = shown;
  }
  r.items.push_back(std::move(it));
}

void PreviewDocument::AddText(const QString& text, const QRectF& inches, const QFont& font) {
  PreviewPageRecord& r = OpenRecord();
  PreviewItem it;
  it.kind = PreviewItem::Text;
  it.box = inches.normalized();
  it.text = text;
  it.font = font;
  r.items.push_back(std::move(it));
}

// An alignment of 0 marks AddText's elided, bottom-centred style in PaintPage, so a caller's 0 is
// stored as left and vertically centred instead.
void PreviewDocument::AddTextLine(const QString& text, const QRectF& inches, const QFont& font, int align) {
  OpenRecord().items.emplace_back(inches.normalized(), text, font,
                                  align == 0 ? int(Qt::AlignLeft | Qt::AlignVCenter) : align);
}

void PreviewDocument::PaintPage(QPainter& p, int page, const QRectF& target) const {
  const PreviewPageRecord& r = Page(page);
  p.save();
  p.fillRect(target, Qt::white);
  if (r.paper.isEmpty()) {
    p.restore();
    return;
  }
  // Target units per inch of paper, separately for each axis; a page without a size has returned
  // by now, so neither division meets a zero.
  const double sx = target.width() / r.paper.width();
  const double sy = target.height() / r.paper.height();
  auto map = [&](const QRectF& in) {
    return QRectF(target.left() + in.left() * sx, target.top() + in.top() * sy, in.width() * sx,
                  in.height() * sy);
  };
  p.setClipRect(target);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  for (const PreviewItem& it : r.items) {
    const QRectF box = map(it.box);
    switch (it.kind) {
      case PreviewItem::Rectangle:
        p.fillRect(box, it.fill);
        break;
      case PreviewItem::Picture:
        p.fillRect(box, it.fill);
        if (!it.picture.isNull()) {
          p.drawImage(FitCentred(it.picture.size(), box), it.picture);
        } else if (!it.packed.isEmpty()) {
          // Only as many pixels as the paint shows are unpacked.
          const QSizeF shown = it.packedPixels.isEmpty()
                                   ? QSizeF()
                                   : p.combinedTransform().mapRect(FitCentred(it.packedPixels, box)).size();
          // The pane's own picture where it holds what the paint shows: a picture packed at a
          // printer's resolution is many megabytes, too long to unpack for a paint of the pane.
          const QSize small = it.shownPicture.size();
          // The size shown is in device pixels, with the painter's own transform included, so a
          // zoomed painter asks for more detail. One pixel of slack absorbs rounding: a
          // 768-pixel-wide copy serves paints up to 769 wide.
          if (!it.shownPicture.isNull() && !shown.isEmpty() && shown.width() <= small.width() + 1 &&
              shown.height() <= small.height() + 1) {
            p.drawImage(FitCentred(small, box), it.shownPicture);
            break;
          }
          const QImage unpacked = UnpackPicture(it.packed, shown);
          if (!unpacked.isNull()) p.drawImage(FitCentred(unpacked.size(), box), unpacked);
        }
        break;
      case PreviewItem::Text: {
        QFont f = it.font;
        // The font's size is in points of the paper: scale it with the page.
        const double px = f.pointSizeF() > 0 ? f.pointSizeF() / 72.0 * sy : 10.0 / 72.0 * sy;
        // At 96 target units per inch a 12-point font becomes 12 / 72 * 96 = 16 pixels. A font
        // sized in pixels reports no point size and is drawn as 10 points. Text under one pixel is
        // left out.
        if (px < 1) break;
        f.setPixelSize(std::max(1, static_cast<int>(std::lround(px))));
        p.setFont(f);
        p.setPen(Qt::black);
        const QFontMetricsF fm(f);
        // Plain text: no mnemonic, markup or tab handling.
        const QString shown = it.align != 0 ? it.text : fm.elidedText(it.text, Qt::ElideMiddle, box.width());
        const int flags = it.align != 0 ? it.align : int(Qt::AlignHCenter | Qt::AlignBottom);
        p.save();
        // Intersected with the page's clip, so that a box reaching past the paper does not draw
        // outside the target; the inner restore brings the page's clip back for the next record.
        p.setClipRect(box, Qt::IntersectClip);
        p.drawText(box, flags | Qt::TextSingleLine, shown);
        p.restore();
        break;
      }
    }
  }
  p.restore();
}

}  // namespace print
