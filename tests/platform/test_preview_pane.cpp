// The document and pane half of the print and preview control: page records, drawing on them,
// what a painted page shows, and the paging and zoom that the user's hand raises as events.

#include <gtest/gtest.h>

#include <QFile>
#include <QKeyEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <functional>

#include "Fakes.h"
#include "platform/error/RuntimeError.h"
#include "platform/print/PreviewDocument.h"
#include "platform/print/PreviewPane.h"
#include "platform/print/VSPrinter.h"
#include "platform/ui/Twips.h"

using print::VSPrinter;

namespace {

// Drives the control through whole documents: a test starts a document, draws, adds or reopens
// pages and ends it, then either reads the recorded items back or paints a page into an image and
// checks single pixels. Drawing positions are in twips or inch texts, while the painted checks are
// in pixels at a chosen resolution. Layout, zoom steps and the picture budget are also tested
// directly on the functions and the document class behind the control. Refusals are compared by
// error number, and the fixture gives each test its own sandbox and a print server address that
// leads nowhere.
class PreviewPane : public ::testing::Test {
 protected:
  // Members are initialised before this body runs, so dir is usable here although it is declared
  // below. The variable has to be set before a test builds its VSPrinter, and it stays set in the
  // process afterwards.
  PreviewPane() { qputenv("CUPS_SERVER", QFile::encodeName(dir.path() + "/no-server.sock")); }
  QTemporaryDir dir;
  testing_support::Sandbox sb;
};

// Returns 0 when f finishes without an error, so 0 stands for success in the comparisons. An
// exception of another type is not caught and fails the test.
int ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const RuntimeError& e) {
    return e.Number();
  }
  return 0;
}

// Page `page` of the control's document painted at `dpi` pixels per inch.
QImage Render(const VSPrinter& v, int page, double dpi) {
  // Paper sizes are in inches, so multiplying by dpi gives pixels: 8.5 inches at 60 dpi are 510
  // pixels.
  const QSizeF paper = v.Document().Page(page).paper;
  QImage img(qRound(paper.width() * dpi), qRound(paper.height() * dpi), QImage::Format_RGB32);
  // Starting from black means a white pixel in a result proves that PaintPage drew the paper
  // itself.
  img.fill(Qt::black);
  QPainter p(&img);
  v.Document().PaintPage(p, page, QRectF(0, 0, img.width(), img.height()));
  return img;
}

QImage Solid(int w, int h, QColor c) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(c);
  return img;
}

TEST_F(PreviewPane, ADocumentOfBlankPagesHoldsOnlyTheirSizes) {
  VSPrinter v;
  v.StartDoc();
  // StartDoc already opens page 1, so 999 calls of NewPage make 1000 pages.
  for (int i = 1; i < 1000; ++i) v.NewPage();
  v.EndDoc();
  EXPECT_EQ(v.PageCount(), 1000);
  // No page is open once EndDoc has run, which is reported as 0 because pages count from 1.
  EXPECT_EQ(v.Document().OpenPage(), 0);
  for (int p : {1, 500, 1000}) {
    EXPECT_TRUE(v.Document().Page(p).items.empty()) << p;
    // PageWidth is in twips, 1440 to the inch, while the page record holds inches: 12240 twips
    // would be 8.5.
    EXPECT_DOUBLE_EQ(v.Document().Page(p).paper.width(), v.PageWidth() / 1440.0);
  }
  v.ClearDocument();
  EXPECT_EQ(v.PageCount(), 0);
}

