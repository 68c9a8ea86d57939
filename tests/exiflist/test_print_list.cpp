// The list print preview: the Print command's question, the preview window's opening steps, the
// fit question, Esc, the stored zoom and placement, and the pages printed to a PDF file read back
// with pdftotext.

#include <QCheckBox>
#include <QDir>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>

#include "PrintListFixture.h"
#include "exiflist/frmPrintList.h"
#include "platform/grid/GridPrint.h"
#include "platform/print/ReportViewer.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/Twips.h"
#include "support/Patience.h"

using namespace list_tests;

namespace {

const QString kQuestion =
    "The settings have changed but not been previewed.\r\n"
    "The print operation uses the current list as the output.\r\n"
    "Do you want to update the list with the current settings before printing?";
const QString kFitQuestion =
    "The selection will not fit on one page without being reduced.\r\n"
    "Do you want to fit to one page (some columns may wrap)?";

}  // namespace

TEST_F(PrintListTest, UnchangedSettingsOpenThePreviewAtOnceAndDisableTheList) {
  Files(5);
  FewColumns();
  frmList* f = OpenActive();
  ASSERT_NE(f, nullptr);
  f->mnuPrint_Click();
  EXPECT_TRUE(sandbox.ui.messages.empty()) << sandbox.ui.MessageTexts().join("\n").toStdString();
  ASSERT_NE(Preview(), nullptr);
  EXPECT_TRUE(Preview()->isVisible());
  EXPECT_EQ(Preview()->windowTitle(), "Lumora - Print List");
  EXPECT_FALSE(f->isEnabled());
  EXPECT_EQ(Status("Status"), "Print list mode  ");
  EXPECT_EQ(Viewer()->ViewerPages().Count(), 1);  // 5 rows: one page, no fit question
  EXPECT_FALSE(Viewer()->ViewerSwitchA || Viewer()->ViewerSwitchB || Viewer()->ViewerSwitchC);
  EXPECT_EQ(f->sggList->PrintObject().Viewer(), nullptr);  // detached; the viewer kept its pages
  EXPECT_TRUE(sandbox.errors.reports.isEmpty()) << sandbox.errors.reports.join("\n").toStdString();
}

TEST_F(PrintListTest, AColumnSwitchAsksFirstCancelOpensNothingNoAsksAgainNextTimeYesPreviews) {
  Files(3);
  FewColumns();
  frmList* f = OpenActive();
  ASSERT_NE(f, nullptr);
  f->chkColumns[0]->click();  // Dimensions off
  ASSERT_TRUE(f->bSettingsChanged);

  sandbox.ui.answers = {ui::Answer::Cancel};
  f->mnuPrint_Click();
  ASSERT_EQ(sandbox.ui.messages.size(), 1u);
  EXPECT_EQ(sandbox.ui.messages[0].text, kQuestion);
  EXPECT_EQ(sandbox.ui.messages[0].buttons, ui::Buttons::YesNoCancel);
  EXPECT_EQ(sandbox.ui.messages[0].icon, ui::Icon::Question);
  EXPECT_EQ(Preview(), nullptr);
  EXPECT_TRUE(f->isEnabled());
  EXPECT_TRUE(f->bSettingsChanged);

  // No: the unchanged list (Dimensions still shown) is previewed.
  sandbox.ui.answers = {ui::Answer::No};
  f->mnuPrint_Click();
  ASSERT_NE(Preview(), nullptr);
  EXPECT_FALSE(f->sggList->Columns().Item("Dimensions").Hidden());
  EXPECT_TRUE(f->sggList->PrintObject().ShownTable().headings.contains("Dimensions"));
  EXPECT_TRUE(f->bSettingsChanged);
  frmPrintList::Unload();
  EXPECT_TRUE(f->isEnabled());

  sandbox.ui.answers = {ui::Answer::Yes};
  f->mnuPrint_Click();
  ASSERT_EQ(sandbox.ui.messages.size(), 3u);
  EXPECT_EQ(sandbox.ui.messages[2].text, kQuestion);
  ASSERT_NE(Preview(), nullptr);
  EXPECT_FALSE(f->bSettingsChanged);
  EXPECT_TRUE(f->sggList->Columns().Item("Dimensions").Hidden());
  EXPECT_FALSE(f->sggList->PrintObject().ShownTable().headings.contains("Dimensions"));
}

