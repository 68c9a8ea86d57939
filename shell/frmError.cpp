#include "shell/frmError.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <unistd.h>

#include "platform/ui/LinkLabel.h"
#include "platform/ui/Twips.h"
#include "platform/ui/UiService.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"

namespace {
frmError::Handler& HandlerSlot() {
  static frmError::Handler h;
  return h;
}
std::function<void()>& EndSlot() {
  static std::function<void()> e;
  return e;
}
// The window's own failures are shown as a plain message box, never as another report.
void OwnFailure(const std::exception& e) {
  ui::MsgBox(QString::fromUtf8(e.what()), ui::Buttons::OK, ui::Icon::Exclamation);
}
}  // namespace

void frmError::SetHandler(Handler handler) { HandlerSlot() = std::move(handler); }
void frmError::SetEndProgram(std::function<void()> end) { EndSlot() = std::move(end); }

QString frmError::MailBody(const QString& errorText) {
  return "Dear Torvane Consulting,\r\n\r\nThe following error occurred:\r\n\t" + errorText.trimmed() +
         "\r\nBrief Description:\r\n\r\n";
}

frmError::frmError(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Lumora - Error");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::WindowStaysOnTopHint);
  setAttribute(Qt::WA_DeleteOnClose, false);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  setAutoFillBackground(true);

  // The style's own sign of an error, drawn at the design's size (480 twips square) for the
  // screen's pixel density.
  Image1 = new QLabel(this);
  const QSize sign(ui::TwipsToPixelsX(480), ui::TwipsToPixelsY(480));
  Image1->setFixedSize(sign);
  Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this).pixmap(sign, devicePixelRatioF()));

  Label1 = new QLabel(this);
  Label1->setWordWrap(true);
  Label1->setText("An unexpected error has occurred in Lumora. Please email the error below with a brief "
                  "description so this problem can be fixed.");

  lblError = new QLabel(this);
  lblError->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  lblError->setWordWrap(true);
  lblError->setTextFormat(Qt::PlainText);  // the text names files: never markup
  lblError->setText("Error");

  urlWebPage = new ui::LinkLabel(this);
  urlWebPage->SetCaption("Torvane Consulting, Inc.");

  urlEmail = new ui::LinkLabel(this);
  urlEmail->AddressType = 1;

  cmdCopyToClipboard = new QPushButton("Copy to Clipboard", this);
  cmdEndProgram = new QPushButton("End Program", this);
  cmdContinue = new QPushButton("Continue", this);
  cmdContinue->setDefault(true);
  cmdContinue->setAutoDefault(true);

  // The places of the design are the least each control takes; the texts' own sizes, at the
  // font in use, decide the rest, so that no caption is cut or runs into another: a larger font
  // or a longer address makes the window larger.
  const int gapX = ui::TwipsToPixelsX(120), gapY = ui::TwipsToPixelsY(120);
  Label1->setMinimumHeight(ui::TwipsToPixelsY(555));
  lblError->setMinimumHeight(ui::TwipsToPixelsY(615));

  auto* form = new QVBoxLayout(this);
  form->setSizeConstraint(QLayout::SetNoConstraint);  // the window's fixed size is set by FitToTexts
  form->setContentsMargins(gapX, gapY, gapX, gapY);
  form->setSpacing(gapY);
  // The picture at the top left, the text beside it where the design has it.
  auto* top = new QHBoxLayout;
  top->setContentsMargins(0, 0, 0, 0);
  top->setSpacing(ui::TwipsToPixelsX(720) - gapX - sign.width());
  top->addWidget(Image1, 0, Qt::AlignTop);
  top->addWidget(Label1);
  form->addLayout(top);
  form->addWidget(lblError);
  form->addStretch(1);
  // The links beside the buttons, or above them where the screen is too narrow for both.
  bottom_ = new QBoxLayout(QBoxLayout::LeftToRight);
  bottom_->setSpacing(gapX);
  auto* links = new QVBoxLayout;
  links->setSpacing(0);
  links->addWidget(urlWebPage, 0, Qt::AlignLeft);
  links->addWidget(urlEmail, 0, Qt::AlignLeft);
  bottom_->addLayout(links);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(gapX);
  buttons->addStretch(1);
  for (QPushButton* b : {cmdCopyToClipboard, cmdEndProgram, cmdContinue}) buttons->addWidget(b, 0, Qt::AlignBottom);
  bottom_->addLayout(buttons, 1);
  form->addLayout(bottom_);
  FitToTexts();

  connect(cmdContinue, &QPushButton::clicked, this, [this] { cmdContinue_Click(); });
  connect(cmdEndProgram, &QPushButton::clicked, this, [this] { cmdEndProgram_Click(); });
  connect(cmdCopyToClipboard, &QPushButton::clicked, this, [this] { cmdCopyToClipboard_Click(); });
}