TEST_F(PreviewPane, DrawingNeedsAnOpenPageAndAPageThatExists) {
  VSPrinter v;
  EXPECT_EQ(ErrorOf([&] { v.PrepareDrawing(); }), errInvalidCall);
  EXPECT_EQ(ErrorOf([&] { v.DrawRectangle(0, 0, 100, 100); }), errInvalidCall);
  v.StartDoc();
  v.NewPage();
  v.EndDoc();
  EXPECT_EQ(ErrorOf([&] { v.DrawRectangle(0, 0, 100, 100); }), errInvalidCall);
  // The document has two pages, so 3 and 0 are the nearest numbers outside the valid range 1 to 2.
  EXPECT_EQ(ErrorOf([&] { v.ReopenPage(3, false); }), errInvalidPropertyValue);
  EXPECT_EQ(ErrorOf([&] { v.ReopenPage(0, false); }), errInvalidPropertyValue);
  // Reopening lets a finished page take drawing again; the item must land on page 2 and leave page
  // 1 empty.
  v.ReopenPage(2, false);
  v.PrepareDrawing();
  v.DrawRectangle(0, 0, 1440, 1440);
  v.ClosePage();
  EXPECT_TRUE(v.Document().Page(1).items.empty());
  EXPECT_EQ(v.Document().Page(2).items.size(), 1u);
}

TEST_F(PreviewPane, LengthTexts) {
  struct Case {
    const char* text;
    double inches;  // -1: refused with 380
  };
  // The accepted form is a number with a decimal point followed directly by "in". A comma, a
  // space, a missing number or unit, and another unit are each refused.
  const Case cases[] = {{"1.5in", 1.5}, {"0in", 0},   {"10.25in", 10.25}, {"1,5in", -1},
                        {"1.5", -1},    {" 1.5in", -1}, {"in", -1},       {"1.5 in", -1},
                        {"1.5cm", -1}};
  for (const Case& c : cases) {
    if (c.inches < 0)
      EXPECT_EQ(ErrorOf([&] { VSPrinter::LengthInches(c.text); }), errInvalidPropertyValue) << c.text;
    else
      EXPECT_DOUBLE_EQ(VSPrinter::LengthInches(c.text), c.inches) << c.text;
  }
}

TEST_F(PreviewPane, APaintedPageShowsPaperAreaAndPictureOnItsBox) {
  VSPrinter v;
  // 720 twips are half an inch, or 25 pixels at the 50 dpi used below, so (10, 10) lies in the
  // margin and (40, 40) inside it.
  v.SetMarginLeft(720);
  v.SetMarginRight(720);
  v.SetMarginTop(720);
  v.SetMarginBottom(720);
  v.StartDoc();
  v.EndDoc();
  v.ReopenPage(1, false);
  // Colours have red in the lowest byte, so 0x00FFFF is full red plus full green.
  v.FillColor = 0x00FFFF;  // yellow
  v.PrepareDrawing();
  v.DrawRectangle(v.AreaLeft(), v.AreaTop(), v.AreaRight(), v.AreaBottom());
  // Changing the colour here must not touch the rectangle already drawn: each item keeps the fill
  // it was drawn with.
  v.FillColor = 0x00FF00;  // green
  // A wide red picture in a 2 x 2 inch box at (1, 1): centred, leaving bands above and below.
  v.DrawPicture(Solid(400, 200, Qt::red), "1in", "1in", "2in", "2in", 10, true);
  v.ClosePage();
  // At 50 dpi the box covers pixels 50 to 150 both ways. The 2:1 picture is 100 by 50 pixels in
  // it, from y 75 to 125, so y 55 and 145 fall in the bands.
  const QImage img = Render(v, 1, 50);
  EXPECT_EQ(img.pixelColor(10, 10), QColor(Qt::white)) << "outside the margins";
  EXPECT_EQ(img.pixelColor(img.width() - 5, img.height() - 5), QColor(Qt::white));
  EXPECT_EQ(img.pixelColor(40, 40), QColor(Qt::yellow)) << "inside the margins";
  EXPECT_EQ(img.pixelColor(100, 100), QColor(Qt::red)) << "the picture's centre";
  EXPECT_EQ(img.pixelColor(100, 55), QColor(Qt::green)) << "the box above the picture";
  EXPECT_EQ(img.pixelColor(100, 145), QColor(Qt::green)) << "the box below the picture";
  EXPECT_EQ(img.pixelColor(52, 100), QColor(Qt::red)) << "the picture fills the width";
  EXPECT_EQ(img.pixelColor(160, 100), QColor(Qt::yellow)) << "right of the box";
}

