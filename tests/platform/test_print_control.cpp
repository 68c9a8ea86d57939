// The printer half of the print and preview control: codes, papers, margins, resolutions, the
// printer name and the page setup and print dialogs through the dialog service. No test reaches a
// real printer: the CUPS server address leads nowhere, so the output is a PDF file.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLocale>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <functional>

#include "Fakes.h"
#include "platform/error/RuntimeError.h"
#include "platform/print/VSPrinter.h"

using print::VSPrinter;

namespace {

class PrintControl : public ::testing::Test {
 protected:
  PrintControl() { qputenv("CUPS_SERVER", QFile::encodeName(dir.path() + "/no-server.sock")); }
  QTemporaryDir dir;
  testing_support::Sandbox sb;
};

int ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const RuntimeError& e) {
    return e.Number();
  }
  return 0;
}

TEST_F(PrintControl, WithoutQueuesTheOutputIsAPdfFile) {
  VSPrinter v;
  EXPECT_EQ(v.DeviceName(), QString());
  EXPECT_TRUE(v.PrintsToFile());
  v.SetDeviceName("");
  EXPECT_TRUE(v.PrintsToFile());
  // A name the system does not list is refused and changes nothing.
  EXPECT_EQ(ErrorOf([&] { v.SetDeviceName("Gone"); }), errInvalidPropertyValue);
  EXPECT_EQ(v.DeviceName(), QString());
  EXPECT_EQ(v.MakePrinter()->outputFormat(), QPrinter::PdfFormat);
}

TEST_F(PrintControl, PaperCodesMapThroughTheWindowsIdentifiers) {
  VSPrinter v;
  struct Case {
    int code;
    double width, height;  // twips, portrait
  };
  const Case accepted[] = {{1, 12240, 15840}, {9, 11900, 16840}, {8, 16840, 23820}, {5, 12240, 20160}, {11, 8400, 11900}};
  for (const Case& c : accepted) {
    v.SetPaperSize(c.code);
    EXPECT_EQ(v.PaperSize(), c.code);
    v.SetPageOrientation(0);
    EXPECT_EQ(v.PageWidth(), c.width) << c.code;
    EXPECT_EQ(v.PageHeight(), c.height) << c.code;
    v.SetPageOrientation(1);
    EXPECT_EQ(v.PageWidth(), c.height) << c.code;
    EXPECT_EQ(v.PageHeight(), c.width) << c.code;
  }
  v.SetPageOrientation(0);
  v.SetPaperSize(9);
  // Reserved, unknown and custom codes are refused; the paper stays A4.
  for (int code : {0, -1, 48, 49, 256, 70000, 0x7FFFFFFF}) {
    EXPECT_EQ(ErrorOf([&] { v.SetPaperSize(code); }), errInvalidPropertyValue) << code;
    EXPECT_EQ(v.PaperSize(), 9) << code;
  }
}

TEST_F(PrintControl, RefusedValuesChangeNothing) {
  VSPrinter v;
  struct Case {
    const char* what;
    std::function<void()> set;
    std::function<double()> get;
    double kept;
  };
  const Case cases[] = {
      {"orientation 2", [&] { v.SetPageOrientation(2); }, [&] { return v.PageOrientation(); }, 0},
      {"quality 0", [&] { v.SetPrintQuality(0); }, [&] { return v.PrintQuality(); }, -4},
      {"quality -5", [&] { v.SetPrintQuality(-5); }, [&] { return v.PrintQuality(); }, -4},
      {"colour 3", [&] { v.SetColorMode(3); }, [&] { return v.ColorMode(); }, 2},
      {"copies 0", [&] { v.SetCopyCount(0); }, [&] { return v.CopyCount(); }, 1},
      {"copies 70000", [&] { v.SetCopyCount(70000); }, [&] { return v.CopyCount(); }, 1},
      {"margin -1", [&] { v.SetMarginTop(-1); }, [&] { return v.MarginTop(); }, 1440},
      {"zoom -1", [&] { v.SetZoomMode(-1); }, [&] { return v.ZoomMode(); }, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf(c.set), errInvalidPropertyValue) << c.what;
    EXPECT_EQ(c.get(), c.kept) << c.what;
  }
}

TEST_F(PrintControl, MarginsAreHeldExactly) {
  VSPrinter v;
  v.SetMarginLeft(1000.5);
  v.SetMarginRight(0.25);
  v.SetMarginTop(0);
  v.SetMarginBottom(1440.125);
  EXPECT_EQ(v.MarginLeft(), 1000.5);
  EXPECT_EQ(v.MarginRight(), 0.25);
  EXPECT_EQ(v.MarginTop(), 0);
  EXPECT_EQ(v.MarginBottom(), 1440.125);
}

