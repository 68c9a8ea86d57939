// The pictures of a print finished on the workers: turned for best fit, kept at the printer's
// pixels over each cell and packed as JPEGs, so that the page loop only places them. They must be
// the pictures the loop would draw itself, and the loop falls back to its own load whenever the
// decode or its settings no longer hold.

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <turbojpeg.h>

#include "Fakes.h"
#include "JpegFixtures.h"
#include "platform/ImagingFixtures.h"
#include "platform/imaging/Codec.h"
#include "platform/imaging/ImageView.h"
#include "platform/pipeline/ByteBudget.h"
#include "platform/print/PreviewDocument.h"
#include "platform/print/VSPrinter.h"
#include "printing/PreviewRender.h"
#include "printing/PrintRun.h"
#include "shell/modGlobals.h"

using PageTemplate::PrintPlacement;
using PageTemplate::TemplatePage;

namespace {

const QColor kQuarters[] = {QColor(220, 30, 30), QColor(30, 200, 30), QColor(30, 30, 220), QColor(230, 220, 40)};

// A picture of four coloured quarters (top-left, top-right, bottom-left, bottom-right), so that a
// turn, a flip or a wrong crop shows.
QByteArray QuartersJpeg(int w, int h) {
  std::vector<unsigned char> px(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const QColor c = kQuarters[(y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)];
      unsigned char* p = &px[(size_t(y) * w + x) * 3];
      p[0] = uchar(c.red());
      p[1] = uchar(c.green());
      p[2] = uchar(c.blue());
    }
  return testing_support::EncodeJpeg(px, w, h, TJPF_RGB, TJSAMP_444, 95);
}

bool Near(QColor a, QColor b, int tolerance = 24) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// The mean difference of two pictures of one size, per channel.
double MeanDifference(const QImage& a, const QImage& b) {
  const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
  double sum = 0;
  for (int r = 0; r < x.height(); ++r)
    for (int c = 0; c < x.width(); ++c) {
      const QRgb p = x.pixel(c, r), q = y.pixel(c, r);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
    }
  return sum / (3.0 * x.width() * x.height());
}

// One control and view drawing pages as the print command does (drawing style 5).
struct Printer {
  explicit Printer(const QString& directory, int dpi, const bool* rotate) {
    control.SetMarginLeft(720);
    control.SetMarginRight(720);
    control.SetMarginTop(720);
    control.SetMarginBottom(720);
    control.SetPrintQuality(dpi);
    control.DrawStyle = 5;
    in.control = &control;
    in.view = &view;
    in.directory = directory;
    in.rotateBestFit = [rotate] { return *rotate; };
    in.showFilename = [] { return false; };
    in.onLoad = [this](const QString& path, int) { loads << QFileInfo(path).fileName(); };
  }
  // Draws the page on a document of one page, with the decodes (and finished pictures) of
  // `ahead` or, without it, by the loop's own loads.
  void Draw(const TemplatePage& page, PreviewRender::DecodeAhead* ahead) {
    control.StartDoc();
    control.EndDoc();
    control.ReopenPage(1, false);
    PreviewRender::ReuseKey key;
    PreviewRender::DrawPage(in, PrintRun::PrintLoadScale, page, key, nullptr, ahead);
    control.ClosePage();
  }
  // The page's pictures, in drawing order.
  std::vector<print::PreviewItem> Pictures() const {
    std::vector<print::PreviewItem> out;
    for (const print::PreviewItem& it : control.Document().Page(1).items)
      if (it.kind == print::PreviewItem::Picture) out.push_back(it);
    return out;
  }
  print::VSPrinter control;
  imaging::ImageView view;
  PreviewRender::Inputs in;
  QStringList loads;
};

class PrintFinishTest : public ::testing::Test {
 protected:
  PrintFinishTest() {
    qputenv("CUPS_SERVER", QFile::encodeName(cups.path() + "/no-server.sock"));
    dirPath = dir.path() + "/";
    CancelRequested = false;
    CurrentDirectory = dirPath;
  }
  ~PrintFinishTest() override { CancelRequested = false; }
  void Write(const QString& name, const QByteArray& data) {
    ASSERT_TRUE(testing_support::WriteFile(dirPath + name, data));
  }
  QTemporaryDir cups;
  testing_support::Sandbox sb;
  QTemporaryDir dir;
  QString dirPath;
};

// The loop takes what the workers decoded: for the preview the decode itself, for a print the
// finished pictures and no decode.
TEST_F(PrintFinishTest, TheLoopTakesTheWorkersDecodes) {
  Write("a.jpg", QuartersJpeg(200, 100));
  Write("b.jpg", QuartersJpeg(100, 300));
  TemplatePage page;
  page.Placements = {{"a.jpg", 0.5, 0.5, 3, 2}, {"b.jpg", 3, 0.5, 3, 2}};
  bool rotate = false;
  Printer p(dirPath, 300, &rotate);
  for (bool print : {false, true}) {
    SCOPED_TRACE(print ? "print" : "preview");
    const PreviewRender::LoadScaleRule rule = print ? PrintRun::PrintLoadScale : PreviewRender::PreviewLoadScale;
    PreviewRender::DecodeAhead ahead(dirPath, rule, {&page}, {}, 2,
                                     print ? PreviewRender::PrintFinish(p.in) : PreviewRender::Finish{});
    ahead.WaitForDecodes();
    for (size_t j = 0; j < page.Placements.size(); ++j) {
      const QString path = dirPath + page.Placements[j].FileName;
      const imaging::HeaderInfo h = imaging::ProbeJpegFile(path, false);
      const int scale = rule(PreviewRender::CellSide(3, 2), std::max(h.shownWidth(), h.shownHeight()));
      QImage picture;
      QString failure;
      std::shared_ptr<const PreviewRender::FinishedRun> finished;
      ASSERT_TRUE(ahead.Take(page, j, path, scale, &picture, &failure, &finished, PreviewRender::PrintFinish(p.in)))
          << j;
      EXPECT_TRUE(failure.isNull());
      if (print) {
        EXPECT_TRUE(picture.isNull());
        ASSERT_TRUE(finished);
        EXPECT_NE(finished->For(QSizeF(3, 2)), nullptr);
      } else {
        EXPECT_FALSE(finished);
        EXPECT_EQ(picture, imaging::DecodeJpegFile(path, scale));
      }
    }
  }
}

// Large pictures printed on many cores hold no more memory at once than the budget has: each
// decode and what is made of it hold their share while they are made and give it back, and the
// pictures are finished all the same.
TEST_F(PrintFinishTest, LargePicturesShareTheMemoryBudgetWhileTheyAreMade) {
  const QByteArray large = QuartersJpeg(4000, 3000);
  std::vector<TemplatePage> pages(4);
  std::vector<const TemplatePage*> run;
  for (size_t i = 0; i < pages.size(); ++i) {
    const QString name = QStringLiteral("large%1.jpg").arg(i);
    Write(name, large);
    pages[i].Placements = {{name, 0.5, 0.5, 7, 9}};
    run.push_back(&pages[i]);
  }
  const imaging::HeaderInfo h = imaging::ProbeJpegFile(dirPath + "large0.jpg", false);
  const int scale = PrintRun::PrintLoadScale(PreviewRender::CellSide(7, 9), 4000);
  const int64_t each = imaging::DecodeWorkingBytes(h, scale, 3);
  ASSERT_GE(each, pipeline::kLargeWorkFromBytes) << "a picture too small to take a share";
  pipeline::ByteBudget budget(each + each / 2);  // room for one at a time
  bool rotate = false;
  // At a resolution whose cells need every pixel: the pictures are decoded whole.
  Printer p(dirPath, 1200, &rotate);
  PreviewRender::DecodeAhead ahead(dirPath, PrintRun::PrintLoadScale, run, {}, 4, PreviewRender::PrintFinish(p.in),
                                   &budget);
  ahead.WaitForDecodes();
  EXPECT_EQ(budget.MostHeld(), each) << "the pictures were not made one at a time";
  EXPECT_EQ(budget.Held(), 0) << "a share was not given back";
  for (const TemplatePage& page : pages) {
    p.Draw(page, &ahead);
    const std::vector<print::PreviewItem> pictures = p.Pictures();
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_FALSE(pictures[0].packed.isEmpty()) << "drawn from the loop's own load, not the finished picture";
  }
}

TEST_F(PrintFinishTest, PicturesArePackedAtThePrintersPixelsOverTheirCells) {
  struct Case {
    const char* name;
    int dpi;
    bool rotate;
    std::vector<QSizeF> cells;  // one file in each; equal widths make one load
    std::vector<QSize> pixels;  // the packed picture of each cell
  };
  // The picture is 1024 x 768.
  const Case cases[] = {
      {"scaled down to 300 dpi over the picture's part of the cell", 300, false, {{2, 2}}, {{600, 450}}},
      {"never enlarged", 300, false, {{4, 3}}, {{1024, 768}}},
      {"below the pane's 192 dpi the pane's pixels hold", 150, false, {{2, 2}}, {{384, 288}}},
      {"a height that falls on half a pixel", 300, false, {{1.5, 2}}, {{450, 338}}},
      {"turned for best fit in a tall cell", 300, true, {{1.5, 2}}, {{450, 600}}},
      {"one load, two cell heights, two sizes", 600, false, {{1, 2}, {1, 0.375}}, {{600, 450}, {300, 225}}},
  };
  Write("q.jpg", QuartersJpeg(1024, 768));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemplatePage page;
    double top = 0.5;
    for (const QSizeF& cell : c.cells) {
      page.Placements.push_back({"q.jpg", top, 0.5, cell.width(), cell.height()});
      top += cell.height() + 0.25;
    }
    bool rotate = c.rotate;
    Printer finished(dirPath, c.dpi, &rotate), plain(dirPath, c.dpi, &rotate);
    PreviewRender::DecodeAhead ahead(dirPath, PrintRun::PrintLoadScale, {&page}, {}, 2,
                                     PreviewRender::PrintFinish(finished.in));
    finished.Draw(page, &ahead);
    plain.Draw(page, nullptr);
    EXPECT_EQ(finished.loads, plain.loads);
    EXPECT_EQ(finished.loads.size(), 1u);
    const auto got = finished.Pictures(), want = plain.Pictures();
    ASSERT_EQ(got.size(), c.pixels.size());
    ASSERT_EQ(want.size(), c.pixels.size());
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      // Packed as the workers made it, no pixels held; the box is the cell.
      EXPECT_TRUE(got[i].picture.isNull());
      ASSERT_FALSE(got[i].packed.isEmpty());
      EXPECT_EQ(got[i].packedPixels, c.pixels[i]);
      EXPECT_EQ(got[i].box, want[i].box);
      // The loop's own drawing keeps the same pixels (up to the JPEG's loss).
      ASSERT_EQ(want[i].picture.size(), c.pixels[i]);
      const QImage unpacked = imaging::DecodeJpeg(got[i].packed);
      ASSERT_EQ(unpacked.size(), c.pixels[i]);
      EXPECT_LT(MeanDifference(unpacked, want[i].picture), 3.0);
      // Turned clockwise: the bottom-left quarter is now top-left.
      const QColor topLeft = unpacked.pixelColor(unpacked.width() / 4, unpacked.height() / 4);
      EXPECT_TRUE(Near(topLeft, kQuarters[c.rotate ? 2 : 0])) << topLeft.name().toStdString();
      // The pane paints a picture of its own resolution, the same picture turned alike, never
      // the packed one unpacked.
      const QImage& shown = got[i].shownPicture;
      EXPECT_EQ(shown.size(), print::KeptPicture(want[i].picture, want[i].box.size(), print::PreviewMaxDotsPerInch).size());
      EXPECT_TRUE(Near(shown.pixelColor(shown.width() / 4, shown.height() / 4), kQuarters[c.rotate ? 2 : 0]));
    }
  }
}

