// The print window's Print command: a template printed to one PDF file page by page, what the
// pages show, progress and status, cancel, the not-previewed question, a cancelled dialog, and
// pages the printer did not take.

#include <gtest/gtest.h>

#include <QDir>

#include "PrintCommandFixture.h"
#include "platform/imaging/ImageView.h"

using namespace print_test;

namespace {

// Six photos of these colours, two 6.5 x 4 inch prints to a Letter page: three pages.
const QColor kColours[] = {QColor(220, 40, 40),  QColor(40, 200, 40),  QColor(40, 40, 220),
                           QColor(220, 200, 40), QColor(200, 40, 200), QColor(40, 200, 200)};

// The helper names the files p1.jpg to p6.jpg in the order of kColours, so photo n on the template
// has name p(n+1).jpg and colour kColours[n]. The page checks rely on that pairing, so reordering
// either side breaks them.
class PrintCommand : public PrintCommandTest {
 protected:
  frmPrintImages* OpenOnSix(bool showName) {
    QStringList names;
    for (int i = 0; i < 6; ++i) {
      names << QString("p%1.jpg").arg(i + 1);
      Photo(names.last(), kColours[i]);
    }
    return OpenOn(names, 6.5, 4, false, showName);
  }
};

// Compares channel by channel and ignores alpha, because JPEG coding and PDF rendering both shift
// colours slightly. The limit is inclusive: at 12, (208, 40, 40) still matches (220, 40, 40),
// while (207, 40, 40) does not.
bool Near(QColor a, QColor b, int tolerance = 12) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST_F(PrintCommand, AThreePageTemplateBecomesOnePdfOfThreePagesAsPreviewed) {
  frmPrintImages* f = OpenOnSix(true);
  ASSERT_NE(f, nullptr);
  // Both backgrounds are greys with equal channels, so the expected colour is the same whether the
  // number is read as RGB or BGR. They must be set before the preview, since the print takes its
  // output from there.
  f->cpkPageBackground->SetPickedColor(0xC0C0C0);   // grey page inside the margins
  f->cpkPrintBackground->SetPickedColor(0x808080);
  f->cmdPreview_Click();
  ASSERT_EQ(f->TemplatePages.size(), 3u);
  const QString pdf = out.path() + "/prints.pdf";
  DialogPrintsTo(f, pdf);
  WatchProgress();
  // Drops the phrases left by opening and previewing, so that the first one seen below comes from
  // the print.
  statuses.clear();
  f->mnuPrint_Click();
  EXPECT_EQ(statusAtDialog, "Printing... ");
  // The trailing spaces are part of the phrases: one before the dialog, two on the three that
  // follow it. Only the first five are compared in order, because rebuilding the preview adds more
  // afterwards.
  EXPECT_EQ(PrintStatuses().mid(0, 5), (QStringList{"Printing... ", "Printing...  ", "Printing...  ",
                                                     "Printing...  ", "Print complete  "}));
  EXPECT_EQ(statuses.last(), "Template complete  ");
  // A fresh progress window per page, its bar from the start: it may be seen empty while the
  // page waits for its pictures, never still full from the page before.
  ASSERT_EQ(tasks.size(), 3);
  for (int p = 0; p < 3; ++p) {
    EXPECT_EQ(tasks[p].first, QString("Printing Page %1/3").arg(p + 1));
    // Two photos to a page move the bar in halves. A record of 0, 50, 100 is trimmed to 50, 100
    // and passes; one starting with a stale 100 keeps it and fails.
    QList<int> bars = tasks[p].second;
    if (!bars.isEmpty() && bars.first() == 0) bars.removeFirst();
    EXPECT_EQ(bars, (QList<int>{50, 100})) << p;
  }
  EXPECT_EQ(frmProgress::Form(), nullptr);
  EXPECT_TRUE(f->ImgXPreview->CurrentImage().Picture().isNull());
  EXPECT_EQ(f->vspPreview->DrawStyle, 4);
  EXPECT_EQ(f->vspPreview->PageCount(), 3);
  EXPECT_FALSE(f->bSettingsChanged);

  ASSERT_EQ(PdfPages(pdf), 3);
  // Layout positions are in inches, so multiplying by dpi gives pixels. A Letter page becomes 510
  // by 660.
  const int dpi = 60;
  for (int page = 1; page <= 3; ++page) {
    const QImage img = RenderPdfPage(pdf, page, dpi, out.path());
    ASSERT_FALSE(img.isNull());
    // Outside the margins white, inside them the page background.
    EXPECT_TRUE(Near(img.pixel(dpi / 3, dpi / 3), Qt::white)) << page;
    // Pixel (255, 585): the middle of the page's width, below the lower print but still above the
    // bottom margin.
    const QColor inside = img.pixel(int(4.25 * dpi), int(9.75 * dpi));
    EXPECT_TRUE(Near(inside, QColor(0xC0, 0xC0, 0xC0))) << page << " " << inside.name().toStdString();
    const auto& placements = f->TemplatePages[size_t(page - 1)].Placements;
    ASSERT_EQ(placements.size(), 2u);
    for (size_t j = 0; j < placements.size(); ++j) {
      const auto& pl = placements[j];
      // Placements do not include the centring offset, so it is added to get the position on the
      // paper.
      const double x = pl.Left + f->dCenterOffsetX, y = pl.Top + f->dCenterOffsetY;
      // Photos fill the pages in order. On page 2 the second cell gives (2 - 1) * 2 + 1 = 3, which
      // is p4.jpg and kColours[3].
      const int photo = (page - 1) * 2 + int(j);
      EXPECT_EQ(pl.FileName, QString("p%1.jpg").arg(photo + 1));
      // The photo in the middle of its cell; the cell's sides beside the 4:3 photo show the
      // print background.
      const QColor inPhoto = img.pixel(int((x + pl.Width / 2) * dpi), int((y + pl.Height / 3) * dpi));
      EXPECT_TRUE(Near(inPhoto, kColours[photo])) << page << " " << j << " " << inPhoto.name().toStdString();
      // A 4:3 photo in a cell 4 inches high is at most 5.33 wide, which leaves at least 0.58 inch
      // on each side of a 6.5 inch cell. A point 0.2 inch in is therefore clear of the photo.
      const QColor beside = img.pixel(int((x + 0.2) * dpi), int((y + pl.Height / 2) * dpi));
      EXPECT_TRUE(Near(beside, QColor(0x80, 0x80, 0x80))) << page << " " << j << " " << beside.name().toStdString()
                                                          << " cell " << x << "," << y;
      // The file name at the bottom of the cell: text pixels, neither the photo's colour nor
      // the print background.
      int dark = 0;
      // Scans a strip 1 inch wide and 0.25 inch high at the bottom centre of the cell. The wider
      // tolerance of 40 keeps compression noise from counting as text; any pixel far from both
      // colours counts, whatever its brightness.
      for (int yy = int((y + pl.Height - 0.25) * dpi); yy < int((y + pl.Height) * dpi); ++yy)
        for (int xx = int((x + pl.Width / 2 - 0.5) * dpi); xx < int((x + pl.Width / 2 + 0.5) * dpi); ++xx)
          if (!Near(img.pixel(xx, yy), kColours[photo], 40) && !Near(img.pixel(xx, yy), QColor(0x80, 0x80, 0x80), 40))
            ++dark;
      EXPECT_GT(dark, 0) << page << " " << j << " cell " << x << "," << y;
    }
  }
}

TEST_F(PrintCommand, WithoutShowFilenameTheCellsHoldNoText) {
  frmPrintImages* f = OpenOnSix(false);
  ASSERT_NE(f, nullptr);
  const QString pdf = out.path() + "/plain.pdf";
  DialogPrintsTo(f, pdf);
  f->mnuPrint_Click();
  ASSERT_EQ(PdfPages(pdf), 3);
  const QImage img = RenderPdfPage(pdf, 1, 30, out.path());
  const auto& pl = f->TemplatePages[0].Placements[0];
  const double x = pl.Left + f->dCenterOffsetX, y = pl.Top + f->dCenterOffsetY;
  int dark = 0;
  // The same strip as in the file name check, but here the print background counts as a mismatch
  // too, so the photo itself must reach the bottom of the cell.
  for (int yy = int((y + pl.Height - 0.25) * 30); yy < int((y + pl.Height) * 30); ++yy)
    for (int xx = int((x + pl.Width / 2 - 0.5) * 30); xx < int((x + pl.Width / 2 + 0.5) * 30); ++xx)
      if (!Near(img.pixel(xx, yy), kColours[0], 40)) ++dark;
  EXPECT_EQ(dark, 0);
}

TEST_F(PrintCommand, CancelDuringPageTwoKeepsPageOneInTheFile) {
  frmPrintImages* f = OpenOnSix(false);
  ASSERT_NE(f, nullptr);
  const QString pdf = out.path() + "/cancelled.pdf";
  DialogPrintsTo(f, pdf);
  WatchProgress([](frmProgress* p) {
    // The watcher can run several times while page 2 is in progress; testing CancelRequested keeps
    // it from clicking again once the cancel has registered.
    if (p->lblTaskName->text() == "Printing Page 2/3" && !CancelRequested) p->cmdCancel->click();
  });
  f->mnuPrint_Click();
  EXPECT_EQ(PdfPages(pdf), 1);
  EXPECT_TRUE(PrintStatuses().contains("Print cancelled  "));
  EXPECT_FALSE(PrintStatuses().contains("Print complete  "));
  // No progress window was opened for page 3, and the preview was still rebuilt after the cancel.
  EXPECT_EQ(tasks.last().first, "Printing Page 2/3");
  EXPECT_EQ(statuses.last(), "Template complete  ");
  // Hidden files are listed as well, so a temporary file left beside the PDF would fail the test.
  EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"cancelled.pdf"});
}

