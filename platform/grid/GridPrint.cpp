// The grid's print object and the page layout of a report.

#include "platform/grid/GridPrint.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QSet>
#include <QHeaderView>
#include <QImage>
#include <QPageSize>
#include <QPrinterInfo>
#include <QTableView>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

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
// measures.
//
// A list's texts are mostly plain Latin (names, numbers, dates, camera names), thousands of them
// distinct. Such a text is not shaped whole: its width is put together from what Qt's shaping
// gives each of its characters before the next one (the character's advance with the pair's
// kerning) and its last character alone. Every advance is a whole number of 64ths of a pixel, so
// the sum is exactly the width Qt's layout gives. A pair that is shaped into anything but the
// font's two glyphs side by side (a ligature, a fallback font) sends its texts to Qt's layout.
class Measure {
 public:
  Measure(const QFont& font, bool remember) : device_(1, 1, QImage::Format_RGB32), font_(font), remember_(remember) {
    device_.setDotsPerMeterX(47244);  // 1200 dots per inch
    device_.setDotsPerMeterY(47244);
    dpi_ = device_.logicalDpiX();
    metrics_ = std::make_unique<QFontMetricsF>(font, &device_);
  }
  double Width(const QString& text) const {
    if (!remember_) return metrics_->horizontalAdvance(text) / dpi_;
    const auto found = widths_.constFind(text);
    if (found != widths_.cend()) return *found;
    double advance = PlainAdvance(text);
    if (std::isnan(advance)) advance = metrics_->horizontalAdvance(text);
    const double w = advance / dpi_;
    widths_.insert(text, w);
    return w;
  }
  double LineHeight() const { return metrics_->height() / dpi_; }
  bool Remembers() const { return remember_; }

 private:
  static constexpr char16_t kPlainEnd = 0x250;  // Basic Latin to Latin Extended-B
  static bool IsPlain(char16_t c) { return c >= 0x20 && c < kPlainEnd && !(c >= 0x7f && c < 0xa0) && c != 0xad; }

  // The text's advance in pixels put together by pairs; NaN when it needs Qt's whole layout.
  double PlainAdvance(const QString& text) const {
    const qsizetype n = text.size();
    const double whole = std::nan("");
    if (n == 0) return whole;
    for (const QChar ch : text)
      if (!IsPlain(ch.unicode())) return whole;
    double sum = 0;
    for (qsizetype i = 0; i + 1 < n; ++i) {
      const double lead = Lead(text[i].unicode(), text[i + 1].unicode());
      if (std::isnan(lead)) return whole;
      sum += lead;
    }
    return sum + Alone(text[n - 1].unicode());
  }
  // A character's advance at the end of a text.
  double Alone(char16_t c) const {
    if (alone_.empty()) alone_.assign(kPlainEnd, std::nan(""));
    double& a = alone_[c];
    if (std::isnan(a)) a = metrics_->horizontalAdvance(QString(QChar(c)));
    return a;
  }
  // The advance of `a` before `b`, kerning included, as Qt's layout shapes the pair.
  double Lead(char16_t a, char16_t b) const {
    const quint32 key = (quint32(a) << 16) | b;
    const auto found = leads_.find(key);
    if (found != leads_.end()) return found->second;
    double lead = std::nan("");
    QString two;
    two += QChar(a);
    two += QChar(b);
    QTextLayout layout(two, font_, &device_);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) line.setLineWidth(1e7);
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() == 1) {
      const QList<quint32> ids = runs[0].glyphIndexes();
      const QList<QPointF> at = runs[0].positions();
      if (ids.size() == 2 && at.size() == 2 && at[0].y() == at[1].y()) lead = at[1].x() - at[0].x();
    }
    leads_.emplace(key, lead);
    return lead;
  }

  QImage device_;
  QFont font_;
  double dpi_ = 1200;
  std::unique_ptr<QFontMetricsF> metrics_;
  bool remember_;
  mutable QHash<QString, double> widths_;
  mutable std::vector<double> alone_;
  mutable std::unordered_map<quint32, double> leads_;
};