TEST_F(PreviewPane, AKeptPictureHasNoMorePixelsThanTheLargestZoomShows) {
  VSPrinter v;
  v.StartDoc();
  v.FillColor = 0xFFFFFF;
  v.DrawPicture(Solid(4000, 3000, Qt::blue), "0in", "0in", "2in", "2in", 10, true);
  v.DrawPicture(Solid(60, 40, Qt::blue), "0in", "0in", "2in", "2in", 10, true);
  v.EndDoc();
  const auto& items = v.Document().Page(1).items;
  ASSERT_EQ(items.size(), 2u);
  // A 4:3 picture fitted into a 2 x 2 inch box measures 2 by 1.5 inches, which gives both limits;
  // the extra pixel in the height allows for rounding.
  EXPECT_LE(items[0].picture.width(), 2 * print::PreviewMaxDotsPerInch);
  EXPECT_LE(items[0].picture.height(), 1.5 * print::PreviewMaxDotsPerInch + 1);
  EXPECT_EQ(items[1].picture.size(), QSize(60, 40)) << "a small picture is kept as it is";
}

TEST_F(PreviewPane, TextIsPlainAndBottomCentredInItsBox) {
  VSPrinter v;
  v.StartDoc();
  v.FillColor = 0xFFFFFF;
  v.DrawPicture(QImage(), "1in", "1in", "3in", "3in", 10, true);
  v.EndDoc();
  // This image is taken before the text is added, so every pixel that differs later belongs to the
  // text.
  const QImage without = Render(v, 1, 60);
  v.ReopenPage(1, false);
  // The tags and the ampersand would vanish or change if the text were read as markup. The Hebrew
  // letters and the emoji check that other scripts pass through unchanged.
  v.DrawTextBox("<b>A & B</b> \u05D0\u05D1 \U0001F600.jpg", "1in", "1in", "3in", "3in", true, false,
                false);
  v.ClosePage();
  const QImage with = Render(v, 1, 60);
  // Each bound starts beyond the opposite edge, so the first differing pixel sets all four. If
  // nothing differs, changedBottom stays -1.
  int changedTop = with.height(), changedBottom = -1, changedLeft = with.width(), changedRight = -1;
  for (int y = 0; y < with.height(); ++y)
    for (int x = 0; x < with.width(); ++x)
      if (with.pixel(x, y) != without.pixel(x, y)) {
        changedTop = std::min(changedTop, y);
        changedBottom = std::max(changedBottom, y);
        changedLeft = std::min(changedLeft, x);
        changedRight = std::max(changedRight, x);
      }
  ASSERT_GE(changedBottom, 0) << "the text is drawn";
  // Inside the box (60..240), in its bottom band, centred.
  EXPECT_GE(changedTop, 180);
  EXPECT_LE(changedBottom, 240);
  EXPECT_GE(changedLeft, 60);
  EXPECT_LE(changedRight, 240);
  EXPECT_NEAR((changedLeft + changedRight) / 2.0, 150, 20);
  EXPECT_EQ(v.Document().Page(1).items.back().text, "<b>A & B</b> \u05D0\u05D1 \U0001F600.jpg");
}

TEST_F(PreviewPane, ALongTextStaysWithinItsBox) {
  VSPrinter v;
  v.StartDoc();
  v.DrawTextBox(QString(300, 'W') + ".jpg", "1in", "1in", "1in", "1in", true, false, false);
  v.EndDoc();
  const QImage img = Render(v, 1, 60);
  // Counting the drawn pixels keeps the test from passing when no text is painted, since the
  // bounds below are checked only on non-white pixels.
  int drawn = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixelColor(x, y) != QColor(Qt::white)) {
        ++drawn;
        ASSERT_GE(x, 60);
        ASSERT_LE(x, 120);
        ASSERT_GE(y, 60);
        ASSERT_LE(y, 120);
      }
  EXPECT_GT(drawn, 0);
}