TEST_F(PrintCommand, NoToContinueForAMissingFileOnPageOnePrintsNothing) {
  Photo("b.jpg", Qt::blue);
  Photo("a.jpg", Qt::red);
  frmPrintImages* f = OpenOn({"a.jpg", "b.jpg"}, 4, 3, true, false);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->TemplatePages.size(), 2u);
  // Removed only after the template is built, so the loss is first met while printing page 1.
  ASSERT_TRUE(QFile::remove(Path("a.jpg")));
  const QString pdf = out.path() + "/earlier.pdf";
  // With a file already at the target, the test also proves that a print stopped before its first
  // page does not truncate or replace what was there.
  ASSERT_TRUE(testing_support::WriteFile(pdf, "an earlier file\n"));
  DialogPrintsTo(f, pdf);
  sb.ui.answers.push_back(ui::Answer::No);
  f->mnuPrint_Click();
  EXPECT_EQ(testing_support::ReadFile(pdf), QByteArray("an earlier file\n"));
  EXPECT_TRUE(sb.ui.MessageTexts().last().contains("Continue?"));
  EXPECT_TRUE(PrintStatuses().contains("Print cancelled  "));
  EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"earlier.pdf"});
}

TEST_F(PrintCommand, TheNotPreviewedQuestionAndItsThreeAnswers) {
  struct Case {
    ui::Answer answer;
    bool dialogShown;
    bool previewBeforeDialog;
  };
  const Case cases[] = {{ui::Answer::Yes, true, true}, {ui::Answer::No, true, false}, {ui::Answer::Cancel, false, false}};
  Photo("a.jpg", Qt::red);
  frmPrintImages* f = OpenOn({"a.jpg"}, 4, 3, true, false);
  ASSERT_NE(f, nullptr);
  // The three cases share one form, so the flag and the recorded lists are reset on each pass.
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.answer));
    f->bSettingsChanged = true;
    statuses.clear();
    sb.ui.messages.clear();
    sb.ui.printerDialogRequests.clear();
    sb.ui.answers.push_back(c.answer);
    // The print dialog is cancelled: nothing is printed in this test.
    f->mnuPrint_Click();
    ASSERT_EQ(sb.ui.messages.size(), 1u);
    const ui::MessageRequest& q = sb.ui.messages[0];
    EXPECT_EQ(q.text, "The settings have changed but not been previewed.\r\n"
                      "The print operation uses the preview pane as the output.\r\n"
                      "Do you want to update the preview pane with the current settings before printing?");
    EXPECT_EQ(q.buttons, ui::Buttons::YesNoCancel);
    EXPECT_EQ(q.icon, ui::Icon::Question);
    EXPECT_EQ(q.title, AppTitle());
    EXPECT_EQ(!sb.ui.printerDialogRequests.empty(), c.dialogShown);
    // Cancel stops before any status is shown and leaves the settings marked as changed.
    if (!c.dialogShown) {
      EXPECT_TRUE(statuses.isEmpty());
      EXPECT_TRUE(f->bSettingsChanged);
      continue;
    }
    const qsizetype printing = statuses.indexOf("Printing... ");
    ASSERT_GE(printing, 0);
    // indexOf gives -1 for a missing phrase, which would also be less than printing; the test for
    // >= 0 keeps a preview that never ran from counting as one that ran first.
    EXPECT_EQ(statuses.indexOf("Template complete  ") >= 0 && statuses.indexOf("Template complete  ") < printing,
              c.previewBeforeDialog);
    EXPECT_EQ(statuses.last(), "Print cancelled  ");
    // Only the preview clears the flag. After No the settings still count as not previewed.
    EXPECT_EQ(f->bSettingsChanged, !c.previewBeforeDialog);
  }
}

