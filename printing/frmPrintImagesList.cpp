// The print list of the print window: one row per selected file with its aspect ratio, unusable
// files marked, the link cell under the pointer and the quick view of its file.

#include "platform/grid/SGGrid.h"
#include "platform/imaging/ImageObject.h"
#include "platform/os/FileName.h"
#include "platform/ui/Twips.h"
#include "printing/AspectRatio.h"
#include "printing/frmPrintImages.h"
#include "shell/EventStep.h"
#include "shell/RuntimeError.h"
#include "shell/Rounding.h"
#include "shell/clsMousePointer.h"
#include "shell/frmProgress.h"
#include "shell/modFile.h"
#include "shell/modGlobals.h"
#include "shell/modViewsListGrids.h"
#include "shell/modViewsValidImage.h"
#include "viewedit/frmQuickView.h"

namespace {

const QString kFilesToPrint = QStringLiteral("Files To Print");
const QString kAspectRatio = QStringLiteral("Aspect Ratio");
// The back colour of the "Aspect Ratio" cell of a file that cannot be printed (light yellow): the
// one mark of an unusable row.
constexpr uint32_t kUnusable = 0x80FFFF;

// The aspect ratio text of a file, or "" when it cannot be printed: missing, not a plain file, a
// dot-file, or a picture whose header the imaging component cannot read. Only the header is read,
// by one image object released at once; nothing is ever opened for writing.
QString AspectRatioOf(const QString& path) {
  try {
    if (!os::IsRegularFile(path) || modFile::IsHidden(path)) return QString();
    int width = 0, height = 0, kind = 0;
    {
      imaging::ImageObject image;
      image.Utilities().GetImageInfo(path, width, height, kind);
    }
    if (kind < 1 || width < 1 || height < 1) return QString();
    return printing::AspectRatioText(width, height);
  } catch (...) {
    return QString();
  }
}

}  // namespace

void frmPrintImages::AddPrintImagesColumns() {
  Guard("frmPrintImages.AddPrintImagesColumns", [&] {
    grid::SGGrid* g = sggPrintImages;
    modViews::SetListDefaults(g);
    g->SetGridCaption(os::ShownName(CurrentDirectory));
    g->Columns().Clear();
    for (const auto& [key, caption] : {std::pair{kFilesToPrint, QStringLiteral("File(s) To Print")},
                                       std::pair{kAspectRatio, QStringLiteral("Aspect Ratio")}}) {
      grid::Column c = g->Columns().Add(key);
      c.SetCaption(caption);
      c.SetDataType(grid::sgtText);
      c.SetReadOnly(true);
      c.HeadingStyle().SetBackColor(ui::SysColorButtonFace);
    }
  });
}

void frmPrintImages::LoadPrintImagesList() {
  clsMousePointer pointer;
  Guard("frmPrintImages.LoadPrintImagesList", [&] {
    pointer.Hourglass();
    CancelRequested = false;
    grid::SGGrid* g = sggPrintImages;
    // The grid is not repainted row by row: it is drawn once, filled and sized, at the end.
    struct Painting {
      QWidget* w;
      ~Painting() { w->setUpdatesEnabled(true); }
    } painting{g};
    g->setUpdatesEnabled(false);
    {
      // The progress window closes, and this window comes back, however the listing ends.
      ProgressScope progress(this, "Preparing Print List", true, false);
      const int files = int(SelectedFiles.size()) - 1;
      const int nameColumn = g->Columns().Item(kFilesToPrint).Position();
      const int ratioColumn = g->Columns().Item(kAspectRatio).Position();
      EventStep events(files);
      for (int i = 1; i <= files; ++i) {
        if (CancelRequested) break;
        const int row = g->RowCount() + 1;
        g->SetRowCount(row);
        const QString name = SelectedFiles[i].FileName;
        g->CellByIndex(row, nameColumn).SetValue(name);
        const QString ratio = AspectRatioOf(CurrentDirectory + name);
        grid::Cell cell = g->CellByIndex(row, ratioColumn);
        cell.SetValue(ratio.isEmpty() ? QStringLiteral("?") : ratio);
        cell.Style().SetBackColor(ratio.isEmpty() ? kUnusable : ui::SysColorButtonFace);
        // The bar and the events follow the shared step: every file of a short list, a moment
        // apart in a long one, and the last file always.
        frmProgress::SetValue(int(RoundHalfEven(double(row) / files * 100)));
        events.Step(row == files);
      }
    }
    g->AutoSizeColumns(0, g->ColumnCount() - 1);
    g->ScrollBy(-g->RowExtent(), -1000);
    g->ScrollBy(-g->ColumnCount(), -1000);
  });
}

void frmPrintImages::sggPrintImages_MouseMove(int, int, int X, int Y) {
  // Every failure here is ignored: the cell under the pointer simply does not become a link.
  modViews::HoverLink(sggPrintImages, X, Y, sLinkRowId, sLinkColumnKey);
}

void frmPrintImages::famSettings_MouseMove(int, int, int, int) {
  Guard("frmPrintImages.famSettings_MouseMove",
        [&] { modViews::ClearHighlights(sggPrintImages, sLinkRowId, sLinkColumnKey); });
}

void frmPrintImages::sggPrintImages_MouseUp(int, int, int X, int Y) {
  clsMousePointer pointer;
  Guard("frmPrintImages.sggPrintImages_MouseUp", [&] {
    pointer.Hourglass();
    grid::SGGrid* g = sggPrintImages;
    if (g->HitTest(X, Y) != grid::sgHitCell) return;
    const int rowId = g->Rows().Item(g->MouseRow()).Id();
    const QString columnKey = g->Columns().ItemAt(g->MouseCol()).Key();
    if (g->CellByKey(rowId, columnKey).Style().ForeColor() != modViews::LinkForeColor) return;
    const QString path =
        CurrentDirectory + g->CellByKey(rowId, g->Columns().Item(kFilesToPrint).Key()).Value().toString();
    if (modViews::ValidImage(path, false)) frmQuickView::Entry(path, this);
  });
}
