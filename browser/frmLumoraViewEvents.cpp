// The main view's own events: the image view's pop-up menu, its mouse, tooltip and readouts, its
// load progress, and the thumbnails' hover, highlighting and clicks.
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QScrollArea>
#include <optional>

#include "browser/ThumbnailGrid.h"
#include "browser/frmLumora.h"
#include "browser/modViews.h"
#include "browser/modViewsMainView.h"
#include "platform/imaging/ImageView.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/Twips.h"
#include "platform/ui/UiService.h"
#include "shell/Command.h"
#include "shell/EventStep.h"
#include "shell/IgnoreErrors.h"
#include "shell/Rounding.h"
#include "shell/RuntimeError.h"
#include "shell/clsTooltip.h"
#include "shell/modEXIF.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "viewedit/frmEdit.h"
#include "viewedit/frmFullScreen.h"

namespace {

// Keeps the main view placed in its picture box when the box changes size.
class PictureBoxWatcher : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Resize) modViews::FollowPictureBox();
    return false;
  }
};

// The balloon stays up this long once shown.
constexpr int kTooltipVisibleMs = 30000;

// The tooltip's delay setting in whole milliseconds; negative means no tooltip.
int DelayMs(const char* value) {
  const double seconds = GetRegistry("Tooltip", value, 2, "Long").toDouble();
  return seconds < 0 ? -1 : RoundToLong(seconds * 1000.0);
}

bool IsHighlighted(const imaging::ImageView* v) { return v->BorderColor() == modViews::ThumbnailHighlighted; }

void SetHighlight(imaging::ImageView* v, bool on) {
  v->SetBorderColor(on ? modViews::ThumbnailHighlighted : modViews::ThumbnailPlain);
  v->SetRedraw(true);
}

}  // namespace

// ==============================================================================================
// Connections

void frmLumora::ConnectViewEvents() {
  imaging::ImageView* v = ImgXMain;
  connect(v, &imaging::ImageView::MouseMove, this,
          [this](int b, int s, double x, double y) { ImgXMain_MouseMove(b, s, x, y); });
  connect(v, &imaging::ImageView::MouseMovePixel, this,
          [this](int b, int s, int x, int y) { ImgXMain_MouseMovePixel(b, s, x, y); });
  connect(v, &imaging::ImageView::MouseUp, this, [this](int b, int s, double x, double y) {
    int button = b;
    ImgXMain_MouseUp(button, s, x, y);
  });
  // The load runs on this thread and waits for the handler's cancel answer.
  connect(
      v, &imaging::ImageView::Progress, this,
      [this](int percent, const QString& task, bool& cancel) { ImgXMain_Progress(percent, task, cancel); },
      Qt::DirectConnection);
  // A photograph shown reduced (a stand-in) and then zoomed, magnified or fitted into a larger
  // view gets the pixels it needs.
  connect(v, &imaging::ImageView::DetailWanted, this, [](bool whole) { modViews::LoadDetail(whole); });
  ThumbnailGrid::Attach(this);
  picMain->installEventFilter(new PictureBoxWatcher(this));
}

void frmLumora::ConnectThumbnailEvents(imaging::ImageView* view) {
  if (!view || view->property("lumoraConnected").toBool()) return;
  view->setProperty("lumoraConnected", true);
  connect(view, &imaging::ImageView::MouseMove, this, [this, view](int, int, double, double) {
    const int k = int(imgXThumbnail.indexOf(view));
    if (k >= 1) ImgXThumbnail_MouseMove(k);
  });
  connect(view, &imaging::ImageView::MouseDown, this, [this, view](int, int, double, double) {
    const int k = int(imgXThumbnail.indexOf(view));
    if (k >= 1) imgXThumbnail_MouseDown(k);
  });
  connect(view, &imaging::ImageView::MouseUp, this, [this, view](int button, int, double, double) {
    const int k = int(imgXThumbnail.indexOf(view));
    if (k >= 1) imgXThumbnail_MouseUp(k, button);
  });
}

// ==============================================================================================
// The image view's pop-up menu