TEST_F(PrintCommand, ACancelledPrintDialogLeavesTheStoreAndThePreview) {
  Photo("a.jpg", Qt::red);
  Photo("b.jpg", Qt::blue);
  frmPrintImages* f = OpenOn({"a.jpg", "b.jpg"}, 4, 3, true, false);
  ASSERT_NE(f, nullptr);
  const auto before = Section();
  const int pages = f->vspPreview->PageCount();
  // The dialog changes the copies and then returns false, so the 4 must reach neither the stored
  // settings nor the preview control, which stays at 1.
  sb.ui.printerDialogs.push_back([](QPrinter& p) {
    p.setCopyCount(4);
    return false;
  });
  f->mnuPrint_Click();
  EXPECT_EQ(Section(), before);
  EXPECT_EQ(f->vspPreview->PageCount(), pages);
  EXPECT_EQ(f->vspPreview->CopyCount(), 1);
  // The list is complete: without "Template complete  " in it, the preview was not rebuilt, unlike
  // after a cancel in the middle of printing.
  EXPECT_EQ(statuses, QStringList({"Printing... ", "Print cancelled  "}));
}

TEST_F(PrintCommand, CopiesAreStoredAndLeftToTheControl) {
  Photo("a.jpg", Qt::red);
  Photo("b.jpg", Qt::blue);
  frmPrintImages* f = OpenOn({"a.jpg", "b.jpg"}, 4, 3, true, false);
  ASSERT_NE(f, nullptr);
  const QString pdf = out.path() + "/copies.pdf";
  // Three copies of two template pages must still give a PDF of two pages, not six.
  DialogPrintsTo(f, pdf, 3);
  f->mnuPrint_Click();
  EXPECT_EQ(Stored("Copies"), "3");
  EXPECT_EQ(f->vspPreview->CopyCount(), 3);
  // The program makes no copies itself: one page per template page.
  EXPECT_EQ(PdfPages(pdf), 2);
}

