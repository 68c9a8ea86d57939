// The pages Preview draws itself are placed by the template it has just built: after the first
// opening, after a refused build and after a change of page or of centring, page 1 shows the
// placements of the template, at its centring offsets, exactly as the printed PDF shows them.

#include <gtest/gtest.h>

#include <QPainter>

#include "platform/print/PreviewDocument.h"

#include "PrintCommandFixture.h"

using namespace print_test;

namespace {

const QColor kColours[] = {QColor(220, 40, 40),  QColor(40, 200, 40),  QColor(40, 40, 220),
                           QColor(220, 200, 40), QColor(200, 40, 200), QColor(40, 200, 200),
                           QColor(120, 60, 20),  QColor(20, 120, 60),  QColor(60, 20, 120)};

class PreviewFirstPage : public PrintCommandTest {
 protected:
  // The window opened as a new user opens it: nine photos, every setting at its default.
  frmPrintImages* OpenWithDefaults() {
    SelectedFiles = QVector<SelectedFile>(1);
    for (int i = 0; i < 9; ++i) {
      const QString name = QString("p%1.jpg").arg(i + 1);
      Photo(name, kColours[i]);
      SelectedFiles.push_back({name, 0});
    }
    return Open();
  }
  // The boxes of the pictures drawn on page 1 of the preview, inches.
  static std::vector<QRectF> Drawn(frmPrintImages* f) {
    std::vector<QRectF> out;
    for (const print::PreviewItem& item : f->vspPreview->Document().Page(1).items)
      if (item.kind == print::PreviewItem::Picture) out.push_back(item.box);
    return out;
  }
  // The cells of page 1 of the template at its centring offsets.
  static std::vector<QRectF> Placed(frmPrintImages* f) {
    std::vector<QRectF> out;
    for (const auto& pl : f->TemplatePages.at(0).Placements)
      out.emplace_back(pl.Left + f->dCenterOffsetX, pl.Top + f->dCenterOffsetY, pl.Width, pl.Height);
    return out;
  }
  // Page 1 as the preview holds it and as the printed PDF holds it, each at `dpi`, with the share
  // of pixels that differ clearly between them.
  double DifferingShare(frmPrintImages* f, const QString& tag) {
    const int dpi = 20;
    const QSizeF paper = f->vspPreview->Document().Page(1).paper;
    QImage shown(qRound(paper.width() * dpi), qRound(paper.height() * dpi), QImage::Format_RGB32);
    shown.fill(Qt::white);
    {
      QPainter p(&shown);
      f->vspPreview->Document().PaintPage(p, 1, QRectF(0, 0, shown.width(), shown.height()));
    }
    const QString pdf = out.path() + "/" + tag + ".pdf";
    DialogPrintsTo(f, pdf);
    f->mnuPrint_Click();
    const QImage printed = RenderPdfPage(pdf, 1, dpi, out.path());
    if (printed.isNull() || printed.size() != shown.size()) {
      ADD_FAILURE() << tag.toStdString() << ": the printed page 1 is missing or of another size";
      return 1;
    }
    // A pixel differs when no pixel of the printed page within one pixel of it matches it: the
    // two renderers may round an edge to neighbouring pixels, a misplaced print moves it by many.
    auto near = [](QColor a, QColor b) {
      return std::abs(a.red() - b.red()) <= 48 && std::abs(a.green() - b.green()) <= 48 &&
             std::abs(a.blue() - b.blue()) <= 48;
    };
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) {
        bool matched = false;
        for (int dy = -1; dy <= 1 && !matched; ++dy)
          for (int dx = -1; dx <= 1 && !matched; ++dx)
            matched = printed.rect().contains(x + dx, y + dy) &&
                      near(shown.pixelColor(x, y), printed.pixelColor(x + dx, y + dy));
        if (!matched) ++differing;
      }
    return double(differing) / (shown.width() * shown.height());
  }
  // Page 1 of the preview against the template and against the printed page.
  void ExpectPageOneAsTemplateAndPrint(frmPrintImages* f, const QString& tag) {
    SCOPED_TRACE(tag.toStdString());
    ASSERT_FALSE(f->TemplatePages.empty());
    const std::vector<QRectF> drawn = Drawn(f), placed = Placed(f);
    ASSERT_EQ(drawn.size(), placed.size());
    for (size_t j = 0; j < drawn.size(); ++j) {
      EXPECT_NEAR(drawn[j].left(), placed[j].left(), 1e-6) << j;
      EXPECT_NEAR(drawn[j].top(), placed[j].top(), 1e-6) << j;
      EXPECT_NEAR(drawn[j].width(), placed[j].width(), 1e-6) << j;
      EXPECT_NEAR(drawn[j].height(), placed[j].height(), 1e-6) << j;
    }
    EXPECT_LT(DifferingShare(f, tag), 0.01);
  }
};

