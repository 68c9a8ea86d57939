#include "viewedit/frmSlideShow.h"

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QtConcurrent/QtConcurrentRun>
#include <chrono>
#include <future>
#include <memory>

#include "platform/imaging/Codec.h"
#include "platform/imaging/ImageObject.h"
#include "platform/imaging/ImageView.h"
#include "platform/os/ThreadPriority.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/SteadyView.h"
#include "platform/ui/Twips.h"
#include "platform/ui/UiService.h"
#include "shell/EventStep.h"
#include "shell/IgnoreErrors.h"
#include "shell/modRegistry.h"
#include "shell/modViewsValidImage.h"

namespace {

constexpr int kRetryMs = 60;
constexpr int kBufferMs = 60;
constexpr int kKeyF12 = ui::vbKeyF1 + 11;

// The keys that move the playlist: Page Up to the arrows, digits, letters, keypad digits.
bool IsNavigationKey(int k) {
  return (k >= 33 && k <= 40) || (k >= 48 && k <= 57) || (k >= 65 && k <= 90) || (k >= 96 && k <= 105);
}

// The picture as the show puts it on a screen of `screen` device pixels: a picture larger than
// the screen is decoded at the reduction that still covers it and brought to the size it is
// shown at, so that the change of slide is a copy and the paint a plain blit; a smaller one is
// kept whole (the view enlarges it).
QImage DecodeForScreen(const QString& path, const QSize& screen) {
  if (screen.isEmpty()) return imaging::DecodeJpegFile(path);
  QImage img = imaging::DecodeJpegFileToCover(path, screen.width(), screen.height());
  if (img.isNull()) return img;
  const double s = std::min(double(screen.width()) / img.width(), double(screen.height()) / img.height());
  if (s < 1.0) {
    const QSize fit(std::max(1, int(std::lround(img.width() * s))), std::max(1, int(std::lround(img.height() * s))));
    img = img.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  return img;
}

// The buffer's decode on a worker, below the user-interface thread: the picture for `screen`,
// null when the file does not decode.
QImage DecodeOnWorker(const QString& path, const QSize& screen) {
  os::LowerThisThread();
  try {
    return DecodeForScreen(path, screen);
  } catch (...) {
    return QImage();
  }
}

// The reduction (1, 2, 4 or 8) at which a file still covers a screen of `screen` device pixels;
// 1 when it cannot be measured (its load then says why).
int ScreenReduction(const QString& path, const QSize& screen) {
  if (screen.isEmpty()) return 1;
  try {
    const imaging::HeaderInfo h = imaging::ProbeJpegFile(path, false);
    return imaging::ReductionToCover(h.shownWidth(), h.shownHeight(), screen.width(), screen.height());
  } catch (const imaging::ImagingError&) {
    return 1;
  }
}

int BinaryInteger(const char* name) {
  return GetRegistry("SlideShow", name, 0, "BinaryInteger").toInt();
}

}  // namespace

struct frmSlideShow::FillResult {
  quint64 generation = 0;
  int index = -1;
  QString path;
  QSize screen;
  QImage picture;
  bool ok = false;
};

frmSlideShow::frmSlideShow() {
  lstSlideShow = new ui::SteadyView<QListWidget>(this);
  lstSlideShow->setGeometry(ui::TwipsRect(960, 120, 2292, 1005));
  QPalette lp = lstSlideShow->palette();
  lp.setColor(QPalette::Base, Qt::white);
  lstSlideShow->setPalette(lp);
  lstSlideShow->setSelectionMode(QAbstractItemView::SingleSelection);
  lstSlideShow->installEventFilter(this);
  imgXSlideShow = new imaging::ImageView(this);
  imgXSlideShow->SetBackColor(0);
  imgXSlideShow->SetBorderStyle(0);
  imgXSlideShow->SetMouseIcon(TransparentPointer());
  imgXSlideShow->installEventFilter(this);
  // The playlist is only the keyboard's target: the picture covers it.
  imgXSlideShow->raise();
  connect(imgXSlideShow, &imaging::ImageView::Click, this, [this] { imgXSlideShow_Click(); });
  connect(
      imgXSlideShow, &imaging::ImageView::Progress, this,
      [this](int percent, const QString& task, bool& cancel) { imgXSlideShow_Progress(percent, task, cancel); },
      Qt::DirectConnection);
  fillWatcher_ = new QFutureWatcher<FillResult>(this);
  connect(fillWatcher_, &QFutureWatcher<FillResult>::finished, this, [this] { FillFinished(); });
  const ShowTimerFactory make = TimerFactory ? TimerFactory : ShowTimerFactory(&MakeQtShowTimer);
  tmrSlideShow = make(this);
  tmrBuffer = make(this);
  tmrSlideShow->Timer = [this] { tmrSlideShow_Timer(); };
  tmrBuffer->Timer = [this] { tmrBuffer_Timer(); };
}

frmSlideShow::~frmSlideShow() {
  // A fill still running finishes on its thread; its result is dropped with the watcher.
  ++fillGeneration_;
  tmrSlideShow.reset();
  tmrBuffer.reset();
}

void frmSlideShow::ShowModal() {
  ShowOnce("frmSlideShow.ShowModal", "frmSlideShow.Form_Unload", [](frmSlideShow& f) { f.Form_Load(); });
}

// ---------------------------------------------------------------------------------------------
// Start

void frmSlideShow::Form_Load() {
  Guard("frmSlideShow.Form_Load", [&] {
    bCancelLoad = bLoading = bPlaying = false;
    iScreenWidth = iScreenHeight = 0;
    tmrSlideShow->SetEnabled(false);
    tmrBuffer->SetEnabled(false);
    tmrBuffer->SetInterval(kBufferMs);

    iScreenWidth = geometry().width();
    iScreenHeight = geometry().height();
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    SetPointer(ui::vbCustom);

    imaging::ImageView* v = imgXSlideShow;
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
    v->SetProgressEvents(true);
    v->SetDisplayOption('E', 1);
    v->SetDisplayOption('F', 1);
    v->SetUndoLevels(0);
    v->setGeometry(0, 0, iScreenWidth, iScreenHeight);

    objBuffer = std::make_unique<imaging::ImageObject>();
    bCancelLoad = bLoading = false;

    QStringList names;
    for (int i = 1; i < SelectedFiles.size(); ++i) names << SelectedFiles[i].FileName;
    if (BinaryInteger("Reverse") != 0) std::reverse(names.begin(), names.end());
    lstSlideShow->addItems(names);
    lstSlideShow->setFocus();
    // Nothing selected: a black screen that Esc, F12 or a click closes.
    if (names.isEmpty()) return;

    SetCurrent(0);
    bPlaying = true;
    if (PlayFrom(0)) tmrSlideShow->SetEnabled(true);
  });
}

bool frmSlideShow::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) Form_Activate();
  return ScreenWindow::event(e);
}

