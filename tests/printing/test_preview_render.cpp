// The drawing of template pages on the preview control: the load scales, one load for a run of
// duplicates, the pixels of a drawn page, the questions of a failed check or load, and the
// preview's drawing run over the pages in view.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <optional>
#include <turbojpeg.h>

#include "Fakes.h"
#include "JpegFixtures.h"
#include "platform/imaging/ImageView.h"
#include "platform/print/PreviewDocument.h"
#include "platform/print/VSPrinter.h"
#include "printing/PreviewRender.h"
#include "printing/PrintRun.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "support/HeldImagingWork.h"
#include "support/HeldWorkers.h"

using PageTemplate::PrintPlacement;
using PageTemplate::TemplatePage;

namespace {

QByteArray SolidJpeg(int w, int h, QColor c, int flags = 0) {
  std::vector<unsigned char> px(size_t(w) * h * 3);
  for (size_t i = 0; i < px.size(); i += 3) {
    px[i] = c.red();
    px[i + 1] = c.green();
    px[i + 2] = c.blue();
  }
  return testing_support::EncodeJpeg(px, w, h, TJPF_RGB, TJSAMP_444, 95, flags);
}

class PreviewRenderTest : public ::testing::Test {
 protected:
  PreviewRenderTest() {
    qputenv("CUPS_SERVER", QFile::encodeName(cups.path() + "/no-server.sock"));
    dirPath = dir.path() + "/";
    control.SetMarginLeft(720);
    control.SetMarginRight(720);
    control.SetMarginTop(720);
    control.SetMarginBottom(720);
    in.control = &control;
    in.view = &view;
    in.directory = dirPath;
    in.pageBackground = [this] { return pageBg; };
    in.printBackground = [this] { return printBg; };
    in.rotateBestFit = [this] { return rotate; };
    in.showFilename = [this] { return showName; };
    in.onLoad = [this](const QString& path, int scale) {
      loads.emplace_back(QFileInfo(path).fileName(), scale);
    };
    CancelRequested = false;
    // The check tells a missing file from a missing folder by the browsed folder.
    CurrentDirectory = dirPath;
  }
  ~PreviewRenderTest() override { CancelRequested = false; }

  void Write(const QString& name, const QByteArray& data) {
    ASSERT_TRUE(testing_support::WriteFile(dirPath + name, data));
  }
  // One page of the given placements drawn on a one-page document.
  void DrawOne(const TemplatePage& page) {
    control.StartDoc();
    control.EndDoc();
    control.ReopenPage(1, false);
    PreviewRender::ReuseKey key;
    PreviewRender::DrawPage(in, PreviewRender::PreviewLoadScale, page, key, nullptr);
    control.ClosePage();
  }
  QImage Render(double dpi) {
    const QSizeF paper = control.Document().Page(1).paper;
    QImage img(qRound(paper.width() * dpi), qRound(paper.height() * dpi), QImage::Format_RGB32);
    QPainter p(&img);
    control.Document().PaintPage(p, 1, QRectF(0, 0, img.width(), img.height()));
    return img;
  }

