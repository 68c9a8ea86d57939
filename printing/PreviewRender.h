#pragma once
// The drawing of template pages on the print and preview control: the page steps (page
// background, print background, placements) and the placement steps (check, size, load at a
// reduced scale, best-fit turn, picture, file name). Preview and printing share them and differ
// only in their load-scale rule. The preview's drawing run, which draws the pages in view that
// are not drawn yet, is here as well; the print window hands it its inputs.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/pipeline/ByteBudget.h"
#include "platform/pipeline/OrderedPipeline.h"
#include "printing/PageTemplate.h"

class QWidget;
namespace print { class VSPrinter; }
namespace imaging { class ImageView; }

namespace PreviewRender {

// Rounds to the nearest whole number, a half to the even one.
int64_t RoundHalfEven(double v);
// The cell side the load-scale rules use: the larger side rounded to whole inches.
int CellSide(double width, double height);

// A load-scale rule: 1 loads the whole image, 2, 4 or 8 that fraction of its sides.
using LoadScaleRule = int (*)(int cellSide, int longSide);
// The preview's rule: never more than a quarter of a long side above 1280 pixels.
int PreviewLoadScale(int cellSide, int longSide);
// The pixels per inch that no print of a photograph shows more of.
inline constexpr int kFinestPrintedPixelsPerInch = 1200;
// A rule's scale made coarser (up to 8) while the reduced picture's long side still has
// kFinestPrintedPixelsPerInch over the cell's side: a 200-megapixel photograph in a 6-inch cell
// is decoded at half its size, not whole.
int NoFinerThanPrinted(int scale, int cellSide, int longSide);

// The scale a placement's picture (w x h pixels as shown) is loaded at for a cell of these inches:
// the rule's, made coarser (up to 8) while the reduced picture still covers the cell at
// dotsPerInch, as the picture stands and, when `mayTurn` and the picture's and the cell's
// orientations differ, as best fit turns it. A page then holds no more of a picture than its cell
// shows on paper, which also bounds the memory a print takes. Without dots per inch (0) the rule's.
int LoadScale(LoadScaleRule rule, double cellWidth, double cellHeight, int w, int h, double dotsPerInch,
              bool mayTurn = true);

// What the drawing reads of the print window. The check boxes are read for every placement, the
// colours for every page.
struct Inputs {
  print::VSPrinter* control = nullptr;
  imaging::ImageView* view = nullptr;
  QString directory;  // ends in "/"
  double centerOffsetX = 0;
  double centerOffsetY = 0;
  std::function<uint32_t()> pageBackground;
  std::function<uint32_t()> printBackground;
  std::function<bool()> rotateBestFit;
  std::function<bool()> showFilename;
  // Called with the path and the scale before every load (tests count loads with it).
  std::function<void(const QString& path, int scale)> onLoad;
};

// What the workers finish beyond the decode for a print: the picture turned for best fit, kept
// for each placement's box at the control's pixels per inch (print::KeptPicture, the scaling the
// control's DrawPicture does) and packed as a JPEG, so that the page loop neither scales nor
// encodes. Taken only while the loop finds the same settings.
struct Finish {
  double dotsPerInch = 0;  // 0: the workers decode only
  bool rotateBestFit = false;
  int quality = 94;
  bool operator==(const Finish&) const = default;
};

// The pictures the workers finished for one load: one for each cell size of its run of
// duplicates.
struct FinishedRun {
  struct Picture {
    QSizeF box;  // the cell, inches
    QByteArray jpeg;
    QSize pixels;
    QImage shown;  // the picture kept for the cell at the pane's resolution, which the pane paints
  };
  // The picture for a cell of this size; null when the run had no such cell.
  const Picture* For(const QSizeF& box) const;
  std::vector<Picture> pictures;
};

// The file and cell width of the last placement whose image was loaded and turned; held by one
// run. Set only after a good load, so a failed one is never drawn again from the view. With
// `finished` the load's pictures were finished on the workers and the view holds none of them.
struct ReuseKey {
  bool valid = false;
  QString fileName;
  double width = 0;
  std::shared_ptr<const FinishedRun> finished;
};

// The decodes of a drawing loop, made on worker threads ahead of it. Built over the pages the
// loop is about to draw, in its order, with the loop's load-scale rule: the first placement of
// every run of duplicates (same file, same cell width: one load in the loop) is decoded upright
// at the rule's scale, a bounded number ahead of the loop. The loop keeps its order, its checks,
// its questions and its cancel; it takes each decode when it reaches the load, and a decode whose
// file changed since it was read (replaced, truncated, gone) or whose scale the loop now
// computes otherwise is not used: the loop then loads the file itself, as it stands then.
class DecodeAhead {
 public:
  // whileWaiting runs on the loop's thread while it waits for a decode (pending window events),
  // as in OrderedPipeline::Take. With a `finish` of some dots per inch the workers also finish
  // each placement's picture. A large decode and what is made of it hold a share of `budget`
  // (pipeline::LargeWorkBudget() when none is given) while they are made; the memory for all of a
  // load's work is asked of the system first, and a load that cannot have it fails for want of
  // memory (imaging::errors::kNoMemory). The scales are LoadScale's at coverDotsPerInch (the
  // finish's dots per inch when 0), as the loop computes them at the control's PictureDotsPerInch.
  DecodeAhead(const QString& directory, LoadScaleRule rule,
              const std::vector<const PageTemplate::TemplatePage*>& pages,
              pipeline::WhileWaiting whileWaiting = {}, int threads = 0, Finish finish = {},
              pipeline::ByteBudget* budget = nullptr, double coverDotsPerInch = 0);
  // Stops at once: decodes not taken are dropped.
  ~DecodeAhead();
  DecodeAhead(const DecodeAhead&) = delete;
  DecodeAhead& operator=(const DecodeAhead&) = delete;