void frmLumora::mnuPopUpFullScreen_Click() {
  Command("frmLumora.mnuPopUpFullScreen_Click", [&] {
    SetStatus("Full screen mode  ");
    // The window copies the picture already shown; the file is not read again. A picture shown
    // reduced for this view (a stand-in) is read again at the size the screen shows it.
    if (ImgXMain->CurrentImage().IsStandIn())
      frmFullScreen::Entry(CurrentDirectory + ImgXMain->ImageInfo().SourceFileName(), nullptr);
    else frmFullScreen::Entry(QString(), &ImgXMain->CurrentImage());
    SetStatus("Full screen complete  ");
  });
}

void frmLumora::mnuPopUpImageNormal_Click() {
  Command("frmLumora.mnuPopUpImageNormal_Click", [&] {
    ImgXMain->SetZoomFactor(1.0);
    SetStatus("Normal (1:1) view  ");
  });
}

void frmLumora::mnuPopUpImageFit_Click() {
  Command("frmLumora.mnuPopUpImageFit_Click", [&] {
    ImgXMain->SetAutoZoom(true);
    SetStatus("Fit view  ");
  });
}

namespace {

// One of the three mouse tools: the view, the check marks and "Main"/"Cursor" follow.
void ChooseTool(frmLumora* f, const char* label, int tool, QAction* item, const char* status) {
  Command(label, [&] {
    f->ImgXMain->SetMouseTool(tool);
    for (QAction* a : {f->mnuPopUpImageZoom, f->mnuPopUpImagePan, f->mnuPopUpImageMagnifier})
      a->setChecked(a == item);
    SetRegistry("Main", "Cursor", f->ImgXMain->MouseTool());
    f->SetStatus(QString::fromLatin1(status));
  });
}

}  // namespace

void frmLumora::mnuPopUpImageZoom_Click() {
  ChooseTool(this, "frmLumora.mnuPopUpImageZoom_Click", imaging::kToolZoom, mnuPopUpImageZoom, "Zoom tool selected  ");
}

void frmLumora::mnuPopUpImagePan_Click() {
  ChooseTool(this, "frmLumora.mnuPopUpImagePan_Click", imaging::kToolPan, mnuPopUpImagePan, "Pan tool selected  ");
}

void frmLumora::mnuPopUpImageMagnifier_Click() {
  ChooseTool(this, "frmLumora.mnuPopUpImageMagnifier_Click", imaging::kToolMagnifier, mnuPopUpImageMagnifier,
             "Magnifier tool selected  ");
}

// ==============================================================================================
// The main image: tooltip, readouts, pop-up and load progress

void frmLumora::ImgXMain_MouseMove(int, int, double, double) {
  Guard("frmLumora.ImgXMain_MouseMove", [&] {
    if (QApplication::activeWindow() != this || ImgXMain->IsEmpty() || !SharedTooltip) return;
    const int delay = DelayMs("Delay Image");
    if (delay < 0 || SharedTooltip->HwndParentControl() == ImgXMain->hWnd()) return;
    const QString name = ImgXMain->ImageInfo().SourceFileName();
    SharedTooltip->SetHwndParentControl(ImgXMain);
    SharedTooltip->SetTitle(name);
    SharedTooltip->SetText(modEXIF::EXIFToolTip(CurrentDirectory + name));
    SharedTooltip->Create(false, delay, kTooltipVisibleMs);
  });
}

void frmLumora::ImgXMain_MouseMovePixel(int, int, int X, int Y) {
  bool active = false;
  Guard("frmLumora.ImgXMain_MouseMovePixel", [&] { active = QApplication::activeWindow() == this; });
  if (!active) return;
  // From here on a step that fails is skipped and the next one runs.
  int w = 0, h = 0;
  try {
    int kind = 0;
    ImgXMain->Utilities().GetImageInfo(CurrentDirectory + ImgXMain->ImageInfo().SourceFileName(), w, h, kind);
  } catch (...) {
    // The file is gone or no longer readable: the readouts say nothing.
    for (const char* key : {"ImageSize", "ImageCoordinates", "PixelValue"}) staStatus->SetPanelText(key, QString());
    return;
  }
  IgnoreErrors([&] {
    const QString sizes = QStringLiteral("%1x%2, %3x%4, ").arg(w).arg(h).arg(picMain->width()).arg(picMain->height());
    staStatus->SetPanelText("ImageSize", sizes + FormatNumber(ImgXMain->ZoomFactor(), QStringLiteral("0.00")) + "X  ");
  });
  // A picture shown larger than the pixels the view holds of it (a reduced stand-in, until the
  // whole picture has come) has no colour of this pixel: the readout then says nothing rather
  // than the colour of the block around it.
  std::optional<imaging::ColorObject> color;
  IgnoreErrors([&] { color = ImgXMain->ShownPixel(X, Y); });
  IgnoreErrors([&] {
    staStatus->SetPanelText("ImageCoordinates",
                            FormatNumber(X, QStringLiteral("0")) + "," + FormatNumber(Y, QStringLiteral("0")) + "  ");
  });
  IgnoreErrors([&] {
    const QString pattern = QStringLiteral("000");
    staStatus->SetPanelText("PixelValue", !color ? QString()
                                                 : FormatNumber(color->Red, pattern) + "," +
                                                       FormatNumber(color->Green, pattern) + "," +
                                                       FormatNumber(color->Blue, pattern) + "  ");
  });
}

