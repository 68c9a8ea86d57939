/*
 * Shows one progress window that keeps its owner disabled while a task runs, and lets the user
 * drag it or ask for cancellation. Entry records and disables the owner, restores the stored
 * position and shows the window; SetValue then moves the bar, and Unload has to follow to give the
 * owner back. Window and owner sit in file-level pointers, so a second Entry reuses a window that
 * is still open. Presses on the window, the label and the bar share one drag path, which stores
 * the new position for the next Entry.
 */
#include "shell/frmProgress.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyleOptionFrame>
#include <QWindow>

#include "platform/ui/Application.h"
#include "platform/ui/DefaultButtons.h"
#include "platform/ui/Owner.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/Twips.h"
#include "shell/RuntimeError.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"

namespace {
QPointer<frmProgress> g_form;
// Kept apart from the window, so that the owner comes back even when the window never opened.
QPointer<QWidget> g_owner;
// Form_Activate puts the window top-most when both this and the window's own topMost_ are true.
bool g_topMostRequest = false;

// Gives 1, 2 or 4 for left, right or middle and 0 for other buttons. MouseDown starts a drag on 1
// alone; other codes, 0 included, just store the position.
int MouseButtonCode(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
  }
}
}  // namespace

frmProgress::frmProgress(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  setFixedSize(ui::TwipsToPixelsX(3330), ui::TwipsToPixelsY(735));

  prgProgress = new ui::ProgressBar(this);
  prgProgress->setGeometry(0, 0, width(), ui::TwipsToPixelsY(255));
  prgProgress->SetCaptionSuffix("%");
  QPalette bp = prgProgress->palette();
  bp.setColor(QPalette::WindowText, ui::FromOleColor(0x80000007));
  bp.setColor(QPalette::HighlightedText, ui::FromOleColor(0x80000007));
  prgProgress->setPalette(bp);

  lblTaskName = new QLabel(this);
  lblTaskName->setTextFormat(Qt::PlainText);  // task names may carry file names
  QFont bold = lblTaskName->font();
  bold.setBold(true);
  lblTaskName->setFont(bold);
  lblTaskName->move(ui::TwipsToPixelsX(120), ui::TwipsToPixelsY(360));
  lblTaskName->setText("Processing...");
  lblTaskName->adjustSize();

  cmdCancel = new QPushButton("Cancel", this);
  cmdCancel->setGeometry(ui::TwipsRect(2160, 360, 1092, 312));
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  // Cancel is both the default and the cancel button: Enter and Esc press it when it is enabled.
  ui::SetDefaultButton(this, cmdCancel);
  ui::SetCancelButton(this, cmdCancel);

  // The label and the bar pass their mouse presses on: the window is dragged by any of them.
  lblTaskName->installEventFilter(this);
  prgProgress->installEventFilter(this);
}

frmProgress::~frmProgress() = default;

frmProgress* frmProgress::Form() { return g_form; }
QWidget* frmProgress::Owner() { return g_owner; }

