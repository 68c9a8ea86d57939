// The grid's print object and the page layout of a report.

#include "platform/grid/GridPrint.h"

#include <QFontMetricsF>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QPageSize>
#include <QPrinterInfo>
#include <QTableView>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>

#include "platform/error/RuntimeError.h"
#include "platform/grid/GridGrouping.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/SGGrid.h"
#include "platform/os/FileName.h"
#include "platform/print/ReportViewer.h"

namespace grid {

namespace {

constexpr double kTwipsPerInch = 1440.0;
constexpr double kPad = 0.04;         // inches between a cell's edge and its text
constexpr double kLine = 0.007;       // width of a grid line, inches
const QColor kLineColor(160, 160, 160);
const QColor kHeadingFill(224, 224, 224);

// Text widths in inches, measured at a fine resolution so that the layout does not depend on the
// screen. A list repeats its texts a lot (one camera, one lens, the same few exposures), and the
// words and characters of broken texts repeat more, so every width measured is remembered: a
// text's width is a pure function of the text and the font, and the remembered one is the one Qt
// measured.
class Measure {
 public:
  Measure(const QFont& font, bool remember) : device_(1, 1, QImage::Format_RGB32), remember_(remember) {
    device_.setDotsPerMeterX(47244);  // 1200 dots per inch
    device_.setDotsPerMeterY(47244);
    dpi_ = device_.logicalDpiX();
    metrics_ = std::make_unique<QFontMetricsF>(font, &device_);
  }
  double Width(const QString& text) const {
    if (!remember_) return metrics_->horizontalAdvance(text) / dpi_;
    const auto found = widths_.constFind(text);
    if (found != widths_.cend()) return *found;
    const double w = metrics_->horizontalAdvance(text) / dpi_;
    widths_.insert(text, w);
    return w;
  }
  double LineHeight() const { return metrics_->height() / dpi_; }
  bool Remembers() const { return remember_; }