void frmLumora::ImgXMain_MouseUp(int& Button, int, double, double) {
  Guard("frmLumora.ImgXMain_MouseUp", [&] {
    if (!ImageLoaded) return;
    const bool valid = modViews::ValidImage(CurrentDirectory + ImgXMain->ImageInfo().SourceFileName(), false);
    if (valid && Button == ui::vbRightButton) mnuPopUpImage->popup(QCursor::pos());
    IgnoreErrors([&] { lstFiles->setFocus(Qt::OtherFocusReason); });
  });
}

namespace {
// The event step of the picture being loaded: its progress reports come a percent at a time, far
// more often than events need to run for the bar, the status and Cancel to answer.
EventStep& LoadEvents() {
  static EventStep step;
  return step;
}
}  // namespace

void frmLumora::ImgXMain_Progress(int Percent, const QString&, bool& Cancel) {
  Guard("frmLumora.ImgXMain_Progress", [&] {
    // The percentage is written as a number with the place of its sign: "Processing -  20%  ".
    auto text = [](int percent) { return QStringLiteral("Processing -  %1%  ").arg(percent); };
    if (Percent == 0) {
      LoadEvents() = EventStep();
      SetStatus(text(0));
    } else if (Percent == 100) {
      ImgXMain->SetProgressEvents(false);
    } else {
      if (Percent % 20 == 0) SetStatus(text(Percent));
      if (CancelRequested) Cancel = true;
      LoadEvents().Step();
    }
  });
}

// ==============================================================================================
// Thumbnails

void frmLumora::ImgXThumbnail_MouseMove(int Index) {
  bool active = false;
  Guard("frmLumora.ImgXThumbnail_MouseMove", [&] { active = QApplication::activeWindow() == this; });
  if (!active || Index < 1 || Index >= imgXThumbnail.size() || !imgXThumbnail[Index]) return;
  imaging::ImageView* v = imgXThumbnail[Index];
  // From here on a step that fails is skipped and the next one runs.
  QString name;
  int w = 0, h = 0;
  try {
    name = v->ImageInfo().SourceFileName();
    int kind = 0;
    v->Utilities().GetImageInfo(CurrentDirectory + name, w, h, kind);
  } catch (...) {
    staStatus->SetPanelText("ImageSize", QStringLiteral("File invalid or missing  "));
    return;
  }
  IgnoreErrors([&] {
    const int delay = DelayMs("Delay Thumbs");
    if (SharedTooltip && delay >= 0 && SharedTooltip->HwndParentControl() != v->hWnd()) {
      SharedTooltip->SetHwndParentControl(v);
      SharedTooltip->SetTitle(name);
      SharedTooltip->SetText(modEXIF::EXIFToolTip(CurrentDirectory + name));
      SharedTooltip->Create(true, delay, kTooltipVisibleMs);
    }
  });
  IgnoreErrors([&] {
    const QString tw = FormatNumber(ui::PixelsToTwipsX(v->width()) / ui::TwipsPerPixelX(), QStringLiteral("0"));
    const QString th = FormatNumber(ui::PixelsToTwipsY(v->height()) / ui::TwipsPerPixelY(), QStringLiteral("0"));
    staStatus->SetPanelText("ImageSize", QStringLiteral(" %1: %2x%3, %4x%5  ").arg(Index).arg(w).arg(h).arg(tw, th));
  });
}

