// Printing's own rules: the print load scale, one load for a file drawn last on one page and first
// on the next, and the warning for pages the printer did not take.

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <turbojpeg.h>

#include "Fakes.h"
#include "JpegFixtures.h"
#include "platform/imaging/ImageView.h"
#include "platform/print/PreviewDocument.h"
#include "platform/print/VSPrinter.h"
#include "printing/PreviewRender.h"
#include "printing/PrintRun.h"
#include "shell/modGlobals.h"

using PageTemplate::PrintPlacement;
using PageTemplate::TemplatePage;

namespace {

TEST(PrintLoadScale, TheRuleByCellSideAndLongSide) {
  struct Case {
    double w, h;
    int longSide, scale;
  };
  const Case cases[] = {
      {1.2, 1.2, 500, 2},   {0.5, 0.5, 2000, 8},  {2.5, 2, 1280, 1},   {2.5, 2, 1281, 2},   {3.5, 3.5, 3000, 2},
      {5, 3.5, 6000, 1},    {1.4, 1.4, 3000, 8},  {1.5, 1, 3000, 2},   {4, 6, 3000, 1},     {4.5, 3, 3000, 2},
      {4.5, 3, 1280, 1},    {4.5, 3, 1281, 2},    {1, 1, 600, 2},      {1, 1, 320, 1},      {1, 1, 1280, 4},
      {4.6, 1, 1281, 1},
      // No more pixels than a print resolves (1200 an inch): a 200-megapixel phone picture in a
      // 6-inch cell comes at half its size, a 400-megapixel one fills a 10-inch cell whole.
      {6, 4, 16320, 2},     {5, 3.5, 23200, 2},  {10, 8, 23200, 1},   {3, 2, 16320, 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PrintRun::PrintLoadScale(PreviewRender::CellSide(c.w, c.h), c.longSide), c.scale)
        << c.w << "x" << c.h << " " << c.longSide;
}

TEST(PrintFailureText, PagesInOrderOnceAndTheFirstDescription) {
  struct Case {
    std::vector<int> pages;
    const char* description;
    const char* text;
  };
  const Case cases[] = {
      {{2}, "Device unavailable", "Could not print page(s) 2.\r\nDevice unavailable."},
      {{3, 1, 3}, "Path not found.", "Could not print page(s) 1, 3.\r\nPath not found."},
  };
  for (const Case& c : cases) EXPECT_EQ(PrintRun::FailureText(c.pages, c.description), QString(c.text));
}

TEST(PrintReuse, TheLastPlacementOfAPageAndTheFirstOfTheNextLoadOnce) {
  QTemporaryDir cups;
  qputenv("CUPS_SERVER", QFile::encodeName(cups.path() + "/no-server.sock"));
  testing_support::Sandbox sb;
  QTemporaryDir dir;
  const QString path = dir.path() + "/";
  std::vector<unsigned char> px(size_t(300) * 200 * 3, 128);
  ASSERT_TRUE(testing_support::WriteFile(path + "a.jpg", testing_support::EncodeJpeg(px, 300, 200, TJPF_RGB, TJSAMP_444, 90)));
  ASSERT_TRUE(testing_support::WriteFile(path + "b.jpg", testing_support::EncodeJpeg(px, 300, 200, TJPF_RGB, TJSAMP_444, 90)));
  CurrentDirectory = path;
  CancelRequested = false;
  print::VSPrinter control;
  imaging::ImageView view;
  PreviewRender::Inputs in;
  in.control = &control;
  in.view = &view;
  in.directory = path;
  std::vector<QString> loads;
  in.onLoad = [&](const QString& p, int) { loads.push_back(QFileInfo(p).fileName()); };
  TemplatePage one, two;
  one.Placements = {PrintPlacement{"b.jpg", 1, 1, 3, 2}, PrintPlacement{"a.jpg", 1, 4, 3, 2}};
  two.Placements = {PrintPlacement{"a.jpg", 1, 1, 3, 2}, PrintPlacement{"a.jpg", 1, 4, 2, 2}};
  PreviewRender::ReuseKey key;  // one key for the whole print command
  control.DrawStyle = 5;
  for (const TemplatePage* page : {&one, &two}) {
    control.StartDoc();
    PreviewRender::DrawPage(in, PrintRun::PrintLoadScale, *page, key, nullptr);
    control.EndDoc();
    EXPECT_EQ(control.Document().Page(1).items.size(), 3u);  // background and two pictures
  }
  // a.jpg at width 3 loads once across the pages; at width 2 again.
  EXPECT_EQ(loads, (std::vector<QString>{"b.jpg", "a.jpg", "a.jpg"}));
}

}  // namespace
