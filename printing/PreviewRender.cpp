#include "printing/PreviewRender.h"

#include <QLocale>
#include <memory>
#include <cmath>

#include "platform/imaging/ImageObject.h"
#include "platform/imaging/ImageView.h"
#include "platform/print/PreviewDocument.h"
#include "platform/print/VSPrinter.h"
#include "platform/ui/UiService.h"
#include "shell/RuntimeError.h"
#include "shell/frmProgress.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "shell/modViewsValidImage.h"

namespace PreviewRender {

int64_t RoundHalfEven(double v) { return static_cast<int64_t>(std::nearbyint(v)); }

int CellSide(double width, double height) {
  return static_cast<int>(RoundHalfEven(std::max(width, height)));
}

int PreviewLoadScale(int cellSide, int longSide) {
  if (cellSide < 5) {
    if (longSide <= 320) return 1;
    if (longSide <= 640) return 2;
    if (longSide <= 1280) return 4;
    return 8;
  }
  if (longSide <= 640) return 1;
  if (longSide <= 1280) return 2;
  return 4;
}

namespace {

// Inches as a length text: plain decimal, a point, no blanks, then "in".
QString Length(double inches) { return QString::number(inches, 'g', 15) + "in"; }

bool Differ(int w, int h, double cw, double ch) {
  if (w <= 0 || h <= 0 || cw <= 0 || ch <= 0) return false;
  const double img = double(w) / h, cell = cw / ch;
  return (img < 1 && cell > 1) || (img > 1 && cell < 1);
}

void DrawPlacement(const Inputs& in, LoadScaleRule rule, const PageTemplate::PrintPlacement& pl,
                   ReuseKey& key) {
  const QString path = in.directory + pl.FileName;
  // Names are compared exactly: on this system "a.jpg" and "A.jpg" are two files.
  const bool reuse = key.valid && key.fileName == pl.FileName && key.width == pl.Width;
  if (!modViews::ValidImage(path, true)) return;
  int w = 0, h = 0, kind = 0;
  try {
    imaging::ImageObject info;
    info.Utilities().GetImageInfo(path, w, h, kind);
  } catch (...) {
    // The header was read by the check and no longer is: treated as an unreadable file.
    modViews::UnreadableImage(path, true);
    return;
  }
  if (!reuse) {
    key.valid = false;
    QString failure;
    try {
      const int scale = rule(CellSide(pl.Width, pl.Height), std::max(w, h));
      if (in.onLoad) in.onLoad(path, scale);
      if (scale <= 1)
        in.view->Loader().LoadFile(path, 0, "No Undo");
      else
        in.view->Loader().LoadFileReduced(path, scale, "No Undo");
      if (in.rotateBestFit && in.rotateBestFit() && Differ(w, h, pl.Width, pl.Height))
        in.view->Geometry().RotateImage(90, nullptr, true, "No Undo");
    } catch (const RuntimeError& e) {
      failure = e.Description();
    } catch (const std::exception& e) {
      failure = QString::fromLocal8Bit(e.what());
    }
    if (!failure.isNull()) {
      if (failure.endsWith('.')) failure.chop(1);
      const ui::Answer a =
          ui::MsgBox("Unable to load " + path + ".\r\n" + failure + ".\r\nContinue?",
                     ui::Buttons::YesNo, ui::Icon::Question, AppTitle());
      if (a == ui::Answer::No) CancelRequested = true;
      // Nothing of a failed load is drawn: the cell keeps the page background.
      in.view->Eraser().ClearImage("");
      return;
    }
    key.valid = true;
    key.fileName = pl.FileName;
    key.width = pl.Width;
  }
  const double x = pl.Left + in.centerOffsetX, y = pl.Top + in.centerOffsetY;
  in.control->DrawPicture(in.view->CurrentImage().Picture(), Length(x), Length(y), Length(pl.Width),
                          Length(pl.Height), 10, true);
  if (in.showFilename && in.showFilename())
    in.control->DrawTextBox(pl.FileName, Length(x), Length(y), Length(pl.Width), Length(pl.Height),
                            true, false, false);
}

}  // namespace

void DrawPage(const Inputs& in, LoadScaleRule rule, const PageTemplate::TemplatePage& page,
              ReuseKey& key, const std::function<void(int percent)>& afterPlacement) {
  print::VSPrinter& c = *in.control;
  c.FillColor = in.pageBackground ? in.pageBackground() : 0xFFFFFF;
  c.PrepareDrawing();
  const double l = c.AreaLeft(), t = c.AreaTop(), r = c.AreaRight(), b = c.AreaBottom();
  c.DrawRectangle(l, t, r, b);
  c.FillColor = in.printBackground ? in.printBackground() : 0xFFFFFF;
  const size_t n = page.Placements.size();
  for (size_t j = 0; j < n; ++j) {
    if (CancelRequested) return;
    DrawPlacement(in, rule, page.Placements[j], key);
    if (afterPlacement) afterPlacement(static_cast<int>(RoundHalfEven((j + 1) * 100.0 / n)));
  }
}

bool RunPreview(RunWindow& w, const char* label) {
  CancelRequested = false;
  print::VSPrinter& c = *w.inputs.control;
  std::vector<PageTemplate::TemplatePage>& pages = *w.pages;
  const int k = static_cast<int>(pages.size());
  // A document that does not match the template (a failed build) is not drawn on.
  if (c.PageCount() != k) return true;
  bool ok = true;
  {
    std::unique_ptr<ProgressScope> progress;
    ok = Guard(label, [&] {
      const int m = std::min<int>(c.PreviewPagesShown(), k);
      if (w.focusGrid) {
        try {
          w.focusGrid();
        } catch (...) {
        }
      }
      ReuseKey key;
      for (int i = 0; i < m; ++i) {
        const int p = c.PreviewPage() + i;
        if (p > k) continue;
        if (pages[p - 1].Drawn != 0) continue;
        if (CancelRequested) break;
        if (w.status) w.status("Previewing...  ");
        // Opened again for every page the run draws, so each starts at 0 %.
        const QString task = "Previewing Page " + QString::number(p);
        if (!progress)
          progress = std::make_unique<ProgressScope>(w.owner, task, true, false);
        else
          frmProgress::Entry(w.owner, task, true, false);
        c.ReopenPage(p, false);
        DrawPage(w.inputs, PreviewLoadScale, pages[p - 1], key, [](int percent) {
          frmProgress::SetValue(percent);
          DoEvents();
        });
        pages[p - 1].Drawn = -1;
        c.ClosePage();
        c.Refresh();
      }
    });
    // The progress window closes and the view empties on every way out.
  }
  try {
    w.inputs.view->Eraser().ClearImage("");
  } catch (...) {
  }
  if (c.Document().OpenPage() != 0) c.ClosePage();
  if (ok && w.status) w.status(CancelRequested ? "Preview cancelled  " : "Preview complete  ");
  if (w.focusWindow) {
    try {
      w.focusWindow();
    } catch (...) {
    }
  }
  return ok;
}

QString Preview(RunWindow& w, const std::function<bool()>& buildTemplate) {
  print::VSPrinter& c = *w.inputs.control;
  if (w.status) w.status("Building template...  ");
  c.DrawStyle = 4;
  if (buildTemplate()) {
    const int k = static_cast<int>(w.pages->size());
    c.StartDoc();
    for (int i = 1; i < k; ++i) c.NewPage();
    c.EndDoc();
    c.SetPreviewPage(1);
    RunPreview(w, "frmPrintImages.vspPreview_AfterUserPage");
    if (w.status) w.status("Template complete  ");
  } else {
    if (w.status) w.status("Template cancelled  ");
  }
  return "Page(s) Generated: " + QString::number(c.PageCount());
}

void ZoomChanged(RunWindow& w, const char* label) {
  modRegistry::SetRegistry("Print Images", "Zoom Mode", w.inputs.control->ZoomMode());
  RunPreview(w, label);
}

}  // namespace PreviewRender
