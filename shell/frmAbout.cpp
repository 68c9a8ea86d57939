#include "shell/frmAbout.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include "platform/ui/Application.h"
#include "platform/ui/LinkLabel.h"
#include "platform/ui/Owner.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Twips.h"
#include "shell/RuntimeError.h"
#include "shell/modForms.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"

namespace {
QPointer<frmAbout> g_about;

// How long start-up waits at most for the window system to show the splash.
constexpr int kSplashOnScreenMs = 10000;

// Start-up runs without returning to the event loop, so the splash draws itself: it waits until
// the window system has put it on the screen, then paints and hands the pixels over at once. On a
// loaded machine the window manager may take seconds to map it; `onScreenBy` (counted from the
// show) only bounds a window system that never does, after which start-up goes on without
// waiting again, and the splash is painted at its next dot once it is on the screen.
void DrawNow(QWidget* w, const QDeadlineTimer& onScreenBy) {
  auto onScreen = [w] { return w->windowHandle() && w->windowHandle()->isExposed(); };
  if (!onScreen() && !onScreenBy.hasExpired()) {
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
      if (onScreen() || !w->isVisible() || onScreenBy.hasExpired()) loop.quit();
    });
    check.start(5);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
  w->repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The program's mark where no icon file is installed: a lens-like ring.
QPixmap ProgramIcon(int side) {
  QIcon icon = QApplication::windowIcon();
  if (!icon.isNull()) return icon.pixmap(side, side);
  QPixmap pm(side, side);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QRadialGradient g(side / 2.0, side / 2.0, side / 2.0);
  g.setColorAt(0, QColor(90, 140, 220));
  g.setColorAt(1, QColor(20, 40, 110));
  p.setBrush(g);
  p.setPen(Qt::NoPen);
  p.drawEllipse(QRectF(1, 1, side - 2, side - 2));
  p.setBrush(QColor(255, 255, 255, 200));
  p.drawEllipse(QRectF(side * 0.3, side * 0.3, side * 0.4, side * 0.4));
  return pm;
}
}  // namespace

frmAbout::frmAbout(QWidget* parent) : QDialog(parent) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  setWindowTitle(QString());
  setFixedSize(ui::TwipsToPixelsX(7500), ui::TwipsToPixelsY(5160));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  setAutoFillBackground(true);

  imgIcon = new QLabel(this);
  imgIcon->setGeometry(ui::TwipsRect(120, 120, 480, 480));
  imgIcon->setPixmap(ProgramIcon(imgIcon->width()));

  lblStartupStatus = new QLabel(this);
  lblStartupStatus->setTextFormat(Qt::PlainText);
  lblStartupStatus->setAttribute(Qt::WA_TranslucentBackground);
  QFont big = lblStartupStatus->font();
  big.setPointSizeF(13.5);
  lblStartupStatus->setFont(big);
  lblStartupStatus->move(ui::TwipsToPixelsX(720), ui::TwipsToPixelsY(120));
  lblStartupStatus->setText(AppTitle());
  lblStartupStatus->adjustSize();

  lblVersion = new QLabel(this);
  lblVersion->setTextFormat(Qt::PlainText);
  lblVersion->setWordWrap(true);
  lblVersion->setAttribute(Qt::WA_TranslucentBackground);
  QPalette vp = lblVersion->palette();
  vp.setColor(QPalette::WindowText, Qt::black);
  lblVersion->setPalette(vp);
  lblVersion->setGeometry(ui::TwipsRect(840, 480, 3495, 255));

  urlWebPage = new ui::LinkLabel(this);
  urlWebPage->move(ui::TwipsToPixelsX(840), ui::TwipsToPixelsY(720));
  urlWebPage->SetCaption("Torvane Consulting, Inc.");

  cmdOK = new QPushButton("OK", this);
  cmdOK->setGeometry(ui::TwipsRect(6345, 4680, 1005, 375));
  cmdOK->setDefault(true);
  cmdOK->setAutoDefault(true);
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
}

frmAbout::~frmAbout() = default;

frmAbout* frmAbout::Form() { return g_about; }

bool frmAbout::IsVisible() { return g_about && g_about->isVisible(); }

void frmAbout::Fill() {
  lblVersion->setText(modRegistry::GetString("About", "Version", ""));
  lblVersion->setFixedHeight(lblVersion->heightForWidth(lblVersion->width()));
  urlWebPage->Address = modRegistry::GetString("About", "Web Page", "");
}

void frmAbout::Entry(bool bShowAsSplash) {
  Guard("frmAbout.Entry", [&] {
    if (!g_about) g_about = new frmAbout();
    frmAbout* f = g_about;
    f->Fill();
    // Centred on the owner, or on the screen while there is none.
    QRect area;
    if (MainForm && MainForm->isVisible()) area = MainForm->frameGeometry();
    else if (QScreen* s = QApplication::primaryScreen()) area = s->geometry();
    if (!area.isEmpty()) f->move(area.center() - QPoint(f->width() / 2, f->height() / 2));

    if (bShowAsSplash) {
      f->cmdOK->hide();
      // Shown, never activated, above every window: the main window that start-up shows later
      // stays below it and the user has nothing to close it with.
      f->setAttribute(Qt::WA_ShowWithoutActivating, true);
      f->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                        Qt::WindowDoesNotAcceptFocus);
      f->setModal(false);
      f->show();
      f->raise();
      f->onScreenBy_ = QDeadlineTimer(kSplashOnScreenMs);
      DrawNow(f, f->onScreenBy_);
      return;
    }
    f->cmdOK->show();
    f->setAttribute(Qt::WA_ShowWithoutActivating, false);
    f->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    ui::SetOwnerWindow(f, MainForm);
    f->setModal(true);
    f->repaint();
    f->exec();
    // Ended some other way than through OK (the window system closed it): still unload.
    if (g_about == f) Unload();
  });
}

void frmAbout::AddStatusDot() {
  if (!g_about) return;
  g_about->lblStartupStatus->setText(g_about->lblStartupStatus->text() + ".");
  g_about->lblStartupStatus->adjustSize();
  if (g_about->isVisible()) DrawNow(g_about, g_about->onScreenBy_);
}

void frmAbout::Unload() {
  frmAbout* f = g_about;
  if (!f) return;
  g_about = nullptr;
  f->Form_Unload();
  f->done(QDialog::Accepted);
  f->hide();
  ui::DestroyWhenIdle(f);
}

void frmAbout::Form_Unload() {
  // The main window may not be able to take the focus yet; that is no failure.
  Guard("frmAbout.Form_Unload", [&] { modForms::GiveBackMainForm(); });
}

void frmAbout::cmdOK_Click() {
  Guard("frmAbout.cmdOK_Click", [&] { Unload(); });
}

void frmAbout::reject() {
  if (cmdOK->isVisible() && cmdOK->isEnabled()) cmdOK->click();
}

bool frmAbout::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) Form_Activate();
  return QDialog::event(e);
}

void frmAbout::Form_Activate() {
  // A busy pointer held by the command that opened the box must not stay over it.
  Guard("frmAbout.Form_Activate", [&] { ui::SetScreenMousePointer(ui::vbDefault); });
}

void frmAbout::paintEvent(QPaintEvent*) {
  // The background picture: a soft light wash over the whole window, behind every control.
  QPainter p(this);
  QLinearGradient g(0, 0, 0, height());
  g.setColorAt(0, Qt::white);
  g.setColorAt(1, QColor(214, 226, 242));
  p.fillRect(rect(), g);
  p.setPen(QColor(160, 170, 190));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}