  QTemporaryDir cups;
  testing_support::Sandbox sb;
  QTemporaryDir dir;
  QString dirPath;
  print::VSPrinter control;
  imaging::ImageView view;
  PreviewRender::Inputs in;
  uint32_t pageBg = 0x00FFFF;   // yellow
  uint32_t printBg = 0x00FF00;  // green
  bool rotate = false;
  bool showName = false;
  std::vector<std::pair<QString, int>> loads;
};

bool Near(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 &&
         std::abs(a.blue() - b.blue()) < 24;
}

TEST(PreviewLoadScale, TheRuleByCellSideAndLongSide) {
  struct Case {
    double w, h;
    int side, longSide, scale;
  };
  const Case cases[] = {
      {4.5, 3, 4, 320, 1},   {4.5, 3, 4, 321, 2},   {4.5, 3, 4, 1280, 4},  {4.5, 3, 4, 1281, 8},
      {4.6, 3, 5, 640, 1},   {4.6, 3, 5, 641, 2},   {5.5, 3.5, 6, 1281, 4}, {3.5, 2, 4, 640, 2},
      {2.5, 1.5, 2, 641, 4}, {6, 4, 6, 3000, 4},    {5, 7, 7, 1280, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PreviewRender::CellSide(c.w, c.h), c.side) << c.w << "x" << c.h;
    EXPECT_EQ(PreviewRender::PreviewLoadScale(c.side, c.longSide), c.scale)
        << c.w << "x" << c.h << " " << c.longSide;
  }
}

// The scale for a cell at a printer's resolution: as coarse as still covers what the cell shows
// of the picture, and, only where best fit may turn it, what the turned cell shows too. A
// landscape picture in a portrait page's cell that is never turned is not decoded for the turn.
TEST(LoadScale, CoversTheCellAndTheTurnedCellOnlyWhereAPictureMayTurn) {
  struct Case {
    double cellW, cellH;
    int w, h;
    double dpi;
    bool mayTurn;
    int scale;
  };
  // A 7.5 x 10 inch cell loads whole by the rule; at 120 per inch it shows 900 x 1200 pixels.
  const Case cases[] = {
      {7.5, 10, 2310, 1732, 120, false, 2},  // shows 900 x 675: half (1155 x 866) covers it
      {7.5, 10, 2310, 1732, 120, true, 1},   // turned, 1200 x 900: half does not cover it
      {7.5, 10, 2310, 1732, 0, false, 1},    // no resolution: the rule's
      {7.5, 10, 1732, 2310, 120, true, 1},   // upright already: 900 x 1200, half does not cover it
      {7.5, 10, 4620, 3464, 120, false, 4},  // twice as large, standing: a quarter covers it
      {7.5, 10, 4620, 3464, 120, true, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PreviewRender::LoadScale(PrintRun::PrintLoadScale, c.cellW, c.cellH, c.w, c.h, c.dpi, c.mayTurn),
              c.scale)
        << c.w << "x" << c.h << " in " << c.cellW << "x" << c.cellH << " at " << c.dpi << " turn " << c.mayTurn;
}

TEST_F(PreviewRenderTest, LoadScalesAsTheLoaderSeesThem) {
  struct Case {
    double w, h;
    int pw, ph, scale;
  };
  const Case cases[] = {{4.4, 3, 4000, 3000, 8}, {2.5, 1.5, 640, 480, 2}, {4.5, 4.5, 1281, 900, 8},
                        {5, 7, 1000, 700, 2},    {5.5, 3, 641, 400, 2},   {5.5, 3, 1281, 800, 4}};
  TemplatePage page;
  int n = 0;
  for (const Case& c : cases) {
    const QString name = QString("p%1.jpg").arg(n++);
    Write(name, SolidJpeg(c.pw, c.ph, Qt::red));
    page.Placements.push_back(PrintPlacement{name, 0.5, 0.5, c.w, c.h});
  }
  DrawOne(page);
  ASSERT_EQ(loads.size(), std::size(cases));
  for (size_t i = 0; i < loads.size(); ++i) EXPECT_EQ(loads[i].second, cases[i].scale) << i;
  EXPECT_TRUE(sb.ui.messages.empty());
}

TEST_F(PreviewRenderTest, DuplicatesInEqualCellsLoadOnce) {
  Write("a.jpg", SolidJpeg(300, 200, Qt::red));
  Write("A.jpg", SolidJpeg(300, 200, Qt::blue));
  TemplatePage page;
  page.Placements = {{"a.jpg", 0.5, 0.5, 2, 3}, {"a.jpg", 0.5, 3, 2, 3},
                     {"a.jpg", 4, 0.5, 3, 2},  // the same file in a turned cell
                     {"A.jpg", 4, 3, 3, 2}};    // another file whose name differs in case
  DrawOne(page);
  const std::vector<std::pair<QString, int>> want = {{"a.jpg", 1}, {"a.jpg", 1}, {"A.jpg", 1}};
  EXPECT_EQ(loads, want);
  // Four pictures drawn; the last one is blue, the file of its own name.
  const QImage img = Render(40);
  EXPECT_TRUE(Near(img.pixelColor(200, 200), Qt::blue));
  EXPECT_TRUE(Near(img.pixelColor(60, 80), Qt::red));
}

TEST_F(PreviewRenderTest, APagesPixels) {
  Write("wide.jpg", SolidJpeg(300, 100, Qt::red));
  Write("tall.jpg", SolidJpeg(100, 300, Qt::blue));
  in.centerOffsetX = 0.25;
  in.centerOffsetY = 0.5;
  struct Case {
    bool rotate, showName;
  };
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    rotate = c.rotate;
    showName = c.showName;
    loads.clear();
    TemplatePage page;
    // Cells at left 1 and 4, top 1, plus the offsets: 3 x 2 inches, landscape.
    page.Placements = {{"wide.jpg", 1, 1, 3, 2}, {"tall.jpg", 1, 4, 3, 2}};
    DrawOne(page);
    const double dpi = 40;
    const QImage img = Render(dpi);
    auto at = [&](double x, double y) { return img.pixelColor(qRound(x * dpi), qRound(y * dpi)); };
    EXPECT_EQ(at(0.2, 0.2), QColor(Qt::white)) << "outside the margins";
    EXPECT_EQ(at(0.7, 0.7), QColor(Qt::yellow)) << "page background";
    // The wide picture fills its cell's width: 3 x 1 inches centred in 3 x 2, at (1.25, 1.5).
    EXPECT_TRUE(Near(at(2.75, 2.5), Qt::red)) << "picture";
    EXPECT_EQ(at(2.75, 1.7), QColor(Qt::green)) << "print background above the picture";
    EXPECT_EQ(at(1.1, 2.5), QColor(Qt::yellow)) << "left of the cell: the offset moved it";
    // The tall picture in a landscape cell at (4.25, 1.5): turned only with best fit.
    if (c.rotate) {
      EXPECT_TRUE(Near(at(4.5, 2.5), Qt::blue)) << "turned: fills the width";
    } else {
      EXPECT_EQ(at(4.5, 2.5), QColor(Qt::green)) << "upright: the cell's side is free";
      EXPECT_TRUE(Near(at(5.75, 2.5), Qt::blue));
    }
    // The file name: in the cell's bottom band, only when asked.
    bool dark = false;
    for (double x = 1.3; x < 4.2; x += 1 / dpi)
      for (double y = 3.1; y < 3.45; y += 1 / dpi)
        if (at(x, y).lightness() < 60) dark = true;
    EXPECT_EQ(dark, c.showName);
  }
}

TEST_F(PreviewRenderTest, AMissingFileAnsweredYesKeepsThePageBackgroundAndNoStops) {
  Write("b.jpg", SolidJpeg(200, 100, Qt::red));
  for (ui::Answer answer : {ui::Answer::Yes, ui::Answer::No}) {
    CancelRequested = false;
    loads.clear();
    sb.ui.messages.clear();
    sb.ui.answers = {answer};
    TemplatePage page;
    page.Placements = {{"gone.jpg", 1, 1, 3, 2}, {"b.jpg", 4, 1, 3, 2}};
    DrawOne(page);
    ASSERT_EQ(sb.ui.messages.size(), 1u);
    const QImage img = Render(40);
    EXPECT_EQ(img.pixelColor(2.5 * 40, 2 * 40), QColor(Qt::yellow)) << "the missing file's cell";
    EXPECT_EQ(loads.size(), answer == ui::Answer::Yes ? 1u : 0u);
    EXPECT_EQ(CancelRequested, answer == ui::Answer::No);
  }
}

TEST_F(PreviewRenderTest, AFailedLoadAsksDrawsNothingAndLoadsAgainForTheNextDuplicate) {
  Write("good.jpg", SolidJpeg(200, 100, Qt::red));
  Write("dup.jpg", SolidJpeg(200, 100, Qt::blue));
  const QString path = dirPath + "dup.jpg", away = dirPath + "elsewhere";
  // The file goes away between its check and its first load, and is back for the next duplicate.
  int dupLoads = 0;
  in.onLoad = [&](const QString& p, int scale) {
    loads.emplace_back(QFileInfo(p).fileName(), scale);
    if (p == path && dupLoads++ == 0) {
      ASSERT_TRUE(QFile::rename(path, away));
    }
  };
  sb.ui.answers = {ui::Answer::Yes};
  TemplatePage page;
  page.Placements = {{"good.jpg", 1, 1, 3, 2}, {"dup.jpg", 1, 4, 3, 2}, {"dup.jpg", 4, 4, 3, 2}};
  control.StartDoc();
  control.EndDoc();
  control.ReopenPage(1, false);
  PreviewRender::ReuseKey key;
  PreviewRender::DrawPage(in, PreviewRender::PreviewLoadScale, page, key, [&](int) {
    if (QFile::exists(away)) QFile::rename(away, path);
  });
  control.ClosePage();
  const std::vector<std::pair<QString, int>> want = {{"good.jpg", 1}, {"dup.jpg", 1}, {"dup.jpg", 1}};
  EXPECT_EQ(loads, want);
  ASSERT_EQ(sb.ui.messages.size(), 1u);
  const QString text = sb.ui.messages[0].text;
  EXPECT_TRUE(text.startsWith("Unable to load " + path + ".\r\n")) << text.toStdString();
  EXPECT_TRUE(text.endsWith(".\r\nContinue?")) << text.toStdString();
  EXPECT_GT(text.size(), QString("Unable to load " + path + ".\r\n.\r\nContinue?").size());
  EXPECT_EQ(sb.ui.messages[0].buttons, ui::Buttons::YesNo);
  EXPECT_EQ(sb.ui.messages[0].icon, ui::Icon::Question);
  // The failed cell keeps the page background, not the earlier picture; the duplicate after it
  // shows its own.
  const QImage img = Render(40);
  EXPECT_EQ(img.pixelColor(5.5 * 40, 2 * 40), QColor(Qt::yellow));
  EXPECT_TRUE(Near(img.pixelColor(5.5 * 40, 5 * 40), Qt::blue));
  EXPECT_FALSE(CancelRequested);
}

// The drawing run: a long template whose pages are drawn only when in view.
class PreviewRunTest : public PreviewRenderTest {
 protected:
  void Make(int pageCount, int perPage) {
    Write("x.jpg", SolidJpeg(120, 80, Qt::red));
    pages.assign(pageCount, TemplatePage{});
    for (auto& p : pages)
      for (int j = 0; j < perPage; ++j) p.Placements.push_back({"x.jpg", 1, 1 + 3.0 * j, 3, 2});
    control.StartDoc();
    for (int i = 1; i < pageCount; ++i) control.NewPage();
    control.EndDoc();
    control.SetPreviewPage(1);
    run.inputs = in;
    run.pages = &pages;
    run.status = [this](const QString& s) { status << s; };
  }
  std::vector<TemplatePage> pages;
  PreviewRender::RunWindow run;
  QStringList status;
};

TEST_F(PreviewRunTest, OnlyThePagesInViewAreDrawnEachOnce) {
  Make(1000, 2);
  control.SetZoomMode(2);
  EXPECT_TRUE(PreviewRender::RunPreview(run, "frmPrintImages.vspPreview_AfterUserPage"));
  EXPECT_EQ(pages[0].Drawn, -1);
  EXPECT_EQ(pages[1].Drawn, -1);
  EXPECT_EQ(pages[2].Drawn, 0);
  EXPECT_EQ(control.Document().Page(3).items.size(), 0u);
  EXPECT_EQ(control.Document().Page(1).items.size(), 3u);  // the area and two pictures
  // One load for the run: every placement is the same file in cells of the same width.
  EXPECT_EQ(loads.size(), 1u);
  EXPECT_EQ(status, QStringList({"Previewing...  ", "Previewing...  ", "Preview complete  "}));
  EXPECT_TRUE(view.IsEmpty());
  // Everything in view drawn: nothing is drawn again.
  status.clear();
  loads.clear();
  EXPECT_TRUE(PreviewRender::RunPreview(run, "frmPrintImages.vspPreview_AfterUserPage"));
  EXPECT_EQ(status, QStringList({"Preview complete  "}));
  EXPECT_TRUE(loads.empty());
  // The last page in view with two shown: only it.
  control.SetPreviewPage(1000);
  status.clear();
  EXPECT_TRUE(PreviewRender::RunPreview(run, "frmPrintImages.vspPreview_AfterUserPage"));
  EXPECT_EQ(pages[999].Drawn, -1);
  EXPECT_EQ(pages[998].Drawn, 0);
  EXPECT_EQ(status.size(), 2);
}

// Paging forward one page at a time: the pages far behind the view give back what was drawn on
// them (blank again, not drawn) while those near it keep it; paging back draws a page given back
// again, the same as it was.
TEST_F(PreviewRunTest, PagesFarFromTheViewGiveBackTheirPicturesAndAreDrawnAgainWhenShown) {
  Make(20, 2);
  control.SetZoomMode(2);
  const auto kinds = [&](int page) {
    std::vector<int> k;
    for (const print::PreviewItem& item : control.Document().Page(page).items) k.push_back(int(item.kind));
    return k;
  };
  for (int p = 1; p <= 19; ++p) {
    control.SetPreviewPage(p);
    ASSERT_TRUE(PreviewRender::RunPreview(run, "frmPrintImages.vspPreview_AfterUserPage")) << p;
  }
  const std::vector<int> drawnPage = kinds(19);
  ASSERT_EQ(drawnPage.size(), 3u);  // the area and two pictures
  // Two pages shown (19 and 20); the four before them are kept, the ones before those are blank.
  for (int p = 1; p <= 20; ++p) {
    const bool kept = p >= 15;
    EXPECT_EQ(pages[p - 1].Drawn, kept ? -1 : 0) << p;
    EXPECT_EQ(control.Document().Page(p).items.size(), kept ? 3u : 0u) << p;
  }
  // Only what is kept holds pixels: at most the pictures of the six drawn pages.
  size_t keptBytes = 0;
  for (int p = 15; p <= 20; ++p)
    for (const print::PreviewItem& item : control.Document().Page(p).items)
      keptBytes += size_t(item.picture.sizeInBytes() > 0 ? item.picture.sizeInBytes() : 0);
  EXPECT_EQ(control.Document().PictureBytes(), keptBytes);
  // Back to the first page: drawn again, as it was; the pages now far behind the view give back.
  control.SetPreviewPage(1);
  loads.clear();
  ASSERT_TRUE(PreviewRender::RunPreview(run, "frmPrintImages.vspPreview_AfterUserPage"));
  EXPECT_EQ(pages[0].Drawn, -1);
  EXPECT_EQ(kinds(1), drawnPage);
  EXPECT_EQ(loads.size(), 1u);
  EXPECT_EQ(pages[19].Drawn, 0);
  EXPECT_EQ(control.Document().Page(20).items.size(), 0u);
}

// The cancel comes as the first page's picture loads, while its decode is still under way on a
// worker (held there, as on a busy machine or a slow disk, so that the loop surely waits for it):
// the wait is given up and nothing of that load is drawn. The page counts as drawn with what it
// had, the second stays blank, and the next run draws the second and leaves the first as it is.
// (A cancel that comes once a placement is drawn keeps that placement: see
// CancelInTheProgressWindowDuringTheFirstOfTwoPages.)
TEST_F(PreviewRunTest, CancelDuringTheFirstPageLeavesTheSecondBlank) {
  Make(3, 2);
  control.SetZoomMode(2);
  {
    testing_support::HeldWorkers held;
    run.inputs.onLoad = [](const QString&, int) { CancelRequested = true; };
    PreviewRender::RunPreview(run, "frmPrintImages.vspPreview_AfterUserPage");
    EXPECT_FALSE(held.TimedOut()) << "the run waited on the held decode instead of giving it up";
  }
  EXPECT_EQ(status.back(), "Preview cancelled  ");
  EXPECT_EQ(pages[0].Drawn, -1);
  EXPECT_EQ(pages[1].Drawn, 0);
  // The first page keeps what was drawn before the cancel: its area, and no picture.
  const std::vector<print::PreviewItem>& first = control.Document().Page(1).items;
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].kind, print::PreviewItem::Rectangle);
  EXPECT_TRUE(control.Document().Page(2).items.empty());
  EXPECT_TRUE(view.IsEmpty());
  // The next run draws page 2 and leaves page 1 as it is.
  run.inputs.onLoad = nullptr;
  PreviewRender::RunPreview(run, "frmPrintImages.vspPreview_AfterUserPage");
  EXPECT_EQ(status.back(), "Preview complete  ");
  EXPECT_EQ(control.Document().Page(1).items.size(), 1u);
  EXPECT_EQ(control.Document().Page(2).items.size(), 3u);
}

