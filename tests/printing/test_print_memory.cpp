// A picture that does not fit in the memory available, printed or previewed beside one that does:
// it is named as too large for the memory available (never as a file that failed to load), left
// out as an unreadable file is, and the other picture is printed; a page left with nothing on it
// is not written as a printed page. The memory the system has is set through the test hook of
// os::AvailableBytes, never by exhausting it.

#include <gtest/gtest.h>

#include "JpegFixtures.h"
#include "PrintCommandFixture.h"
#include "platform/os/Memory.h"
#include "platform/print/PreviewDocument.h"

using namespace print_test;

namespace {

// The images of a PDF as poppler lists them.
int PdfImages(const QString& pdf) {
  int images = 0;
  for (const QString& line : RunTool("pdfimages", {"-list", pdf}).split('\n').mid(2))
    if (line.simplified().split(' ').value(2) == "image") ++images;
  return images;
}

class PrintMemoryTest : public PrintCommandTest {
 protected:
  void TearDown() override {
    os::SetAvailableBytesForTests(-1);
    PrintCommandTest::TearDown();
  }
  QStringList Messages() const { return sb.ui.MessageTexts(); }
};

struct Case {
  const char* name;
  bool progressive;  // the large one: a progressive picture's coefficients, or a large sequential one
  int width, height;
  bool onePerPage;
};

const Case kCases[] = {
    {"progressive, a page each", true, 640, 480, true},
    {"progressive, one page", true, 640, 480, false},
    {"large sequential, a page each", false, 6000, 4500, true},
};

TEST_F(PrintMemoryTest, APictureTooLargeForTheMemoryIsNamedAndLeftOutAndTheOthersPrint) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Photo("ok.jpg", QColor(220, 40, 40), 400, 300);
    ASSERT_TRUE(testing_support::WriteFile(Path("big.jpg"),
                                           testing_support::FlatJpeg(c.width, c.height, true, c.progressive)));
    frmPrintImages* f = c.onePerPage ? OpenOn({"ok.jpg", "big.jpg"}, 5, 3.75, true, false)
                                     : OpenOn({"ok.jpg", "big.jpg"}, 3, 2, false, false);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->TemplatePages.size(), c.onePerPage ? 2u : 1u);
    f->vspPreview->SetPrintQuality(600);
    const QString pdf = out.path() + "/" + QString(c.name).replace(' ', '_') + ".pdf";
    DialogPrintsTo(f, pdf);
    statuses.clear();
    sb.ui.messages.clear();
    // The small picture needs no memory the system is asked for; the large one does.
    os::SetAvailableBytesForTests(0);
    f->mnuPrint_Click();
    os::SetAvailableBytesForTests(-1);

    const QStringList messages = Messages();
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages[0], Path("big.jpg") + " is too large for the memory available.\r\n\r\nContinue?");
    for (const QString& m : messages) EXPECT_FALSE(m.startsWith("Unable to load")) << m.toStdString();
    // The good picture is printed, on a page of its own or beside the cell left empty.
    EXPECT_EQ(PdfPages(pdf), 1);
    EXPECT_EQ(PdfImages(pdf), 1);
    const QStringList printed = PrintStatuses();
    if (c.onePerPage) {
      // The second page held only the picture left out: it is not printed, and the print says so.
      EXPECT_TRUE(messages.contains("Could not print page(s) 2.\r\n" + Path("big.jpg") +
                                    " is too large for the memory available."))
          << messages.join("|").toStdString();
      EXPECT_TRUE(printed.contains("Print failed  "));
      EXPECT_FALSE(printed.contains("Print complete  "));
      // Left so after the preview is rebuilt: a print that lost a page never ends on a success.
      EXPECT_EQ(printed.last(), "Print failed  ");
    } else {
      EXPECT_TRUE(printed.contains("Print complete  ")) << printed.join("|").toStdString();
    }
    delete f;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(PrintMemoryTest, APrintOfOnlyPicturesTooLargeWritesNoPage) {
  ASSERT_TRUE(testing_support::WriteFile(Path("big.jpg"), testing_support::FlatJpeg(640, 480, true, true)));
  frmPrintImages* f = OpenOn({"big.jpg"}, 5, 3.75, true, false);
  ASSERT_NE(f, nullptr);
  const QString pdf = out.path() + "/none.pdf";
  DialogPrintsTo(f, pdf);
  statuses.clear();
  sb.ui.messages.clear();
  os::SetAvailableBytesForTests(0);
  f->mnuPrint_Click();
  os::SetAvailableBytesForTests(-1);
  EXPECT_FALSE(QFile::exists(pdf)) << "an empty page was written";
  EXPECT_TRUE(Messages().contains("Could not print page(s) 1.\r\n" + Path("big.jpg") +
                                  " is too large for the memory available."))
      << Messages().join("|").toStdString();
  EXPECT_TRUE(PrintStatuses().contains("Print failed  "));
  EXPECT_FALSE(PrintStatuses().contains("Print complete  "));
  EXPECT_EQ(PrintStatuses().last(), "Print failed  ");
  EXPECT_EQ(f->staStatus->Panel("Status")->Text(), "Print failed  ");
}

TEST_F(PrintMemoryTest, ThePreviewNamesAPictureTooLargeAndDrawsTheOthers) {
  Photo("ok.jpg", QColor(220, 40, 40), 400, 300);
  ASSERT_TRUE(testing_support::WriteFile(Path("big.jpg"), testing_support::FlatJpeg(640, 480, true, true)));
  frmPrintImages* f = OpenOn({"ok.jpg", "big.jpg"}, 3, 2, false, false);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->TemplatePages.size(), 1u);
  sb.ui.messages.clear();
  os::SetAvailableBytesForTests(0);
  f->cmdPreview_Click();
  os::SetAvailableBytesForTests(-1);
  EXPECT_EQ(Messages(), QStringList{Path("big.jpg") + " is too large for the memory available.\r\n\r\nContinue?"});
  int drawn = 0;
  for (const print::PreviewItem& it : f->vspPreview->Document().Page(1).items)
    if (it.kind == print::PreviewItem::Picture && !it.picture.isNull()) ++drawn;
  EXPECT_EQ(drawn, 1);
}

}  // namespace