void frmError::FitToTexts() {
  // A layout takes a button's least size, where one is set, instead of what its caption needs:
  // so the least size is the design's, grown to the caption's.
  const auto atLeast = [](QPushButton* b, int widthTwips) {
    b->setMinimumSize(QSize(ui::TwipsToPixelsX(widthTwips), ui::TwipsToPixelsY(375)).expandedTo(b->sizeHint()));
  };
  atLeast(cmdCopyToClipboard, 1575);
  atLeast(cmdEndProgram, 1215);
  atLeast(cmdContinue, 1215);
  QLayout* form = layout();
  // The least width of the laid out controls, their sizes read afresh (a caption set since).
  const auto least = [form] {
    form->invalidate();
    form->activate();
    return form->totalMinimumSize().width();
  };
  const QScreen* screen = this->screen();
  const int room = screen && !screen->availableGeometry().isEmpty() ? screen->availableGeometry().width() : INT_MAX;
  bottom_->setDirection(QBoxLayout::LeftToRight);
  int width = least();
  if (width > room) {
    bottom_->setDirection(QBoxLayout::TopToBottom);
    width = least();
  }
  // Never wider than the screen: a report's text wraps there.
  width = std::min(std::max(ui::TwipsToPixelsX(6465), width), room);
  const int needed = form->hasHeightForWidth() ? form->totalHeightForWidth(width) : form->totalSizeHint().height();
  const int height = std::max(ui::TwipsToPixelsY(2280), needed);
  setFixedSize(width, height);
}

void frmError::Fill(const QString& sError) {
  QString text = sError.trimmed();
  urlWebPage->Address = modRegistry::GetString("About", "Web Page", "");
  urlEmail->Address = modRegistry::GetString("About", "Email", "");
  urlEmail->SetCaption(urlEmail->Address);
  urlEmail->MailSubject = AppTitle() + " Error Occurred...";
  urlEmail->MailBody = MailBody(text);
  lblError->setText(text);
  FitToTexts();
}

void frmError::Entry(const QString& sError) {
  // Work running on another thread (a list's readers) reports through the user-interface thread,
  // where the window can be made; the worker goes on without waiting for the answer.
  QCoreApplication* app = QCoreApplication::instance();
  if (app && QThread::currentThread() != app->thread()) {
    QMetaObject::invokeMethod(app, [sError] { Entry(sError); }, Qt::QueuedConnection);
    return;
  }
  if (HandlerSlot()) {
    HandlerSlot()(sError);
    return;
  }
  try {
    frmError form(QApplication::activeWindow());
    form.Fill(sError);
    form.setModal(true);
    form.exec();
  } catch (const std::exception& e) {
    OwnFailure(e);
  }
}

void frmError::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Form_Activate();
}

void frmError::Form_Activate() {
  // A failed command may have left a busy pointer; the report needs the normal one.
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

void frmError::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    cmdEndProgram_Click();
    return;
  }
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    cmdContinue_Click();
    return;
  }
  QDialog::keyPressEvent(event);
}

void frmError::cmdContinue_Click() { done(QDialog::Accepted); }

void frmError::cmdEndProgram_Click() {
  done(QDialog::Rejected);
  if (EndSlot()) {
    EndSlot()();
    return;
  }
  // Ends at once: no other window's closing steps run and nothing is saved.
  ::_exit(0);
}

void frmError::cmdCopyToClipboard_Click() {
  try {
    QClipboard* cb = QApplication::clipboard();
    cb->setText(lblError->text());
    const QMimeData* m = cb->mimeData();
    if (m && m->hasText() && !m->text().isEmpty()) {
      cmdCopyToClipboard->setText("Success");
    } else {
      ui::MsgBox("Unable to copy error message to clipboard.", ui::Buttons::OK, ui::Icon::Exclamation);
    }
  } catch (const std::exception& e) {
    OwnFailure(e);
  }
}