void frmSlideShow::Form_Activate() {
  Guard("frmSlideShow.Form_Activate", [&] { ui::SetScreenMousePointer(ui::vbDefault); });
}

void frmSlideShow::Form_Unload() {
  // The buffer goes with the window; a fill still running is dropped when it completes.
  ++fillGeneration_;
  fillRunning_ = false;
  if (tmrSlideShow) tmrSlideShow->SetEnabled(false);
  if (tmrBuffer) tmrBuffer->SetEnabled(false);
}

// ---------------------------------------------------------------------------------------------
// The playlist

int frmSlideShow::Current() const { return lstSlideShow->currentRow(); }

void frmSlideShow::SetCurrent(int index) { lstSlideShow->setCurrentRow(index); }

QString frmSlideShow::ItemPath(int index) const {
  const QListWidgetItem* it = lstSlideShow->item(index);
  return it ? CurrentDirectory + it->text() : QString();
}

bool frmSlideShow::CheckItem(int index) {
  if (index < 0 || bad_.contains(index)) return false;
  bool ok = false;
  inMessage_ = true;
  IgnoreErrors([&] { ok = modViews::ValidImage(ItemPath(index), false); });
  inMessage_ = false;
  if (!ok) bad_.insert(index);
  return ok;
}

void frmSlideShow::MarkUndecodable(int index) {
  undecodable_.remove(index);
  if (bad_.contains(index)) return;
  bad_.insert(index);
  inMessage_ = true;
  IgnoreErrors([&] { modViews::UnreadableImage(ItemPath(index), false); });
  inMessage_ = false;
}

void frmSlideShow::SkipCurrent() {
  if (bad_.size() >= lstSlideShow->count()) {
    // No file of the list can be shown: the show is over.
    tmrSlideShow->SetEnabled(false);
    Unload();
    return;
  }
  const int c = Current();
  SetCurrent(c + 1 >= lstSlideShow->count() ? 0 : c + 1);
  // The next item is decoded at once and shown at the next short tick.
  tmrSlideShow->SetInterval(kRetryMs);
  tmrBuffer->SetEnabled(false);
  StartFill();
}

