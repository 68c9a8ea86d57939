// The print window's Print command: the print dialog, the stored printer settings, a fresh
// template, and every template page drawn at print resolution and sent to the printer as a
// document of its own, with progress and cancel; then the preview is built again.
#include <functional>
#include <memory>
#include <vector>

#include "platform/grid/SGGrid.h"
#include "platform/imaging/ImageView.h"
#include "platform/print/VSPrinter.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/UiService.h"
#include "printing/PreviewRender.h"
#include "printing/PrintRun.h"
#include "printing/frmPrintImages.h"
#include "shell/IgnoreErrors.h"
#include "shell/EventStep.h"
#include "shell/RuntimeError.h"
#include "shell/frmProgress.h"
#include "shell/modGlobals.h"

namespace {

QString DescriptionOf(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const RuntimeError& r) {
    return r.Description();
  } catch (const std::exception& x) {
    return QString::fromLocal8Bit(x.what());
  } catch (...) {
  }
  return StandardErrorDescription(0);
}

}  // namespace

void frmPrintImages::mnuPrint_Click() {
  bool pagesStarted = false;
  Guard("frmPrintImages.mnuPrint_Click", [&] {
    auto status = [this](const QString& text) { staStatus->SetPanelText("Status", text); };
    if (bSettingsChanged) {
      const ui::Answer a = ui::MsgBox(
          "The settings have changed but not been previewed.\r\n"
          "The print operation uses the preview pane as the output.\r\n"
          "Do you want to update the preview pane with the current settings before printing?",
          ui::Buttons::YesNoCancel, ui::Icon::Question, AppTitle());
      if (a == ui::Answer::Yes)
        cmdPreview_Click();
      else if (a != ui::Answer::No)
        return;
    }
    status("Printing... ");
    if (vspPreview->PrinterDialog(0) == 0) {
      status("Print cancelled  ");
      return;
    }
    SavePrinterSettings();
    UpdateStatusBar();
    vspPreview->DrawStyle = 5;
    if (!Template()) {
      status("Print cancelled  ");
      return;
    }
    CancelRequested = false;
    IgnoreErrors([&] { sggPrintImages->SetFocus(); });
    pagesStarted = true;
  });
  if (!pagesStarted) return;
  const bool printed = PrintPages();
  cmdPreview_Click();
  // The rebuilt preview's phrase would end a print that lost pages on "Template complete": the
  // failure is what the user is left with, as the message said.
  if (!printed) IgnoreErrors([&] { staStatus->SetPanelText("Status", "Print failed  "); });
}

bool frmPrintImages::PrintPages() {
  const PreviewRender::Inputs drawing = PreviewRunWindow().Drawing();
  PreviewRender::ReuseKey key;  // lasts across the pages of the command
  const int k = static_cast<int>(TemplatePages.size());
  std::vector<int> failed;     // pages the printer did not take
  std::vector<int> sentToFile; // pages appended to the PDF output, lost if it cannot be ended
  QString firstFailure;
  auto failWith = [&](const std::vector<int>& pages, const QString& description) {
    failed.insert(failed.end(), pages.begin(), pages.end());
    if (firstFailure.isEmpty()) firstFailure = description;
  };
  auto fail = [&](const std::vector<int>& pages, std::exception_ptr e) { failWith(pages, DescriptionOf(e)); };
  {
    EventStep events;
    // A page is written to its file or queue on a worker while the window's events run (the
    // progress window's bar and Cancel, the pane's paint): a page of large pictures takes a while.
    // A cancel then comes too late for the page being written; it ends the loop before the next.
    const pipeline::WhileWaiting waiting = events.Waiting();
    const std::function<void()> meanwhile = [&waiting] { waiting(); };
    // The progress window closes, and the PDF output ends with the pages sent to it, on every
    // way out of the page loop.
    std::unique_ptr<ProgressScope> progress;
    struct OutputEnd {
      std::function<void()> end;
      ~OutputEnd() { IgnoreErrors(end); }
    } outputEnd{[&] {
                  // Every page has gone out by now: a Cancel pressed while the file is put in
                  // place cancels nothing.
                  const bool cancelled = CancelRequested;
                  try {
                    vspPreview->EndOutput(meanwhile);
                  } catch (...) {
                    fail(sentToFile, std::current_exception());
                  }
                  CancelRequested = cancelled;
                }};
    // The pictures are decoded on worker threads ahead of the page loop, in its order, and
    // finished there as the page keeps them (turned, at the printer's pixels over the cell,
    // packed as JPEGs); the loop keeps its checks, questions and cancel, and drops what it did
    // not take.
    std::vector<const PageTemplate::TemplatePage*> pages;
    for (const PageTemplate::TemplatePage& page : TemplatePages) pages.push_back(&page);
    std::unique_ptr<PreviewRender::DecodeAhead> ahead;
    IgnoreErrors([&] {
      ahead = std::make_unique<PreviewRender::DecodeAhead>(drawing.directory, PrintRun::PrintLoadScale, pages,
                                                           events.Waiting(), 0, PreviewRender::PrintFinish(drawing));
    });
    IgnoreErrors([&] {
      for (int p = 1; p <= k; ++p) {
        if (CancelRequested) break;
        IgnoreErrors([&] { staStatus->SetPanelText("Status", "Printing...  "); });
        IgnoreErrors([&] {
          const QString task = "Printing Page " + QString::number(p) + "/" + QString::number(k);
          if (!progress)
            progress = std::make_unique<ProgressScope>(this, task, true, false);
          else
            frmProgress::Entry(this, task, true, false);
        });
        IgnoreErrors([&] { vspPreview->StartDoc(); });
        PreviewRender::PageDrawn drawn;
        drawn.placements = -1;  // unknown: the drawing failed unexpectedly
        IgnoreErrors([&] {
          drawn = PreviewRender::DrawPage(drawing, PrintRun::PrintLoadScale, TemplatePages[size_t(p - 1)], key,
                                          [](int percent) {
                                            frmProgress::SetValue(percent);
                                            DoEvents();
                                          },
                                          ahead.get());
        });
        IgnoreErrors([&] { vspPreview->EndDoc(); });
        if (CancelRequested) break;  // the page is dropped unprinted
        // A page whose every picture was left out (the user was told of each) would print as an
        // empty sheet: it is not printed, and the print says so instead of reporting it complete.
        if (drawn.placements == 0 && !TemplatePages[size_t(p - 1)].Placements.empty()) {
          failWith({p}, drawn.firstLeftOut);
          continue;
        }
        try {
          vspPreview->PrintDoc(meanwhile);
          if (vspPreview->PrintsToFile()) sentToFile.push_back(p);
        } catch (...) {
          fail({p}, std::current_exception());
        }
      }
    });
  }
  IgnoreErrors([&] { ImgXPreview->Eraser().ClearImage(""); });
  IgnoreErrors([&] {
    if (!failed.empty()) {
      ui::MsgBox(PrintRun::FailureText(failed, firstFailure), ui::Buttons::OK, ui::Icon::Exclamation, AppTitle());
      staStatus->SetPanelText("Status", "Print failed  ");
    } else {
      staStatus->SetPanelText("Status", CancelRequested ? "Print cancelled  " : "Print complete  ");
    }
  });
  return failed.empty();
}
