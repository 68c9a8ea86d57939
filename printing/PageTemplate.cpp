#include "printing/PageTemplate.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "shell/Rounding.h"

namespace PageTemplate {

QString ToInchesText(double vTwips) {
  if (!std::isfinite(vTwips / 1440.0)) return QString();
  QString text = FormatQuotient(vTwips, 1440, "#0.#");
  if (text.endsWith('.')) text.chop(1);
  return text.trimmed();
}

double InchesFromTwips(double vTwips) { return LeadingNumber(ToInchesText(vTwips)); }

PageLimits LimitsOf(const PageSetupTwips& p) {
  PageLimits l;
  l.LS = InchesFromTwips(p.MarginLeft);
  l.TS = InchesFromTwips(p.MarginTop);
  l.RL = InchesFromTwips(p.PageWidth - p.MarginRight);
  l.BL = InchesFromTwips(p.PageHeight - p.MarginBottom);
  l.FW = InchesFromTwips(p.PageWidth - p.MarginLeft - p.MarginRight);
  l.FH = InchesFromTwips(p.PageHeight - p.MarginTop - p.MarginBottom);
  return l;
}

namespace {

// Packs cells of one size onto one page at a time: upright cells in rows from the top-left; then,
// when turned cells are allowed, turned cells in rows to the right of the upright ones from the top
// margin down; then turned cells in rows below everything tried so far. The page keeps its phase
// for every later print. Both the template (which stores each cell) and the prints-per-page count
// (which only counts) use this one routine, so the count always matches what is placed.
class PagePacker {
 public:
  PagePacker(const PageLimits& limits, double spacing, double w, double h, bool allowTurned)
      : l_(limits), s_(spacing), w_(w), h_(h), allowTurned_(allowTurned) {
    StartPage();
  }

  void StartPage() {
    x_ = l_.LS;
    y_ = l_.TS;
    ce_ = 0;
    re_ = 0;
    rowStart_ = 0;
    phase_ = Phase::Upright;
  }

  struct Cell {
    double left = 0, top = 0, width = 0, height = 0;
  };

  // Places the next print on the current page; false when it fits in no phase still open.
  bool Place(Cell* cell) {
    if (phase_ == Phase::Upright) {
      bool placed = TryAt(w_, h_, cell);
      if (!placed) {
        x_ = l_.LS;
        y_ = (y_ + h_) + s_;
        placed = TryAt(w_, h_, cell);
      }
      RaiseEdges();
      if (placed) return true;
      if (!allowTurned_) return false;
      // The lower rows of the right-hand phase start at the column edge as it stands now, so the
      // phase can fill several rows down the right-hand side.
      phase_ = Phase::RightHand;
      x_ = ce_;
      y_ = l_.TS;
      rowStart_ = ce_;
    }
    if (phase_ == Phase::RightHand) {
      bool placed = TryAt(h_, w_, cell);
      if (!placed) {
        y_ = (y_ + w_) + s_;
        x_ = rowStart_;
        placed = TryAt(h_, w_, cell);
      }
      RaiseEdges();
      if (placed) return true;
      phase_ = Phase::Bottom;
      x_ = l_.LS;
      y_ = re_;
    }
    bool placed = TryAt(h_, w_, cell);
    if (!placed) {
      x_ = l_.LS;
      y_ = (y_ + w_) + s_;
      placed = TryAt(h_, w_, cell);
    }
    return placed;
  }

 private:
  enum class Phase { Upright, RightHand, Bottom };

  // The fit rule: both comparisons include equality.
  bool TryAt(double w, double h, Cell* cell) {
    if (!(x_ + w <= l_.RL && y_ + h <= l_.BL)) return false;
    *cell = {x_, y_, w, h};
    x_ = (x_ + w) + s_;
    return true;
  }

  void RaiseEdges() {
    if (x_ > ce_) ce_ = x_;
    if (y_ > re_) re_ = y_;
  }

