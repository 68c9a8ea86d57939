// Prints a 20-page document to one PDF file over and over the way the print window does (pages
// appended one by one, the file put in place when the output ends), for the test that kills it
// (SIGKILL) at random points and then finds the file old or new and whole.
//
//   print_victim <pdf>
//
// It prints "go" once it has made its pictures, then prints until it is killed, saying "done"
// each time a file was put in place.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>

#include "platform/print/PreviewDocument.h"
#include "platform/print/PrintOutput.h"

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: %s <pdf>\n", argv[0]);
    return 2;
  }
  QImage picture(900, 600, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  {
    QPainter p(&picture);
    for (int x = 0; x < 900; x += 30) p.fillRect(x, 0, 15, 600, QColor((x * 7) % 256, 90, 160));
  }
  print::PrintJobSettings settings;
  settings.outputFile = args[1];
  settings.dotsPerInch = 150;
  std::printf("go\n");
  std::fflush(stdout);
  for (int run = 1;; ++run) {
    print::PdfSink sink(settings);
    for (int page = 1; page <= 20; ++page) {
      print::PreviewDocument doc;
      doc.Start(QSizeF(8.5, 11));
      doc.AddRectangle(QRectF(1, 1, 6.5, 9), QColor(200, 200, 200));
      doc.AddPicture(picture, QRectF(1, 1, 6, 4), Qt::white, 150);
      // Every file differs from every earlier one.
      doc.AddText(QString("page %1 of run %2 of %3").arg(page).arg(run).arg(QCoreApplication::applicationPid()),
                  QRectF(1, 5.5, 6, 1), QFont());
      doc.End();
      sink.Append(doc);
    }
    sink.End();
    std::printf("done\n");
    std::fflush(stdout);
  }
}