TEST_F(PrintCommand, PagesThePrinterDidNotTakeAreReported) {
  Photo("a.jpg", Qt::red);
  Photo("b.jpg", Qt::blue);
  frmPrintImages* f = OpenOn({"a.jpg", "b.jpg"}, 4, 3, true, false);
  ASSERT_NE(f, nullptr);
  DialogPrintsTo(f, out.path() + "/no such folder/out.pdf");
  f->mnuPrint_Click();
  // Stops here if no message was shown, since back() on an empty list is undefined.
  ASSERT_FALSE(sb.ui.messages.empty());
  const ui::MessageRequest& m = sb.ui.messages.back();
  // Both failed pages are gathered into one message with a single reason, so the first failure
  // does not end the run before page 2 is accounted for.
  EXPECT_EQ(m.text, "Could not print page(s) 1, 2.\r\nPath not found.");
  EXPECT_EQ(m.icon, ui::Icon::Exclamation);
  const QStringList s = PrintStatuses();
  EXPECT_TRUE(s.contains("Print failed  "));
  EXPECT_FALSE(s.contains("Print complete  "));
  // The preview is rebuilt, but the phrase left is the failure's, not the rebuild's success.
  EXPECT_TRUE(s.contains("Template complete  "));
  EXPECT_EQ(s.last(), "Print failed  ");
  // Closed, emptied and rebuilt as after any print.
  EXPECT_EQ(frmProgress::Form(), nullptr);
  EXPECT_TRUE(f->ImgXPreview->CurrentImage().Picture().isNull());
  EXPECT_EQ(f->vspPreview->PageCount(), 2);
  // The failure reaches the user as a message and leaves no entry among the error reports.
  EXPECT_TRUE(sb.errors.reports.empty());
}

}  // namespace