void frmProgress::Entry(QWidget* frmForm, const QString& sTaskName, bool bCancelEnabled, bool bTopMost) {
  Guard("frmProgress.Entry", [&] {
    g_topMostRequest = false;
    // A window already open for another owner hands that owner back first: it must not stay
    // disabled with nothing left to enable it.
    if (g_owner && g_owner != frmForm) g_owner->setEnabled(true);
    g_owner = frmForm;
    g_topMostRequest = bTopMost;
    // The owner is recorded before it is disabled, so Unload can still find and enable it if a
    // later step here fails.
    if (frmForm) frmForm->setEnabled(false);

    if (!g_form) g_form = new frmProgress();
    frmProgress* f = g_form;
    f->topMost_ = bTopMost;

    // Positions are worked out in twips, the unit they are stored in. With nothing stored the
    // window is centred: on a screen 28800 twips wide, a window of 3330 gets left = 14400 - 1665 =
    // 12735.
    double w = ui::PixelsToTwipsX(f->width());
    double h = ui::PixelsToTwipsY(f->height());
    double sw = ui::ScreenWidthTwips();
    double sh = ui::ScreenHeightTwips();
    double left = modRegistry::GetLong("Progress", "Left", sw / 2 - w / 2);
    double top = modRegistry::GetLong("Progress", "Top", sh / 2 - h / 2);
    // A position stored on a larger screen would put the window out of sight.
    if (left > sw || top > sh) {
      // Both coordinates are reset together: a stored left of 30000 on a 28800 wide screen moves
      // the window to the top left corner even when its top would fit.
      left = 0;
      top = 0;
    }
    f->move(ui::TwipsToPixelsX(left), ui::TwipsToPixelsY(top));

    // The window may be left over from an earlier Entry, so the bar, the button and the task name
    // are set afresh for the new task.
    f->prgProgress->BarOption = 1;
    f->prgProgress->SetProgressValue(0);
    f->prgProgress->SetCaptionSuffix("%");
    f->cmdCancel->setEnabled(bCancelEnabled);
    f->lblTaskName->setText(sTaskName);
    f->lblTaskName->adjustSize();

    // Changing a window flag hides a visible window in Qt, so this comes before show() and is
    // skipped when the flag already matches.
    if (f->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != bTopMost)
      f->setWindowFlag(Qt::WindowStaysOnTopHint, bTopMost);
    ui::SetOwnerWindow(f, ui::ShownOwner(frmForm));
    f->show();
    f->raise();
    f->activateWindow();
    // A disabled button cannot take the focus, so the window itself takes it when cancelling is
    // not allowed.
    if (bCancelEnabled) f->cmdCancel->setFocus();
    else f->setFocus();
    // repaint() draws before it returns, so the window has its contents even if the caller starts
    // work without going back to the event loop.
    f->repaint();
  });
}

// Ignored while no window is open, so a task may report progress without checking first.
void frmProgress::SetValue(int percent) {
  if (g_form) g_form->prgProgress->SetProgressValue(percent);
}

void frmProgress::Unload() {
  frmProgress* f = g_form;
  // Cleared first, so that Form and SetValue no longer reach the window while it is being taken
  // down.
  g_form = nullptr;
  if (f) f->Form_UnLoad();
  // The owner comes back even when the window failed to open.
  if (g_owner) g_owner->setEnabled(true);
  g_owner = nullptr;
  if (f) {
    // The owner is enabled by now and can take the activation when this window disappears.
    f->hide();
    ui::DestroyWhenIdle(f);
  }
}

void frmProgress::Form_UnLoad() {
  Guard("frmProgress.Form_UnLoad", [&] {
    // Unload enables the owner once more outside this guard, which also covers the case without a
    // window; enabling twice changes nothing.
    if (g_owner) g_owner->setEnabled(true);
  });
}

bool frmProgress::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) Form_Activate();
  return QWidget::event(e);
}

void frmProgress::Form_Activate() {
  Guard("frmProgress.Form_Activate", [&] {
    if (g_topMostRequest && topMost_) ui::SetTopMost(this, true);
    // Runs at each activation, so the busy pointer is set again whenever the user comes back to
    // this window.
    ui::SetScreenMousePointer(ui::vbArrowHourglass);
  });
}

void frmProgress::cmdCancel_Click() {
  // Only the request is recorded: the window stays open until Unload is called.
  Guard("frmProgress.cmdCancel_Click", [&] { CancelRequested = true; });
}

void frmProgress::Form_KeyUp(int KeyCode, int) {
  Guard("frmProgress.Form_KeyUp", [&] {
    // Applies the same enabled check as the button, so Esc cannot cancel a task that does not
    // allow it.
    if (KeyCode == Qt::Key_Escape && cmdCancel->isEnabled()) CancelRequested = true;
  });
}

void frmProgress::keyReleaseEvent(QKeyEvent* event) {
  // A held key sends repeated releases; they are skipped so that only the real one counts.
  if (!event->isAutoRepeat()) Form_KeyUp(event->key(), int(event->modifiers()));
  event->accept();
}

