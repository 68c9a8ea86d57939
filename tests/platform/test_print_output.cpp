// The print and preview control's output: a page document printed to one PDF file per print
// command (appended page by page, put in place when the output ends) and kept at the printer's
// resolution. No test reaches a real printer: the CUPS server address leads nowhere.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "Fakes.h"
#include "platform/error/RuntimeError.h"
#include "platform/pipeline/OrderedPipeline.h"
#include "platform/print/PreviewDocument.h"
#include "platform/print/VSPrinter.h"

using print::VSPrinter;

namespace {

int ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const RuntimeError& e) {
    return e.Number();
  }
  return 0;
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The poppler tools' output, or "" when they did not run.
QString Run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return QString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

int PdfPages(const QString& pdf) {
  const QString info = Run("pdfinfo", {pdf});
  for (const QString& line : info.split('\n'))
    if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
  return -1;
}

// Page `page` of the PDF rendered at `dpi`.
QImage Render(const QString& pdf, int page, int dpi, const QString& dir) {
  const QString base = dir + QString("/render-%1").arg(page);
  Run("pdftoppm", {"-r", QString::number(dpi), "-f", QString::number(page), "-l", QString::number(page),
                   "-singlefile", "-png", pdf, base});
  return QImage(base + ".png");
}

class PrintOutput : public ::testing::Test {
 protected:
  PrintOutput() { qputenv("CUPS_SERVER", QFile::encodeName(dir.path() + "/no-server.sock")); }

  // The print dialog chooses this PDF file.
  void ChooseFile(VSPrinter& v, const QString& pdf) {
    sb.ui.printerDialogs.push_back([pdf](QPrinter& p) {
      p.setOutputFileName(pdf);
      return true;
    });
    ASSERT_EQ(v.PrinterDialog(0), 1);
  }

  // One page document whose printable area is filled with `colour` (an OLE colour).
  static void DrawPage(VSPrinter& v, uint32_t colour) {
    v.StartDoc();
    v.FillColor = colour;
    v.DrawRectangle(v.AreaLeft(), v.AreaTop(), v.AreaRight(), v.AreaBottom());
    v.EndDoc();
  }

  QTemporaryDir dir;
  QTemporaryDir scratch;  // rendered pages
  testing_support::Sandbox sb;
};

// With a `meanwhile`, each page and the end of the output are written on a worker while it runs
// here: a worker held until meanwhile has run shows both that it ran during the write and that
// the write was not made on this thread. The file is the same three pages.
TEST_F(PrintOutput, PagesAreWrittenOnAWorkerWhileTheCallerRunsItsEvents) {
  std::mutex m;
  std::condition_variable cv;
  int calls = 0, written = 0;
  bool onWorker = true;
  const std::thread::id caller = std::this_thread::get_id();
  pipeline::SetBeforeWorkForTesting([&] {
    std::unique_lock<std::mutex> lock(m);
    onWorker = onWorker && std::this_thread::get_id() != caller;
    cv.wait(lock, [&] { return calls > written; });
    ++written;
  });
  const std::function<void()> meanwhile = [&] {
    std::lock_guard<std::mutex> lock(m);
    ++calls;
    cv.notify_all();
  };
  VSPrinter v;
  const QString pdf = dir.path() + "/worker.pdf";
  ChooseFile(v, pdf);
  const uint32_t colours[] = {0x0000FF, 0x00FF00, 0xFF0000};
  for (uint32_t c : colours) {
    DrawPage(v, c);
    v.PrintDoc(meanwhile);
  }
  v.EndOutput(meanwhile);
  pipeline::SetBeforeWorkForTesting({});
  EXPECT_EQ(written, 4);  // three pages and the end, each on a worker
  EXPECT_GE(calls, 4);
  EXPECT_TRUE(onWorker);
  ASSERT_EQ(PdfPages(pdf), 3);
  const QColor expected[] = {Qt::red, Qt::green, Qt::blue};
  for (int page = 1; page <= 3; ++page) {
    const QImage img = Render(pdf, page, 20, scratch.path());
    ASSERT_FALSE(img.isNull()) << page;
    EXPECT_EQ(QColor(img.pixel(img.width() / 2, img.height() / 2)), expected[page - 1]) << page;
  }
}

// A page the output cannot take raises on this thread as without a worker, and the wait ends.
TEST_F(PrintOutput, AFailedWriteOnAWorkerRaisesHere) {
  VSPrinter v;
  ChooseFile(v, dir.path() + "/no such folder/out.pdf");
  DrawPage(v, 0x0000FF);
  int calls = 0;
  EXPECT_EQ(ErrorOf([&] { v.PrintDoc([&] { ++calls; }); }), errPathNotFound);
  EXPECT_GE(calls, 1);
  EXPECT_EQ(ErrorOf([&] { v.EndOutput([&] { ++calls; }); }), 0);
}

