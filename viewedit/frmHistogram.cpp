/*
 * Charts the level counts of the editor's picture in one floating window, with the counting done
 * on the worker pool and the chart filled from the window's own handlers. LoadHistogram raises a
 * shared request number, then either starts a count or, with one still running, notes that another
 * must follow. CountFinished compares the number its count was started for with the current one,
 * and fills the chart, starts the newer count or does nothing. At most one count is therefore
 * under way for the window. Sizes are stored only after the first activation, so placing the
 * window while it loads writes nothing back.
 */
#include "viewedit/frmHistogram.h"

#include <QEvent>
#include <QFutureWatcher>
#include <QPointer>
#include <QSizeGrip>
#include <QWindow>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "platform/imaging/ImageView.h"
#include "platform/imaging/WorkerHook.h"
#include "platform/os/ThreadPriority.h"
#include "platform/ui/Chart.h"
#include "platform/ui/CursorPosition.h"
#include "platform/ui/Owner.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Twips.h"
#include "shell/IgnoreErrors.h"
#include "shell/RuntimeError.h"
#include "shell/Rounding.h"
#include "shell/modRegistry.h"
#include "viewedit/frmEdit.h"
#include "viewedit/FloatingPlacement.h"

namespace {
QPointer<frmHistogram> g_histogram;

// The editor's picture as 32-bit pixels, or a null picture when there is none.
QImage EditorPicture() {
  QImage picture;
  IgnoreErrors([&] {
    if (frmEdit* edit = frmEdit::Form()) picture = edit->ImgXEdit->CurrentImage().Picture();
  });
  // Any other pixel format is treated like no picture at all, so the callers go on to
  // Fill(nullptr).
  if (!picture.isNull() && picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32)
    return QImage();
  return picture;
}
}  // namespace

frmHistogram* frmHistogram::Form() {
  if (!g_histogram) {
    // The pointer is set before Form_Load runs, so a call of Form() made during loading gets this
    // window and not a second one.
    g_histogram = new frmHistogram();
    g_histogram->Form_Load();
  }
  return g_histogram;
}

bool frmHistogram::IsLoaded() { return g_histogram; }

bool frmHistogram::Counting() const { return running_ || restart_; }

void frmHistogram::Unload() {
  frmHistogram* f = g_histogram;
  // Cleared before the delete, so IsLoaded() is already false while the window is being destroyed.
  g_histogram = nullptr;
  delete f;
}

frmHistogram::frmHistogram()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setWindowTitle(QStringLiteral("Histogram"));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);
  setAutoFillBackground(true);
  chtHistogram = new ui::Chart(this);
  chtHistogram->SetChartColumnCount(3);
  chtHistogram->hide();
  // The frame of a borderless window: a grip in the corner sizes it.
  auto* grip = new QSizeGrip(this);
  grip->resize(grip->sizeHint());
  grip->setObjectName(QStringLiteral("grip"));
  connect(chtHistogram, &ui::Chart::MouseDown, this, &frmHistogram::chtHistogram_MouseDown);
  connect(chtHistogram, &ui::Chart::MouseMove, this, &frmHistogram::chtHistogram_MouseMove);
  wanted_ = std::make_shared<std::atomic<int>>(0);
  counting_ = new QFutureWatcher<Levels>(this);
  connect(counting_, &QFutureWatcher<Levels>::finished, this, &frmHistogram::CountFinished);
}

frmHistogram::~frmHistogram() {
  // A count still running gives up; its result goes nowhere (the watcher goes with the window).
  ++*wanted_;
}

void frmHistogram::Form_Load() {
  Guard("frmHistogram.Form_Load", [&] {
    bHistogramActive = false;
    bChartDragging = false;
    setGeometry(ReadFloatingPlacement("Histogram", Floating::Histogram, kDesignWidth, kDesignHeight));
    // Form_Resize returns early until the first activation, so the chart gets its first size here.
    chtHistogram->setGeometry(0, 0, width(), height());
    LoadHistogram();
  });
}

void frmHistogram::LoadHistogram() {
  Guard("frmHistogram.LoadHistogram", [&] {
    // Whatever is counting now is of an older picture.
    ++*wanted_;
    // An earlier restart must not survive this request: with no picture left, the running count
    // should end without another following it.
    restart_ = false;
    const QImage picture = EditorPicture();
    if (picture.isNull()) {
      Fill(nullptr);
      return;
    }
    // The newest picture is taken once the count under way has given up.
    if (running_) restart_ = true;
    else StartCount(picture);
  });
}

void frmHistogram::StartCount(const QImage& picture) {
  running_ = true;
  // The worker compares against a copy of this number and holds its own reference to the counter,
  // so it can still check it after the window is gone. Reading members of the window there would
  // not be possible.
  counted_ = wanted_->load();
  const int request = counted_;
  counting_->setFuture(QtConcurrent::run(&os::WorkerPool(), [picture, request, wanted = wanted_]() {
    os::LowerThisThread();
    // Tests hold the count here, to see what the window does meanwhile.
    imaging::RunWorkerHook("count");
    const std::optional<Levels> levels =
        imaging::CountLevels(picture, os::WorkerPool(), [&] { return wanted->load() == request; });
    // A count that yields no result hands back all zeros; CountFinished keeps these off the chart
    // when the request number has moved on.
    return levels.value_or(Levels{});
  }));
}

