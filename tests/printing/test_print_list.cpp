// The print list: aspect ratios, unusable files, progress and cancel, the link cell and the quick
// view.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <sys/stat.h>
#include <turbojpeg.h>

#include "JpegFixtures.h"
#include "PrintWindowFixture.h"
#include "platform/grid/SGGrid.h"
#include "platform/print/VSPrinter.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/Twips.h"
#include "printing/AspectRatio.h"
#include "shell/frmProgress.h"
#include "shell/modGlobals.h"
#include "viewedit/frmQuickView.h"

using namespace print_test;
using testing_support::EncodeJpeg;
using testing_support::WriteFile;

namespace {

TEST(AspectRatioText, ReducesAndScalesAsTheListShowsIt) {
  const std::tuple<int, int, const char*> cases[] = {
      {3008, 2000, "1.88 x 1.25"}, {1600, 1200, "4 x 3"},      {3872, 2592, "12.1 x 8.1"}, {640, 427, "6.4 x 4.27"},
      {3000, 2001, "10. x 6.67"},  {2000, 20, "100 x 1"},      {1000, 999, "10. x 9.99"},  {1366, 768, "6.83 x 3.84"},
      {641, 480, "6.41 x 4.8"},    {1920, 1080, "16 x 9"},     {5184, 3456, "3 x 2"},      {1000, 1000, "1 x 1"},
      {33000, 3000, "11 x 1"},     {65536, 32768, "2 x 1"},    {40001, 40000, "4. x 4."},  {1, 1, "1 x 1"},
  };
  for (const auto& [w, h, text] : cases) EXPECT_EQ(printing::AspectRatioText(w, h), QString(text)) << w << " x " << h;
}

// A JPEG of the given size, made without encoding its pixels (a flat picture, a few bytes for
// every block): the list reads only the header, and a header holds the data its picture needs.
QByteArray JpegClaiming(int width, int height) { return testing_support::FlatJpeg(width, height); }

class PrintListTest : public PrintWindowTest {
 protected:
  void SetUp() override {
    PrintWindowTest::SetUp();
    CurrentDirectory = dir.path() + "/";
  }
  QString Path(const QString& name) const { return dir.path() + "/" + name; }
  void Select(const QStringList& names) {
    SelectedFiles = QVector<SelectedFile>(1);
    for (const QString& n : names) SelectedFiles.push_back({n, 0});
  }
  QString Cell(frmPrintImages* f, int row, const char* key) {
    grid::SGGrid* g = f->sggPrintImages;
    return g->CellByKey(g->Rows().Item(row).Id(), key).Text();
  }
  uint32_t Back(frmPrintImages* f, int row) {
    grid::SGGrid* g = f->sggPrintImages;
    return g->CellByKey(g->Rows().Item(row).Id(), "Aspect Ratio").Style().BackColor();
  }
  QTemporaryDir dir;
};

TEST_F(PrintListTest, ShapesOfReadableFilesAndTheMarkOfUnusableOnes) {
  struct Row {
    QString name;
    const char* ratio;  // "?" marks an unusable file
  };
  const std::vector<Row> rows = {
      {"a.jpg", "10. x 9.99"},    {"b.jpg", "6.83 x 3.84"}, {"c.jpg", "6.41 x 4.8"},   {"d.jpg", "16 x 9"},
      {"e.jpg", "3 x 2"},         {"pano.jpg", "11 x 1"},   {"missing.jpg", "?"},      {".dot.jpg", "?"},
      {"folder.jpg", "?"},        {"text.jpg", "?"},        {"zero.jpg", "?"},         {"readonly.jpg", "1 x 1"},
      {"link.jpg", "10. x 9.99"}, {"fifo.jpg", "?"},        {"png.jpg", "?"},          {"huge.jpg", "10 x 3"},
      {"claims.jpg", "?"},        {"cut.jpg", "?"},          {"a & <b>\nline.jpg", "4 x 3"},
  };
  ASSERT_TRUE(WriteFile(Path("a.jpg"), JpegClaiming(1000, 999)));
  ASSERT_TRUE(WriteFile(Path("b.jpg"), JpegClaiming(1366, 768)));
  ASSERT_TRUE(WriteFile(Path("c.jpg"), JpegClaiming(641, 480)));
  ASSERT_TRUE(WriteFile(Path("d.jpg"), JpegClaiming(1920, 1080)));
  ASSERT_TRUE(WriteFile(Path("e.jpg"), JpegClaiming(5184, 3456)));
  ASSERT_TRUE(WriteFile(Path("pano.jpg"), JpegClaiming(33000, 3000)));
  ASSERT_TRUE(WriteFile(Path(".dot.jpg"), JpegClaiming(1600, 1200)));
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.jpg"));
  ASSERT_TRUE(WriteFile(Path("text.jpg"), "not a picture\n"));
  ASSERT_TRUE(WriteFile(Path("zero.jpg"), QByteArray()));
  ASSERT_TRUE(WriteFile(Path("readonly.jpg"), JpegClaiming(1000, 1000)));
  ASSERT_TRUE(QFile::setPermissions(Path("readonly.jpg"), QFile::ReadOwner));
  ASSERT_TRUE(QFile::link(Path("a.jpg"), Path("link.jpg")));
  ASSERT_EQ(mkfifo(QFile::encodeName(Path("fifo.jpg")).constData(), 0600), 0);
  ASSERT_TRUE(WriteFile(Path("png.jpg"), QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)));
  // A 120-megapixel picture is a photograph like any other; a header claiming 65500 x 65500 over
  // the data of a small one is not.
  ASSERT_TRUE(WriteFile(Path("huge.jpg"), JpegClaiming(20000, 6000)));
  ASSERT_TRUE(WriteFile(Path("claims.jpg"), testing_support::ClaimSize(JpegClaiming(16, 16), 65500, 65500)));
  ASSERT_TRUE(WriteFile(Path("cut.jpg"), JpegClaiming(800, 600).left(12)));
  ASSERT_TRUE(WriteFile(Path("a & <b>\nline.jpg"), JpegClaiming(1600, 1200)));
  QStringList names;
  for (const Row& r : rows) names << r.name;
  Select(names);

