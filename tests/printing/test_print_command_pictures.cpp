// The pictures the Print command puts in the PDF: as many pixels as the printer's resolution
// gives over their cells (never more than the photo has), in their cells, and the preview built
// after the print is the preview as before, its pictures held as pixels.

#include <gtest/gtest.h>

#include "PrintCommandFixture.h"
#include "platform/print/PreviewDocument.h"

using namespace print_test;

namespace {

// The images of a PDF as poppler lists them: width x height of each.
std::vector<QSize> PdfImageSizes(const QString& pdf) {
  std::vector<QSize> sizes;
  const QStringList lines = RunTool("pdfimages", {"-list", pdf}).split('\n');
  for (const QString& line : lines.mid(2)) {
    const QStringList f = line.simplified().split(' ');
    if (f.size() > 4 && f[2] == "image") sizes.emplace_back(f[3].toInt(), f[4].toInt());
  }
  return sizes;
}

bool Near(QColor a, QColor b, int tolerance = 16) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

using PrintCommandPictures = PrintCommandTest;

TEST_F(PrintCommandPictures, ThePdfHoldsEachPictureAtThePrintersPixelsOverItsCell) {
  struct Case {
    int dpi;
    QSize pixels;  // of a 2048 x 1536 photo in a 5 x 3.75 inch cell, loaded whole
  };
  const Case cases[] = {{300, {1500, 1125}}, {150, {960, 720}}, {600, {2048, 1536}}};
  Photo("r.jpg", QColor(220, 40, 40), 2048, 1536);
  Photo("g.jpg", QColor(40, 200, 40), 2048, 1536);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    frmPrintImages* f = OpenOn({"r.jpg", "g.jpg"}, 5, 3.75, true, false);
    ASSERT_NE(f, nullptr);
    f->vspPreview->SetPrintQuality(c.dpi);
    const QString pdf = out.path() + QString("/at%1.pdf").arg(c.dpi);
    DialogPrintsTo(f, pdf);
    statuses.clear();
    f->mnuPrint_Click();
    EXPECT_TRUE(PrintStatuses().contains("Print complete  "));
    ASSERT_EQ(PdfPages(pdf), 2);
    EXPECT_EQ(PdfImageSizes(pdf), (std::vector<QSize>{c.pixels, c.pixels}));
    // Each page shows its photo in the middle of its cell.
    const QColor colours[] = {QColor(220, 40, 40), QColor(40, 200, 40)};
    for (int page = 1; page <= 2; ++page) {
      const QImage img = RenderPdfPage(pdf, page, 30, out.path());
      ASSERT_FALSE(img.isNull());
      const auto& pl = f->TemplatePages[size_t(page - 1)].Placements.at(0);
      const double x = pl.Left + f->dCenterOffsetX + pl.Width / 2, y = pl.Top + f->dCenterOffsetY + pl.Height / 2;
      const QColor mid = img.pixelColor(int(x * 30), int(y * 30));
      EXPECT_TRUE(Near(mid, colours[page - 1])) << page << " " << mid.name().toStdString();
    }
    // The preview drawn after the print keeps its pictures as pixels, loaded at a quarter for
    // the pane as before.
    EXPECT_EQ(f->vspPreview->DrawStyle, 4);
    const auto& items = f->vspPreview->Document().Page(1).items;
    int pictures = 0;
    for (const print::PreviewItem& it : items) {
      if (it.kind != print::PreviewItem::Picture) continue;
      ++pictures;
      EXPECT_TRUE(it.packed.isEmpty());
      EXPECT_EQ(it.picture.size(), QSize(512, 384));
    }
    EXPECT_EQ(pictures, 1);
    delete f;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

}  // namespace