TEST_F(PrintOutput, PagesOfOneCommandGoIntoOnePdfPutInPlaceAtTheEnd) {
  VSPrinter v;
  const QString pdf = dir.path() + "/prints.pdf";
  QFile old(pdf);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("an earlier file");
  old.close();
  ChooseFile(v, pdf);
  // Red, green and blue pages (OLE colours are &H00BBGGRR).
  const uint32_t colours[] = {0x0000FF, 0x00FF00, 0xFF0000};
  for (uint32_t c : colours) {
    DrawPage(v, c);
    v.PrintDoc();
    // Until the output ends the earlier file stays as it was.
    EXPECT_EQ(ReadAll(pdf), QByteArray("an earlier file"));
  }
  v.EndOutput();
  ASSERT_EQ(PdfPages(pdf), 3);
  const QColor expected[] = {Qt::red, Qt::green, Qt::blue};
  for (int page = 1; page <= 3; ++page) {
    const QImage img = Render(pdf, page, 20, scratch.path());
    ASSERT_FALSE(img.isNull()) << page;
    // The margins are white, the area inside them the page's colour.
    EXPECT_EQ(QColor(img.pixel(3, 3)), QColor(Qt::white)) << page;
    const QColor mid = img.pixel(img.width() / 2, img.height() / 2);
    EXPECT_NEAR(mid.red(), expected[page - 1].red(), 8) << page;
    EXPECT_NEAR(mid.green(), expected[page - 1].green(), 8) << page;
    EXPECT_NEAR(mid.blue(), expected[page - 1].blue(), 8) << page;
  }
  // No staging file is left beside it.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"prints.pdf"});
}

TEST_F(PrintOutput, WithoutPagesOrWhenDroppedTheEarlierFileStaysByteForByte) {
  struct Case {
    const char* name;
    int pages;
    bool drop;
  };
  const Case cases[] = {{"no page sent", 0, false}, {"two pages then dropped", 2, true}};
  for (const Case& c : cases) {
    VSPrinter v;
    const QString pdf = dir.path() + "/" + c.name + ".pdf";
    QFile old(pdf);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old bytes\n");
    old.close();
    ChooseFile(v, pdf);
    for (int i = 0; i < c.pages; ++i) {
      DrawPage(v, 0x808080);
      v.PrintDoc();
    }
    if (c.drop)
      v.DropOutput();
    else
      v.EndOutput();
    EXPECT_EQ(ReadAll(pdf), QByteArray("old bytes\n")) << c.name;
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(PrintOutput, AFileThatCannotBeWrittenRaisesOnEveryPage) {
  VSPrinter v;
  ChooseFile(v, dir.path() + "/no such folder/out.pdf");
  DrawPage(v, 0x808080);
  EXPECT_EQ(ErrorOf([&] { v.PrintDoc(); }), errPathNotFound);
  EXPECT_NE(ErrorOf([&] { v.PrintDoc(); }), 0);
  EXPECT_EQ(ErrorOf([&] { v.EndOutput(); }), 0);
  EXPECT_FALSE(QFileInfo::exists(dir.path() + "/no such folder"));
}

TEST_F(PrintOutput, AnOpenDocumentIsNotPrinted) {
  VSPrinter v;
  ChooseFile(v, dir.path() + "/open.pdf");
  v.StartDoc();
  EXPECT_EQ(ErrorOf([&] { v.PrintDoc(); }), errInvalidCall);
  v.EndDoc();
  v.ClearDocument();
  EXPECT_EQ(ErrorOf([&] { v.PrintDoc(); }), errInvalidCall);
}

TEST_F(PrintOutput, GreyscaleOutputHoldsNoColour) {
  VSPrinter v;
  const QString pdf = dir.path() + "/grey.pdf";
  ChooseFile(v, pdf);
  v.SetColorMode(1);
  DrawPage(v, 0x0000FF);
  v.PrintDoc();
  v.EndOutput();
  const QImage img = Render(pdf, 1, 20, scratch.path());
  ASSERT_FALSE(img.isNull());
  const QColor mid = img.pixel(img.width() / 2, img.height() / 2);
  EXPECT_EQ(mid.red(), mid.green());
  EXPECT_EQ(mid.green(), mid.blue());
  EXPECT_LT(mid.red(), 200);
}

TEST_F(PrintOutput, PicturesKeepThePixelsTheirCellShowsAtTheDrawingResolution) {
  const QImage big(3000, 2000, QImage::Format_RGB32);
  struct Case {
    int drawStyle;
    int quality;
    int expectedWidth;  // a 2 x 2 inch box: the picture fills its width
  };
  const Case cases[] = {{4, 300, 384}, {5, 300, 600}, {5, 600, 1200}, {5, 100, 384}, {4, 1200, 384}};
  for (const Case& c : cases) {
    VSPrinter v;
    v.SetPrintQuality(c.quality);
    v.DrawStyle = c.drawStyle;
    v.StartDoc();
    v.DrawPicture(big, "1in", "1in", "2in", "2in", 0, true);
    v.EndDoc();
    const print::PreviewItem& item = v.Document().Page(1).items.at(0);
    EXPECT_EQ(item.picture.width(), c.expectedWidth) << c.drawStyle << " " << c.quality;
    EXPECT_EQ(item.picture.height(), c.expectedWidth * 2 / 3) << c.drawStyle << " " << c.quality;
  }
}

}  // namespace