  const PageLimits l_;
  const double s_, w_, h_;
  const bool allowTurned_;
  double x_ = 0, y_ = 0, ce_ = 0, re_ = 0, rowStart_ = 0;
  Phase phase_ = Phase::Upright;
};

bool On(int checkBoxValue) { return checkBoxValue == 1; }

}  // namespace

int64_t PrintsOnOnePage(const PageLimits& limits, double spacing, double width, double height,
                        int64_t cap) {
  PagePacker packer(limits, spacing, width, height, true);
  PagePacker::Cell cell;
  int64_t placed = 0;
  while (placed < cap && packer.Place(&cell)) ++placed;
  return placed;
}

void GetMaximumPrintsPerPage(const PageLimits& limits, double spacing, int32_t lPrintCount,
                             double& dWidth, double& dHeight) {
  if (!(dWidth > 0) || !(dHeight > 0)) return;
  const int64_t cap = std::max<int64_t>(lPrintCount, 0);
  const int64_t asEntered = PrintsOnOnePage(limits, spacing, dWidth, dHeight, cap);
  // When the size as entered holds every print, the turned size is never tried.
  if (asEntered >= cap) return;
  const int64_t turned = PrintsOnOnePage(limits, spacing, dHeight, dWidth, cap);
  if (turned > asEntered) std::swap(dWidth, dHeight);  // a tie keeps the size as entered
}

TemplateResult BuildTemplate(const PageSetupTwips& page, const PrintSettings& settings,
                             const QStringList& usableFiles) {
  TemplateResult result;
  const int64_t rows = usableFiles.size();
  const int64_t duplicates = settings.Duplicates;
  if (rows < 1 || duplicates < 1) {
    result.Outcome = TemplateOutcome::NoPrints;
    return result;
  }
  const int64_t n = rows * duplicates;

  const PageLimits limits = LimitsOf(page);
  const double s = settings.Spacing;
  const bool maximize = On(settings.MaximizePrintsPerPage);
  double w, h;
  if (On(settings.FillToMargins)) {
    w = limits.FW;
    h = limits.FH;
  } else {
    w = settings.Width;
    h = settings.Height;
    if (maximize) {
      const int32_t count =
          static_cast<int32_t>(std::min<int64_t>(n, std::numeric_limits<int32_t>::max()));
      GetMaximumPrintsPerPage(limits, s, count, w, h);
    }
  }
  if (!(w > 0 && h > 0)) {
    result.Outcome = TemplateOutcome::ZeroSize;
    return result;
  }

  result.Outcome = TemplateOutcome::Built;
  result.TemplatePages.emplace_back();
  PagePacker packer(limits, s, w, h, maximize);
  const bool onePerPage = On(settings.OnePrintPerPage);
  double rx = 0, bx = 0;

  // Prints are numbered 1 to n: print i is copy ((i - 1) mod Duplicates) of row (i - 1) div
  // Duplicates; the walk keeps the row and copy instead of a list of n names.
  int64_t row = 0, copy = 0;
  for (int64_t i = 1; i <= n;) {
    TemplatePage& current = result.TemplatePages.back();
    PagePacker::Cell cell;
    const bool placed = packer.Place(&cell);
    bool newPage = false;
    if (placed) {
      current.Placements.push_back(
          {usableFiles[static_cast<qsizetype>(row)], cell.top, cell.left, cell.width, cell.height});
      if (cell.left + cell.width > rx) rx = cell.left + cell.width;
      if (cell.top + cell.height > bx) bx = cell.top + cell.height;
      newPage = onePerPage && i < n;
      ++i;
      if (++copy == duplicates) {
        copy = 0;
        ++row;
      }
    } else if (i == 1 || current.Placements.empty()) {
      // Every page starts from the same state, so a print that fits nowhere on an empty page never
      // will; the check on the empty page also keeps a pathological input from looping.
      result.Outcome = TemplateOutcome::NoPages;
      break;
    } else {
      newPage = true;  // the same print is tried again on the next page
    }
    if (newPage) {
      if (static_cast<int>(result.TemplatePages.size()) >= MaxPages) {
        result.Outcome = TemplateOutcome::PageLimit;
        break;
      }
      result.TemplatePages.emplace_back();
      packer.StartPage();
    }
  }

  if (On(settings.Center)) {
    result.dCenterOffsetX = (limits.RL - rx) / 2;
    result.dCenterOffsetY = (limits.BL - bx) / 2;
  }
  return result;
}

}  // namespace PageTemplate