TEST_F(PreviewRunTest, ADocumentThatDoesNotMatchTheTemplateIsNotDrawnOn) {
  Make(2, 1);
  control.ClearDocument();
  EXPECT_TRUE(PreviewRender::RunPreview(run, "frmPrintImages.vspPreview_AfterUserPage"));
  EXPECT_TRUE(loads.empty());
  EXPECT_EQ(pages[0].Drawn, 0);
}

}  // namespace

namespace {

TEST_F(PreviewRunTest, PreviewMakesBlankPagesDrawsThoseInViewAndCountsThem) {
  Make(1, 1);
  control.SetZoomMode(2);
  pages.clear();
  // The template build makes 5 pages of one placement.
  auto build = [&] {
    control.ClearDocument();
    pages.assign(5, TemplatePage{});
    for (auto& p : pages) p.Placements.push_back({"x.jpg", 1, 1, 3, 2});
    return true;
  };
  control.DrawStyle = 5;
  EXPECT_EQ(PreviewRender::Preview(run, build), "Page(s) Generated: 5");
  EXPECT_EQ(control.DrawStyle, 4);
  EXPECT_EQ(control.PageCount(), 5);
  EXPECT_EQ(control.PreviewPage(), 1);
  EXPECT_EQ(status, QStringList({"Building template...  ", "Previewing...  ", "Previewing...  ",
                                 "Preview complete  ", "Template complete  "}));
  EXPECT_EQ(pages[1].Drawn, -1);
  EXPECT_EQ(pages[2].Drawn, 0);
}

TEST_F(PreviewRunTest, AFailedBuildDrawsNothingAndLaterEventsDrawNothing) {
  Make(3, 1);
  // A failed build discards the document and leaves the earlier template.
  auto build = [&] {
    control.ClearDocument();
    return false;
  };
  EXPECT_EQ(PreviewRender::Preview(run, build), "Page(s) Generated: 0");
  EXPECT_EQ(status, QStringList({"Building template...  ", "Template cancelled  "}));
  PreviewRender::ZoomChanged(run, "frmPrintImages.vspPreview_AfterUserZoom");
  EXPECT_TRUE(loads.empty());
  EXPECT_EQ(pages[0].Drawn, 0);
}

TEST_F(PreviewRunTest, ZoomModeIsStoredBeforeAnythingIsDrawn) {
  Make(4, 1);
  control.SetZoomMode(4);
  QString storedAtFirstLoad;
  run.inputs.onLoad = [&](const QString&, int) {
    if (storedAtFirstLoad.isEmpty())
      storedAtFirstLoad = modRegistry::GetString("Print Images", "Zoom Mode", "<missing>");
  };
  PreviewRender::ZoomChanged(run, "frmPrintImages.vspPreview_AfterUserZoom");
  EXPECT_EQ(storedAtFirstLoad, "4");
  for (int p = 0; p < 4; ++p) EXPECT_EQ(pages[p].Drawn, -1) << p;
}

}  // namespace

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <sys/stat.h>