TEST_F(PrintListTest, ALongListAsksTheFitQuestionRendersAgainAndTheNextPreviewStartsFitted) {
  Files(300);
  frmList* f = OpenActive();
  ASSERT_NE(f, nullptr);
  int pagesAtQuestion = 0;
  sandbox.ui.onMessage = [&](const ui::MessageRequest&) { pagesAtQuestion = Viewer()->ViewerPages().Count(); };
  sandbox.ui.answers = {ui::Answer::Yes};
  f->mnuPrint_Click();
  ASSERT_EQ(sandbox.ui.messages.size(), 1u);
  EXPECT_EQ(sandbox.ui.messages[0].text, kFitQuestion);
  EXPECT_EQ(sandbox.ui.messages[0].buttons, ui::Buttons::YesNo);
  EXPECT_EQ(sandbox.ui.messages[0].icon, ui::Icon::Question);
  EXPECT_GT(pagesAtQuestion, 1);
  EXPECT_EQ(f->sggList->PrintObject().FitToPage, 1);
  ASSERT_NE(Preview(), nullptr);
  // Rendered again, fitted: every page holds every shown heading.
  const grid::ReportTable table = f->sggList->PrintObject().ShownTable();
  const print::PreviewDocument& doc = Viewer()->Document();
  for (int p = 1; p <= doc.PageCount(); ++p) {
    // A heading's lines follow each other in drawing order, however narrow its column.
    QString all;
    for (const auto& it : doc.Page(p).items) all += it.text;
    all.remove(' ');
    for (const QString& h : table.headings)
      EXPECT_TRUE(all.contains(QString(h).remove(' '))) << p << " " << h.toStdString();
  }
  frmPrintList::Unload();

  // The next preview's first rendering already uses the fitted layout: at the question the
  // viewer holds the fitted pages.
  std::vector<int> firstRenderingFit;
  sandbox.ui.onMessage = [&](const ui::MessageRequest&) {
    firstRenderingFit.push_back(f->sggList->PrintObject().FitToPage);
    pagesAtQuestion = Viewer()->ViewerPages().Count();
  };
  sandbox.ui.answers = {ui::Answer::No};
  f->mnuPrint_Click();
  ASSERT_EQ(firstRenderingFit, std::vector<int>{1});
  EXPECT_EQ(f->sggList->PrintObject().FitToPage, 0);
  ASSERT_NE(Preview(), nullptr);
  EXPECT_GT(Viewer()->ViewerPages().Count(), 1);
}

TEST_F(PrintListTest, EscClosesLikeTheCloseBoxOtherKeysDoNothingAndTheListComesBack) {
  Files(3);
  frmList* f = OpenActive();
  ASSERT_NE(f, nullptr);
  f->mnuPrint_Click();
  ASSERT_NE(Preview(), nullptr);
  for (int key : {int(ui::vbKeyReturn), 65, int(ui::vbKeyF1)}) {
    Preview()->arvPrintPreview_KeyUp(int16_t(key), 0);
    ASSERT_NE(Preview(), nullptr) << key;
    EXPECT_FALSE(f->isEnabled());
  }
  QWidget* pane = Viewer()->focusProxy();
  pane->setFocus();
  QTest::keyClick(pane, Qt::Key_Escape, Qt::ControlModifier);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Preview(), nullptr);
  EXPECT_TRUE(f->isEnabled());
  EXPECT_EQ(Status("Status"), "Print image(s) exited  ");
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == f; }, testing_support::kPatienceMs));
  EXPECT_EQ(modRegistry::GetString("Print List", "Window State", "<missing>"), "0");
  EXPECT_NE(modRegistry::GetString("Print List", "Left", "<missing>"), "<missing>");
}