// The label names the handler for Guard. It is also kept as a bare pointer until the drag ends, so
// it must outlive the drag, as the string literals passed here do.
void frmProgress::MouseDown(const char* label, int Button, const QPoint& globalPos) {
  Guard(label, [&] {
    if (Button == 1) {
      QWindow* w = windowHandle();
      // Where the system moves windows itself, it is asked to; elsewhere the window follows the
      // pointer until the button is released.
      if (w && QGuiApplication::platformName().startsWith("wayland") && w->startSystemMove()) {
        SavePosition();
        // dragging_ stays false on this path, so DragTo and DragEnd ignore later mouse events. If
        // the system move is refused, the code below drags the window by hand.
        return;
      }
      dragging_ = true;
      dragLabel_ = label;
      // The distance from the window's corner to the pointer stays fixed during the drag. A press
      // at (500, 300) on a window at (400, 280) gives (100, 20); moving to (530, 310) then puts
      // the window at (430, 290).
      dragOffset_ = globalPos - pos();
      return;
    }
    SavePosition();
  });
}

void frmProgress::DragTo(const QPoint& globalPos) {
  if (dragging_) move(globalPos - dragOffset_);
}

void frmProgress::DragEnd(const char* label) {
  if (!dragging_) return;
  // Cleared before saving, so a failure to store the position cannot leave the window following
  // the pointer.
  dragging_ = false;
  Guard(label, [&] { SavePosition(); });
}

void frmProgress::SavePosition() {
  // Stored in twips because Entry reads twips: at 15 twips per pixel, x = 430 is stored as 6450.
  SetRegistry("Progress", "Left", qRound(ui::PixelsToTwipsX(pos().x())));
  SetRegistry("Progress", "Top", qRound(ui::PixelsToTwipsY(pos().y())));
}

void frmProgress::Form_MouseDown(int Button, const QPoint& globalPos) {
  MouseDown("frmProgress.Form_MouseDown", Button, globalPos);
}
void frmProgress::lblTaskName_MouseDown(int Button, const QPoint& globalPos) {
  MouseDown("frmProgress.lblTaskName_MouseDown", Button, globalPos);
}
void frmProgress::prgProgress_MouseDown(int Button, const QPoint& globalPos) {
  MouseDown("frmProgress.prgProgress_MouseDown", Button, globalPos);
}

void frmProgress::mousePressEvent(QMouseEvent* event) {
  Form_MouseDown(MouseButtonCode(event->button()), event->globalPosition().toPoint());
  event->accept();
}

void frmProgress::mouseMoveEvent(QMouseEvent* event) {
  DragTo(event->globalPosition().toPoint());
  event->accept();
}

void frmProgress::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing another button leaves a running drag alone. Without a drag, DragEnd returns before
  // it uses the label.
  if (event->button() == Qt::LeftButton) DragEnd(dragLabel_);
  event->accept();
}

// Qt sends the moves and the release to the widget that was pressed, so a drag begun on the label
// or the bar has to be followed here as well. Global positions make one offset valid for all three
// surfaces. Returning true keeps the handled events from the child.
bool frmProgress::eventFilter(QObject* watched, QEvent* event) {
  if (watched != lblTaskName && watched != prgProgress) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* m = static_cast<QMouseEvent*>(event);
      int b = MouseButtonCode(m->button());
      if (watched == lblTaskName) lblTaskName_MouseDown(b, m->globalPosition().toPoint());
      else prgProgress_MouseDown(b, m->globalPosition().toPoint());
      return true;
    }
    case QEvent::MouseMove:
      DragTo(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
      return true;
    case QEvent::MouseButtonRelease:
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) DragEnd(dragLabel_);
      return true;
    default:
      return QWidget::eventFilter(watched, event);
  }
}

void frmProgress::paintEvent(QPaintEvent*) {
  // The fixed dialog border of a window without a title bar.
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Window));
  QStyleOptionFrame opt;
  opt.initFrom(this);
  opt.rect = rect();
  opt.lineWidth = 1;
  opt.midLineWidth = 0;
  // Added after initFrom, which sets the state anew and would drop the flag.
  opt.state |= QStyle::State_Raised;
  style()->drawPrimitive(QStyle::PE_Frame, &opt, &p, this);
}