void frmHistogram::CountFinished() {
  Guard("frmHistogram.LoadHistogram", [&] {
    running_ = false;
    const Levels levels = counting_->future().result();
    // Say request 1 is being counted when two more arrive: wanted_ is 3 and restart_ is set. Here
    // 1 differs from 3, so the result is dropped and one new count starts for request 3; request 2
    // is never counted.
    if (counted_ == wanted_->load()) {
      Fill(&levels);
      return;
    }
    // Overtaken with no restart due means the later request found no picture, and has already
    // dealt with the chart.
    if (!restart_) return;
    restart_ = false;
    const QImage picture = EditorPicture();
    if (picture.isNull()) Fill(nullptr);
    else StartCount(picture);
  });
}

void frmHistogram::Fill(const Levels* levels) {
  chtHistogram->setVisible(false);
  chtHistogram->SetChartRowCount(256);
  for (int c = 0; c <= 2; ++c) {
    chtHistogram->SetChartColumn(c + 1);
    // Raised with the chart already hidden, and leaves before the lines that show it again.
    if (!levels) RaiseError(errSubscript);
    const std::array<int64_t, 256>& counts = (*levels)[size_t(c)];
    for (int i = 0; i <= 255; ++i) {
      // Chart rows and columns start at 1: level 255 of blue (c = 2) goes to row 256, column 3.
      chtHistogram->SetChartRow(i + 1);
      chtHistogram->SetChartRowLabel(" " + QString::number(i));
      chtHistogram->SetChartData(QString::number(counts[size_t(i)]));
    }
  }
  chtHistogram->Refresh();
  chtHistogram->setVisible(true);
}

bool frmHistogram::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) Form_Activate();
  return QWidget::event(e);
}

void frmHistogram::Form_Activate() {
  Guard("frmHistogram.Form_Activate", [&] {
    // Activation passes the focus back to the owner window. A failure here is ignored so that the
    // flag below is still set; without it no size would be stored.
    IgnoreErrors([&] {
      if (QWidget* owner = ui::OwnerWindow(this)) ui::FocusWindow(owner);
    });
    bHistogramActive = true;
    ui::SetScreenMousePointer(0);
  });
}

void frmHistogram::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (QWidget* grip = findChild<QWidget*>(QStringLiteral("grip"))) {
    grip->move(width() - grip->width(), height() - grip->height());
    // The chart fills the whole window, so the grip has to be raised above it to stay reachable.
    grip->raise();
  }
  Form_Resize();
}

void frmHistogram::Form_Resize() {
  Guard("frmHistogram.Form_Resize", [&] {
    if (!bHistogramActive) return;
    // Stored in twips, the unit of the design size: at 15 twips to the pixel, a width of 534
    // pixels is stored as 8010.
    SetRegistry("Histogram", "Width", RoundToLong(width() * ui::TwipsPerPixelX()));
    SetRegistry("Histogram", "Height", RoundToLong(height() * ui::TwipsPerPixelY()));
    chtHistogram->setGeometry(0, 0, width(), height());
  });
}

void frmHistogram::chtHistogram_MouseDown(int, int, double, double) {
  Guard("frmHistogram.chtHistogram_MouseDown", [&] {
    bChartDragging = true;
    dragPointer_ = ui::GetCursorPos();
    dragWindow_ = pos();
  });
}

void frmHistogram::chtHistogram_MouseMove(int Button, int, double, double) {
  Guard("frmHistogram.chtHistogram_MouseMove", [&] {
    if (bChartDragging) {
      // The system moves the window where it can (a window manager); elsewhere it follows the
      // pointer here while the button is held.
      const bool system = windowHandle() && windowHandle()->startSystemMove();
      ownDrag_ = !system;
      // Cleared on the first move after a press, so the system is asked once per drag; later moves
      // rely on ownDrag_ alone.
      bChartDragging = false;
    }
    if (ownDrag_) {
      // Worked out from where the drag began, so rounding or missed moves do not add up: pressed
      // at (500, 300) with the window at (100, 50), a pointer now at (520, 310) puts it at (120,
      // 60).
      if (Button != 0) move(dragWindow_ + (ui::GetCursorPos() - dragPointer_));
      else ownDrag_ = false;
    }
    // Stored on each move that arrives, dragging or not, so the place where a system move left the
    // window is picked up by the next one.
    SetRegistry("Histogram", "Left", RoundToLong(x() * ui::TwipsPerPixelX()));
    SetRegistry("Histogram", "Top", RoundToLong(y() * ui::TwipsPerPixelY()));
  });
}