 private:
  QImage device_;
  double dpi_ = 1200;
  std::unique_ptr<QFontMetricsF> metrics_;
  bool remember_;
  mutable QHash<QString, double> widths_;
};

// The lines of a text within `width`: broken at blanks, and inside a word (between characters as
// people see them) where a word alone is wider. At most `maxLines`; the rest is cut.
QStringList Wrap(const QString& text, double width, const Measure& m, int maxLines) {
  if (text.isEmpty()) return {};
  if (m.Width(text) <= width) return {text};
  QStringList lines;
  QString line;
  double lineWidth = 0;
  const double blank = m.Width(QStringLiteral(" "));
  auto push = [&] {
    lines << line;
    line.clear();
    lineWidth = 0;
  };
  const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
  for (const QString& word : words) {
    if (lines.size() >= maxLines) break;
    const double w = m.Width(word);
    if (!line.isEmpty() && lineWidth + blank + w <= width) {
      line += u' ' + word;
      lineWidth += blank + w;
      continue;
    }
    if (!line.isEmpty()) push();
    if (w <= width) {
      line = word;
      lineWidth = w;
      continue;
    }
    // A word wider than the column: broken between its characters.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, word);
    qsizetype start = 0;
    for (qsizetype next = graphemes.toNextBoundary(); next > 0 && lines.size() < maxLines;
         next = graphemes.toNextBoundary()) {
      const QString piece = word.mid(start, next - start);
      const double pw = m.Width(piece);
      if (!line.isEmpty() && lineWidth + pw > width) push();
      line += piece;
      lineWidth += pw;
      start = next;
    }
  }
  if (!line.isEmpty() && lines.size() < maxLines) lines << line;
  if (lines.size() > maxLines) lines.erase(lines.begin() + maxLines, lines.end());
  return lines;
}

print::PreviewDocument LayOut(const ReportTable& table, const ReportSettings& s, bool remember) {
  QFont boldFont = s.font;
  boldFont.setBold(true);
  const Measure body(s.font, remember), bold(boldFont, remember), title(s.titleFont, remember);
  const int n = int(table.headings.size());
  const double areaWidth = std::max(0.5, s.paper.width() - 2 * s.marginX);
  const double lineHeight = body.LineHeight();
  const double headingLineHeight = bold.LineHeight();
  const double titleHeight = s.title.isEmpty() ? 0 : title.LineHeight();
  const double bodyTop = s.marginY + titleHeight + (s.title.isEmpty() ? 0 : s.titleGap);
  const double bodyBottom = std::max(bodyTop + lineHeight + headingLineHeight, s.paper.height() - s.marginY);

  // Column widths: the widest text, at most the page's width; narrowed to the width when fitting.
  std::vector<double> cellWidths(n, 0), widths(n, 0);
  for (const ReportTable::Row& row : table.rows) {
    if (!row.groupHeading.isEmpty()) continue;
    const int cells = std::min(n, int(row.cells.size()));
    for (int c = 0; c < cells; ++c)
      if (!row.cells[c].isEmpty()) cellWidths[c] = std::max(cellWidths[c], body.Width(row.cells[c]) + 2 * kPad);
  }
  auto total = [&] {
    double sum = 0;
    for (double& w : widths) sum += (w = std::min(w, areaWidth));
    return sum;
  };
  for (int c = 0; c < n; ++c) widths[c] = std::max(cellWidths[c], bold.Width(table.headings[c]) + 2 * kPad);
  if (total() > areaWidth && s.fitToWidth) {  // total() also caps each width at the page's
    // Too wide: the headings may wrap between their words.
    for (int c = 0; c < n; ++c) {
      widths[c] = cellWidths[c];
      for (const QString& word : table.headings[c].split(u' ', Qt::SkipEmptyParts))
        widths[c] = std::max(widths[c], bold.Width(word) + 2 * kPad);
    }
  }
  if (s.fitToWidth && total() > areaWidth) {
    // Columns narrower than a fair share keep their width; the wider ones share what is left in
    // proportion, so that one long text does not squeeze every other column to nothing.
    std::vector<bool> kept(n, false);
    double left = areaWidth;
    int open = n;
    for (bool changed = true; changed && open > 0;) {
      changed = false;
      const double share = left / open;
      for (int c = 0; c < n; ++c)
        if (!kept[c] && widths[c] <= share) {
          kept[c] = true;
          left -= widths[c];
          --open;
          changed = true;
        }
    }
    double wide = 0;
    for (int c = 0; c < n; ++c)
      if (!kept[c]) wide += widths[c];
    for (int c = 0; c < n; ++c)
      if (!kept[c] && wide > 0) widths[c] *= left / wide;
  }

  // Bands of columns that fit beside each other.
  std::vector<std::pair<int, int>> bands;  // [first, last)
  if (s.fitToWidth || n == 0) {
    bands.emplace_back(0, n);
  } else {
    int first = 0;
    double used = 0;
    for (int c = 0; c < n; ++c) {
      if (c > first && used + widths[c] > areaWidth + 1e-9) {
        bands.emplace_back(first, c);
        first = c;
        used = 0;
      }
      used += widths[c];
    }
    bands.emplace_back(first, n);
  }

  // The headings, wrapped within their columns (they may be narrowed).
  const int headingMaxLines = std::max(1, int((bodyBottom - bodyTop) / 2 / headingLineHeight));
  std::vector<QStringList> headingLines(n);
  for (int c = 0; c < n; ++c)
    headingLines[c] = Wrap(table.headings[c], widths[c] - 2 * kPad, bold, headingMaxLines);

  print::PreviewDocument doc;
  doc.Start(s.paper);
  bool firstPage = true;
  for (const auto& [first, last] : bands) {
    double bandWidth = 0;
    for (int c = first; c < last; ++c) bandWidth += widths[c];
    int headingLinesHere = 0;
    for (int c = first; c < last; ++c) headingLinesHere = std::max(headingLinesHere, int(headingLines[c].size()));
    const double headingHeight = last > first ? std::max(1, headingLinesHere) * headingLineHeight : 0;
    const int cellMaxLines = std::max(1, int((bodyBottom - bodyTop - headingHeight) / lineHeight));

    double y = 0;
    double tableTop = 0;
    bool rowsOnPage = false;
    auto finishPage = [&] {
      if (!s.gridLines || last <= first) return;
      double x = s.marginX;
      for (int c = first; c <= last; ++c) {
        doc.AddRectangle(QRectF(x - kLine / 2, tableTop, kLine, y - tableTop), kLineColor);
        if (c < last) x += widths[c];
      }
    };
    auto beginPage = [&](bool withHeadings) {
      if (!firstPage) doc.NewPage();
      firstPage = false;
      if (!s.title.isEmpty())
        doc.AddTextLine(s.title, QRectF(s.marginX, s.marginY, areaWidth, titleHeight), s.titleFont,
                        int((s.titleCentred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter));
      y = bodyTop;
      tableTop = y;
      rowsOnPage = false;
      if (!withHeadings || last <= first) return;
      doc.AddRectangle(QRectF(s.marginX, y, bandWidth, headingHeight), kHeadingFill);
      double x = s.marginX;
      for (int c = first; c < last; ++c) {
        for (int i = 0; i < headingLines[c].size(); ++i)
          doc.AddTextLine(headingLines[c][i],
                          QRectF(x + kPad, y + i * headingLineHeight, widths[c] - 2 * kPad, headingLineHeight),
                          boldFont, int(Qt::AlignLeft | Qt::AlignVCenter));
        x += widths[c];
      }
      y += headingHeight;
      if (s.gridLines) {
        doc.AddRectangle(QRectF(s.marginX, tableTop - kLine / 2, bandWidth, kLine), kLineColor);
        doc.AddRectangle(QRectF(s.marginX, y - kLine / 2, bandWidth, kLine), kLineColor);
      }
    };

    beginPage(true);
    std::vector<QStringList> lines(last - first);
    // The lines of a text depend on nothing but the text, the column's width and the lines a page
    // holds, all fixed for a column within a band: each column remembers the lines of its texts.
    std::vector<QHash<QString, QStringList>> wrapped(body.Remembers() ? last - first : 0);
    for (const ReportTable::Row& row : table.rows) {
      const bool group = !row.groupHeading.isEmpty();
      int rowLines = 1;
      if (!group) {
        for (int c = first; c < last; ++c) {
          const QString text = c < row.cells.size() ? row.cells[c] : QString();
          QStringList& cell = lines[c - first];
          if (wrapped.empty()) {
            cell = Wrap(text, widths[c] - 2 * kPad, body, cellMaxLines);
          } else {
            QHash<QString, QStringList>& known = wrapped[c - first];
            const auto found = known.constFind(text);
            if (found != known.cend()) {
              cell = *found;
            } else {
              cell = Wrap(text, widths[c] - 2 * kPad, body, cellMaxLines);
              known.insert(text, cell);
            }
          }
          rowLines = std::max(rowLines, int(cell.size()));
        }
      }
      const double height = rowLines * lineHeight;
      if (rowsOnPage && y + height > bodyBottom + 1e-9) {
        finishPage();
        beginPage(s.repeatHeadings);
      }
      if (group) {
        if (last > first) {
          doc.AddRectangle(QRectF(s.marginX, y, bandWidth, height), kHeadingFill);
          doc.AddTextLine(row.groupHeading, QRectF(s.marginX + kPad, y, bandWidth - 2 * kPad, lineHeight), boldFont,
                          int(Qt::AlignLeft | Qt::AlignVCenter));
        }
      } else {
        double x = s.marginX;
        for (int c = first; c < last; ++c) {
          const QStringList& cell = lines[c - first];
          for (int i = 0; i < cell.size(); ++i)
            doc.AddTextLine(cell[i], QRectF(x + kPad, y + i * lineHeight, widths[c] - 2 * kPad, lineHeight), s.font,
                            int(Qt::AlignLeft | Qt::AlignVCenter));
          x += widths[c];
        }
      }
      y += height;
      rowsOnPage = true;
      if (s.gridLines && last > first)
        doc.AddRectangle(QRectF(s.marginX, y - kLine / 2, bandWidth, kLine), kLineColor);
    }
    finishPage();
  }
  doc.End();
  return doc;
}

}  // namespace

print::PreviewDocument LayOutReport(const ReportTable& table, const ReportSettings& settings) {
  return LayOut(table, settings, true);
}

print::PreviewDocument LayOutReportMeasuringAfresh(const ReportTable& table, const ReportSettings& settings) {
  return LayOut(table, settings, false);
}

QSizeF DefaultPrinterPaper() {
  const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
  if (!printer.isNull()) {
    const QPageSize size = printer.defaultPageSize();
    if (size.isValid()) {
      const QSizeF inches = size.size(QPageSize::Inch);
      if (inches.width() > 1 && inches.height() > 1)
        return QSizeF(std::min(inches.width(), inches.height()), std::max(inches.width(), inches.height()));
    }
  }
  return QPageSize(QPageSize::A4).size(QPageSize::Inch);
}

GridPrintObject::GridPrintObject(SGGrid* grid) : grid_(grid) { titleStyle_.Font = grid ? grid->font() : QFont(); }

print::ReportViewer* GridPrintObject::Viewer() const { return viewer_.data(); }

void GridPrintObject::SetViewer(print::ReportViewer* viewer) { viewer_ = viewer; }

ReportTable GridPrintObject::ShownTable() const {
  ReportTable table;
  if (!grid_) RaiseError(errObjectVariable);
  const GridModel* model = grid_->Model();
  const GroupedRows* shown = grid_->Shown();
  QHeaderView* h = grid_->View()->horizontalHeader();
  QVector<int> columns;  // logical, in display order
  for (int pos = 0; pos < model->columnCount(); ++pos) {
    const int l = h->logicalIndex(pos);
    if (l >= 0 && !h->isSectionHidden(l)) columns << l;
  }
  for (int l : columns) table.headings << os::ShownName(model->columns[l].caption);
  table.rows.reserve(size_t(shown->rowCount()));
  for (int r = 0; r < shown->rowCount(); ++r) {
    ReportTable::Row row;
    if (shown->HeadingLevel(r) > 0) {
      row.groupHeading = os::ShownName(shown->HeadingText(r));
      if (row.groupHeading.isEmpty()) row.groupHeading = QStringLiteral(" ");
    } else {
      const GridModel::RowData& data = model->rows[shown->SourceRow(r)];
      row.cells.reserve(columns.size());
      // Every text as people read it: control characters and bytes that are no UTF-8 as "\xHH".
      for (int l : columns) row.cells << os::ShownName(GridModel::TextOf(data.cells[l].value));
    }
    table.rows.push_back(std::move(row));
  }
  return table;
}

ReportSettings GridPrintObject::Settings() const {
  ReportSettings s;
  s.paper = DefaultPrinterPaper();
  s.marginX = std::max(0.0, ValueA) / kTwipsPerInch;
  s.marginY = std::max(0.0, ValueB) / kTwipsPerInch;
  s.titleGap = std::max(0.0, ValueC) / kTwipsPerInch;
  s.title = os::ShownName(Title);
  s.titleFont = titleStyle_.Font;
  s.titleCentred = titleStyle_.OptionA == 1;
  s.font = grid_ ? grid_->font() : QFont();
  s.font.setPointSizeF(9);
  s.gridLines = SwitchA;
  s.repeatHeadings = SwitchB;
  s.fitToWidth = FitToPage != 0;
  return s;
}

void GridPrintObject::Render() {
  if (!viewer_) RaiseError(errObjectVariable);
  print::PreviewDocument pages = LayOutReport(ShownTable(), Settings());
  viewer_->SetPages(std::move(pages));
}

GridPrintObject& SGGrid::PrintObject() {
  if (!printObject_) printObject_ = std::make_shared<GridPrintObject>(this);
  return *printObject_;
}

}  // namespace grid