#include "platform/ImagingFixtures.h"
#include "shell/frmProgress.h"

namespace {

// A page of one placement per name, each in its own 3 x 2 inch cell down the page.
TemplatePage Column(const QStringList& names) {
  TemplatePage page;
  double top = 1;
  for (const QString& n : names) {
    page.Placements.push_back({n, top, 1, 3, 2});
    top += 2.5;
  }
  return page;
}

// The pictures of the drawing, made on the workers ahead of the loop, stand for the files as the
// loop finds them: a file changed after its decode is drawn (or refused) as it stands then.
TEST_F(PreviewRenderTest, AFileChangedAfterItsDecodeAheadIsTakenAsItStands) {
  enum Change { Replaced, Folder, Removed, Truncated };
  struct Case {
    const char* name;
    Change change;
    int questions;      // the check's question (answered Yes), or none
    bool loaded;        // the loop went on to load it
    QColor cell;        // what its cell shows; invalid: anything but the old picture
  };
  const Case cases[] = {
      {"replaced by another picture", Replaced, 0, true, Qt::blue},
      {"replaced by a folder", Folder, 1, false, Qt::yellow},
      {"removed", Removed, 1, false, Qt::yellow},
      {"truncated after the listing", Truncated, 0, true, QColor()},
  };
  const QByteArray red = SolidJpeg(480, 320, Qt::red);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    loads.clear();
    sb.ui.messages.clear();
    sb.ui.answers = {ui::Answer::Yes};
    QDir(dirPath).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(dirPath));
    Write("f.jpg", red);
    Write("g.jpg", red);
    const TemplatePage page = Column({"f.jpg", "g.jpg"});
    control.StartDoc();
    control.EndDoc();
    control.ReopenPage(1, false);
    PreviewRender::DecodeAhead ahead(dirPath, PreviewRender::PreviewLoadScale, {&page}, {}, 2);
    ahead.WaitForDecodes();  // both files are read and decoded now
    const QString f = dirPath + "f.jpg";
    switch (c.change) {
      case Replaced: {
        // A new file renamed over the old one, as an editor saves.
        Write("new.jpg", SolidJpeg(480, 320, Qt::blue));
        ASSERT_TRUE(::rename(QFile::encodeName(dirPath + "new.jpg"), QFile::encodeName(f)) == 0);
        break;
      }
      case Folder:
        ASSERT_TRUE(QFile::remove(f));
        ASSERT_TRUE(QDir().mkdir(f));
        break;
      case Removed:
        ASSERT_TRUE(QFile::remove(f));
        break;
      case Truncated:
        ASSERT_TRUE(QFile::resize(f, testing_support::ScanDataStart(red) + 40));
        break;
    }
    PreviewRender::ReuseKey key;
    PreviewRender::DrawPage(in, PreviewRender::PreviewLoadScale, page, key, nullptr, &ahead);
    control.ClosePage();
    EXPECT_EQ(int(sb.ui.messages.size()), c.questions);
    if (c.questions) {
      EXPECT_TRUE(sb.ui.messages[0].text.contains(" is missing.")) << sb.ui.messages[0].text.toStdString();
    }
    EXPECT_EQ(loads.size(), c.loaded ? 2u : 1u);
    const QImage img = Render(40);
    const QColor cell = img.pixelColor(2.5 * 40, 2 * 40);
    if (c.cell.isValid())
      EXPECT_TRUE(Near(cell, c.cell)) << cell.name().toStdString();
    else
      EXPECT_FALSE(Near(cell, Qt::red)) << "the picture read before the cut is not drawn";
    // The file after it is drawn from its decode as before.
    EXPECT_TRUE(Near(img.pixelColor(2.5 * 40, 4.5 * 40), Qt::red));
  }
}