// Finished pictures are used only under the settings they were made with, and only for the file
// they were made from; otherwise the loop has the file as it stands finished anew (on a worker,
// as the workers finish theirs, never scaled or turned by the loop itself).
TEST_F(PrintFinishTest, TheLoopDrawsItselfWhenTheSettingsOrTheFileChanged) {
  enum Change { None, Rotate, DrawStyle, Resolution, Replaced };
  struct Case {
    const char* name;
    Change change;
    QColor topLeft;
  };
  const Case cases[] = {
      {"nothing changed", None, kQuarters[0]},
      {"best fit turned on", Rotate, kQuarters[2]},
      {"back to the preview's drawing", DrawStyle, kQuarters[0]},
      {"another resolution", Resolution, kQuarters[0]},
      {"the file replaced", Replaced, Qt::blue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("q.jpg", QuartersJpeg(1024, 768));
    TemplatePage page;
    page.Placements = {{"q.jpg", 0.5, 0.5, 1.5, 2}};
    bool rotate = false;
    Printer p(dirPath, 300, &rotate);
    PreviewRender::DecodeAhead ahead(dirPath, PrintRun::PrintLoadScale, {&page}, {}, 1,
                                     PreviewRender::PrintFinish(p.in));
    ahead.WaitForDecodes();
    switch (c.change) {
      case None: break;
      case Rotate: rotate = true; break;
      case DrawStyle: p.control.DrawStyle = 4; break;
      case Resolution: p.control.SetPrintQuality(600); break;
      case Replaced: {
        // A new file renamed over the old one, as an editor saves.
        std::vector<unsigned char> px(size_t(1024) * 768 * 3, 0);
        for (size_t i = 2; i < px.size(); i += 3) px[i] = 255;
        Write("new.jpg", testing_support::EncodeJpeg(px, 1024, 768, TJPF_RGB, TJSAMP_444, 95));
        ASSERT_EQ(::rename(QFile::encodeName(dirPath + "new.jpg"), QFile::encodeName(dirPath + "q.jpg")), 0);
        break;
      }
    }
    p.Draw(page, &ahead);
    const auto got = p.Pictures();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0].packed.isEmpty());
    EXPECT_TRUE(got[0].picture.isNull());
    // Whichever way it was drawn, it is the picture the loop draws by itself now.
    Printer plain(dirPath, 300, &rotate);
    plain.control.DrawStyle = p.control.DrawStyle;
    plain.control.SetPrintQuality(p.control.PrintQuality());
    plain.Draw(page, nullptr);
    const QImage shown = imaging::DecodeJpeg(got[0].packed);
    const QImage want = plain.Pictures().at(0).picture;
    ASSERT_EQ(shown.size(), want.size());
    EXPECT_LT(MeanDifference(shown, want), 3.0);
    const QColor topLeft = shown.pixelColor(shown.width() / 4, shown.height() / 4);
    EXPECT_TRUE(Near(topLeft, c.topLeft)) << topLeft.name().toStdString();
  }
}

