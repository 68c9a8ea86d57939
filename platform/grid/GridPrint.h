#pragma once
// The grid's print object: it lays the grid out as shown (the shown columns in display order, the
// rows in shown order with the group heading rows, hidden columns left out) as pages of paper
// below a title, and hands the pages to a report viewer, which keeps them.
//
// The layout itself is a pure function (LayOutReport) of a table of texts and the page settings,
// so it is tested without a grid. Lengths inside are inches; the set-up values are twips.
//
// Page layout: the title on every page; the column headings at the top of the first page and,
// with RepeatHeadings (SwitchB), of every page; each cell's text broken into lines within its
// column (at blanks, inside a word only when a word alone is wider) and cut at the column's edges,
// so a text never runs into the next column. A row never splits across pages; a cell taller than
// a page is cut at the page's foot.
//  - FitToPage 1: the whole output (fonts, column widths, row heights, gaps and lines; not the
//    paper's margins) is reduced by one factor, the largest at most 1 at which every column fits
//    the page's width and every row fits one page. A column is never narrower than its widest
//    word at that scale, so texts wrap only at blanks and a number or a word is never broken.
//    Below a legible floor (cell text of kLegiblePoints) the output is not reduced further: it
//    keeps the floor and the rows run on over further pages, and the viewer's status says so.
//  - FitToPage 0: every column keeps its natural width (its widest text, at most the page's
//    width); the columns that do not fit beside each other go on to further pages: all pages of
//    the first band of columns, then all pages of the next.

#include <QFont>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/print/PreviewDocument.h"

namespace print { class ReportViewer; }

namespace grid {

class SGGrid;

// The texts of a report: the headings of the shown columns and the rows, each either a group
// heading (one text across the width) or one text per column.
struct ReportTable {
  struct Row {
    QString groupHeading;  // not empty: a group heading row
    QStringList cells;
  };
  QStringList headings;
  std::vector<Row> rows;
};

// How a report is laid out; lengths in inches.
struct ReportSettings {
  QSizeF paper{8.27, 11.69};
  double marginX = 0.5;      // left and right
  double marginY = 0.5;      // top and bottom
  double titleGap = 0.25;    // between the title and the table
  QString title;
  QFont titleFont;
  bool titleCentred = true;
  QFont font;                // the cells; headings in its bold form
  bool gridLines = true;
  bool repeatHeadings = true;
  bool fitToPage = false;
};

// The smallest cell text a reduced output is printed at, in points.
inline constexpr double kLegiblePoints = 5;

// How a reduced output came out: the factor it was reduced by, whether it stopped at the legible
// floor, and its pages.
struct ReportFit {
  double scale = 1;
  bool atFloor = false;
  int pages = 0;
  // What the viewer's status says of it; empty when nothing was reduced.
  QString Status() const;
};

// The pages of the table as laid out above. Linear in the number of cells; each distinct text is
// measured and broken into lines once per font and column.
// With `fit`, how the output was reduced.
print::PreviewDocument LayOutReport(const ReportTable& table, const ReportSettings& settings, ReportFit* fit = nullptr);
// The same pages with every text measured and broken afresh, remembering nothing: the plain form
// the remembered measures of LayOutReport are checked against.
print::PreviewDocument LayOutReportMeasuringAfresh(const ReportTable& table, const ReportSettings& settings);

// The paper of the system's default printer, in inches, portrait; A4 when there is none.
QSizeF DefaultPrinterPaper();

// The title's look: its font and its placement (OptionA 1 centred, 0 at the left).
struct PrintTitleStyle {
  QFont Font;
  int OptionA = 0;
};

class GridPrintObject {
 public:
  explicit GridPrintObject(SGGrid* grid);

  // The viewer the pages are rendered into; nullptr detaches it (the viewer keeps its pages).
  print::ReportViewer* Viewer() const;
  void SetViewer(print::ReportViewer* viewer);

  // Twips: ValueA the left and right margins, ValueB the top and bottom margins, ValueC the space
  // between the title and the table.
  double ValueA = 720;
  double ValueB = 720;
  double ValueC = 360;
  // SwitchA grid lines between the cells; SwitchB the headings repeated on every page.
  bool SwitchA = true;
  bool SwitchB = true;
  QString Title;
  PrintTitleStyle& TitleStyle() { return titleStyle_; }
  // 1 the output reduced to fit on one page (down to the legible floor), texts wrapping at
  // blanks; 0 natural size and widths.
  int FitToPage = 0;

  // Lays the grid out as shown on the default printer's paper and gives the pages to the viewer.
  // Raises 91 without a viewer.
  void Render();
  // The grid's texts as shown, for the layout (and the tests).
  ReportTable ShownTable() const;
  ReportSettings Settings() const;

 private:
  QPointer<SGGrid> grid_;
  QPointer<print::ReportViewer> viewer_;
  PrintTitleStyle titleStyle_;
};

}  // namespace grid