// A picture the loop loads itself (its decode ahead no longer stands for the file) is decoded
// while the loop's events run, as the decodes ahead are waited for; a cancel given meanwhile
// draws nothing and asks nothing.
TEST_F(PreviewRenderTest, TheLoopsOwnLoadRunsItsEventsAndEndsOnCancel) {
  const QByteArray blue = SolidJpeg(4000, 3000, Qt::blue);
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled during the load" : "loaded");
    sb.ui.messages.clear();
    loads.clear();
    CancelRequested = false;
    Write("f.jpg", SolidJpeg(480, 320, Qt::red));
    const TemplatePage page = Column({"f.jpg"});
    control.StartDoc();
    control.EndDoc();
    control.ReopenPage(1, false);
    int calls = 0;
    // The loop's own decode is held on its worker until the loop's events have run once, so that
    // the loop surely waits for it (a decode done before the wait begins runs no events).
    std::optional<testing_support::HeldImagingWork> held;
    PreviewRender::DecodeAhead ahead(dirPath, PreviewRender::PreviewLoadScale, {&page}, [&] {
      ++calls;
      if (cancel) CancelRequested = true;
      else if (held) held->Release();
      return !CancelRequested;
    }, 2);
    ahead.WaitForDecodes();
    // Replaced after its decode, as an editor saves: the loop loads the new picture itself.
    Write("new.jpg", blue);
    ASSERT_TRUE(::rename(QFile::encodeName(dirPath + "new.jpg"), QFile::encodeName(dirPath + "f.jpg")) == 0);
    const int before = calls;
    held.emplace("decode");
    PreviewRender::ReuseKey key;
    PreviewRender::DrawPage(in, PreviewRender::PreviewLoadScale, page, key, nullptr, &ahead);
    control.ClosePage();
    EXPECT_FALSE(held->TimedOut()) << "the loop waited on its own decode without running its events";
    held.reset();
    EXPECT_GT(calls, before) << "the loop's own load let no events run";
    EXPECT_TRUE(sb.ui.messages.empty()) << (sb.ui.messages.empty() ? std::string() : sb.ui.messages[0].text.toStdString());
    const QColor cell = Render(40).pixelColor(2.5 * 40, 2 * 40);
    if (cancel)
      EXPECT_TRUE(Near(cell, Qt::yellow)) << "drawn after the cancel: " << cell.name().toStdString();
    else
      EXPECT_TRUE(Near(cell, Qt::blue)) << cell.name().toStdString();
  }
}

