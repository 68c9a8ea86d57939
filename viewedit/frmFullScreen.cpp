#include "viewedit/frmFullScreen.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <optional>

#include "platform/imaging/Codec.h"
#include "platform/imaging/DecodeAhead.h"
#include "platform/imaging/ImageView.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/Pointer.h"
#include "shell/IgnoreErrors.h"
#include "shell/modRegistry.h"
#include "shell/modViewsValidImage.h"

namespace {
constexpr int kKeyF12 = ui::vbKeyF1 + 11;
}  // namespace

frmFullScreen::frmFullScreen() {
  setCursor(TransparentPointer());
  imgXFull = new imaging::ImageView(this);
  imgXFull->SetBackColor(0);
  imgXFull->SetBorderStyle(0);
  imgXFull->SetMouseIcon(TransparentPointer());
  connect(imgXFull, &imaging::ImageView::Click, this, [this] { imgXFull_Click(); });
  connect(
      imgXFull, &imaging::ImageView::Progress, this,
      [this](int percent, const QString& task, bool& cancel) { imgXFull_Progress(percent, task, cancel); },
      Qt::DirectConnection);
}

void frmFullScreen::Entry(const QString& sFilename, imaging::ImageObject* imgXPass) {
  ShowOnce("frmFullScreen.Entry", "frmFullScreen.Form_Unload", [&](frmFullScreen& f) {
    Guard("frmFullScreen.Entry", [&] {
      f.bCancelLoad = false;
      f.iScreenWidth = f.iScreenHeight = 0;
      f.sImagePath.clear();
      const QSize screen = f.geometry().size();
      f.iScreenWidth = screen.width();
      f.iScreenHeight = screen.height();
      QPalette p = f.palette();
      p.setColor(QPalette::Window, Qt::black);
      f.setPalette(p);

      imaging::ImageView* v = f.imgXFull;
      v->setVisible(true);
      v->SetMousePointer(ui::vbCustom);
      v->SetBackColor(0);
      v->SetBorderStyle(0);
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
      v->setGeometry(0, 0, f.iScreenWidth, f.iScreenHeight);
      v->setFocus();

      f.sImagePath = sFilename;
      if (sFilename.isEmpty() && imgXPass) v->Loader().LoadFromImage(*imgXPass, 0, imaging::kNoUndo);
    });
  });
}

bool frmFullScreen::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) Form_Activate();
  return ScreenWindow::event(e);
}

void frmFullScreen::Form_Activate() {
  Guard("frmFullScreen.Form_Activate", [&] {
    LoadOnActivation();
    ui::SetScreenMousePointer(ui::vbDefault);
    setCursor(TransparentPointer());
  });
}

void frmFullScreen::LoadOnActivation() {
  // Once per opening: a file that failed (its message shown) is not tried again each time the
  // window comes back to the front after that message.
  if (!imgXFull->IsEmpty() || loadTried_ || sImagePath.isEmpty()) return;
  loadTried_ = true;
  loading_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{loading_};
  // Every failure from here on (a refused file, a cancelled load) leaves what the view holds.
  IgnoreErrors([&] { imgXFull->SetProgressEvents(true); });
  bool valid = false;
  IgnoreErrors([&] { valid = modViews::ValidImage(sImagePath, false); });
  if (!valid) return;
  int rate = 0;
  IgnoreErrors([&] { rate = int(modRegistry::GetLong("Image", "Image Pre-Load Rate", 0)); });
  // The whole picture as this screen can show it: the view fits it to the screen and offers no
  // zoom, so a picture larger than the screen is decoded at the largest reduction that still
  // covers the screen's device pixels, with the same progress and cancel; the result on the
  // screen is the same, sooner and in less memory.
  int scale = 1;
  IgnoreErrors([&] {
    int w = 0, h = 0, kind = 0;
    imgXFull->CurrentImage().Utilities().GetImageInfo(sImagePath, w, h, kind);
    const QSize device = imgXFull->size() * imgXFull->devicePixelRatioF();
    scale = imaging::ReductionToCover(w, h, device.width(), device.height());
  });
  // With a reduced picture first, the whole picture decodes on a worker thread meanwhile, so it
  // is ready about when it would have started; a close or a cancel before it is taken drops it.
  std::optional<imaging::DecodeAhead> ahead;
  if (rate != 0 && !Unloading()) {
    IgnoreErrors([&] { ahead.emplace(sImagePath, scale); });
    IgnoreErrors([&] {
      if (LoadHook) LoadHook(sImagePath, rate);
      imgXFull->Loader().LoadFileReduced(sImagePath, rate, imaging::kNoUndo);
    });
  }
  // Nothing more is loaded for a window that has been closed meanwhile.
  if (Unloading()) return;
  QString failure;
  IgnoreErrors([&] {
    if (LoadHook) LoadHook(sImagePath, scale);
    try {
      if (ahead) imgXFull->Loader().LoadAhead(*ahead, imaging::kNoUndo);
      else if (scale > 1) imgXFull->Loader().LoadFileReduced(sImagePath, scale, imaging::kNoUndo);
      else imgXFull->Loader().LoadFile(sImagePath, 0, imaging::kNoUndo);
    } catch (const imaging::ImagingError& e) {
      failure = e.Description();
    }
  });
  // A picture that does not fit in memory is said to be so (the screen would stay black).
  if (imaging::IsMemoryFailure(failure) && !Unloading())
    IgnoreErrors([&] { modViews::UnreadableImage(sImagePath, false, failure); });
}

void frmFullScreen::keyPressEvent(QKeyEvent* event) {
  event->accept();
  Form_KeyDown(ui::VirtualKeyCode(event), ui::ShiftMask(event->modifiers()));
}

void frmFullScreen::keyReleaseEvent(QKeyEvent* event) {
  event->accept();
  if (!event->isAutoRepeat()) Form_KeyUp(ui::VirtualKeyCode(event), ui::ShiftMask(event->modifiers()));
}

void frmFullScreen::mouseReleaseEvent(QMouseEvent* event) {
  // A click on the window beside the view.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Form_Click();
}

void frmFullScreen::Form_KeyDown(int KeyCode, int) {
  Guard("frmFullScreen.Form_KeyDown", [&] {
    if (KeyCode == ui::vbKeyEscape || KeyCode == kKeyF12) bCancelLoad = true;
  });
}

void frmFullScreen::Form_KeyUp(int KeyCode, int) {
  Guard("frmFullScreen.Form_KeyUp", [&] {
    if (KeyCode == ui::vbKeyEscape || KeyCode == kKeyF12) Unload();
  });
}

void frmFullScreen::Form_Click() {
  Guard("frmFullScreen.Form_Click", [&] { Unload(); });
}

void frmFullScreen::imgXFull_Click() {
  Guard("frmFullScreen.imgXFull_Click", [&] {
    bCancelLoad = true;
    Unload();
  });
}

void frmFullScreen::imgXFull_Progress(int, const QString&, bool& Cancel) {
  Guard("frmFullScreen.imgXFull_Progress", [&] {
    if (bCancelLoad) Cancel = true;
    DoEvents();
  });
}