TEST_F(PrintControl, QualityCodesChooseAmongTheResolutions) {
  const std::vector<int> r{600, 300, 1200, 150, 300};
  EXPECT_EQ(VSPrinter::ResolutionFor(-4, r), 1200);
  EXPECT_EQ(VSPrinter::ResolutionFor(-3, r), 600);
  EXPECT_EQ(VSPrinter::ResolutionFor(-2, r), 300);
  EXPECT_EQ(VSPrinter::ResolutionFor(-1, r), 150);
  EXPECT_EQ(VSPrinter::ResolutionFor(720, r), 720);
  for (int q : {-4, -3, -2, -1}) EXPECT_EQ(VSPrinter::ResolutionFor(q, {360}), 360);
  // A printer that names no resolution is treated as the PDF output.
  EXPECT_EQ(VSPrinter::ResolutionFor(-1, {}), 150);
  EXPECT_EQ(VSPrinter::ResolutionFor(-4, {}), 1200);
}

TEST_F(PrintControl, ThePrinterCarriesTheControlsValues) {
  VSPrinter v;
  v.SetPaperSize(9);
  v.SetPageOrientation(1);
  v.SetMarginLeft(720);
  v.SetMarginTop(1080);
  v.SetColorMode(1);
  v.SetCopyCount(3);
  v.SetPrintQuality(-1);
  std::unique_ptr<QPrinter> p = v.MakePrinter();
  EXPECT_EQ(p->pageLayout().pageSize().id(), QPageSize::A4);
  EXPECT_EQ(p->pageLayout().orientation(), QPageLayout::Landscape);
  EXPECT_DOUBLE_EQ(p->pageLayout().margins(QPageLayout::Point).left(), 36);
  EXPECT_DOUBLE_EQ(p->pageLayout().margins(QPageLayout::Point).top(), 54);
  EXPECT_EQ(p->colorMode(), QPrinter::GrayScale);
  EXPECT_EQ(p->copyCount(), 3);
  EXPECT_EQ(p->resolution(), 150);
}

TEST_F(PrintControl, DialogOkTakesTheChoiceAndCancelKeepsEverything) {
  VSPrinter v;
  v.SetMarginLeft(1000.5);
  // Cancelled: nothing changes.
  sb.ui.printerDialogs.push_back([](QPrinter& p) {
    p.setPageOrientation(QPageLayout::Landscape);
    return false;
  });
  EXPECT_EQ(v.PrinterDialog(1), 0);
  EXPECT_EQ(v.PageOrientation(), 0);
  // OK with A4 landscape: paper and orientation taken, the untouched margins kept exactly.
  sb.ui.printerDialogs.push_back([](QPrinter& p) {
    p.setPageSize(QPageSize(QPageSize::A4));
    p.setPageOrientation(QPageLayout::Landscape);
    return true;
  });
  EXPECT_EQ(v.PrinterDialog(1), 1);
  EXPECT_EQ(v.PaperSize(), 9);
  EXPECT_EQ(v.PageOrientation(), 1);
  EXPECT_EQ(v.MarginLeft(), 1000.5);
  // The print dialog choosing copies, greyscale and a file.
  const QString pdf = dir.path() + "/out.pdf";
  sb.ui.printerDialogs.push_back([pdf](QPrinter& p) {
    p.setCopyCount(2);
    p.setColorMode(QPrinter::GrayScale);
    p.setOutputFileName(pdf);
    return true;
  });
  EXPECT_EQ(v.PrinterDialog(0), 1);
  EXPECT_EQ(v.CopyCount(), 2);
  EXPECT_EQ(v.ColorMode(), 1);
  EXPECT_EQ(v.OutputFileName(), pdf);
  EXPECT_EQ(sb.ui.printerDialogRequests, (std::vector<bool>{true, true, false}));
  EXPECT_EQ(ErrorOf([&] { v.PrinterDialog(2); }), errInvalidPropertyValue);
}

TEST_F(PrintControl, TheDialogsMeasureInInchesAndMarginsLeftAloneStayAsTheyWere) {
  // Qt's dialogs show a layout in points in the locale's units, which are millimetres in most
  // of the world; the print window measures in inches, and so do its dialogs.
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  VSPrinter v;
  v.SetMarginLeft(1000.5);
  v.SetMarginTop(1440);
  for (int which : {1, 0}) {
    SCOPED_TRACE(which);
    QPageLayout::Unit handed = QPageLayout::Point;
    QString unitShown;
    sb.ui.printerDialogs.push_back([&](QPrinter& p) {
      handed = p.pageLayout().units();
      // The page setup dialog Qt shows, made on the printer it is handed.
      QPageSetupDialog dialog(&p);
      if (const QComboBox* units = dialog.findChild<QComboBox*>(QStringLiteral("unitCombo")))
        unitShown = units->currentData().value<QPageLayout::Unit>() == QPageLayout::Inch ? "inch" : units->currentText();
      return true;
    });
    EXPECT_EQ(v.PrinterDialog(which), 1);
    EXPECT_EQ(handed, QPageLayout::Inch);
    EXPECT_EQ(unitShown, "inch");
    EXPECT_EQ(v.MarginLeft(), 1000.5);
    EXPECT_EQ(v.MarginTop(), 1440);
  }
  QLocale::setDefault(before);
}

}  // namespace