// The lines of a text within `width`: broken at blanks, and inside a word (between characters as
// people see them) only where the word alone is wider. At most `maxLines`; the rest is cut.
QStringList Wrap(const QString& text, double width, const Measure& m, int maxLines) {
  if (text.isEmpty()) return {};
  // A column made exactly as wide as its widest word holds it, whatever the last bit of the sums.
  width += 1e-9;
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

QFont Scaled(QFont font, double k) {
  if (k == 1) return font;
  if (font.pointSizeF() > 0)
    font.setPointSizeF(font.pointSizeF() * k);
  else if (font.pixelSize() > 0)
    font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * k))));
  return font;
}

// The output at one scale: its fonts, their measures and every length but the paper's margins,
// all reduced by the same factor.
struct Look {
  Look(const ReportSettings& s, double k, bool remember)
      : scale(k),
        font(Scaled(s.font, k)),
        boldFont([&] {
          QFont b = font;
          b.setBold(true);
          return b;
        }()),
        titleFont(Scaled(s.titleFont, k)),
        body(font, remember),
        bold(boldFont, remember),
        title(titleFont, remember),
        pad(kPad * k),
        line(kLine * k),
        areaWidth(std::max(0.5, s.paper.width() - 2 * s.marginX)),
        lineHeight(body.LineHeight()),
        headingLineHeight(bold.LineHeight()),
        titleHeight(s.title.isEmpty() ? 0 : title.LineHeight()),
        bodyTop(s.marginY + titleHeight + (s.title.isEmpty() ? 0 : s.titleGap * k)),
        bodyBottom(std::max(bodyTop + lineHeight + headingLineHeight, s.paper.height() - s.marginY)) {}
  double scale;
  QFont font, boldFont, titleFont;
  Measure body, bold, title;
  double pad, line, areaWidth, lineHeight, headingLineHeight, titleHeight, bodyTop, bodyBottom;
};

// The lines of each heading within its column.
std::vector<QStringList> HeadingLines(const ReportTable& table, const std::vector<double>& widths, const Look& look) {
  const int headingMaxLines = std::max(1, int((look.bodyBottom - look.bodyTop) / 2 / look.headingLineHeight));
  std::vector<QStringList> lines(widths.size());
  for (size_t c = 0; c < widths.size(); ++c)
    lines[c] = Wrap(table.headings[int(c)], widths[c] - 2 * look.pad, look.bold, headingMaxLines);
  return lines;
}

// The natural widths of the columns: each its widest text, at most the page's width.
std::vector<double> NaturalWidths(const ReportTable& table, const Look& look) {
  const int n = int(table.headings.size());
  std::vector<double> widths(n, 0);
  for (const ReportTable::Row& row : table.rows) {
    if (!row.groupHeading.isEmpty()) continue;
    const int cells = std::min(n, int(row.cells.size()));
    for (int c = 0; c < cells; ++c)
      if (!row.cells[c].isEmpty()) widths[c] = std::max(widths[c], look.body.Width(row.cells[c]) + 2 * look.pad);
  }
  for (int c = 0; c < n; ++c)
    widths[c] = std::min(look.areaWidth, std::max(widths[c], look.bold.Width(table.headings[c]) + 2 * look.pad));
  return widths;
}

// The least width within which `text` takes at most `lines` lines, never below its widest word
// (`least`) nor above its width on one line (`most`).
double WidthForLines(const QString& text, int lines, const Measure& m, double least, double most) {
  if (lines <= 1 || int(Wrap(text, least, m, lines + 1).size()) <= lines) return lines <= 1 ? most : least;
  double lo = least, hi = most;
  for (int i = 0; i < 12; ++i) {
    const double mid = (lo + hi) / 2;
    (int(Wrap(text, mid, m, lines + 1).size()) <= lines ? hi : lo) = mid;
  }
  return hi;
}