TEST_F(PrintListTest, ZoomIsStoredAtEveryChangeAndShownAgainAtTheNextOpening) {
  Files(3);
  frmList* f = OpenActive();
  ASSERT_NE(f, nullptr);
  f->mnuPrint_Click();
  ASSERT_NE(Viewer(), nullptr);
  EXPECT_EQ(Viewer()->ViewerZoom(), -2);  // nothing stored
  EXPECT_EQ(modRegistry::GetString("Print List", "Zoom", "<missing>"), "<missing>");
  Viewer()->SetViewerZoom(150);
  EXPECT_EQ(modRegistry::GetString("Print List", "Zoom", "<missing>"), "150");
  Viewer()->SetViewerZoom(-1);
  EXPECT_EQ(modRegistry::GetString("Print List", "Zoom", "<missing>"), "-1");
  frmPrintList::Unload();
  f->mnuPrint_Click();
  ASSERT_NE(Viewer(), nullptr);
  EXPECT_EQ(Viewer()->ViewerZoom(), -1);
}

// An error inside the opening (here a stored zoom the viewer cannot show) is reported; the list
// window is not left disabled.
TEST_F(PrintListTest, AFailedOpeningGivesTheListWindowBackEnabledAndFocused) {
  Files(3);
  frmList* f = OpenActive();
  ASSERT_NE(f, nullptr);
  for (const char* stored : {"5", "40000"}) {
    SetRegistry("Print List", "Zoom", stored);
    sandbox.errors.reports.clear();
    f->mnuPrint_Click();
    ASSERT_EQ(sandbox.errors.reports.size(), 1) << stored;
    EXPECT_TRUE(sandbox.errors.reports[0].startsWith("frmPrintList.Entry - ")) << sandbox.errors.reports[0].toStdString();
    EXPECT_EQ(Preview(), nullptr);
    EXPECT_TRUE(f->isEnabled());
    EXPECT_EQ(Status("Status"), "Print image(s) exited  ");
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == f; }, testing_support::kPatienceMs));
  }
}

TEST_F(PrintListTest, PlacementCentredAtFirstThenAsStoredWithAStoredLeftBeyondTheScreenAtTheCorner) {
  Files(2);
  frmList* f = OpenActive();
  ASSERT_NE(f, nullptr);
  f->mnuPrint_Click();
  ASSERT_NE(Preview(), nullptr);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const QRect frame = Preview()->frameGeometry();
  EXPECT_NEAR(frame.center().x(), screen.center().x(), 2);
  EXPECT_NEAR(frame.center().y(), screen.center().y(), 2);
  frmPrintList::Unload();

  SetRegistry("Print List", "Left", ui::ScreenWidthTwips() + 1000);
  SetRegistry("Print List", "Width", 10500);  // above the window's least width
  SetRegistry("Print List", "Height", 6000);
  f->mnuPrint_Click();
  ASSERT_NE(Preview(), nullptr);
  EXPECT_EQ(Preview()->frameGeometry().topLeft(), QPoint(0, 0));
  EXPECT_NEAR(Preview()->WidthTwips(), 10500, 90);  // within a few pixels

  // A maximised window stores its state on closing, not its place.
  Preview()->SetWindowState(2);
  const QString left = modRegistry::GetString("Print List", "Left", "");
  SetRegistry("Print List", "Top", 77);
  frmPrintList::Unload();
  EXPECT_EQ(modRegistry::GetString("Print List", "Window State", ""), "2");
  EXPECT_EQ(modRegistry::GetString("Print List", "Left", ""), left);
  EXPECT_EQ(modRegistry::GetString("Print List", "Top", ""), "77");
}

TEST_F(PrintListTest, ResizingBeforeActivationStoresNothing) {
  Files(2);
  frmList* f = OpenActive();
  ASSERT_NE(f, nullptr);
  f->mnuPrint_Click();
  ASSERT_NE(Preview(), nullptr);
  Preview()->bActivated = false;
  SetRegistry("Print List", "Width", 1234);
  Preview()->resize(Preview()->width() - 40, Preview()->height() - 30);
  EXPECT_EQ(modRegistry::GetString("Print List", "Width", ""), "1234");
  Preview()->bActivated = true;
  Preview()->resize(Preview()->width() - 40, Preview()->height() - 30);
  EXPECT_NE(modRegistry::GetString("Print List", "Width", ""), "1234");
}