// ---------------------------------------------------------------------------------------------
// Showing the current item

void frmSlideShow::LoadSlideShow() {
  Guard("frmSlideShow.LoadSlideShow", [&] {
    if (bLoading) {
      // A key released while a paused load runs: the item it chose is loaded when that ends.
      if (!bPlaying) reloadWanted_ = true;
      return;
    }
    if (Unloading()) return;
    bCancelLoad = false;
    reloadWanted_ = false;
    const int index = Current();
    if (index < 0) return;
    const QString path = ItemPath(index);
    if (!CheckItem(index)) {
      if (bPlaying) SkipCurrent();
      return;
    }
    if (bPlaying) {
      if (objBuffer->IsEmpty()) {
        if (undecodable_.contains(index)) {
          MarkUndecodable(index);
          SkipCurrent();
          return;
        }
        // Not decoded yet: try again at the next short tick.
        tmrSlideShow->SetInterval(kRetryMs);
        if (!tmrBuffer->Enabled() && !(fillRunning_ && fillIndex_ == index)) StartFill();
        return;
      }
      int interval = 0;
      IgnoreErrors([&] { interval = int(std::clamp(modRegistry::GetLong("SlideShow", "Delay", 2), 0.0, 2147483.0)) * 1000; });
      tmrSlideShow->SetInterval(interval == 0 ? kRetryMs : interval);
      bLoading = true;
      IgnoreErrors([&] {
        imgXSlideShow->Eraser().ClearImage(imaging::kNoUndo);
        imgXSlideShow->Loader().LoadFromImage(*objBuffer, 0, imaging::kNoUndo);
        objBuffer->Eraser().ClearImage(imaging::kNoUndo);
      });
      SetCurrent(index + 1 >= lstSlideShow->count() ? 0 : index + 1);
      tmrBuffer->SetEnabled(true);
    } else {
      bLoading = true;
      IgnoreErrors([&] { imgXSlideShow->Eraser().ClearImage(imaging::kNoUndo); });
      int rate = 0;
      IgnoreErrors([&] { rate = int(modRegistry::GetLong("Image", "Image Pre-Load Rate", 0)); });
      bool undecodable = false;
      auto load = [&](auto&& body) {
        try {
          body();
        } catch (const imaging::ImagingError& e) {
          // A cancelled load is no fault of the file.
          if (e.Description().toLower() != QLatin1String(imaging::kFileReadError)) undecodable = true;
        } catch (...) {
        }
      };
      if (rate != 0 && !Unloading()) {
        load([&] {
          imgXSlideShow->SetProgressEvents(true);
          imgXSlideShow->Loader().LoadFileReduced(path, rate, imaging::kNoUndo);
        });
      }
      if (!bCancelLoad && !Unloading() && !undecodable) {
        load([&] {
          imgXSlideShow->SetProgressEvents(true);
          // No larger than the screen shows it.
          const int scale = ScreenReduction(path, imgXSlideShow->size() * imgXSlideShow->devicePixelRatioF());
          if (scale > 1) imgXSlideShow->Loader().LoadFileReduced(path, scale, imaging::kNoUndo);
          else imgXSlideShow->Loader().LoadFile(path, 0, imaging::kNoUndo);
        });
      }
      if (undecodable && !Unloading()) {
        bLoading = false;
        MarkUndecodable(index);
      }
    }
    bLoading = false;
    if (reloadWanted_ && !bPlaying && !Unloading()) {
      reloadWanted_ = false;
      IgnoreErrors([&] { imgXSlideShow->Eraser().ClearImage(imaging::kNoUndo); });
      LoadSlideShow();
    }
  });
}

// ---------------------------------------------------------------------------------------------
// The buffer

bool frmSlideShow::PlayFrom(int index) {
  // Keys are answered while the picture decodes: after a close, a pause that comes before it is
  // shown (the show then waits, paused, on its black screen) or a resume that overtook this one,
  // it is not shown here.
  if (CheckItem(index) && !FillBufferNow(index)) return false;
  if (!bPlaying) return false;
  LoadSlideShow();
  return !Unloading();
}

