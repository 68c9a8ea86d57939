/*
 * Renders a grid through its own print object into a report viewer and shows the result in a
 * window of which at most one is tracked at a time. Entry finds or makes that window, and
 * EntrySteps disables the list window, restores placement and zoom, renders, and shows the window
 * last. From then on the viewer's signals and the window's events drive it: zoom and size are
 * stored as they change, position and window state on closing. Closing, like a failed opening,
 * ends in GiveBackList, which makes the list window usable again. bActivated separates the resizes
 * of opening and closing from those in between, and only the latter are stored.
 */
#include "exiflist/frmPrintList.h"

#include <QCloseEvent>
#include <QEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "exiflist/frmList.h"
#include "platform/ui/Application.h"
#include "platform/grid/GridPrint.h"
#include "platform/grid/SGGrid.h"
#include "platform/print/ReportViewer.h"
#include "platform/ui/ActiveSizer.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/Owner.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/Twips.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/ui/UiService.h"
#include "shell/IgnoreErrors.h"
#include "shell/Rounding.h"
#include "shell/RuntimeError.h"
#include "shell/modForms.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"

namespace {
const QString kSection = QStringLiteral("Print List");
}

frmPrintList::frmPrintList() : QWidget(nullptr, Qt::Window) {
  // No minimize button; an owned window, so no taskbar entry of its own.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(AppTitle() + " - Print List");
  // A starting size only, since EntrySteps places the window again before it is shown. At 15 twips
  // to the pixel this is 659 by 505 pixels.
  resize(ui::TwipsToPixelsX(9885), ui::TwipsToPixelsY(7575));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  ActiveSizerMain = new ui::ActiveSizer(this);
  layout->addWidget(ActiveSizerMain);
  arvPrintPreview = new print::ReportViewer(ActiveSizerMain);
  ActiveSizerMain->addWidget(arvPrintPreview);
  connect(arvPrintPreview, &print::ReportViewer::KeyUp, this,
          [this](int16_t key, int16_t shift) { arvPrintPreview_KeyUp(key, shift); });
  connect(arvPrintPreview, &print::ReportViewer::ZoomChanged, this, [this] { arvPrintPreview_ZoomChanged(); });
}

// ---- Opening ----

void frmPrintList::Entry(grid::SGGrid& sgg) {
  // Held as a guarded pointer because the steps below can run a message box, and with it other
  // events; if the list window is destroyed meanwhile, this turns null and GiveBackList does
  // nothing.
  QPointer<frmList> list(frmList::Form());
  if (!instance_) instance_ = new frmPrintList();
  QPointer<frmPrintList> form(instance_);
  form->list_ = list;
  const bool ok = Guard("frmPrintList.Entry", [&] { form->EntrySteps(sgg); });
  if (ok) return;
  // A preview that failed to open must not leave the list window disabled for good.
  if (form && !form->isVisible()) {
    // Cleared so that a later Form_Unload of this discarded window cannot give the list window
    // back a second time.
    form->list_ = nullptr;
    if (instance_ == form) instance_ = nullptr;
    ui::DestroyWhenIdle(form);
  }
  Guard("frmPrintList.Entry", [&] { GiveBackList(list); });
}

void frmPrintList::EntrySteps(grid::SGGrid& sgg) {
  // Must come before the moves below: Form_Resize stores nothing while this is false, so the
  // provisional sizes do not overwrite the stored ones.
  bActivated = false;
  if (list_) {
    list_->staStatus->SetPanelText("Status", "Print list mode  ");
    list_->setEnabled(false);
  }

  const double sw = ui::ScreenWidthTwips();
  const double sh = ui::ScreenHeightTwips();
  // The first move matters when no size is stored: it gives the frame 90% of the screen so that
  // the inner size can be measured, and that becomes the default frame size of the second move,
  // centred. On a screen 28800 twips wide the frame gets 25920; if the inside then measures 25680,
  // the second move sets that width at left (28800 - 25680) / 2 = 1560. Stored values override the
  // defaults in both moves.
  MoveTwips(GetRegistry(kSection, "Left", 0, "Long").toDouble(), GetRegistry(kSection, "Top", 0, "Long").toDouble(),
            GetRegistry(kSection, "Width", 0.9 * sw, "Long").toDouble(),
            GetRegistry(kSection, "Height", 0.9 * sh, "Long").toDouble());
  const double scaleW = ScaleWidthTwips();
  const double scaleH = ScaleHeightTwips();
  MoveTwips(GetRegistry(kSection, "Left", (sw - scaleW) / 2, "Long").toDouble(),
            GetRegistry(kSection, "Top", (sh - scaleH) / 2, "Long").toDouble(),
            GetRegistry(kSection, "Width", scaleW, "Long").toDouble(),
            GetRegistry(kSection, "Height", scaleH, "Long").toDouble());
  ui::KeepTitleBarOnScreen(*this);
  // Applied after the moves, so that a maximised window already has its normal rectangle to return
  // to.
  SetWindowState(int(GetRegistry(kSection, "Window State", 0, "Long").toDouble()));

  ActiveSizerMain->SizerOptionA = 5;
  arvPrintPreview->SetViewerZoom(RoundToInteger(GetRegistry(kSection, "Zoom", -2, "Long").toDouble()));
  arvPrintPreview->ViewerSwitchA = false;
  arvPrintPreview->ViewerSwitchB = false;
  arvPrintPreview->ViewerSwitchC = false;

  sgg.PrintObject().SetViewer(arvPrintPreview);
  grid::GridPrintObject& printObject = sgg.PrintObject();
  printObject.ValueA = 700;
  printObject.ValueB = 700;
  printObject.ValueC = 400;
  printObject.TitleStyle().Font.setPointSizeF(12);
  printObject.TitleStyle().OptionA = 1;
  printObject.Title = AppTitle() + " - " + sgg.GridCaption();
  printObject.SwitchA = true;
  printObject.SwitchB = true;
  printObject.Render();
  // The page count is known only after a render, so the question follows the first one. Either
  // answer renders again, with FitToPage 1 or 0; a single page skips both.
  if (arvPrintPreview->ViewerPages().Count() > 1) {
    const ui::Answer a = ui::MsgBox(
        "The selection will not fit on one page without being reduced.\r\n"
        "Do you want to fit to one page (some columns may wrap)?",
        ui::Buttons::YesNo, ui::Icon::Question);
    printObject.FitToPage = a == ui::Answer::Yes ? 1 : 0;
    printObject.Render();
  }
  // Detaches the viewer, which is destroyed with this window, from the grid's print object.
  sgg.PrintObject().SetViewer(nullptr);

  if (list_) ui::SetHoldingOwner(this, list_);
  modForms::BeforeShowing(this);
  show();
  raise();
  activateWindow();
}