// The columns of a reduced output at one scale: each as wide as its widest text where the page's
// width allows, and never narrower than its widest word, so that texts wrap only at blanks. A row
// is as tall as its most wrapped cell, so where the texts cannot all keep to one line the columns
// are made wide enough for every text to take at most 2 lines, else 3, and so on, the fewest
// that fit the width; what is left over goes first to the columns that need least of it to keep
// every text on one line. `fits` tells whether the widest words fit beside each other.
std::vector<double> FittedWidths(const ReportTable& table, const Look& look, bool* fits) {
  const int n = int(table.headings.size());
  std::vector<double> least(n, 0), most(n, 0);
  // Each column's distinct texts with their widths on one line, widest first.
  std::vector<std::vector<std::pair<double, QString>>> texts(n);
  auto wordsOf = [&](const QString& text, const Measure& m) {
    double widest = 0;
    if (!text.contains(u' ')) return m.Width(text);
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) widest = std::max(widest, m.Width(word));
    return widest;
  };
  for (int c = 0; c < n; ++c) {
    const QString& heading = table.headings[c];
    if (heading.isEmpty()) continue;
    most[c] = look.bold.Width(heading) + 2 * look.pad;
    least[c] = wordsOf(heading, look.bold) + 2 * look.pad;
  }
  std::vector<QSet<QString>> seen(n);  // a list repeats its values: each is measured once a column
  for (const ReportTable::Row& row : table.rows) {
    if (!row.groupHeading.isEmpty()) continue;
    const int cells = std::min(n, int(row.cells.size()));
    for (int c = 0; c < cells; ++c) {
      const QString& text = row.cells[c];
      if (text.isEmpty() || seen[c].contains(text)) continue;
      seen[c].insert(text);
      const double w = look.body.Width(text);
      most[c] = std::max(most[c], w + 2 * look.pad);
      least[c] = std::max(least[c], wordsOf(text, look.body) + 2 * look.pad);
      texts[c].emplace_back(w, text);
    }
  }
  double sumLeast = 0, sumMost = 0;
  for (int c = 0; c < n; ++c) {
    sumLeast += least[c];
    sumMost += most[c];
  }
  *fits = sumLeast <= look.areaWidth + 1e-9;
  if (sumMost <= look.areaWidth) return most;
  std::vector<double> widths(n);
  if (!*fits) {
    // Words wider than the page allows even at this scale: the columns whose widest word is
    // narrower than a fair share keep it whole, and the wider ones share what is left in
    // proportion, so that one long word does not squeeze every other column to nothing.
    std::vector<bool> kept(n, false);
    double left = look.areaWidth;
    int open = n;
    for (bool changed = true; changed && open > 0;) {
      changed = false;
      const double share = left / open;
      for (int c = 0; c < n; ++c)
        if (!kept[c] && least[c] <= share) {
          kept[c] = true;
          left -= least[c];
          --open;
          changed = true;
        }
    }
    double wide = 0;
    for (int c = 0; c < n; ++c)
      if (!kept[c]) wide += least[c];
    for (int c = 0; c < n; ++c) widths[c] = kept[c] || wide <= 0 ? least[c] : least[c] * left / wide;
    return widths;
  }
  for (auto& t : texts)
    std::sort(t.begin(), t.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<double> base = least;
  for (int lines = 2; lines <= 8; ++lines) {
    std::vector<double> need = least;
    double sum = 0;
    for (int c = 0; c < n && sum <= look.areaWidth; ++c) {
      for (const auto& [w, text] : texts[c]) {
        if (w + 2 * look.pad <= need[c]) break;  // the rest are narrower on one line
        need[c] = std::max(need[c], WidthForLines(text, lines, look.body, least[c] - 2 * look.pad, w) + 2 * look.pad);
      }
      sum += need[c];
    }
    if (sum <= look.areaWidth + 1e-9) {
      base = need;
      break;
    }
  }
  double left = look.areaWidth;
  for (double w : base) left -= w;
  std::vector<int> order(n);
  for (int c = 0; c < n; ++c) order[c] = c;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return most[a] - base[a] < most[b] - base[b]; });
  widths = base;
  size_t k = 0;
  for (; k < order.size() && most[order[k]] - base[order[k]] <= left; ++k) {
    left -= most[order[k]] - base[order[k]];
    widths[order[k]] = most[order[k]];
  }
  double wanted = 0;
  for (size_t i = k; i < order.size(); ++i) wanted += most[order[i]] - base[order[i]];
  for (size_t i = k; i < order.size() && wanted > 0; ++i)
    widths[order[i]] += (most[order[i]] - base[order[i]]) * std::max(0.0, left) / wanted;
  return widths;
}

