#pragma once
// The list print preview's tests: the list window on small files, the preview it opens, and its
// pages printed through the viewer's Print command to a PDF file read back with pdftotext.

#include <QDir>
#include <QPrinter>
#include <QProcess>

#include "ListFixture.h"
#include "exiflist/frmPrintList.h"
#include "platform/print/ReportViewer.h"

namespace list_tests {

// pdftotext's text of each page.
inline QStringList PdfPages(const QString& pdf) {
  QProcess p;
  p.start("pdftotext", {pdf, "-"});
  EXPECT_TRUE(p.waitForFinished(30000));
  QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QChar('\f'));
  while (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
  return pages;
}

class PrintListTest : public ListTest {
 protected:
  void TearDown() override {
    frmPrintList::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ListTest::TearDown();
  }
  // n small photos named f0001.jpg ...
  QStringList Files(int n) {
    static const QByteArray jpeg = fixtures::MakeJpeg(8, 8);
    QStringList names;
    for (int i = 1; i <= n; ++i) names << QString("f%1.jpg").arg(i, 4, 10, QChar('0'));
    for (const QString& name : names) Write(name, jpeg);
    Select(names);
    return names;
  }
  frmPrintList* Preview() { return frmPrintList::Form(); }
  // Shows only the Dimensions, Size, Date and Make columns (beside Name): they fit one page width.
  static void FewColumns() {
    for (const QString& s : frmList::SwitchNames())
      SetRegistry("List", s, QStringList({"Dimensions", "Size", "Date", "Make"}).contains(s) ? 1 : 0);
  }
  print::ReportViewer* Viewer() { return Preview() ? Preview()->arvPrintPreview : nullptr; }
  // Prints the viewer's pages through its Print command to a PDF file.
  QString PrintToPdf(const QString& name) {
    const QString path = dir.path() + "/" + name;
    sandbox.ui.printerDialogs.push_back([path](QPrinter& p) {
      p.setOutputFormat(QPrinter::PdfFormat);
      p.setOutputFileName(path);
      return true;
    });
    EXPECT_TRUE(Viewer()->PrintReport());
    return path;
  }
  // Keeps the picture of page 1 for a person to look at.
  static void KeepPicture(const QString& pdf, const QString& name) {
    const QString folder = QDir::currentPath() + "/artifacts";
    QDir().mkpath(folder);
    QProcess::execute("pdftoppm", {"-png", "-r", "60", "-f", "1", "-l", "1", "-singlefile", pdf, folder + "/" + name});
  }
};

}  // namespace list_tests
