#include "shell/frmError.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QThread>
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
  setFixedSize(ui::TwipsToPixelsX(6465), ui::TwipsToPixelsY(2280));

  Label1 = new QLabel(this);
  Label1->setGeometry(ui::TwipsRect(720, 120, 5595, 555));
  Label1->setWordWrap(true);
  Label1->setText("An unexpected error has occurred in Lumora. Please email the error below with a brief "
                  "description so this problem can be fixed.");

  lblError = new QLabel(this);
  lblError->setGeometry(ui::TwipsRect(120, 840, 6195, 615));
  lblError->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  lblError->setWordWrap(true);
  lblError->setTextFormat(Qt::PlainText);  // the text names files: never markup
  lblError->setText("Error");

  urlWebPage = new ui::LinkLabel(this);
  urlWebPage->move(ui::TwipsToPixelsX(120), ui::TwipsToPixelsY(1680));
  urlWebPage->SetCaption("Torvane Consulting, Inc.");

  urlEmail = new ui::LinkLabel(this);
  urlEmail->move(ui::TwipsToPixelsX(120), ui::TwipsToPixelsY(1920));
  urlEmail->AddressType = 1;

  cmdCopyToClipboard = new QPushButton("Copy to Clipboard", this);
  cmdCopyToClipboard->setGeometry(ui::TwipsRect(2160, 1800, 1575, 375));
  cmdEndProgram = new QPushButton("End Program", this);
  cmdEndProgram->setGeometry(ui::TwipsRect(3840, 1800, 1215, 375));
  cmdContinue = new QPushButton("Continue", this);
  cmdContinue->setGeometry(ui::TwipsRect(5160, 1800, 1215, 375));
  cmdContinue->setDefault(true);
  cmdContinue->setAutoDefault(true);

  connect(cmdContinue, &QPushButton::clicked, this, [this] { cmdContinue_Click(); });
  connect(cmdEndProgram, &QPushButton::clicked, this, [this] { cmdEndProgram_Click(); });
  connect(cmdCopyToClipboard, &QPushButton::clicked, this, [this] { cmdCopyToClipboard_Click(); });
}

void frmError::Fill(const QString& sError) {
  QString text = sError.trimmed();
  urlWebPage->Address = modRegistry::GetString("About", "Web Page", "");
  urlEmail->Address = modRegistry::GetString("About", "Email", "");
  urlEmail->SetCaption(urlEmail->Address);
  urlEmail->MailSubject = AppTitle() + " Error Occurred...";
  urlEmail->MailBody = MailBody(text);
  lblError->setText(text);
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
