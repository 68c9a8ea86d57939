#pragma once
// The layout engine of the print window: how many pages a print job takes, where every print lies
// on its page and whether its cell is turned. Pure code without widgets; the window reads its boxes,
// its grid and the page setup, calls BuildTemplate and shows the message that the outcome names.
//
// All layout lengths are inches. The page size and the margins arrive in twips and go through the
// same text conversion as the status bar (ToInchesText), so every margin-derived length is rounded
// to a tenth of an inch on its own. Print width, height and spacing are used exactly as given.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace PageTemplate {

// One cell, fields in this order. Top and Left are measured from the paper's top-left corner, before
// the centring offset. A turned cell has Width and Height exchanged; nothing else marks it.
struct PrintPlacement {
  QString FileName;
  double Top = 0;
  double Left = 0;
  double Width = 0;
  double Height = 0;
};

// One page. Drawn is 0 when the page is made; the preview sets it to -1 once it has drawn the page.
struct TemplatePage {
  int16_t Drawn = 0;
  std::vector<PrintPlacement> Placements;
};

// Page size and margins in twips, as the preview control holds them (any number, also fractional
// or negative).
struct PageSetupTwips {
  double PageWidth = 0;
  double PageHeight = 0;
  double MarginLeft = 0;
  double MarginTop = 0;
  double MarginRight = 0;
  double MarginBottom = 0;
};

// The margin-derived lengths of a run, in inches, each rounded to a tenth on its own.
struct PageLimits {
  double LS = 0;  // left start
  double TS = 0;  // top start
  double RL = 0;  // right limit
  double BL = 0;  // bottom limit
  double FW = 0;  // fill width
  double FH = 0;  // fill height
};

// The print settings as the window's boxes hold them. The four switches are check-box values:
// only 1 (checked) counts as on; 0 and the greyed 2 count as off.
struct PrintSettings {
  double Width = 0;
  double Height = 0;
  double Spacing = 0;
  int Duplicates = 0;
  int FillToMargins = 0;
  int MaximizePrintsPerPage = 0;
  int OnePrintPerPage = 0;
  int Center = 0;
};

enum class TemplateOutcome {
  Built,      // the template is complete
  NoPrints,   // no usable row or no duplicates: nothing to lay out, no message, keep the old template
  ZeroSize,   // the cell width or height is 0 or less: keep the old template
  NoPages,    // the first print fits on no empty page
  PageLimit,  // a page beyond MaxPages would be needed; the pages so far are kept
};

inline constexpr int MaxPages = 1000;

struct TemplateResult {
  TemplateOutcome Outcome = TemplateOutcome::NoPrints;
  // Empty for NoPrints and ZeroSize (the caller keeps its previous template and offsets then);
  // otherwise the pages built, at most MaxPages of them.
  std::vector<TemplatePage> TemplatePages;
  double dCenterOffsetX = 0;
  double dCenterOffsetY = 0;
};

// Twips as inches in the text the user sees: one decimal at most, halves away from zero, no
// trailing point (1440 -> "1", 1500 -> "1", 720 -> "0.5", 12240 -> "8.5"). Empty for a value that
// is not a finite number.
QString ToInchesText(double vTwips);

// ToInchesText read back as a number (its leading number; 0 when it has none).
double InchesFromTwips(double vTwips);

// LS, TS, RL, BL, FW and FH of a page setup; each difference is taken in twips before converting.
PageLimits LimitsOf(const PageSetupTwips& page);

// How many prints, at most cap, one empty page holds with the cell (width, height) when the turned
// phases are allowed: the count that GetMaximumPrintsPerPage compares, and the number of prints that
// BuildTemplate puts on a page with Maximize Prints Per Page on.
int64_t PrintsOnOnePage(const PageLimits& limits, double spacing, double width, double height,
                        int64_t cap);

// The prints-per-page count: packs one empty page with the cell (dWidth, dHeight) and, when that
// leaves prints over, with the cell turned, by the same rules as BuildTemplate with the turned
// phases allowed; exchanges dWidth and dHeight only when the turned cell puts strictly more prints
// on the page (at most lPrintCount counted). A width or height of 0 or less changes nothing.
void GetMaximumPrintsPerPage(const PageLimits& limits, double spacing, int32_t lPrintCount,
                             double& dWidth, double& dHeight);

// Lays out the job: each of usableFiles (the usable rows' "Files To Print" values, in grid order)
// Duplicates times in a row. The list of prints is never built; prints are walked by row and copy.
TemplateResult BuildTemplate(const PageSetupTwips& page, const PrintSettings& settings,
                             const QStringList& usableFiles);

}  // namespace PageTemplate