// Progressive, greyscale and CMYK files draw, from the workers and from the loop alike.
TEST_F(PreviewRenderTest, ProgressiveGreyAndCmykFilesDraw) {
  auto solid = [](int channels, unsigned char a, unsigned char b, unsigned char c, unsigned char d) {
    std::vector<unsigned char> px(size_t(240) * 160 * channels);
    const unsigned char v[4] = {a, b, c, d};
    for (size_t i = 0; i < px.size(); ++i) px[i] = v[i % channels];
    return px;
  };
  Write("progressive.jpg", testing_support::EncodeJpeg(solid(3, 0, 0, 255, 0), 240, 160, TJPF_RGB, TJSAMP_420,
                                                       90, TJFLAG_PROGRESSIVE));
  Write("grey.jpg", testing_support::EncodeJpeg(solid(1, 90, 0, 0, 0), 240, 160, TJPF_GRAY, TJSAMP_GRAY, 90));
  // Cyan ink only. TurboJPEG marks CMYK files as Adobe's, which store every ink inverted (255 is
  // none): C full is 0, M, Y and K none are 255.
  Write("cmyk.jpg", testing_support::EncodeJpeg(solid(4, 0, 255, 255, 255), 240, 160, TJPF_CMYK, TJSAMP_444, 90));
  const QColor want[] = {Qt::blue, QColor(90, 90, 90), Qt::cyan};
  const TemplatePage page = Column({"progressive.jpg", "grey.jpg", "cmyk.jpg"});
  for (bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "decoded ahead" : "decoded in the loop");
    loads.clear();
    control.StartDoc();
    control.EndDoc();
    control.ReopenPage(1, false);
    PreviewRender::DecodeAhead workers(dirPath, PreviewRender::PreviewLoadScale, {&page});
    PreviewRender::ReuseKey key;
    PreviewRender::DrawPage(in, PreviewRender::PreviewLoadScale, page, key, nullptr, ahead ? &workers : nullptr);
    control.ClosePage();
    EXPECT_TRUE(sb.ui.messages.empty());
    EXPECT_EQ(loads.size(), 3u);
    const QImage img = Render(40);
    for (int i = 0; i < 3; ++i) {
      const QColor got = img.pixelColor(2.5 * 40, (2 + 2.5 * i) * 40);
      EXPECT_TRUE(Near(got, want[i])) << i << " " << got.name().toStdString();
    }
  }
}