TEST_F(PreviewFirstPage, TheFirstOpeningDrawsPageOneAtTheTemplatesCentring) {
  frmPrintImages* f = OpenWithDefaults();
  ASSERT_NE(f, nullptr);
  // Two 6 x 4 prints a page on Letter inside 1-inch margins, centred by a quarter inch across and
  // three eighths down.
  ASSERT_EQ(f->TemplatePages.size(), 5u);
  EXPECT_NEAR(f->dCenterOffsetX, 0.25, 1e-9);
  EXPECT_NEAR(f->dCenterOffsetY, 0.375, 1e-9);
  ASSERT_FALSE(Drawn(f).empty());
  EXPECT_NEAR(Drawn(f)[0].left(), 1.25, 1e-6);
  EXPECT_NEAR(Drawn(f)[0].top(), 1.375, 1e-6);
  ExpectPageOneAsTemplateAndPrint(f, "first");
}

TEST_F(PreviewFirstPage, AfterARefusedBuildPageOneTakesTheNewTemplatesCentring) {
  frmPrintImages* f = OpenWithDefaults();
  ASSERT_NE(f, nullptr);
  f->mskWidth->Put("Value", 43.5);
  f->cmdPreview_Click();
  ASSERT_EQ(sb.ui.messages.size(), 1u);
  EXPECT_EQ(sb.ui.messages[0].text, QString("Current settings generated no pages.\r\nPlease select different settings."));
  f->mskWidth->Put("Value", 3.5);
  f->mskHeight->Put("Value", 5.0);
  f->cmdPreview_Click();
  ASSERT_FALSE(f->TemplatePages.empty());
  // Every print within the margins of the Letter page.
  for (const QRectF& r : Drawn(f)) {
    EXPECT_GE(r.left(), 1 - 1e-9);
    EXPECT_GE(r.top(), 1 - 1e-9);
    EXPECT_LE(r.right(), 7.5 + 1e-9);
    EXPECT_LE(r.bottom(), 10 + 1e-9);
  }
  ExpectPageOneAsTemplateAndPrint(f, "refused");
}

TEST_F(PreviewFirstPage, AfterATurnedPageOrCentringOffPageOneTakesTheNewTemplatesPlaces) {
  frmPrintImages* f = OpenWithDefaults();
  ASSERT_NE(f, nullptr);
  const double openedX = f->dCenterOffsetX, openedY = f->dCenterOffsetY;
  // Landscape through the page setup dialog.
  sb.ui.printerDialogs.push_back([](QPrinter& p) {
    p.setPageOrientation(QPageLayout::Landscape);
    return true;
  });
  f->mnuPageSetup_Click();
  ASSERT_EQ(f->vspPreview->PageOrientation(), 1);
  EXPECT_TRUE(f->dCenterOffsetX != openedX || f->dCenterOffsetY != openedY);
  ExpectPageOneAsTemplateAndPrint(f, "landscape");
  // Centring off: no offsets at all.
  f->chkCenter->SetValue(0);
  f->cmdPreview_Click();
  EXPECT_EQ(f->dCenterOffsetX, 0);
  EXPECT_EQ(f->dCenterOffsetY, 0);
  ExpectPageOneAsTemplateAndPrint(f, "uncentred");
}

}  // namespace
