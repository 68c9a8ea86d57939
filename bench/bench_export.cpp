// Exporting a grid of 10,000 rows by 17 columns of EXIF-like texts to a .xls workbook: the grid's
// ExportFile beside LibreOffice Calc converting the same rows from a CSV file to .xls in the same
// run, beyond its start-up (the same conversion of the first ten rows subtracted): a whole
// conversion is mostly LibreOffice starting, not the rows.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/grid/SGGrid.h"
#include "platform/ui/Application.h"
#include "support/ImagingBenchSupport.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ui::Application app(argc, argv);  // the program's own application object, as it runs
  QTemporaryDir work;
  const int rows = 10000;
  const char* keys[] = {"Name", "Dimensions", "Size", "Date", "Make", "Model", "Firmware", "Shutter", "FStop",
                        "Exposure Program", "Meter", "EV", "ISO", "Focal Length", "Subject Distance", "Flash",
                        "Maximum Aperture"};
  grid::SGGrid g;
  g.SetGridCaption("EXIF Information");
  for (const char* k : keys) g.Columns().Add(k).SetCaption(k);
  for (const char* k : {"Size", "FStop", "EV", "ISO", "Focal Length", "Subject Distance", "Maximum Aperture"})
    g.Columns().Item(k).SetDataType(grid::sgtNumber);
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
  const QString out = work.path() + "/ours.xls";
  // Our export ends with the file on the disk (a staged, synced write); what earlier jobs left to
  // write is flushed before each timed run, so that it is not counted as ours.
  auto export_ = [&](int runs) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
      imaging_bench::SettleDisk(work.path());
      t.push_back(imaging_bench::MedianSeconds(1, [&] { g.ExportFile(out, grid::sgExportExcel, 18); }));
    }
    std::nth_element(t.begin(), t.begin() + t.size() / 2, t.end());
    return t[t.size() / 2];
  };
  // LUMORA_BENCH_EXPORT_OURS=N: ours alone, N runs, no anchor (for profiling; the full bench ignores it).
  if (const int oursOnly = qEnvironmentVariableIntValue("LUMORA_BENCH_EXPORT_OURS"); oursOnly > 0) {
    std::printf("export %dx17 to xls: ours %.4f s (median of %d)\n", rows, export_(oursOnly), oursOnly);
    return 0;
  }
  const double ours = export_(5);
  const imaging_bench::Conversion calc = imaging_bench::SofficeConversion(
      work.path() + "/profile", "xls", work.path() + "/calc", work.path() + "/list.csv", head.fileName());
  if (calc.marginal() < 0) {
    std::printf("xls export %dx17 marginal: ours %.3f s, %s\n", rows, ours, qPrintable(calc.problem));
    return 0;
  }
  imaging_bench::Report(QStringLiteral("xls export %1x17 marginal").arg(rows), ours,
                        QStringLiteral("soffice --convert-to xls marginal (%1 rows less 10 rows, best of %2 each, one "
                                       "process per run; the 10-row run %3 s)")
                            .arg(rows)
                            .arg(calc.runs)
                            .arg(calc.small, 0, 'f', 2),
                        calc.marginal());
  return 0;
}