// False when the table cannot be on one page at this look whatever its column widths: the
// headings and every row at least one line each already run past the page's foot. Heights are
// summed as OnOnePage sums them, so this never says no where OnOnePage would say yes, and a list
// of many rows is turned down without measuring any of its texts.
bool MayBeOnOnePage(const ReportTable& table, const Look& look) {
  const double room = look.bodyBottom - look.bodyTop + 1e-9;
  double height = table.headings.isEmpty() ? 0 : look.headingLineHeight;
  for (size_t r = 0; r < table.rows.size(); ++r) {
    height += look.lineHeight;
    if (height > room) return false;
  }
  return true;
}

// Whether the table at these widths is no taller than one page holds below its title.
bool OnOnePage(const ReportTable& table, const std::vector<double>& widths, const Look& look) {
  const int n = int(widths.size());
  int headingLines = 0;
  for (const QStringList& l : HeadingLines(table, widths, look)) headingLines = std::max(headingLines, int(l.size()));
  const double room = look.bodyBottom - look.bodyTop + 1e-9;
  double height = n > 0 ? std::max(1, headingLines) * look.headingLineHeight : 0;
  const int maxLines = std::max(1, int((room - height) / look.lineHeight));
  std::vector<QHash<QString, int>> known(n);
  for (const ReportTable::Row& row : table.rows) {
    int rowLines = 1;
    if (row.groupHeading.isEmpty()) {
      const int cells = std::min(n, int(row.cells.size()));
      for (int c = 0; c < cells; ++c) {
        const QString& text = row.cells[c];
        auto found = known[c].constFind(text);
        if (found == known[c].cend())
          found = known[c].insert(text, int(Wrap(text, widths[c] - 2 * look.pad, look.body, maxLines).size()));
        rowLines = std::max(rowLines, *found);
      }
    }
    height += rowLines * look.lineHeight;
    if (height > room) return false;
  }
  return true;
}

// The pages of the table at one look and these column widths, the columns in bands that fit
// beside each other unless `oneBand`.
print::PreviewDocument Emit(const ReportTable& table, const ReportSettings& s, const Look& look,
                            const std::vector<double>& widths, bool oneBand) {
  const int n = int(table.headings.size());
  const double areaWidth = look.areaWidth;
  const double lineHeight = look.lineHeight;
  const double headingLineHeight = look.headingLineHeight;
  const double bodyTop = look.bodyTop, bodyBottom = look.bodyBottom;
  const double pad = look.pad;
  const Measure& body = look.body;

  // Bands of columns that fit beside each other.
  std::vector<std::pair<int, int>> bands;  // [first, last)
  if (oneBand || n == 0) {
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
  const std::vector<QStringList> headingLines = HeadingLines(table, widths, look);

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
        doc.AddRectangle(QRectF(x - look.line / 2, tableTop, look.line, y - tableTop), kLineColor);
        if (c < last) x += widths[c];
      }
    };
    auto beginPage = [&](bool withHeadings) {
      if (!firstPage) doc.NewPage();
      firstPage = false;
      if (!s.title.isEmpty())
        doc.AddTextLine(s.title, QRectF(s.marginX, s.marginY, areaWidth, look.titleHeight), look.titleFont,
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
                          QRectF(x + pad, y + i * headingLineHeight, widths[c] - 2 * pad, headingLineHeight),
                          look.boldFont, int(Qt::AlignLeft | Qt::AlignVCenter));
        x += widths[c];
      }
      y += headingHeight;
      if (s.gridLines) {
        doc.AddRectangle(QRectF(s.marginX, tableTop - look.line / 2, bandWidth, look.line), kLineColor);
        doc.AddRectangle(QRectF(s.marginX, y - look.line / 2, bandWidth, look.line), kLineColor);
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
            cell = Wrap(text, widths[c] - 2 * pad, body, cellMaxLines);
          } else {
            QHash<QString, QStringList>& known = wrapped[c - first];
            const auto found = known.constFind(text);
            if (found != known.cend()) {
              cell = *found;
            } else {
              cell = Wrap(text, widths[c] - 2 * pad, body, cellMaxLines);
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
          doc.AddTextLine(row.groupHeading, QRectF(s.marginX + pad, y, bandWidth - 2 * pad, lineHeight),
                          look.boldFont, int(Qt::AlignLeft | Qt::AlignVCenter));
        }
      } else {
        double x = s.marginX;
        for (int c = first; c < last; ++c) {
          const QStringList& cell = lines[c - first];
          for (int i = 0; i < cell.size(); ++i)
            doc.AddTextLine(cell[i], QRectF(x + pad, y + i * lineHeight, widths[c] - 2 * pad, lineHeight), look.font,
                            int(Qt::AlignLeft | Qt::AlignVCenter));
          x += widths[c];
        }
      }
      y += height;
      rowsOnPage = true;
      if (s.gridLines && last > first)
        doc.AddRectangle(QRectF(s.marginX, y - look.line / 2, bandWidth, look.line), kLineColor);
    }
    finishPage();
  }
  doc.End();
  return doc;
}

