// Printing the EXIF list: a grid of 1,000 rows by 17 columns of EXIF-like texts rendered into
// pages by the grid's print object and printed to a PDF file, beside LibreOffice Calc converting
// the same rows from a CSV file to PDF in the same run, beyond its start-up (the same conversion
// of the first ten rows subtracted): a whole conversion is mostly LibreOffice starting, not the
// rows. The layout alone (rows into pages), a step no outside tool does by itself, stands beside
// its budget.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "platform/grid/GridPrint.h"
#include "platform/grid/SGGrid.h"
#include "platform/print/ReportViewer.h"
#include "platform/ui/Application.h"
#include "support/ImagingBenchSupport.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ui::Application app(argc, argv);  // the program's own application object, as it runs
  QTemporaryDir work;
  const int rows = 1000;
  const char* keys[] = {"Name", "Dimensions", "Size", "Date", "Make", "Model", "Firmware", "Shutter", "FStop",
                        "Exposure Program", "Meter", "EV", "ISO", "Focal Length", "Subject Distance", "Flash",
                        "Maximum Aperture"};
  grid::SGGrid g;
  g.SetGridCaption("EXIF Information");
  for (const char* k : keys) g.Columns().Add(k).SetCaption(k);
  g.SetRowCount(rows);
  // The same rows for LibreOffice, and their first ten alone: its cost beyond start-up is the
  // difference of the two conversions.
  QFile csv(work.path() + "/list.csv"), head(work.path() + "/head/list.csv");
  QDir().mkpath(work.path() + "/head");
  if (!csv.open(QIODevice::WriteOnly) || !head.open(QIODevice::WriteOnly)) return 1;
  csv.write(QStringList(std::begin(keys), std::end(keys)).join(',').toUtf8() + "\n");
  head.write(QStringList(std::begin(keys), std::end(keys)).join(',').toUtf8() + "\n");
  for (int r = 1; r <= rows; ++r) {
    const QStringList cells{QStringLiteral("IMG_%1.jpg").arg(r, 5, 10, QLatin1Char('0')),
                            "6000 x 4000",
                            QString::number(3000 + r % 4000),
                            QStringLiteral("2026:03:%1 06:42:10").arg(1 + r % 28, 2, 10, QLatin1Char('0')),
                            r % 3 ? "Canon" : "NIKON CORPORATION",
                            r % 3 ? "Canon EOS 5D Mark II" : "NIKON D750",
                            "Firmware 2.1.4",
                            QStringLiteral("1/%1").arg(60 + r % 500),
                            QString::number(2.8 + (r % 10) / 2.0),
                            "Normal program",
                            "Multi-segment",
                            "-0.3",
                            QString::number(100 * (1 + r % 32)),
                            QString::number(24 + r % 100),
                            QString::number((r % 50) / 10.0),
                            "Fired",
                            "3"};
    const int id = g.Rows().Item(r).Id();
    for (int c = 0; c < 17; ++c) g.CellByKey(id, keys[c]).SetValue(cells[c]);
    csv.write(cells.join(',').toUtf8() + "\n");
    if (r <= 10) head.write(cells.join(',').toUtf8() + "\n");
  }
  csv.close();
  head.close();

  print::ReportViewer viewer;
  grid::GridPrintObject& po = g.PrintObject();
  po.Title = "Lumora - EXIF Information";
  po.TitleStyle().Font.setPointSizeF(12);
  po.FitToPage = 1;
  const QString out = work.path() + "/ours.pdf";
  const double ours = imaging_bench::MedianSeconds(5, [&] {
    po.SetViewer(&viewer);
    po.Render();
    po.SetViewer(nullptr);
    viewer.PrintToPdf(out, 600);
  });
  // The layout alone (rows into pages), the part the print object itself does: the user waits
  // for every one, so the slowest counts.
  const double layout = imaging_bench::SlowestSeconds(5, [&] {
    po.SetViewer(&viewer);
    po.Render();
    po.SetViewer(nullptr);
  });
  const QString job = QStringLiteral("list print %1x17 to pdf").arg(rows);
  const QString layoutJob = QStringLiteral("list print %1x17 layout only (slowest of 5)").arg(rows);
  const imaging_bench::Conversion calc = imaging_bench::SofficeConversion(
      work.path() + "/profile", "pdf", work.path() + "/calc", work.path() + "/list.csv", head.fileName());
  // The pages are laid out before the preview shows them: the answer to the print command.
  imaging_bench::ReportBudget(layoutJob, layout, imaging_bench::kAnswerBudget);
  if (calc.marginal() < 0) {
    std::printf("%s: ours %.3f s, %s\n", qPrintable(job + " marginal"), ours, qPrintable(calc.problem));
    return 0;
  }
  imaging_bench::Report(job + " marginal", ours,
                        QStringLiteral("soffice --convert-to pdf marginal (%1 rows less 10 rows, best of %2 each, one "
                                       "process per run; the 10-row run %3 s)")
                            .arg(rows)
                            .arg(calc.runs)
                            .arg(calc.small, 0, 'f', 2),
                        calc.marginal());
  return 0;
}