  frmPrintImages* f = Open();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(sb.errors.reports.isEmpty()) << sb.errors.reports.join("\n").toStdString();
  EXPECT_EQ(frmProgress::Form(), nullptr);
  grid::SGGrid* g = f->sggPrintImages;
  ASSERT_EQ(g->RowCount(), int(rows.size()));
  EXPECT_EQ(g->Columns().Item(1).Key(), QString("Files To Print"));
  EXPECT_EQ(g->Columns().Item(1).Caption(), QString("File(s) To Print"));
  EXPECT_EQ(g->Columns().Item(2).Caption(), QString("Aspect Ratio"));
  EXPECT_EQ(g->GridCaption(), CurrentDirectory);
  for (int i = 0; i < int(rows.size()); ++i) {
    const Row& r = rows[size_t(i)];
    EXPECT_EQ(Cell(f, i + 1, "Files To Print"), r.name) << r.name.toStdString();
    EXPECT_EQ(Cell(f, i + 1, "Aspect Ratio"), QString(r.ratio)) << r.name.toStdString();
    EXPECT_EQ(Back(f, i + 1), QString(r.ratio) == "?" ? 0x80FFFFu : ui::SysColorButtonFace) << r.name.toStdString();
  }
}

TEST_F(PrintListTest, ProgressFollowsEachFileAndCancelKeepsTheRowsListedSoFar) {
  QStringList names;
  for (int i = 1; i <= 5; ++i) {
    names << QString("p%1.jpg").arg(i);
    ASSERT_TRUE(WriteFile(Path(names.last()), JpegClaiming(1600, 1200)));
  }
  Select(names);
  // Watches the progress window as the listing lets events run, and presses its Cancel once the
  // second row is there.
  QList<int> bars;
  frmPrintImages* f = nullptr;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    frmProgress* p = frmProgress::Form();
    f = frmPrintImages::Form();
    if (!p || !f) return;
    // The opening's preview runs after the listing, in a progress window of its own.
    if (p->lblTaskName->text() != "Preparing Print List") return;
    const int value = p->prgProgress->ProgressValue();
    if (bars.isEmpty() || bars.last() != value) bars << value;
    if (f->sggPrintImages->RowCount() == 2 && !CancelRequested) p->cmdCancel->click();
  });
  watch.start(0);
  f = Open();
  watch.stop();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->sggPrintImages->RowCount(), 2);
  EXPECT_EQ(bars.mid(bars.indexOf(20)), (QList<int>{20, 40}));
  EXPECT_EQ(frmProgress::Form(), nullptr);
  EXPECT_TRUE(f->isEnabled());
  EXPECT_TRUE(f->isVisible());
}

// A list longer than a hundred files lets events run after its first file (then now and then,
// and after its last): a cancel pressed there keeps the one row listed; uncancelled, every row is
// there and the bar ends full.
TEST_F(PrintListTest, ALongListAnswersCancelAfterItsFirstFileAndOtherwiseListsEveryFile) {
  const QByteArray jpeg = JpegClaiming(1600, 1200);
  QStringList names;
  for (int i = 1; i <= 150; ++i) {
    names << QString("long%1.jpg").arg(i, 3, 10, QChar('0'));
    ASSERT_TRUE(WriteFile(Path(names.last()), jpeg));
  }
  for (const bool cancel : {true, false}) {
    Select(names);
    QList<int> bars;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      frmProgress* p = frmProgress::Form();
      frmPrintImages* f = frmPrintImages::Form();
      if (!p || !f || p->lblTaskName->text() != "Preparing Print List") return;
      bars << p->prgProgress->ProgressValue();
      if (cancel && !CancelRequested) p->cmdCancel->click();
    });
    watch.start(0);
    frmPrintImages* f = Open();
    watch.stop();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->sggPrintImages->RowCount(), cancel ? 1 : 150) << (cancel ? "cancelled" : "whole");
    if (!cancel) {
      ASSERT_FALSE(bars.isEmpty());
      EXPECT_EQ(bars.last(), 100);
      EXPECT_EQ(Cell(f, 150, "Aspect Ratio"), QString("4 x 3"));
    }
    EXPECT_EQ(frmProgress::Form(), nullptr);
    delete frmPrintImages::Form();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CancelRequested = false;
  }
}

