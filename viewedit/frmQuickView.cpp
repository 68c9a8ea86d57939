#include "viewedit/frmQuickView.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "platform/imaging/Codec.h"
#include "platform/imaging/ImageView.h"
#include "platform/ui/ActiveSizer.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/Owner.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Twips.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/pipeline/OrderedPipeline.h"
#include "shell/EventStep.h"
#include "shell/RuntimeError.h"
#include "shell/clsTooltip.h"
#include "shell/modEXIF.h"
#include "shell/modForms.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "shell/modViewsValidImage.h"

namespace {

frmQuickView* g_form = nullptr;
// Counts the quick looks asked for: a look still loading gives way to a later one.
int g_generation = 0;

constexpr double kDesignWidthTwips = 2175;
constexpr double kDesignHeightTwips = 1875;
constexpr int kTooltipVisibleMs = 30000;
constexpr const char* kSection = "Quick View";

}  // namespace

frmQuickView* frmQuickView::Form() { return g_form; }

frmQuickView::frmQuickView() : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setWindowTitle("Lumora - QuickView");
  setSizeGripEnabled(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  ActiveSizerMain = new ui::ActiveSizerStack(this);
  layout->addWidget(ActiveSizerMain);
  imgXQuickView = new imaging::ImageView(ActiveSizerMain);
  imgXQuickView->SetBackColor(0);
  imgXQuickView->SetBorderStyle(0);
  imgXQuickView->SetCenterImage(true);
  // The window's size is its design size until a stored one replaces it.
  resize(ui::TwipsToPixelsX(kDesignWidthTwips), ui::TwipsToPixelsY(kDesignHeightTwips));
  connect(imgXQuickView, &imaging::ImageView::Click, this, [this] { imgXQuickView_Click(); });
  connect(imgXQuickView, &imaging::ImageView::MouseMove, this,
          [this](int b, int s, double x, double y) { ImgXQuickView_MouseMove(b, s, x, y); });
}

frmQuickView::~frmQuickView() {
  if (g_form == this) g_form = nullptr;
}

double frmQuickView::WidthTwips() const { return ui::FrameWidthTwips(*this); }
double frmQuickView::HeightTwips() const { return ui::FrameHeightTwips(*this); }

void frmQuickView::MoveTwips(double left, double top, double width, double height) {
  ui::MoveFrameTwips(*this, left, top, width, height);
}

void frmQuickView::Entry(const QString& sFilename, QWidget* frmForm) {
  Guard("frmQuickView.Entry", [&] {
    frmQuickView form;
    struct Slot {
      explicit Slot(frmQuickView* f) { g_form = f; }
      ~Slot() { g_form = nullptr; }
    } slot(&form);

    form.bActivated = false;
    QPalette p = form.palette();
    p.setColor(QPalette::Window, Qt::black);
    form.setPalette(p);
    form.setAutoFillBackground(true);

    // Place: the stored place and size, or the design size centred on the screen; a place
    // stored for a larger screen would put the window out of sight.
    const double sw = ui::ScreenWidthTwips(), sh = ui::ScreenHeightTwips();
    const double w = form.WidthTwips(), h = form.HeightTwips();
    const double left = modRegistry::GetLong(kSection, "Left", sw / 2 - w / 2);
    const double top = modRegistry::GetLong(kSection, "Top", sh / 2 - h / 2);
    const double width = modRegistry::GetLong(kSection, "Width", w);
    const double height = modRegistry::GetLong(kSection, "Height", h);
    form.MoveTwips(left, top, width, height);
    ui::KeepTitleBarOnScreen(form);

    form.ActiveSizerMain->SizerOptionB = 5;
    form.ActiveSizerMain->SetBackColor(0);

    imaging::ImageView* v = form.imgXQuickView;
    v->setVisible(true);
    v->SetBorderStyle(0);
    v->SetBackColor(0);
    v->SetBorderWidth(0);
    v->SetDisplayOption('G', 0);
    v->SetDisplayOption('B', 0);
    v->SetDisplayOption('C', 1);
    v->SetAutoZoom(true);
    v->SetCenterImage(true);
    v->SetDisplayOption('D', 1);
    v->setFocusPolicy(Qt::StrongFocus);
    v->SetDisplayOption('A', 0);
    v->SetDisplayOption('E', 1);
    v->SetDisplayOption('F', 1);
    v->SetUndoLevels(0);

    if (!modViews::ValidImage(sFilename, false)) {
      form.Unload();
      return;
    }
    // The picture is decoded on a worker while the windows' events run (even a reduced decode
    // reads all of a large file). The caller's window stays live meanwhile: a close of it stops
    // the quick look (the close then goes ahead), and so does a quick look at another file
    // asked meanwhile, which shows in its place.
    const int generation = ++g_generation;
    const bool cancelBefore = CancelRequested;
    CancelRequested = false;
    bool gaveUp = false;
    try {
      // A quick look needs no more than the window shows: the file is decoded at 1/8 where that
      // still covers the window, else at the largest reduction that does, so that a small
      // picture is not shown as a mosaic.
      int w = 0, h = 0, kind = 0;
      v->Utilities().GetImageInfo(sFilename, w, h, kind);
      const QSize box = form.size();
      const int reduction = imaging::ReductionToCover(w, h, box.width(), box.height());
      if (form.layout()) form.layout()->activate();
      EventStep step;
      const pipeline::WhileWaiting waiting = step.Waiting();
      v->Loader().LoadFileWhileWaiting(sFilename, reduction, imaging::kNoUndo, [&] {
        gaveUp = !waiting() || generation != g_generation;
        return !gaveUp;
      });
    } catch (const imaging::ImagingError& e) {
      // The header read but the picture does not: the same message as a file the check refuses
      // (unless it is the memory that is short).
      CancelRequested = CancelRequested || cancelBefore;
      if (!gaveUp) modViews::UnreadableImage(sFilename, false, e.Description());
      form.Unload();
      return;
    }
    CancelRequested = CancelRequested || cancelBefore;
    ui::SetOwnerWindow(&form, frmForm);
    form.setModal(true);
    v->setFocus();
    modForms::BeforeShowing(&form);
    form.exec();
    if (!form.unloaded_) form.Unload();
  });
}