bool frmSlideShow::FillBufferNow(int index) {
  const quint64 generation = ++fillGeneration_;
  // The buffer is filled here for the item about to be shown: no fill for another may start.
  tmrBuffer->SetEnabled(false);
  const QString path = ItemPath(index);
  const QSize screen = imgXSlideShow->size() * imgXSlideShow->devicePixelRatioF();
  // The picture decodes on a worker like every later one, while the show's events run: the black
  // screen is up at once (modal over the main window, which takes no input meanwhile), and a
  // key or a click is answered during the decode of a large photograph. A close leaves the decode
  // to end on its worker, its picture dropped.
  if (!isVisible()) show();
  auto decoded = std::make_shared<std::promise<QImage>>();
  std::future<QImage> picture = decoded->get_future();
  os::WorkerPool().start([decoded, path, screen] {
    if (DecodeHookForTesting) DecodeHookForTesting();
    decoded->set_value(DecodeOnWorker(path, screen));
  });
  fillIndex_ = index;
  fillRunning_ = true;
  EventStep events;
  const pipeline::WhileWaiting waiting = events.Waiting();
  for (;;) {
    (void)waiting();
    if (Unloading() || generation != fillGeneration_) return false;
    if (picture.wait_for(std::chrono::milliseconds(pipeline::kWaitSliceMs)) == std::future_status::ready) break;
  }
  fillRunning_ = false;
  const QImage img = picture.get();
  if (img.isNull() || !IgnoreErrors([&] { objBuffer->Loader().LoadDecoded(img, path, imaging::kNoUndo); }))
    undecodable_.insert(index);
  return true;
}

void frmSlideShow::StartFill() {
  const int index = Current();
  if (index < 0 || Unloading()) return;
  FillResult job;
  job.generation = ++fillGeneration_;
  job.index = index;
  job.path = ItemPath(index);
  job.screen = imgXSlideShow->size() * imgXSlideShow->devicePixelRatioF();
  fillIndex_ = index;
  fillRunning_ = true;
  IgnoreErrors([&] { objBuffer->Eraser().ClearImage(imaging::kNoUndo); });
  fillWatcher_->setFuture(QtConcurrent::run(&os::WorkerPool(), [job]() mutable {
    job.picture = DecodeOnWorker(job.path, job.screen);
    job.ok = !job.picture.isNull();
    return job;
  }));
}

void frmSlideShow::FillFinished() {
  const FillResult r = fillWatcher_->future().result();
  // A fill overtaken by another, or finished after the window closed, is dropped.
  if (r.generation != fillGeneration_ || Unloading()) return;
  fillRunning_ = false;
  if (!r.ok) {
    undecodable_.insert(r.index);
    return;
  }
  if (!IgnoreErrors([&] { objBuffer->Loader().LoadDecoded(r.picture, r.path, imaging::kNoUndo); }))
    undecodable_.insert(r.index);
}

void frmSlideShow::tmrBuffer_Timer() {
  Guard("frmSlideShow.tmrBuffer_Timer", [&] {
    tmrBuffer->SetEnabled(false);
    if (inMessage_ || Unloading()) return;
    IgnoreErrors([&] { StartFill(); });
  });
}

// ---------------------------------------------------------------------------------------------
// The next slide

void frmSlideShow::tmrSlideShow_Timer() {
  Guard("frmSlideShow.tmrSlideShow_Timer", [&] {
    // A tick while a message of the show is open is dropped: messages never stack.
    if (inMessage_ || Unloading()) return;
    if (Current() == 0) {
      const bool beep = BinaryInteger("Beep At End") == 1;
      if (BinaryInteger("Repeat") == 0) {
        if (beep) ui::Ui().Beep();
        tmrSlideShow->SetEnabled(false);
        Unload();
        return;
      }
      if (beep) ui::Ui().Beep();
    }
    LoadSlideShow();
  });
}

// ---------------------------------------------------------------------------------------------
// Keys and clicks

void frmSlideShow::ForwardToPlaylist(QKeyEvent* e) {
  forwarding_ = true;
  if (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right) {
    // A list box steps one item back on Left and one on on Right, as on Up and Down; Qt's list,
    // a single column, would look for an item beside the current one and find none.
    QKeyEvent step(e->type(), e->key() == Qt::Key_Left ? Qt::Key_Up : Qt::Key_Down, e->modifiers(), e->text(),
                   e->isAutoRepeat(), ushort(e->count()));
    QCoreApplication::sendEvent(lstSlideShow, &step);
  } else {
    QCoreApplication::sendEvent(lstSlideShow, e);
  }
  forwarding_ = false;
}