// A run of duplicates across two pages is one load; its finished pictures are drawn on both
// pages, and a failed load asks and draws nothing, as the loop does by itself.
TEST_F(PrintFinishTest, DuplicatesAcrossPagesAndAFailedLoad) {
  Write("q.jpg", QuartersJpeg(1024, 768));
  // Its header reads; its data do not decode.
  Write("bad.jpg", testing_support::RepeatLastScan(fixtures::MakeJpeg(64, 48, fixtures::Kind::Progressive),
                                                   imaging::MaxScans + 10));
  TemplatePage one, two;
  one.Placements = {{"q.jpg", 0.5, 0.5, 2, 2}};
  two.Placements = {{"q.jpg", 0.5, 0.5, 2, 2}, {"bad.jpg", 0.5, 3, 2, 2}, {"q.jpg", 0.5, 6, 2, 0.75}};
  bool rotate = false;
  Printer p(dirPath, 300, &rotate);
  PreviewRender::DecodeAhead ahead(dirPath, PrintRun::PrintLoadScale, {&one, &two}, {}, 2,
                                   PreviewRender::PrintFinish(p.in));
  sb.ui.answers = {ui::Answer::Yes};
  PreviewRender::ReuseKey key;
  std::vector<std::vector<print::PreviewItem>> pages;
  for (const TemplatePage* page : {&one, &two}) {
    p.control.StartDoc();
    p.control.EndDoc();
    p.control.ReopenPage(1, false);
    PreviewRender::DrawPage(p.in, PrintRun::PrintLoadScale, *page, key, nullptr, &ahead);
    p.control.ClosePage();
    pages.push_back(p.Pictures());
  }
  // q.jpg once for the first page and the first cell of the second, then bad.jpg, then q.jpg
  // again after the other file came between.
  EXPECT_EQ(p.loads, (QStringList{"q.jpg", "bad.jpg", "q.jpg"}));
  ASSERT_EQ(sb.ui.messages.size(), 1u);
  EXPECT_TRUE(sb.ui.messages[0].text.startsWith("Unable to load " + dirPath + "bad.jpg.")) <<
      sb.ui.messages[0].text.toStdString();
  EXPECT_FALSE(CancelRequested);
  // The failed load's cell holds its background only: no picture.
  ASSERT_EQ(pages[0].size(), 1u);
  ASSERT_EQ(pages[1].size(), 2u);
  EXPECT_EQ(pages[0][0].packedPixels, QSize(600, 450));
  EXPECT_EQ(pages[1][0].packedPixels, QSize(600, 450));
  EXPECT_EQ(pages[1][0].packed, pages[0][0].packed);
  EXPECT_EQ(pages[1][1].packedPixels, QSize(300, 225));
  EXPECT_EQ(pages[1][1].box, QRectF(6, 0.5, 2, 0.75));
}

}  // namespace