// The check refuses a header that claims a picture its data cannot hold before anything is
// loaded; a file whose header reads but whose data the decoder refuses asks the load question,
// with the same text whether the workers or the loop met the failure.
TEST_F(PreviewRenderTest, AHeaderClaimingMoreThanItsDataIsRefusedAndRefusedDataAsk) {
  Write("huge.jpg", fixtures::PatchSize(SolidJpeg(64, 48, Qt::red), 65500, 65500));
  const QByteArray progressive = fixtures::MakeJpeg(64, 48, fixtures::Kind::Progressive);
  Write("scans.jpg", testing_support::RepeatLastScan(progressive, imaging::MaxScans + 10));
  const TemplatePage page = Column({"huge.jpg", "scans.jpg"});
  QStringList texts[2];
  for (bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "decoded ahead" : "decoded in the loop");
    loads.clear();
    sb.ui.messages.clear();
    sb.ui.answers = {ui::Answer::Yes, ui::Answer::Yes};
    control.StartDoc();
    control.EndDoc();
    control.ReopenPage(1, false);
    PreviewRender::DecodeAhead workers(dirPath, PreviewRender::PreviewLoadScale, {&page});
    PreviewRender::ReuseKey key;
    PreviewRender::DrawPage(in, PreviewRender::PreviewLoadScale, page, key, nullptr, ahead ? &workers : nullptr);
    control.ClosePage();
    ASSERT_EQ(sb.ui.messages.size(), 2u);
    EXPECT_TRUE(sb.ui.messages[0].text.startsWith(dirPath + "huge.jpg is invalid.")) << sb.ui.messages[0].text.toStdString();
    const QString path = dirPath + "scans.jpg";
    const QString& q = sb.ui.messages[1].text;
    EXPECT_TRUE(q.startsWith("Unable to load " + path + ".\r\n")) << q.toStdString();
    EXPECT_TRUE(q.endsWith(".\r\nContinue?")) << q.toStdString();
    EXPECT_GT(q.size(), QString("Unable to load " + path + ".\r\n.\r\nContinue?").size());
    // Only the second file reached a load; neither cell shows a picture.
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].first, "scans.jpg");
    const QImage img = Render(40);
    EXPECT_EQ(img.pixelColor(2.5 * 40, 2 * 40), QColor(Qt::yellow));
    EXPECT_EQ(img.pixelColor(2.5 * 40, 4.5 * 40), QColor(Qt::yellow));
    texts[ahead] << sb.ui.messages[0].text << q;
  }
  EXPECT_EQ(texts[0], texts[1]);
}

