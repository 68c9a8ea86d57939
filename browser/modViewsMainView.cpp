// The main view: its one entry (LoadJPGs), image mode and thumbnail mode.
#include <QScrollArea>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "browser/ThumbnailGrid.h"
#include "browser/ThumbnailLoader.h"
#include "browser/frmLumora.h"
#include "browser/modViews.h"
#include "browser/modViewsMainView.h"
#include "platform/imaging/ImageView.h"
#include "platform/ui/Twips.h"
#include "shell/Command.h"
#include "shell/EventStep.h"
#include "shell/IgnoreErrors.h"
#include "shell/Rounding.h"
#include "shell/RuntimeError.h"
#include "shell/clsTooltip.h"
#include "shell/frmProgress.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"

namespace modViews {

namespace {

// True while image mode loads a file or thumbnail mode runs; both return at once meanwhile.
bool LayoutBusy = false;
// What was asked of LoadJPGs while a load was running (from the events the load lets run): a
// new view for the list's selection, or only a new layout. It is done once the load has ended.
bool ReloadPending = false;
bool RelayoutPending = false;
// The picture box changed size while a load ran (the load lets events run, and the window's
// layout may settle meanwhile); the view is placed again once the load has ended.
bool FollowPending = false;
// The view asked for finer pixels while a load ran (whole: for the whole picture); asked again
// once the load has ended.
bool DetailPending = false;
bool DetailWhole = false;
// The description of image mode's last failed load (the file's header read, its picture did
// not), which stays in the "Status" panel after the panels are rebuilt: the view is empty, and
// the panel is what tells the user why. Empty after a load that did not fail so.
QString LoadFailureStatus;

const QString kNoUndo = QString::fromLatin1(imaging::kNoUndo);

// The description of the failure being handled.
QString FailureDescription() {
  try {
    throw;
  } catch (const imaging::ImagingError& e) {
    return e.Description();
  } catch (...) {
    return CurrentErrorDescription();
  }
}

// Holds the layout lock and the locked menus for a load; however the load ends, both come back.
class BusyScope {
 public:
  BusyScope() {
    LayoutBusy = true;
    ToggleMenus(false);
  }
  ~BusyScope() {
    LayoutBusy = false;
    ToggleMenus(true);
  }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
};

void PlaceMainView(const QRectF& r, bool resetZoom) {
  imaging::ImageView* v = frmLumora::Form()->ImgXMain;
  // A choice of the pop-up menu (1:1 or fit) lasts only for the image it was made on.
  if (resetZoom) v->SetAutoZoom(true);
  v->setGeometry(int(RoundHalfEven(r.x())), int(RoundHalfEven(r.y())), std::max(0, int(RoundHalfEven(r.width()))),
                 std::max(0, int(RoundHalfEven(r.height()))));
}

// Fit, or 1:1 in the middle when the image of the file fits. A file that cannot be measured is
// fitted.
void SizeMainView(const QString& path, bool fit, bool resetZoom = true) {
  QWidget* box = frmLumora::Form()->picMain;
  const double W = box->width(), H = box->height();
  int w = 0, h = 0, kind = 0;
  if (!fit) {
    try {
      imaging::ImageObject probe;
      probe.Utilities().GetImageInfo(path, w, h, kind);
    } catch (...) {
      fit = true;
    }
  }
  PlaceMainView(ImageViewRect(W, H, w, h, fit), resetZoom);
}

bool SelectViewFits() { return GetRegistry("Image", "Select View", 0, "Long").toDouble() == 1; }

// The reduction (1, 2, 4 or 8) at which the file shown fitted into the main view as it is placed
// now still covers the view's pixels: a picture decoded so stands in for the whole one. 1 (the
// whole picture) when the file cannot be measured.
int StandInReduction(const QString& path) {
  const imaging::ImageView* view = frmLumora::Form()->ImgXMain;
  int w = 0, h = 0, kind = 0;
  try {
    imaging::ImageObject probe;
    probe.Utilities().GetImageInfo(path, w, h, kind);
  } catch (...) {
    return 1;
  }
  const qreal dpr = view->devicePixelRatioF();
  const int boxW = int(std::ceil(view->width() * dpr)), boxH = int(std::ceil(view->height() * dpr));
  if (boxW <= 0 || boxH <= 0) return 1;
  return imaging::ReductionToCover(w, h, boxW, boxH);
}

// The requests made of the main view while a load ran, the newest selection last.
void RunPending() {
  while (!LayoutBusy && (ReloadPending || RelayoutPending)) {
    const bool reload = ReloadPending;
    ReloadPending = RelayoutPending = false;
    bool out = reload;
    LoadJPGs(reload, out);
  }
  if (!LayoutBusy && DetailPending) {
    const bool whole = DetailWhole;
    DetailPending = DetailWhole = false;
    LoadDetail(whole);
  }
}

// The grid's columns and the side of a view in twips, from the settings and the grid's width.
struct GridShape {
  int columns = 1;
  double side = 0;
};

GridShape CurrentShape() {
  GridShape shape;
  shape.side = ThumbnailGrid::SizeTemplate(GetRegistry("Thumbnail", "Size", 150, "Long").toDouble());
  shape.columns = ThumbnailGrid::CurrentColumns(shape.side);
  return shape;
}

// The selected files in list order.
QStringList SelectedPaths() {
  const ui::ListBox* lst = frmLumora::Form()->lstFiles;
  QStringList paths;
  for (int i = 0, n = lst->ListCount(); i < n; ++i)
    if (lst->Selected(i)) paths << CurrentDirectory + lst->List(i);
  return paths;
}

// The decodes of a grid of paths, on every core, in list order. The files that would be placed
// far below sight, where they are parked at once, come only packed; those shown come as pixels
// and need no packed copy. A grid is made from its top.
std::unique_ptr<browser::ThumbnailLoader> StartDecodes(const QStringList& paths, const GridShape& shape) {
  return std::make_unique<browser::ThumbnailLoader>(paths, ThumbnailGrid::PictureBox(), 0, 0,
                                                    ThumbnailGrid::FirstFarBelowTop(shape.columns, shape.side) - 1);
}

}  // namespace

bool IsLayoutBusy() { return LayoutBusy; }

QRectF ImageViewRect(double W, double H, double w, double h, bool bFit) {
  if (!bFit && W >= w && H >= h) return QRectF((W - w) / 2, (H - h) / 2, w, h);
  return QRectF(0, 0, W, H);
}

void FollowPictureBox() {
  if (LayoutBusy) {
    FollowPending = true;
    return;
  }
  FollowPending = false;
  frmLumora* f = frmLumora::Loaded();
  if (!f || f->ImgXMain->IsEmpty()) return;
  IgnoreErrors([&] {
    SizeMainView(CurrentDirectory + f->ImgXMain->ImageInfo().SourceFileName(), SelectViewFits(), false);
  });
}

// ==============================================================================================
// The one entry

void LoadJPGs(bool bReset, bool& bOut) {
  if (bReset) bOut = true;
  if (LayoutBusy) {
    // Called from an event that the running load let through (a list click, a key released):
    // that event has cancelled the load, and the view it asks for is built once the load ends,
    // instead of being lost to the running load's lock.
    if (bReset || bOut) ReloadPending = true;
    else RelayoutPending = true;
    return;
  }
  Command("modViews.LoadJPGs", BusyPointer::ArrowHourglass, [&] {
    frmLumora* f = frmLumora::Form();
    f->picMain->hide();
    f->vsvThumbs->hide();
    if (bReset) {
      ImageLoaded = false;
      f->ImgXMain->Eraser().ClearImage(kNoUndo);
      for (int j = std::min<int>(ThumbnailCount, int(f->imgXThumbnail.size()) - 1); j >= 1; --j)
        if (f->imgXThumbnail[j]) f->UnloadThumbnail(j);
      // New thumbnail views are copies of the template: it must show no highlight.
      if (!f->imgXThumbnail.isEmpty()) f->imgXThumbnail[0]->SetBorderColor(ThumbnailPlain);
      ThumbnailCount = 0;
      if (SharedTooltip) SharedTooltip->Destroy();
      for (const char* key : {"ImageSize", "ImageCoordinates", "PixelValue", "ThumbnailLoaded"})
        f->staStatus->SetPanelText(key, QStringLiteral("  "));
      UpdateSelected();
    }
    const int sel = f->lstFiles->SelCount();
    LoadFailureStatus.clear();
    if (sel == 1) ImageMode(bOut);
    else if (sel > 1) ThumbnailMode(bOut);
    SetMainStatus();
    if (!LoadFailureStatus.isEmpty()) f->SetStatus(LoadFailureStatus);
    SetMenusandButtons();
  });
  // Requests made while the load ran, the newest selection last.
  RunPending();
}

// ==============================================================================================
// Image mode

void ImageMode(bool bLoad) {
  if (LayoutBusy) return;
  Command("modViews.ImageMode", BusyPointer::ArrowHourglass, [&] {
    frmLumora* f = frmLumora::Form();
    imaging::ImageView* view = f->ImgXMain;
    const bool fit = SelectViewFits();

    if (!bLoad) {
      QString path;
      IgnoreErrors([&] { path = CurrentDirectory + view->ImageInfo().SourceFileName(); });
      SizeMainView(view->IsEmpty() ? QString() : path, fit);
    } else {
      view->Eraser().ClearImage(kNoUndo);
      if (SharedTooltip) SharedTooltip->Destroy();
      CancelRequested = false;
      FollowPending = false;
      DetailPending = DetailWhole = false;
      BusyScope busy;

      ui::ListBox* lst = f->lstFiles;
      const int current = lst->ListIndex();
      const QString path = current >= 0 && lst->Selected(current) ? CurrentDirectory + lst->List(current) : QString();
      if (!path.isEmpty() && ValidImage(path, false)) {
        bool failed = false;
        QString failure;
        auto record = [&](bool ok) {
          failed = !ok;
          if (ok) failure.clear();
          else failure = FailureDescription();
        };

        SizeMainView(path, fit);
        // Memory follows what is shown: a photograph larger than the view comes reduced as far as
        // still covers the view, standing in for the whole picture until a zoom needs that.
        const int standIn = StandInReduction(path);

        const double rate = GetRegistry("Image", "Image Pre-Load Rate", 0, "Long").toDouble();
        bool preloaded = false;
        // A quick preview first only when it is coarser than the picture that follows.
        if (rate != 0 && int(rate) > standIn) {
          try {
            view->SetProgressEvents(true);
            view->Loader().LoadFileReduced(path, int(rate), kNoUndo);
            preloaded = true;
            record(true);
          } catch (...) {
            record(false);
          }
        }
        // The reduced picture shows while the whole file loads. Without one the box holds an
        // empty view, which the normal update paints when the load lets events run: painting it
        // now would only delay the load.
        f->picMain->show();
        if (preloaded) f->picMain->repaint();

        if (!CancelRequested) {
          try {
            view->SetProgressEvents(true);
            if (standIn > 1) view->Loader().LoadFileStandIn(path, standIn, kNoUndo);
            else view->Loader().LoadFile(path, 0, kNoUndo);
            record(true);
          } catch (...) {
            record(false);
          }
        } else if (preloaded) {
          // The whole file was never loaded: what shows is the reduced picture, which must not
          // count as loaded (the editor would take it for the image and could save it over the
          // original). The load ends as a cancelled one.
          failed = true;
          failure = QString::fromLatin1(imaging::kFileReadError);
        }
        view->SetProgressEvents(false);

        const bool stillSelected = lst->ListIndex() >= 0 && lst->Selected(lst->ListIndex());
        if (!failed) {
          f->SetStatus(QStringLiteral("Image load complete  "));
          ImageLoaded = true;
        } else {
          if (!stillSelected) f->SetStatus(QStringLiteral("Image not selected  "));
          else if (failure.toLower() == QLatin1String(imaging::kFileReadError))
            f->SetStatus(QStringLiteral("Image load cancelled  "));
          else f->SetStatus(LoadFailureStatus = failure + "  ");
          f->staStatus->SetPanelText("ImageSize", QStringLiteral("  "));
          ImageLoaded = false;
          // A picture that does not fit in memory is said to be so, not left to the status line.
          if (stillSelected && imaging::IsMemoryFailure(failure)) UnreadableImage(path, false, failure);
        }
      }
    }
    f->picMain->show();
    f->picMain->update();
  });
  if (FollowPending) FollowPictureBox();
  if (DetailPending) RunPending();
}

void LoadDetail(bool whole) {
  frmLumora* f = frmLumora::Loaded();
  if (!f) return;
  if (LayoutBusy) {
    DetailPending = true;
    DetailWhole = DetailWhole || whole;
    return;
  }
  imaging::ImageView* view = f->ImgXMain;
  if (!ImageLoaded || view->IsEmpty() || view->PixelsSuffice()) return;
  Command("modViews.LoadDetail", BusyPointer::ArrowHourglass, [&] {
    const QString path = CurrentDirectory + view->ImageInfo().SourceFileName();
    // Zoomed or under the magnifier the whole picture; fitted, what covers the view now.
    const int scale = whole ? 1 : StandInReduction(path);
    const int held = std::max(1, view->CurrentImage().ShownSize().width() /
                                     std::max(1, view->CurrentImage().PictureSize().width()));
    if (scale > 1 && scale >= held) return;
    // The command that asked for the pixels (1:1, a zoom) has said what it did: the load, which
    // ends later, shows its progress meanwhile and then leaves that as the last word.
    const QString said = f->staStatus->HasPanel(QStringLiteral("Status"))
                             ? f->staStatus->Panel(QStringLiteral("Status"))->Text()
                             : QString();
    CancelRequested = false;
    BusyScope busy;
    // Loaded beside the picture shown, which stays if the load fails or is cancelled, with the
    // view's progress and cancel, as image mode loads (the decode on a worker).
    imaging::ImageObject finer;
    finer.SetProgressEvents(true);
    finer.SetProgressHandler([f](int percent, const QString& task, bool& cancel) {
      f->ImgXMain_Progress(percent, task, cancel);
    });
    QString failure;
    try {
      if (scale > 1) finer.Loader().LoadFileStandIn(path, scale, kNoUndo);
      else finer.Loader().LoadFile(path, 0, kNoUndo);
      view->Loader().LoadFromImage(finer, 0, kNoUndo);
    } catch (...) {
      failure = FailureDescription();
    }
    view->SetProgressEvents(false);
    if (failure.isEmpty()) {
      f->SetStatus(said);
    } else if (failure.toLower() == QLatin1String(imaging::kFileReadError)) {
      // Cancelled: the view goes back to what it showed before the zoom, rather than showing the
      // picture it has enlarged beyond its pixels as if it were the zoom asked for.
      view->ReturnToHeldLayout();
      f->SetStatus(QStringLiteral("Image load cancelled  "));
    } else {
      f->SetStatus(failure + "  ");
    }
    if (imaging::IsMemoryFailure(failure)) UnreadableImage(path, false, failure);
  });
  if (FollowPending) FollowPictureBox();
  RunPending();
}

// ==============================================================================================
// Thumbnail mode

void ThumbnailMode(bool bLoad) {
  if (LayoutBusy) return;
  Command("modViews.ThumbnailMode", BusyPointer::ArrowHourglass, [&] {
    frmLumora* f = frmLumora::Form();
    ThumbnailGrid::SetScrollArea(0, 0);
    const GridShape shape = CurrentShape();
    const int columns = shape.columns;
    const double side = shape.side;

    CancelRequested = false;
    BusyScope busy;
    // Drawn by the normal update: the load lets events run after its first thumbnail, and a
    // repaint forced here would draw the whole grid area once more before any thumbnail is in it.
    f->vsvThumbs->show();
    f->vsvThumbs->update();

    if (bLoad) {
      for (int j = std::min<int>(ThumbnailCount, int(f->imgXThumbnail.size()) - 1); j >= 1; --j)
        if (f->imgXThumbnail[j]) f->UnloadThumbnail(j);
      ThumbnailCount = 0;
      if (SharedTooltip) SharedTooltip->Destroy();

      ui::ListBox* lst = f->lstFiles;
      const int selected = lst->SelCount();

      // The progress window, and the window with its grid emptied, are painted in a pass of
      // events of their own, before the grid's set-up: in one piece with it (and with the
      // letting go of the grid before, thousands of views) they would hold the window for
      // longer than a user bears.
      std::optional<ProgressScope> progress;
      if (selected > 1) {
        progress.emplace(f, QStringLiteral("Thumbnailing Files"), true, false);
        EventStep().Step(true);
      }

      // The selected files' decodes; the loop below takes the pictures in list order. Not
      // before the set-up above: until a pass of events, that set-up holds the window, and it
      // ends sooner on a core it does not share with every worker.
      const QStringList paths = SelectedPaths();
      const std::unique_ptr<browser::ThumbnailLoader> loader = StartDecodes(paths, shape);

      // The status text and the bar are set just before events run, when they can be painted: a
      // text or value set for each file between two passes would relayout the window and
      // repaint for nothing (only the last of them would ever show).
      EventStep events(int(paths.size()));
      // Events also run as soon as the views in sight are all placed, so that the first screen of
      // the grid shows at once.
      const int lastInSight = ThumbnailGrid::LastInSightAtTop(columns, side);
      int shownCount = 0;
      const auto showProgress = [&] {
        if (ThumbnailCount == shownCount) return;
        shownCount = ThumbnailCount;
        f->SetStatus(QStringLiteral("Thumbnailing file %1/%2  ").arg(ThumbnailCount).arg(lst->SelCount()));
        if (selected > 1) {
          IgnoreErrors([&] {
            frmProgress::SetValue(int(RoundHalfEven(double(ThumbnailCount) / double(selected) * 100.0)));
          });
        }
      };
      // While the loop waits for a file still being read (a large picture, a slow disk, a busy
      // machine) events go on running, with the status and bar of what is placed so far.
      const pipeline::WhileWaiting waiting = events.Waiting(showProgress);
      for (int j = 0; j < paths.size(); ++j) {
        if (CancelRequested) break;
        const QString& path = paths[j];
        // The worker has read the file: its header, its picture and its identity. A file that
        // does not read as a picture, whether its header or its picture fails, gets the one
        // question and no slot, as the check of the file itself would give it.
        browser::ThumbnailLoader::Thumbnail thumbnail;
        QString failure;
        IgnoreErrors([&] {
          try {
            thumbnail = loader->TakeThumbnail(j, waiting);
          } catch (const imaging::ImagingError& e) {
            failure = e.Description();
          }
        });
        // Cancel or Esc while the file was being waited for: it is dropped, and nothing of it made.
        if (CancelRequested) break;
        bool valid = !thumbnail.IsEmpty();
        if (!valid) {
          showProgress();  // the question lets events run: what is done so far shows under it
          valid = UnreadableImage(path, true, failure);
        }
        if (valid) {
          const int n = ++ThumbnailCount;
          imaging::ImageView* v = nullptr;
          IgnoreErrors([&] { v = ThumbnailGrid::NewView(n); });
          // One that comes packed starts parked, and unpacks once anything needs its pixels.
          IgnoreErrors([&] {
            if (!v) return;
            if (thumbnail.picture.isNull()) v->Loader().LoadPacked(thumbnail.packed, path, kNoUndo, &thumbnail.stamp);
            else v->Loader().LoadDecoded(thumbnail.picture, path, kNoUndo, &thumbnail.stamp);
          });
          IgnoreErrors([&] { ThumbnailGrid::Place(n, columns, side); });
          // A thumbnail placed far below what is in sight keeps only its packed picture, and is
          // shown once the grid scrolls near it.
          if (v && ThumbnailGrid::FarFromSight(n)) v->Park(thumbnail.packed);
          else if (v) v->show();
        }
        const bool sightNowFilled = valid && ThumbnailCount == lastInSight;
        // A pass after the last file too: what the loop did since the last pass is one of the
        // pieces the end of the grid is cut into (below).
        if (sightNowFilled || events.Due() || j + 1 == paths.size()) {
          showProgress();
          events.Step(true);
        }
      }
      // The end is cut into pieces, with a pass of events after each: the views in sight are
      // stacked over the thousands hidden below them and painted again; the progress window
      // closes, which enables the whole window again, each of its thousands of views; and the
      // grid settles. In one piece they would freeze the window for longer than a user bears.
      // An Esc in these passes comes after the last file: it cancels nothing.
      loader->Cancel();
      const bool cancelled = CancelRequested;
      ThumbnailGrid::RaiseShown();
      if (!cancelled) events.Step(true);
      progress.reset();
      if (!cancelled) events.Step(true);
      CancelRequested = cancelled;

      if (cancelled) {
        f->SetStatus(QStringLiteral("Thumbnails cancelled  "));
        ImageLoaded = false;
      } else {
        f->SetStatus(QStringLiteral("Thumbnail complete  "));
        ImageLoaded = true;
      }
    } else {
      for (int k = 1; k <= ThumbnailCount && k < f->imgXThumbnail.size(); ++k)
        if (f->imgXThumbnail[k]) ThumbnailGrid::Place(k, columns, side);
    }

    const QSizeF area = ThumbnailGrid::ScrollArea(ThumbnailCount, columns, side);
    ThumbnailGrid::SetScrollArea(area.width(), area.height());
    ThumbnailGrid::SettlePictures();
  });
}

}  // namespace modViews