TEST_F(PrintListTest, TheLinkCellFollowsThePointerAndAReleaseOnItOpensTheQuickView) {
  ASSERT_TRUE(WriteFile(Path("one.jpg"), JpegClaiming(1600, 1200)));
  ASSERT_TRUE(WriteFile(Path("two.jpg"), QByteArray("text")));
  Select({"one.jpg", "two.jpg"});
  frmPrintImages* f = Open();
  ASSERT_NE(f, nullptr);
  grid::SGGrid* g = f->sggPrintImages;
  g->resize(600, 300);
  QApplication::processEvents();
  // A point inside the cell at (row, column position), found by hit testing across the grid.
  auto pointOf = [&](int row, int col) -> QPoint {
    for (int y = 0; y < g->height(); y += 2)
      for (int x = 0; x < g->width(); x += 4)
        if (g->HitTest(x, y) == grid::sgHitCell && g->MouseRow() == row && g->MouseCol() == col) return {x, y};
    return {-1, -1};
  };
  const QPoint twoRatio = pointOf(2, 1);
  ASSERT_NE(twoRatio.x(), -1);
  f->sggPrintImages_MouseMove(0, 0, twoRatio.x(), twoRatio.y());
  const QString rowId = QString::number(g->Rows().Item(2).Id());
  EXPECT_EQ(f->sLinkRowId, rowId) << "a ? cell becomes the link cell too";
  EXPECT_EQ(f->sLinkColumnKey, QString("Aspect Ratio"));
  grid::Style style = g->CellByIndex(2, 1).Style();
  EXPECT_EQ(style.ForeColor(), 0xFF0000u);
  EXPECT_TRUE(style.Font().Underline());
  EXPECT_EQ(style.LinkState(), grid::sgLinkHover);
  // The settings frame clears it.
  f->famSettings_MouseMove(0, 0, 5, 5);
  EXPECT_EQ(f->sLinkColumnKey, QString());
  EXPECT_EQ(g->CellByIndex(2, 1).Style().ForeColor(), 0u);
  EXPECT_FALSE(g->CellByIndex(2, 1).Style().Font().Underline());

  // A release on the link cell of a readable file opens the quick view, modal; it is closed here.
  const QPoint oneName = pointOf(1, 0);
  f->sggPrintImages_MouseMove(0, 0, oneName.x(), oneName.y());
  bool shown = false;
  // Events run while the picture decodes, before the window shows: it is looked for until it is up.
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (frmQuickView* q = frmQuickView::Form(); q && q->isVisible()) {
      look.stop();
      shown = true;
      q->close();
    }
  });
  look.start(0);
  f->sggPrintImages_MouseUp(2, 0, oneName.x(), oneName.y());
  look.stop();
  EXPECT_TRUE(shown);
  // Released on a file deleted meanwhile: its path and " is missing.", and nothing opens.
  ASSERT_TRUE(QFile::remove(Path("one.jpg")));
  f->sggPrintImages_MouseUp(1, 0, oneName.x(), oneName.y());
  EXPECT_EQ(sb.ui.MessageTexts(), QStringList{Path("one.jpg") + " is missing."});
  EXPECT_EQ(frmQuickView::Form(), nullptr);
  // Not on the link cell: nothing.
  f->sggPrintImages_MouseUp(1, 0, twoRatio.x(), twoRatio.y());
  EXPECT_EQ(sb.ui.messages.size(), 1u);
}

}  // namespace

namespace {
// The window opens with a current preview: the listed photos laid out and drawn, and a Preview
// click or a page setup OK builds it again.
TEST_F(PrintListTest, OpeningPreviewsTheListedPhotosAndPreviewBuildsAgain) {
  std::vector<unsigned char> grey(64 * 48 * 3, 128);
  const QByteArray photo = EncodeJpeg(grey, 64, 48, TJPF_RGB, TJSAMP_420, 90);
  ASSERT_FALSE(photo.isEmpty());
  QStringList names;
  for (int i = 1; i <= 3; ++i) {
    names << QString("p%1.jpg").arg(i);
    ASSERT_TRUE(WriteFile(Path(names.last()), photo));
  }
  Select(names);
  frmPrintImages* f = Open();
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->TemplatePages.empty());
  EXPECT_EQ(f->vspPreview->PageCount(), int(f->TemplatePages.size()));
  EXPECT_EQ(f->lblPagesGenerated->text(), "Page(s) Generated: " + QString::number(f->TemplatePages.size()));
  EXPECT_EQ(f->staStatus->Panel("Status")->Text(), "Template complete  ");
  EXPECT_FALSE(f->bSettingsChanged);

  f->bSettingsChanged = true;
  f->lblPagesGenerated->setText(QString());
  f->cmdPreview->click();
  EXPECT_FALSE(f->bSettingsChanged);
  EXPECT_EQ(f->lblPagesGenerated->text(), "Page(s) Generated: " + QString::number(f->TemplatePages.size()));
}
}  // namespace