print::PreviewDocument LayOut(const ReportTable& table, const ReportSettings& s, bool remember, ReportFit* fit) {
  ReportFit result;
  if (!s.fitToPage) {
    const Look look(s, 1, remember);
    print::PreviewDocument doc = Emit(table, s, look, NaturalWidths(table, look), false);
    result.pages = doc.PageCount();
    if (fit) *fit = result;
    return doc;
  }
  // The largest scale, at most 1, at which every column fits the page's width and every row one
  // page; never below the legible floor, where the rows run on over further pages instead.
  const double size = s.font.pointSizeF() > 0 ? s.font.pointSizeF() : 0;
  const double floor = size > kLegiblePoints ? kLegiblePoints / size : 1;
  // The look and widths of the last scale found to fit, which the pages are then made at.
  std::unique_ptr<Look> fitted;
  std::vector<double> fittedWidths;
  auto fitsAt = [&](double k) {
    auto look = std::make_unique<Look>(s, k, remember);
    if (!MayBeOnOnePage(table, *look)) return false;
    bool wide = false;
    std::vector<double> widths = FittedWidths(table, *look, &wide);
    if (!wide || !OnOnePage(table, widths, *look)) return false;
    fitted = std::move(look);
    fittedWidths = std::move(widths);
    return true;
  };
  double k = 1;
  if (!fitsAt(1)) {
    if (!fitsAt(floor)) {
      k = floor;
      result.atFloor = true;
    } else {
      double lo = floor, hi = 1;
      for (int i = 0; i < 12; ++i) {
        const double mid = (lo + hi) / 2;
        (fitsAt(mid) ? lo : hi) = mid;
      }
      k = lo;
    }
  }
  if (!fitted || fitted->scale != k) {
    fitted = std::make_unique<Look>(s, k, remember);
    bool wide = false;
    fittedWidths = FittedWidths(table, *fitted, &wide);
  }
  print::PreviewDocument doc = Emit(table, s, *fitted, fittedWidths, true);
  result.scale = k;
  result.pages = doc.PageCount();
  if (fit) *fit = result;
  return doc;
}

}  // namespace

print::PreviewDocument LayOutReport(const ReportTable& table, const ReportSettings& settings, ReportFit* fit) {
  return LayOut(table, settings, true, fit);
}

print::PreviewDocument LayOutReportMeasuringAfresh(const ReportTable& table, const ReportSettings& settings) {
  return LayOut(table, settings, false, nullptr);
}

QString ReportFit::Status() const {
  if (atFloor)
    return QStringLiteral("Reduced to %1%, the smallest legible size (%2 pt text): %3 pages")
        .arg(std::lround(scale * 100))
        .arg(kLegiblePoints)
        .arg(pages);
  if (scale < 1) return QStringLiteral("Reduced to %1% to fit on one page").arg(std::lround(scale * 100));
  return QString();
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
  s.fitToPage = FitToPage != 0;
  return s;
}

void GridPrintObject::Render() {
  if (!viewer_) RaiseError(errObjectVariable);
  ReportFit fit;
  print::PreviewDocument pages = LayOutReport(ShownTable(), Settings(), &fit);
  viewer_->SetPages(std::move(pages));
  viewer_->SetStatus(fit.Status());
}

GridPrintObject& SGGrid::PrintObject() {
  if (!printObject_) printObject_ = std::make_shared<GridPrintObject>(this);
  return *printObject_;
}

}  // namespace grid