TEST_F(PreviewPane, OnlyThePagesInViewAreLaidOut) {
  struct Case {
    int32_t zoom;
    int first, count;
    size_t shown;
  };
  // The number shown is the zoom's page count cut off at the last page: four pages starting at
  // page 3 of 5 leave three, and two starting at 5 of 5 leave one.
  const Case cases[] = {{print::ZoomWholePage, 1, 1000, 1}, {print::ZoomTwoPages, 1, 1000, 2},
                        {print::ZoomTwoPages, 1, 1, 1},     {print::ZoomTwoPages, 5, 5, 1},
                        {print::ZoomFourPages, 3, 5, 3},    {print::ZoomFourPages, 1, 1000, 4}};
  for (const Case& c : cases) {
    const auto rects = print::PaneLayout(QSizeF(800, 600), QSizeF(8.5, 11), c.zoom, c.first, c.count);
    EXPECT_EQ(rects.size(), c.shown) << c.zoom << " " << c.first << " of " << c.count;
    for (const QRectF& r : rects) {
      EXPECT_TRUE(QRectF(0, 0, 800, 600).contains(r));
      // Pages are scaled evenly, so each rectangle keeps the paper's ratio of width to height.
      EXPECT_NEAR(r.width() / r.height(), 8.5 / 11, 1e-9);
    }
    for (size_t i = 1; i < rects.size(); ++i) EXPECT_FALSE(rects[i].intersects(rects[i - 1]));
  }
}

TEST_F(PreviewPane, EveryReportedZoomCodeIsAcceptedBack) {
  VSPrinter v;
  EXPECT_EQ(v.ZoomMode(), print::ZoomWholePage);
  for (int32_t code = v.ZoomMode();;) {
    // A fresh control for each code keeps an earlier zoom from influencing the result.
    VSPrinter w;
    w.SetZoomMode(code);
    EXPECT_EQ(w.ZoomMode(), code);
    EXPECT_EQ(w.PreviewPagesShown(), print::PagesShownFor(code));
    const int32_t next = print::NextZoom(code, false);
    // NextZoom returns the code it was given at the end of the range, and that is the loop's only
    // regular way out.
    if (next == code) break;
    code = next;
  }
  EXPECT_EQ(ErrorOf([&] { v.SetZoomMode(99); }), errInvalidPropertyValue);
  EXPECT_EQ(v.ZoomMode(), print::ZoomWholePage);
}

TEST_F(PreviewPane, TheUsersPagingAndZoomRaiseTheirEvents) {
  VSPrinter v;
  v.resize(600, 400);
  v.StartDoc();
  for (int i = 1; i < 7; ++i) v.NewPage();
  v.EndDoc();
  // The spies are connected after the document is built, so both counts start at zero and hold
  // only what follows.
  QSignalSpy pages(&v, &VSPrinter::AfterUserPage);
  QSignalSpy zooms(&v, &VSPrinter::AfterUserZoom);
  auto key = [&](int k) {
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so the page, zoom and counts can be read
    // straight away.
    QCoreApplication::sendEvent(&v, &e);
  };
  struct Step {
    int key;
    int32_t page, zoom;
    // Totals since the first step, not the events of this step alone.
    int pageEvents, zoomEvents;
  };
  // With zoom 2, PageDown moves two pages, from 2 to 4. A key that cannot move further, such as
  // PageDown on page 7, Plus at zoom 3 or PageUp on page 1, leaves the totals as they were.
  const Step steps[] = {
      {Qt::Key_PageDown, 2, 3, 1, 0}, {Qt::Key_Minus, 2, 2, 1, 1}, {Qt::Key_PageDown, 4, 2, 2, 1},
      {Qt::Key_End, 7, 2, 3, 1},      {Qt::Key_PageDown, 7, 2, 3, 1}, {Qt::Key_Plus, 7, 3, 3, 2},
      {Qt::Key_Plus, 7, 3, 3, 2},     {Qt::Key_Home, 1, 3, 4, 2},     {Qt::Key_PageUp, 1, 3, 4, 2},
  };
  for (const Step& s : steps) {
    key(s.key);
    EXPECT_EQ(v.PreviewPage(), s.page) << s.key;
    EXPECT_EQ(v.ZoomMode(), s.zoom) << s.key;
    EXPECT_EQ(pages.count(), s.pageEvents) << s.key;
    EXPECT_EQ(zooms.count(), s.zoomEvents) << s.key;
  }
  // Setting the page from code is not the user's hand.
  v.SetPreviewPage(5);
  EXPECT_EQ(pages.count(), 4);
  EXPECT_EQ(ErrorOf([&] { v.SetPreviewPage(8); }), errInvalidPropertyValue);
}

}  // namespace