  // Waits until no decode runs any more: those in the window ahead of the loop are made (for a
  // caller that must know which files were read).
  void WaitForDecodes();
  // The loop's own events while it waits: a load the loop makes itself (a decode not taken) runs
  // them too.
  const pipeline::WhileWaiting& Waiting() const;

  // What the workers made for one load.
  struct Decoded;
  // The decode for placement j of page at scale, waiting for it. True with the picture, or with
  // the failure's description in *failure, when it stands for the file as it is now; false when
  // the loop must load the file itself, or when the wait was given up (CancelRequested is then
  // set, and the loop loads nothing).
  // When the workers finish pictures and `now` (the settings as the loop finds them) matches
  // theirs, a good decode comes as *finished with a null picture; finished pictures made with
  // other settings are not used (false).
  bool Take(const PageTemplate::TemplatePage& page, size_t j, const QString& path, int scale,
            QImage* picture, QString* failure, std::shared_ptr<const FinishedRun>* finished = nullptr,
            const Finish& now = {});
  // Whether the workers finish pictures.
  bool Finishes() const;
  // A load the loop makes itself when it took no decode, made as the workers make theirs (the
  // memory asked first, the pictures finished for `boxes` with the settings `now`) on a worker while
  // the loop's events run. True with *finished or the failure's description in *failure; false
  // when the wait was given up (CancelRequested is then set).
  bool FinishNow(const QString& path, double cellWidth, double cellHeight, const std::vector<QSizeF>& boxes,
                 const Finish& now, QString* failure, std::shared_ptr<const FinishedRun>* finished);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Draws a template page on the control's open page. `afterPlacement` gets the percentage of the
// page's placements done and lets pending events run. Stops before a placement when
// CancelRequested is set. With `ahead` (built over this page among others, with the same rule)
// the loads take their pictures from its workers.
// Returns what was drawn: a placement whose file was missing, unreadable or too large for the
// memory available is left out (the user was asked whether to go on, naming it).
struct PageDrawn {
  int placements = 0;    // the placements drawn
  QString firstLeftOut;  // why the first placement left out was, "" when none was
};
PageDrawn DrawPage(const Inputs& in, LoadScaleRule rule, const PageTemplate::TemplatePage& page, ReuseKey& key,
                   const std::function<void(int percent)>& afterPlacement, DecodeAhead* ahead = nullptr);
// The settings under which the workers finish a print's pictures for this control now.
Finish PrintFinish(const Inputs& in);

// The preview's drawing run over the pages in view that are not drawn yet.
struct RunWindow {
  Inputs inputs;
  QWidget* owner = nullptr;
  // The template the run draws: its pages and the centring offsets built with them. Read when a
  // run draws, not when the window hands them over, because Preview builds the template after
  // that; without the offsets the inputs' own are drawn with.
  std::vector<PageTemplate::TemplatePage>* pages = nullptr;
  const double* centerOffsetX = nullptr;
  const double* centerOffsetY = nullptr;
  // The inputs with the template's offsets as they stand now.
  Inputs Drawing() const;
  std::function<void(const QString&)> status;
  std::function<void()> focusGrid;
  std::function<void()> focusWindow;
};
// Returns false when an unexpected failure ended the run (it has been reported under `label`).
bool RunPreview(RunWindow& w, const char* label);

// Preview: `buildTemplate` rebuilds the template (true when it made pages); the control then gets a
// document of one blank page for each template page and the pages in view are drawn. Returns the
// caption of the pages label, with the control's page count.
QString Preview(RunWindow& w, const std::function<bool()>& buildTemplate);

// The user's zoom: "Zoom Mode" is stored before anything is drawn, then the pages now in view
// are drawn.
void ZoomChanged(RunWindow& w, const char* label);

}  // namespace PreviewRender