// A range of pages chosen in the print dialog prints those pages only, as they read in the whole
// print; a range running past the last page stops there.
TEST_F(PrintListTest, APageRangeChosenInThePrintDialogPrintsThosePagesOnly) {
  Files(300);
  FewColumns();
  frmList* f = OpenActive();
  ASSERT_NE(f, nullptr);
  sandbox.ui.answers = {ui::Answer::No};
  f->mnuPrint_Click();
  ASSERT_NE(Viewer(), nullptr);
  const int count = Viewer()->ViewerPages().Count();
  ASSERT_GE(count, 3);
  const QStringList all = PdfPages(PrintToPdf("all.pdf"));
  ASSERT_EQ(all.size(), count);

  struct Case {
    int from, to;
    QList<int> pages;  // of the whole print, from 0
  };
  const Case cases[] = {{2, 3, {1, 2}}, {count, count, {count - 1}}, {count - 1, count + 5, {count - 2, count - 1}}};
  for (const Case& c : cases) {
    const QString path = dir.path() + QString("/range-%1-%2.pdf").arg(c.from).arg(c.to);
    sandbox.ui.printerDialogs.push_back([path, c](QPrinter& p) {
      p.setOutputFormat(QPrinter::PdfFormat);
      p.setOutputFileName(path);
      p.setPrintRange(QPrinter::PageRange);
      p.setFromTo(c.from, c.to);
      return true;
    });
    EXPECT_TRUE(Viewer()->PrintReport());
    const QStringList printed = PdfPages(path);
    ASSERT_EQ(printed.size(), c.pages.size()) << c.from << "-" << c.to;
    for (int i = 0; i < printed.size(); ++i) EXPECT_EQ(printed[i], all[c.pages[i]]) << c.from << "-" << c.to << " " << i;
  }
  // The viewer keeps all its pages.
  EXPECT_EQ(Viewer()->ViewerPages().Count(), count);
}

// The pages as printed: the title on page 1, the shown headings, every file once in shown order,
// no heading of a hidden column.
TEST_F(PrintListTest, PrintedToAPdfFileTheListReadsBackWithPdftotext) {
  const QStringList names = Files(300);
  // A few columns, so that each fits beside the others; the others hidden.
  FewColumns();
  frmList* f = OpenActive();
  ASSERT_NE(f, nullptr);
  const QStringList headings = f->sggList->PrintObject().ShownTable().headings;
  ASSERT_EQ(headings, QStringList({"Name", "Dimensions", "Size (KB)", "Date", "Make"}));

  for (ui::Answer fit : {ui::Answer::No, ui::Answer::Yes}) {
    sandbox.ui.answers = {fit};
    f->mnuPrint_Click();
    ASSERT_NE(Viewer(), nullptr);
    const bool fitted = fit == ui::Answer::Yes;
    const QString pdf = PrintToPdf(fitted ? "fitted.pdf" : "natural.pdf");
    const QStringList pages = PdfPages(pdf);
    ASSERT_EQ(pages.size(), Viewer()->ViewerPages().Count());
    ASSERT_GT(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains("Lumora - EXIF Information"));
    QStringList printed;
    static const QRegularExpression name("f\\d{4}\\.jpg");
    for (int p = 0; p < pages.size(); ++p) {
      // A fitted heading may wrap between its words.
      for (const QString& h : headings)
        for (const QString& word : h.split(' ')) EXPECT_TRUE(pages[p].contains(word)) << p << " " << h.toStdString();
      for (const char* hidden : {"Model", "Firmware", "Maximum Aperture", "ISO"})
        EXPECT_FALSE(pages[p].contains(hidden)) << p << hidden;
      for (auto m = name.globalMatch(pages[p]); m.hasNext();) printed << m.next().captured();
    }
    EXPECT_EQ(printed, names);
    if (fitted) KeepPicture(pdf, "list-print-page1");
    frmPrintList::Unload();
  }
  // Nothing but the two PDF files was left in the folder by the printing.
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(".pdf").size() == 2);
}