void frmLumora::imgXThumbnail_MouseDown(int Index) {
  Command("frmLumora.imgXThumbnail_MouseDown", BusyPointer::ArrowHourglass, [&] {
    if (Index < 1 || Index >= imgXThumbnail.size() || !imgXThumbnail[Index]) RaiseError(errSubscript);
    const int count = std::min<int>(ThumbnailCount, int(imgXThumbnail.size()) - 1);

    // Without Ctrl every highlight goes (Shift alone too); remember whether there was any.
    HighlightAtMouseDown = false;
    for (int i = 1; i <= count; ++i) {
      imaging::ImageView* v = imgXThumbnail[i];
      if (!v || !IsHighlighted(v)) continue;
      HighlightAtMouseDown = true;
      if (!CtrlDown) SetHighlight(v, false);
    }

    if (ShiftDown) {
      // The range runs from the clicked thumbnail to the list's current file (the last one
      // clicked), or to the first thumbnail when there is none.
      int anchor = 1;
      const int current = lstFiles->ListIndex();
      if (current >= 0) {
        const QString file = lstFiles->List(current);
        for (int i = 1; i <= count; ++i) {
          if (imgXThumbnail[i] &&
              QString::compare(imgXThumbnail[i]->ImageInfo().SourceFileName(), file, Qt::CaseInsensitive) == 0) {
            anchor = i;
            break;
          }
        }
      }
      for (int i = std::min(Index, anchor); i <= std::max(Index, anchor); ++i)
        if (i <= count && imgXThumbnail[i]) SetHighlight(imgXThumbnail[i], true);
    } else if (CtrlDown) {
      imaging::ImageView* v = imgXThumbnail[Index];
      SetHighlight(v, v->BorderColor() == modViews::ThumbnailPlain);
    }

    // The clicked file becomes the list's current entry (it is already selected there).
    const QString clicked = imgXThumbnail[Index]->ImageInfo().SourceFileName();
    for (int i = lstFiles->ListCount() - 1; i >= 0; --i) {
      if (QString::compare(lstFiles->List(i), clicked, Qt::CaseInsensitive) == 0) {
        lstFiles->SetListIndex(i);
        break;
      }
    }
    modViews::UpdateSelected();
    IgnoreErrors([&] { lstFiles->setFocus(Qt::OtherFocusReason); });
  });
}

void frmLumora::imgXThumbnail_MouseUp(int Index, int Button) {
  Guard("frmLumora.imgXThumbnail_MouseUp", [&] {
    if (Index < 1 || Index >= imgXThumbnail.size() || !imgXThumbnail[Index]) RaiseError(errSubscript);
    imaging::ImageView* v = imgXThumbnail[Index];
    if (v->IsEmpty()) {
      ui::Ui().Beep();
      return;
    }
    IgnoreErrors([&] { lstFiles->setFocus(Qt::OtherFocusReason); });
    // A Ctrl- or Shift-click only highlights; a plain click that cleared highlights does no more.
    if (CtrlDown || ShiftDown || HighlightAtMouseDown) return;
    const QString path = CurrentDirectory + v->ImageInfo().SourceFileName();
    if (!modViews::ValidImage(path, false)) return;
    if (Button == ui::vbLeftButton) {
      if (SharedTooltip) SharedTooltip->Destroy();
      SetStatus("Full screen mode  ");
      frmFullScreen::Entry(path, nullptr);
      SetStatus("Full screen complete  ");
    } else if (Button == ui::vbRightButton) {
      if (SharedTooltip) SharedTooltip->Destroy();
      SetStatus("Edit mode  ");
      frmEdit::Entry(path, nullptr);
      SetStatus("Edit complete  ");
    }
  });
}

void frmLumora::vsvThumbs_Click() {
  Command("frmLumora.vsvThumbs_Click", BusyPointer::ArrowHourglass, [&] {
    const int count = std::min<int>(ThumbnailCount, int(imgXThumbnail.size()) - 1);
    for (int i = 1; i <= count; ++i)
      if (imgXThumbnail[i]) SetHighlight(imgXThumbnail[i], false);
    modViews::UpdateSelected();
    IgnoreErrors([&] { lstFiles->setFocus(Qt::OtherFocusReason); });
  });
}
