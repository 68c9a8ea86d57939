#pragma once
// The document of the print and preview control: a list of page records. A page is its paper size
// and what was drawn on it, in drawing order; a blank page costs nothing but its size. Pictures are
// kept with no more pixels than the pane's largest zoom shows, so a long document of drawn pages
// stays small; and once the pictures held as pixels outgrow the document's budget, those of the
// pages drawn longest ago (never the open page; only pictures kept at the pane's resolution) are
// packed as JPEGs, so that paging through a thousand drawn pages holds a bounded amount of
// memory. Painting replays one page's records into any rectangle, scaled, unpacking packed
// pictures for that paint only.

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <cstddef>
#include <deque>
#include <vector>

class QPainter;

namespace print {

// The pane's largest zoom shows a page at this many pixels per inch; a kept picture never has
// more pixels than its box shows at it.
inline constexpr double PreviewMaxDotsPerInch = 192;

struct PreviewItem {
  enum Kind { Rectangle, Picture, Text };
  Kind kind = Rectangle;
  QRectF box;       // inches from the paper's top-left corner
  QColor fill;      // Rectangle and Picture: the box's background
  QImage picture;   // Picture
  QByteArray packed;  // Picture: the picture as a JPEG once the document packed it (see below)
  QSize packedPixels;  // Picture: the size of the packed picture in pixels
  // Picture, packed at a printer's resolution: the same picture at the pane's resolution, which a
  // paint that shows no more pixels than it holds draws instead of unpacking the large one.
  QImage shownPicture;
  QString text;     // Text, shown as plain text
  QFont font;       // Text; its point size is in points of the paper
  int align = 0;    // Text: 0 bottom-centred and elided; else Qt alignment flags, one line, cut at the box

  PreviewItem() = default;
  // A text record made in place: a report makes thousands, and a default font costs a look-up
  // of the application's font before it is replaced.
  PreviewItem(const QRectF& inches, const QString& line, const QFont& lineFont, int alignment)
      : kind(Text), box(inches), text(line), font(lineFont), align(alignment) {}
  PreviewItem(const PreviewItem&) = default;
  PreviewItem& operator=(const PreviewItem&) = default;
  // Moved without throwing (QFont has no move of its own; its copy only counts a reference), so
  // that a page's growing list of records moves them instead of copying every one.
  PreviewItem(PreviewItem&&) noexcept = default;
  PreviewItem& operator=(PreviewItem&&) noexcept = default;
};

struct PreviewPageRecord {
  QSizeF paper;  // inches
  std::vector<PreviewItem> items;
};

class PreviewDocument {
 public:
  // A new document of one page of this paper, open for drawing.
  void Start(QSizeF paperInches);
  // One more page of the same paper, open for drawing.
  void NewPage();
  // Ends the document: its pages stay and can be reopened.
  void End();
  void Clear();

  int PageCount() const { return static_cast<int>(pages_.size()); }
  // The page open for drawing (from 1), 0 when none is.
  int OpenPage() const { return open_; }
  bool Started() const { return started_; }
  // Reopens page `page` (from 1) for drawing; raises 380 when there is no such page.
  void Reopen(int page);
  void Close() { open_ = 0; }
  // Gives back what was drawn on page `page` (from 1): it is blank again, its paper kept; nothing
  // for a page that is not there.
  void BlankPage(int page);

  // Drawing on the open page; each raises 5 when no page is open.
  void AddRectangle(const QRectF& inches, const QColor& fill);
  // The picture within the box keeping its shape, centred, on the box filled with `fill`; it
  // keeps no more pixels than the box holds at `dotsPerInch`. Throws imaging::ImagingError
  // (errors::kNoMemory) when there is no memory for the picture kept, and nothing is added.
  void AddPicture(const QImage& picture, const QRectF& inches, const QColor& fill,
                  double dotsPerInch = PreviewMaxDotsPerInch);
  // A picture packed as a JPEG already (of `pixels` pixels, as KeptPicture keeps it for the box),
  // drawn as AddPicture draws it; it is kept packed and costs no pixel budget. `shown`, when
  // given, is the picture kept for the box at PreviewMaxDotsPerInch: the pane paints it, and only
  // a paint finer than it (a print) unpacks the JPEG.
  void AddPackedPicture(const QByteArray& jpeg, const QSize& pixels, const QRectF& inches, const QColor& fill,
                        const QImage& shown = QImage());
  // The text as plain text, bottom-centred in the box, elided when too long.
  void AddText(const QString& text, const QRectF& inches, const QFont& font);
  // One line of plain text placed by `align` (Qt alignment flags) in the box and cut at its
  // edges, never elided: a report's cells, whose lines are broken by their layout.
  void AddTextLine(const QString& text, const QRectF& inches, const QFont& font, int align);

  const PreviewPageRecord& Page(int page) const { return pages_.at(page - 1); }
  // A closed document of pages first..last (from 1, held to the pages there are) of this one,
  // their records as they are.
  PreviewDocument Pages(int first, int last) const;

  // The most bytes of pictures held as pixels before older pages' pictures are packed.
  static constexpr size_t kDefaultPictureBudget = 128u * 1024 * 1024;
  void SetPictureBudget(size_t bytes);
  // The bytes of pictures now held as pixels.
  size_t PictureBytes() const { return pictureBytes_; }

  // Paints page `page` (from 1) into `target`, the paper's rectangle on the painter's device:
  // white paper, then the page's records in drawing order.
  void PaintPage(QPainter& p, int page, const QRectF& target) const;

 private:
  PreviewPageRecord& OpenRecord();
  // Packs the pictures of the pages drawn longest ago until the pixels fit the budget.
  void KeepWithinBudget();
  std::vector<PreviewPageRecord> pages_;
  std::deque<int> pixelPages_;  // pages holding pictures as pixels, in the order they got them
  size_t pictureBytes_ = 0;
  size_t pictureBudget_ = kDefaultPictureBudget;
  QSizeF paper_;
  int open_ = 0;
  bool started_ = false;
};

// Where a picture of this size lands in a box: fitted inside, shape kept, centred.
QRectF FitCentred(const QSizeF& picture, const QRectF& box);

// The picture as a page record keeps it in a box of this size (inches): with no more pixels than
// the box holds at `dotsPerInch` (scaled down smoothly, shape kept), as RGB32.
QImage KeptPicture(const QImage& picture, const QSizeF& boxInches, double dotsPerInch);

// A picture packed as a JPEG (4:2:0) of this quality; empty when it cannot be made.
QByteArray PackPicture(const QImage& picture, int quality);
// A packed picture unpacked (null when it cannot be, or would hold more than 2^28 pixels); for a
// paint `shown` device pixels large it is unpacked at the smallest eighth-step reduction that
// still covers them (a page shown small on the pane), and whole otherwise (a page painted at the
// printer's resolution).
QImage UnpackPicture(const QByteArray& packed, const QSizeF& shown = QSizeF());

}  // namespace print