namespace {

// Past its budget of pixels the document packs the pictures of the pages drawn longest ago
// (never the open page); a packed page paints as before.
TEST_F(PreviewPane, PicturesBeyondTheBudgetArePackedOldestPageFirstAndPaintAsBefore) {
  print::PreviewDocument doc;
  const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::magenta, Qt::cyan};
  // A 200 x 100 picture at 4 bytes a pixel takes 80000 bytes, so the budget is 200000 and the
  // third picture exceeds it.
  const size_t one = size_t(Solid(200, 100, Qt::red).sizeInBytes());
  doc.SetPictureBudget(2 * one + one / 2);  // room for two pictures
  doc.Start(QSizeF(4, 4));
  for (int page = 1; page <= 5; ++page) {
    if (page > 1) doc.NewPage();
    // The rectangle becomes items[0], which is why the picture is read from items[1] below.
    doc.AddRectangle(QRectF(0, 0, 4, 4), Qt::white);
    doc.AddPicture(Solid(200, 100, colours[page - 1]), QRectF(1, 1, 2, 1), Qt::yellow);
    EXPECT_LE(doc.PictureBytes(), 2 * one + one / 2) << page;
  }
  doc.End();
  for (int page = 1; page <= 5; ++page) {
    const print::PreviewItem& item = doc.Page(page).items[1];
    const bool packed = page <= 3;  // the last two drawn keep their pixels
    // Exactly one form is held: either the pixels or the packed bytes.
    EXPECT_EQ(item.picture.isNull(), packed) << page;
    EXPECT_EQ(!item.packed.isEmpty(), packed) << page;
    // The 4 inch page is painted at 50 pixels per inch, so the picture covers x 50 to 150 and y 50
    // to 100, with its centre at (100, 75).
    QImage img(200, 200, QImage::Format_RGB32);
    QPainter p(&img);
    doc.PaintPage(p, page, QRectF(0, 0, 200, 200));
    p.end();
    const QColor centre = img.pixelColor(100, 75), want = colours[page - 1];
    // The three channel differences are summed and may reach 23, so packing need not return the
    // exact colour.
    EXPECT_LT(std::abs(centre.red() - want.red()) + std::abs(centre.green() - want.green()) +
                  std::abs(centre.blue() - want.blue()),
              24)
        << page << " " << centre.name().toStdString();
    EXPECT_EQ(img.pixelColor(10, 10), QColor(Qt::white)) << page;
  }
  // The open page keeps its pixels even alone beyond the budget.
  doc.Reopen(5);
  // A lower budget takes effect at once, without waiting for the next picture: page 4 still had
  // its pixels until here.
  doc.SetPictureBudget(0);
  EXPECT_FALSE(doc.Page(5).items[1].picture.isNull());
  EXPECT_TRUE(doc.Page(4).items[1].picture.isNull());
  // A picture kept at a printer's resolution is printed from its own pixels: never packed.
  doc.Start(QSizeF(4, 4));
  doc.AddPicture(Solid(1200, 600, Qt::red), QRectF(1, 1, 2, 1), Qt::yellow, 600);
  // Page 1 must no longer be the open page, or that exemption alone would explain why its picture
  // stays unpacked.
  doc.NewPage();
  doc.SetPictureBudget(0);
  EXPECT_EQ(doc.Page(1).items[0].picture.size(), QSize(1200, 600));
  EXPECT_TRUE(doc.Page(1).items[0].packed.isEmpty());
  // A new document starts with nothing held.
  doc.Start(QSizeF(4, 4));
  EXPECT_EQ(doc.PictureBytes(), 0u);
}

}  // namespace
