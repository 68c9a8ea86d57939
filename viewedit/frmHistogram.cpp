#include "viewedit/frmHistogram.h"

#include <QEvent>
#include <QPointer>
#include <QSizeGrip>
#include <QWindow>
#include <array>
#include <optional>

#include "platform/imaging/ImageView.h"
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
}  // namespace

frmHistogram* frmHistogram::Form() {
  if (!g_histogram) {
    g_histogram = new frmHistogram();
    g_histogram->Form_Load();
  }
  return g_histogram;
}

bool frmHistogram::IsLoaded() { return g_histogram; }

void frmHistogram::Unload() {
  frmHistogram* f = g_histogram;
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
}

void frmHistogram::Form_Load() {
  Guard("frmHistogram.Form_Load", [&] {
    bHistogramActive = false;
    bChartDragging = false;
    setGeometry(ReadFloatingPlacement("Histogram", Floating::Histogram, kDesignWidth, kDesignHeight));
    chtHistogram->setGeometry(0, 0, width(), height());
    LoadHistogram();
  });
}

void frmHistogram::LoadHistogram() {
  Guard("frmHistogram.LoadHistogram", [&] {
    chtHistogram->setVisible(false);
    chtHistogram->SetChartRowCount(256);
    frmEdit* edit = frmEdit::Form();
    std::optional<std::array<int64_t, 256>> counts;
    for (int c = 0; c <= 2; ++c) {
      // A channel that cannot be counted shows the counts of the one before it.
      IgnoreErrors([&] {
        if (!edit) RaiseError(errObjectVariable);
        counts = edit->ImgXEdit->Utilities().ComputeHistogram(edit->ImgXEdit->CurrentImage(), c);
      });
      chtHistogram->SetChartColumn(c + 1);
      if (!counts) RaiseError(errSubscript);
      for (int i = 0; i <= 255; ++i) {
        chtHistogram->SetChartRow(i + 1);
        chtHistogram->SetChartRowLabel(" " + QString::number(i));
        chtHistogram->SetChartData(QString::number((*counts)[size_t(i)]));
      }
    }
    chtHistogram->Refresh();
    chtHistogram->setVisible(true);
  });
}

bool frmHistogram::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) Form_Activate();
  return QWidget::event(e);
}

void frmHistogram::Form_Activate() {
  Guard("frmHistogram.Form_Activate", [&] {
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
    grip->raise();
  }
  Form_Resize();
}

void frmHistogram::Form_Resize() {
  Guard("frmHistogram.Form_Resize", [&] {
    if (!bHistogramActive) return;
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
      bChartDragging = false;
    }
    if (ownDrag_) {
      if (Button != 0) move(dragWindow_ + (ui::GetCursorPos() - dragPointer_));
      else ownDrag_ = false;
    }
    SetRegistry("Histogram", "Left", RoundToLong(x() * ui::TwipsPerPixelX()));
    SetRegistry("Histogram", "Top", RoundToLong(y() * ui::TwipsPerPixelY()));
  });
}
