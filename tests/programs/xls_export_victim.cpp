// Exports a grid of 32,767 rows over the workbook named on the command line, again and again,
// until it is killed: the test kills it at random points.

#include <QApplication>
#include <cstdio>

#include "platform/grid/SGGrid.h"
#include "platform/ui/Application.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  ui::Application app(argc, argv);
  if (argc < 2) return 2;
  grid::SGGrid g;
  for (const char* key : {"Name", "Make", "Model", "ISO"}) g.Columns().Add(key).SetCaption(key);
  g.Columns().Item("ISO").SetDataType(grid::sgtNumber);
  const int rows = 32767;
  g.SetRowCount(rows);
  for (int r = 1; r <= rows; ++r) {
    const int id = g.Rows().Item(r).Id();
    g.CellByKey(id, "Name").SetValue(QString("file %1 with a rather long name.jpg").arg(r));
    g.CellByKey(id, "Make").SetValue(QString("maker %1").arg(r % 97));
    g.CellByKey(id, "Model").SetValue(QString("model %1 %2").arg(r).arg(QString(60, 'm')));
    g.CellByKey(id, "ISO").SetValue(QString::number(r));
  }
  std::puts("writing");
  std::fflush(stdout);
  for (;;) g.ExportFile(QString::fromLocal8Bit(argv[1]), grid::sgExportExcel, 18);
}