// File names are drawn as they are spelled, as plain text: no markup, no mnemonic, any script.
TEST_F(PreviewRenderTest, FileNamesAreDrawnAsPlainText) {
  showName = true;
  const QStringList names = {"Tom & Jerry.jpg", "<b>bold<b> &amp;.jpg", QString::fromUtf8("שלום עולם.jpg"),
                             QString::fromUtf8("party 🎉😀.jpg")};
  for (const QString& n : names) Write(n, SolidJpeg(120, 80, Qt::white));
  const TemplatePage page = Column(names);
  control.StartDoc();
  control.EndDoc();
  control.ReopenPage(1, false);
  PreviewRender::DecodeAhead workers(dirPath, PreviewRender::PreviewLoadScale, {&page});
  PreviewRender::ReuseKey key;
  PreviewRender::DrawPage(in, PreviewRender::PreviewLoadScale, page, key, nullptr, &workers);
  control.ClosePage();
  EXPECT_TRUE(sb.ui.messages.empty());
  QStringList texts;
  for (const print::PreviewItem& item : control.Document().Page(1).items)
    if (item.kind == print::PreviewItem::Text) texts << item.text;
  EXPECT_EQ(texts, names);
  // Each name is written in its cell's bottom band (the picture itself is white on white).
  printBg = 0xFFFFFF;
  const double dpi = 60;
  const QImage img = Render(dpi);
  for (int i = 0; i < names.size(); ++i) {
    bool dark = false;
    for (double x = 1.05; x < 3.95; x += 1 / dpi)
      for (double y = 2.6 + 2.5 * i; y < 2.98 + 2.5 * i; y += 1 / dpi)
        if (img.pixelColor(qRound(x * dpi), qRound(y * dpi)).lightness() < 100) dark = true;
    EXPECT_TRUE(dark) << names[i].toStdString();
  }
}

// Cancel in the progress window while the first of two pages in view is drawn: that page keeps
// what was drawn and counts as drawn, the second stays blank until the next page or zoom event.
TEST_F(PreviewRunTest, CancelInTheProgressWindowDuringTheFirstOfTwoPages) {
  Make(1, 1);
  control.SetZoomMode(2);
  pages.clear();
  auto build = [&] {
    control.ClearDocument();
    pages.assign(4, TemplatePage{});
    for (auto& p : pages) p.Placements = {{"x.jpg", 1, 1, 3, 2}, {"x.jpg", 1, 4, 3, 2}, {"x.jpg", 1, 7, 3, 2}};
    return true;
  };
  QWidget owner;
  run.owner = &owner;
  QString task;
  // The Cancel button is pressed at the first pass of events once page 1 holds its area and its
  // first placement. Events also run before that, while the placement's picture is still being
  // decoded (on a busy machine, often).
  QTimer press;
  press.setInterval(0);
  QObject::connect(&press, &QTimer::timeout, [&] {
    if (control.Document().PageCount() < 1 || control.Document().Page(1).items.size() < 2) return;
    press.stop();
    ASSERT_NE(frmProgress::Form(), nullptr);
    task = frmProgress::Form()->lblTaskName->text();
    frmProgress::Form()->cmdCancel->click();
  });
  press.start();
  EXPECT_EQ(PreviewRender::Preview(run, build), "Page(s) Generated: 4");
  press.stop();
  EXPECT_EQ(task, "Previewing Page 1");
  EXPECT_EQ(status, QStringList({"Building template...  ", "Previewing...  ", "Preview cancelled  ",
                                 "Template complete  "}));
  EXPECT_EQ(frmProgress::Form(), nullptr);
  EXPECT_TRUE(view.IsEmpty());
  EXPECT_EQ(pages[0].Drawn, -1);
  EXPECT_EQ(pages[1].Drawn, 0);
  const size_t firstPage = control.Document().Page(1).items.size();
  // The area and the placement drawn when the Cancel came; the cancel took effect before the next.
  EXPECT_EQ(firstPage, 2u);
  EXPECT_TRUE(control.Document().Page(2).items.empty());
  // The next zoom event draws page 2 and leaves page 1 as the cancel left it.
  status.clear();
  PreviewRender::ZoomChanged(run, "frmPrintImages.vspPreview_AfterUserZoom");
  EXPECT_EQ(status, QStringList({"Previewing...  ", "Preview complete  "}));
  EXPECT_EQ(control.Document().Page(1).items.size(), firstPage);
  EXPECT_EQ(control.Document().Page(2).items.size(), 4u);
  EXPECT_EQ(pages[2].Drawn, 0);
}

}  // namespace

#include "platform/error/RuntimeError.h"

namespace {

// A run ended by an unexpected failure reports it once under the run's label, closes its
// progress window and empties the image view; the page it failed on stays not drawn.
TEST_F(PreviewRunTest, AnUnexpectedFailureClosesTheProgressWindowAndEmptiesTheView) {
  Make(3, 2);
  control.SetZoomMode(2);
  QWidget owner;
  run.owner = &owner;
  int previewing = 0;
  run.status = [&](const QString& s) {
    status << s;
    if (s == "Previewing...  " && ++previewing == 2) throw RuntimeError(errOverflow);
  };
  EXPECT_FALSE(PreviewRender::RunPreview(run, "frmPrintImages.vspPreview_AfterUserPage"));
  ASSERT_EQ(sb.errors.reports.size(), 1);
  EXPECT_EQ(sb.errors.reports[0], "frmPrintImages.vspPreview_AfterUserPage - Overflow");
  EXPECT_EQ(frmProgress::Form(), nullptr);
  EXPECT_TRUE(owner.isEnabled());
  EXPECT_TRUE(view.IsEmpty());
  EXPECT_EQ(control.Document().OpenPage(), 0);
  EXPECT_EQ(pages[0].Drawn, -1);
  EXPECT_EQ(pages[1].Drawn, 0);
  EXPECT_EQ(status, QStringList({"Previewing...  ", "Previewing...  "}));
}

}  // namespace