void frmQuickView::Unload() {
  if (!unloaded_) {
    unloaded_ = true;
    Form_Unload();
  }
  if (isVisible()) done(QDialog::Accepted);
}

bool frmQuickView::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) Form_Activate();
  return QDialog::event(e);
}

void frmQuickView::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  Form_Resize();
}

void frmQuickView::keyPressEvent(QKeyEvent* e) {
  // Keys close the window when they come up; Esc going down must not close it early.
  e->accept();
}

void frmQuickView::keyReleaseEvent(QKeyEvent* e) {
  e->accept();
  if (!e->isAutoRepeat()) Form_KeyUp(ui::VirtualKeyCode(e), ui::ShiftMask(e->modifiers()));
}

void frmQuickView::closeEvent(QCloseEvent* e) {
  if (!unloaded_) {
    unloaded_ = true;
    Form_Unload();
  }
  QDialog::closeEvent(e);
}

void frmQuickView::Form_Activate() {
  Guard("frmQuickView.Form_Activate", [&] {
    bActivated = true;
    ui::SetScreenMousePointer(ui::vbDefault);
  });
}

void frmQuickView::Form_Resize() {
  Guard("frmQuickView.Form_Resize", [&] {
    // The user's sizes only: the window may be active before the window manager has framed it,
    // and the size it is given while it is framed where Entry placed it is nobody's choice.
    if (!bActivated || ui::PlacementPending(*this)) return;
    SetRegistry(kSection, "Width", qRound(WidthTwips()));
    SetRegistry(kSection, "Height", qRound(HeightTwips()));
  });
}

void frmQuickView::Form_Unload() {
  Guard("frmQuickView.Form_Unload", [&] {
    bActivated = false;
    SetRegistry(kSection, "Left", qRound(ui::PixelsToTwipsX(pos().x())));
    SetRegistry(kSection, "Top", qRound(ui::PixelsToTwipsY(pos().y())));
  });
}

void frmQuickView::Form_KeyUp(int, int) {
  Guard("frmQuickView.Form_KeyUp", [&] { Unload(); });
}

void frmQuickView::imgXQuickView_Click() {
  Guard("frmQuickView.imgXQuickView_Click", [&] { Unload(); });
}

void frmQuickView::ImgXQuickView_MouseMove(int, int, double, double) {
  Guard("frmQuickView.ImgXQuickView_MouseMove", [&] {
    const double seconds = modRegistry::GetLong("Tooltip", "Delay Thumbs", 2);
    if (!(seconds >= 0) || !SharedTooltip || SharedTooltip->HwndParentControl() == imgXQuickView->hWnd()) return;
    const int delayMs = int(std::min(seconds * 1000.0, double(INT32_MAX)));
    SharedTooltip->SetHwndParentControl(imgXQuickView);
    SharedTooltip->SetTitle(imgXQuickView->ImageInfo().SourceFileName());
    // The file the picture came from; callers open files of CurrentDirectory, but the tooltip
    // describes the shown file wherever it lies.
    SharedTooltip->SetText(modEXIF::EXIFToolTip(imgXQuickView->ImageInfo().SourceFilePath()));
    SharedTooltip->Create(false, delayMs, kTooltipVisibleMs);
  });
}