// Accepts null, for a list window that is gone or was never there. Enabling comes before focusing
// because a disabled window cannot take the focus.
void frmPrintList::GiveBackList(frmList* list) {
  if (!list) return;
  list->setEnabled(true);
  list->staStatus->SetPanelText("Status", "Print image(s) exited  ");
  IgnoreErrors([&] { ui::FocusWindow(list); });
}

// ---- Placement ----

double frmPrintList::LeftTwips() const { return ui::FrameLeftTwips(*this); }
double frmPrintList::TopTwips() const { return ui::FrameTopTwips(*this); }
double frmPrintList::WidthTwips() const { return ui::FrameWidthTwips(*this); }
double frmPrintList::HeightTwips() const { return ui::FrameHeightTwips(*this); }
double frmPrintList::ScaleWidthTwips() const { return ui::ClientWidthTwips(*this); }
double frmPrintList::ScaleHeightTwips() const { return ui::ClientHeightTwips(*this); }

void frmPrintList::MoveTwips(double left, double top, double width, double height) {
  ui::MoveFrameTwips(*this, left, top, width, height);
}

int frmPrintList::WindowState() const { return ui::WindowStateCode(*this); }

void frmPrintList::SetWindowState(int state) { ui::SetWindowStateCode(*this, state); }

// ---- Events ----

bool frmPrintList::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) Form_Activate();
  return QWidget::event(e);
}

void frmPrintList::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  Form_Resize();
}

// Form_Unload runs first, while the window still has the placement it is to store.
void frmPrintList::closeEvent(QCloseEvent* e) {
  Form_Unload();
  e->accept();
  // Closed is gone: the next Entry makes a new window, not this one, which is destroyed once
  // every handler on the stack (the Esc that closed it) has returned.
  if (instance_ == this) instance_ = nullptr;
  ui::DestroyWhenIdle(this);
}

void frmPrintList::Unload() {
  if (instance_) instance_->close();
}

void frmPrintList::arvPrintPreview_KeyUp(int16_t KeyCode, int16_t) {
  Guard("frmPrintList.arvPrintPreview_KeyUp", [&] {
    if (KeyCode == ui::vbKeyEscape) close();
  });
}

void frmPrintList::arvPrintPreview_ZoomChanged() {
  Guard("frmPrintList.arvPrintPreview_ZoomChanged",
        [&] { SetRegistry(kSection, "Zoom", int16_t(arvPrintPreview->ViewerZoom())); });
}

void frmPrintList::Form_Activate() {
  Guard("frmPrintList.Form_Activate", [&] {
    bActivated = true;
    ui::SetScreenMousePointer(ui::vbDefault);
  });
}

void frmPrintList::Form_Resize() {
  Guard("frmPrintList.Form_Resize", [&] {
    // A maximised or minimised window leaves the last normal size in the settings.
    if (!bActivated || WindowState() != 0) return;
    // The round trip through float stores the value at single precision: 9885.1 becomes
    // 9885.099609375.
    SetRegistry(kSection, "Width", double(float(WidthTwips())));
    SetRegistry(kSection, "Height", double(float(HeightTwips())));
  });
}

void frmPrintList::Form_Unload() {
  Guard("frmPrintList.Form_Unload", [&] {
    bActivated = false;
    const int state = WindowState();
    SetRegistry(kSection, "Window State", int16_t(state));
    if (state == 0) {
      SetRegistry(kSection, "Left", double(float(LeftTwips())));
      SetRegistry(kSection, "Top", double(float(TopTwips())));
    }
  });
  // A guard of its own, so that a failure while storing the placement does not leave the list
  // window disabled.
  Guard("frmPrintList.Form_Unload", [&] { GiveBackList(list_); });
}