bool frmSlideShow::eventFilter(QObject* watched, QEvent* e) {
  // Key preview: the window sees every key before the playlist or the picture does, and hands
  // the playlist only the keys that move it.
  if (forwarding_) return false;
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    int code = ui::VirtualKeyCode(k);
    Form_KeyDown(code, ui::ShiftMask(k->modifiers()));
    if (code != 0 && IsNavigationKey(code) && !Unloading()) ForwardToPlaylist(k);
    return true;
  }
  if (e->type() == QEvent::KeyRelease) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (!k->isAutoRepeat()) Form_KeyUp(ui::VirtualKeyCode(k), ui::ShiftMask(k->modifiers()));
    return true;
  }
  return ScreenWindow::eventFilter(watched, e);
}

void frmSlideShow::keyPressEvent(QKeyEvent* event) {
  event->accept();
  // A key the playlist left alone comes on to its parent: the window has seen it already.
  if (forwarding_) return;
  int code = ui::VirtualKeyCode(event);
  Form_KeyDown(code, ui::ShiftMask(event->modifiers()));
  if (code != 0 && IsNavigationKey(code) && !Unloading()) ForwardToPlaylist(event);
}

void frmSlideShow::keyReleaseEvent(QKeyEvent* event) {
  event->accept();
  if (!event->isAutoRepeat()) Form_KeyUp(ui::VirtualKeyCode(event), ui::ShiftMask(event->modifiers()));
}

void frmSlideShow::Form_KeyDown(int& KeyCode, int) {
  Guard("frmSlideShow.Form_KeyDown", [&] {
    if (KeyCode == ui::vbKeyShift || KeyCode == ui::vbKeyControl) return;
    if (IsNavigationKey(KeyCode)) {
      if (bPlaying) KeyCode = 0;
      else bCancelLoad = true;
      return;
    }
    if (KeyCode == ui::vbKeyEscape || KeyCode == kKeyF12) bCancelLoad = true;
  });
}

void frmSlideShow::Form_KeyUp(int KeyCode, int) {
  Guard("frmSlideShow.Form_KeyUp", [&] {
    if (Unloading()) return;
    if (KeyCode == ui::vbKeyEscape || KeyCode == kKeyF12) {
      tmrSlideShow->SetEnabled(false);
      Unload();
      return;
    }
    const int count = lstSlideShow->count();
    if (KeyCode == ui::vbKeySpace && count > 0) {
      if (bPlaying) {
        bPlaying = false;
        tmrSlideShow->SetEnabled(false);
        const int c = Current();
        SetCurrent(c <= 0 ? count - 1 : c - 1);
        SetPointer(ui::vbDefault);
      } else {
        bPlaying = true;
        SetPointer(ui::vbHourglass);
        if (PlayFrom(Current())) {
          SetPointer(ui::vbCustom);
          tmrSlideShow->SetEnabled(true);
        }
      }
    } else if (IsNavigationKey(KeyCode) && !bPlaying && count > 0) {
      IgnoreErrors([&] { imgXSlideShow->Eraser().ClearImage(imaging::kNoUndo); });
      LoadSlideShow();
    }
    if (!Unloading()) IgnoreErrors([&] { lstSlideShow->setFocus(); });
  });
}

void frmSlideShow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Form_Click();
}

void frmSlideShow::Form_Click() {
  Guard("frmSlideShow.Form_Click", [&] {
    tmrSlideShow->SetEnabled(false);
    bCancelLoad = true;
    Unload();
  });
}

void frmSlideShow::imgXSlideShow_Click() {
  Guard("frmSlideShow.imgXSlideShow_Click", [&] {
    tmrSlideShow->SetEnabled(false);
    bCancelLoad = true;
    Unload();
  });
}

void frmSlideShow::imgXSlideShow_Progress(int, const QString&, bool& Cancel) {
  Guard("frmSlideShow.imgXSlideShow_Progress", [&] {
    if (bCancelLoad) Cancel = true;
    DoEvents();
  });
}

void frmSlideShow::SetPointer(int code) {
  switch (code) {
    case ui::vbCustom: setCursor(TransparentPointer()); break;
    case ui::vbHourglass: setCursor(Qt::WaitCursor); break;
    default: unsetCursor(); break;
  }
  imgXSlideShow->SetMousePointer(code == ui::vbDefault ? 0 : ui::vbCustom);
  if (code == ui::vbHourglass) imgXSlideShow->SetMouseIcon(QCursor(Qt::WaitCursor));
  else imgXSlideShow->SetMouseIcon(TransparentPointer());
}
