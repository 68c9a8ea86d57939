// The print window's page template: the boxes, the usable rows of the list and the page setup
// handed to the layout engine, and the engine's outcome told to the user.

#include "platform/component/ControlHost.h"
#include "platform/grid/SGGrid.h"
#include "platform/print/VSPrinter.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/UiService.h"
#include "printing/PrintSettingsBoxes.h"
#include "printing/frmPrintImages.h"
#include "shell/RuntimeError.h"
#include "shell/Rounding.h"
#include "shell/clsMousePointer.h"
#include "shell/modRegistry.h"

namespace {

// The back colour that marks an unusable row of the print list.
constexpr uint32_t kUnusable = 0x80FFFF;

void Tell(const QString& problem, const QString& advice) {
  ui::MsgBox(problem + "\r\n" + advice, ui::Buttons::OK, ui::Icon::Information);
}

}  // namespace

bool frmPrintImages::Template() {
  bool result = false;
  clsMousePointer pointer;
  Guard("frmPrintImages.Template", [&] {
    pointer.ArrowHourglass();
    vspPreview->ClearDocument();
    vspPreview->update();

    // Boxes left empty (or holding an invalid entry) take the value stored last.
    for (int i = 0; i < 4; ++i) {
      component::ControlHost* box = BoxOf(i);
      if (!box->Get("Text").StringValue().isEmpty()) continue;
      const printing::BoxSpec& spec = printing::kBoxes[size_t(i)];
      box->Put("Value", LeadingNumber(modRegistry::GetRegistry("Print Images", spec.valueName,
                                                               QString(spec.defaultText), "String")
                                          .toString()));
    }

    grid::SGGrid* g = sggPrintImages;
    const int nameColumn = g->Columns().Item("Files To Print").Position();
    const int ratioColumn = g->Columns().Item("Aspect Ratio").Position();
    QStringList usable;
    for (int row = 1; row <= g->RowCount(); ++row) {
      if (g->CellByIndex(row, ratioColumn).Style().BackColor() == kUnusable) continue;
      usable << g->CellByIndex(row, nameColumn).Value().toString();
    }

    PageTemplate::PrintSettings settings;
    settings.Width = mskWidth->Get("Value").Number();
    settings.Height = mskHeight->Get("Value").Number();
    settings.Spacing = mskSpacing->Get("Value").Number();
    settings.Duplicates = RoundToLong(mskDuplicates->Get("Value").Number());
    settings.FillToMargins = chkFillToMargins->Value();
    settings.MaximizePrintsPerPage = chkMaximizePrintsPerPage->Value();
    settings.OnePrintPerPage = chkOnePrintPerPage->Value();
    settings.Center = chkCenter->Value();
    PageTemplate::PageSetupTwips page;
    page.PageWidth = vspPreview->PageWidth();
    page.PageHeight = vspPreview->PageHeight();
    page.MarginLeft = vspPreview->MarginLeft();
    page.MarginTop = vspPreview->MarginTop();
    page.MarginRight = vspPreview->MarginRight();
    page.MarginBottom = vspPreview->MarginBottom();

    PageTemplate::TemplateResult built = PageTemplate::BuildTemplate(page, settings, usable);
    switch (built.Outcome) {
      case PageTemplate::TemplateOutcome::NoPrints: return;
      case PageTemplate::TemplateOutcome::ZeroSize:
        Tell("Print width or height cannot be zero.", "Please select different settings.");
        return;
      case PageTemplate::TemplateOutcome::NoPages:
        Tell("Current settings generated no pages.", "Please select different settings.");
        break;
      case PageTemplate::TemplateOutcome::PageLimit:
        Tell("Current settings and selected image(s) exceed the maximum allowed page count of 1000.",
             "Please select different settings or select fewer images to reduce total pages.");
        break;
      case PageTemplate::TemplateOutcome::Built: result = true; break;
    }
    TemplatePages = std::move(built.TemplatePages);
    dCenterOffsetX = built.dCenterOffsetX;
    dCenterOffsetY = built.dCenterOffsetY;
    // The window takes the focus back from the messages; a window that cannot take it is no
    // failure.
    activateWindow();
  });
  return result;
}
