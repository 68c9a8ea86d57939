/*
 * Routes the program's dialogs through one replaceable service and implements it with modal Qt
 * dialogs. MsgBox fills a request and hands it to whatever service Ui() returns at that moment;
 * the Qt service builds a dialog from the request, runs it until it closes and translates the
 * outcome into the program's own answers, paths or colour numbers. The parent of each dialog comes
 * from DialogParent, and so from the owner an OwnerScope has set on that service.
 */
#include "platform/ui/UiService.h"

#include "platform/ui/Twips.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QScreen>

namespace ui {

namespace {
QtUiService& RealService() {
  static QtUiService service;
  return service;
}
// Null stands for the real service. The pointer owns nothing, so an installed service must outlive
// its time in use.
UiService* g_service = nullptr;
}  // namespace

UiService& Ui() { return g_service ? *g_service : RealService(); }

// The real service is returned by its address rather than as null, so the result can be passed
// straight back to restore what was in use.
UiService* SetUi(UiService* service) {
  UiService* previous = g_service ? g_service : &RealService();
  g_service = service;
  return previous;
}

QWidget* UiService::DialogParent() const {
  // An unloaded window is hidden at once and destroyed later: a dialog over it would not show.
  if (owner_ && owner_->isVisible()) return owner_.data();
  return QApplication::activeWindow();
}

// The service is held by reference, so the destructor puts the owner back on the same one even if
// SetUi installed another in between. service_ must stay declared before previous_, whose
// initialiser reads through it.
OwnerScope::OwnerScope(QWidget* owner) : service_(Ui()), previous_(service_.owner_) { service_.owner_ = owner; }

OwnerScope::~OwnerScope() { service_.owner_ = previous_; }

Answer MsgBox(const QString& text, Buttons buttons, Icon icon, const QString& title) {
  MessageRequest r;
  r.text = text;
  r.title = title.isEmpty() ? QStringLiteral("Lumora") : title;
  r.buttons = buttons;
  r.icon = icon;
  return Ui().Message(r);
}

Answer QtUiService::Message(const MessageRequest& request) {
  QMessageBox box(DialogParent());
  box.setWindowTitle(request.title);
  box.setTextFormat(Qt::PlainText);  // outside text (file names, EXIF) is never markup
  box.setText(request.text);
  switch (request.icon) {
    case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    case Icon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::None: break;
  }
  struct B { QMessageBox::StandardButton b; Answer a; };
  QList<B> list;
  switch (request.buttons) {
    case Buttons::OK: list = {{QMessageBox::Ok, Answer::OK}}; break;
    case Buttons::OKCancel: list = {{QMessageBox::Ok, Answer::OK}, {QMessageBox::Cancel, Answer::Cancel}}; break;
    case Buttons::AbortRetryIgnore:
      list = {{QMessageBox::Abort, Answer::Abort}, {QMessageBox::Retry, Answer::Retry}, {QMessageBox::Ignore, Answer::Ignore}};
      break;
    case Buttons::YesNoCancel:
      list = {{QMessageBox::Yes, Answer::Yes}, {QMessageBox::No, Answer::No}, {QMessageBox::Cancel, Answer::Cancel}};
      break;
    case Buttons::YesNo: list = {{QMessageBox::Yes, Answer::Yes}, {QMessageBox::No, Answer::No}}; break;
    case Buttons::RetryCancel: list = {{QMessageBox::Retry, Answer::Retry}, {QMessageBox::Cancel, Answer::Cancel}}; break;
  }
  QMessageBox::StandardButtons all;
  for (const B& b : list) all |= b.b;
  box.setStandardButtons(all);
  // Counted from 1 in the order of the list above and clamped to its length: 3 on a YesNo box
  // becomes 2, which is No, and 0 becomes 1.
  int def = qBound(1, request.defaultButton, int(list.size()));
  box.setDefaultButton(list[def - 1].b);
  int r = box.exec();
  for (const B& b : list)
    if (b.b == r) return b.a;
  // Closed without a button: the cancel-like answer.
  if (request.buttons == Buttons::YesNo) return Answer::No;
  if (request.buttons == Buttons::OK) return Answer::OK;
  return Answer::Cancel;
}

QString QtUiService::Input(const InputRequest& request, bool* ok) {
  bool accepted = false;
  QString t = QInputDialog::getText(DialogParent(), request.title,
                                    request.prompt, QLineEdit::Normal, request.defaultText, &accepted);
  // ok tells an accepted empty text from a cancel, since both return an empty string.
  if (ok) *ok = accepted;
  return accepted ? t : QString();
}

QString QtUiService::Folder(const FolderRequest& request) {
  QFileDialog dlg(DialogParent(), request.caption, request.initialFolder);
  dlg.setFileMode(QFileDialog::Directory);
  dlg.setOption(QFileDialog::ShowDirsOnly, true);
  dlg.setLabelText(QFileDialog::LookIn, request.prompt);
  if (request.extended) {
    if (QScreen* s = QGuiApplication::primaryScreen()) {
      QRect g = s->geometry();
      dlg.move(g.x() + g.width() / 7, g.y() + g.height() / 7);
    }
  }
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return QString();
  return dlg.selectedFiles().first();
}

QString ToQtFilter(const QString& filter) {
  if (!filter.contains('|')) return filter;
  QStringList parts = filter.split('|');
  QStringList out;
  // Parts are taken in pairs, so a last description without a pattern is dropped. "JPEG
  // (*.jpg)|*.jpg;*.jpeg" becomes "JPEG (*.jpg *.jpeg)": the bracket in the description gives way
  // to the real pattern.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString desc = parts[i];
    QString pat = parts[i + 1];
    pat.replace(';', ' ');
    if (desc.contains('(')) out << desc.left(desc.indexOf('(')).trimmed() + " (" + pat + ")";
    else out << desc + " (" + pat + ")";
  }
  return out.join(";;");
}

QStringList QtUiService::File(const FileRequest& request) {
  QFileDialog dlg(DialogParent(), request.caption, request.initialDir);
  QString f = ToQtFilter(request.filter);
  if (!f.isEmpty()) {
    dlg.setNameFilter(f);
    QStringList filters = f.split(";;");
    // Counted from 1 over the converted filters; an index out of range takes the nearest one.
    int idx = qBound(1, request.filterIndex, int(filters.size()));
    dlg.selectNameFilter(filters[idx - 1]);
  }
  if (!request.fileName.isEmpty()) dlg.selectFile(request.fileName);
  if (request.save) {
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    if (!request.defaultSuffix.isEmpty()) dlg.setDefaultSuffix(request.defaultSuffix);
  } else {
    // multiSelect counts only when opening; a save dialog ignores it.
    dlg.setFileMode(request.multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  }
  if (dlg.exec() != QDialog::Accepted) return {};
  return dlg.selectedFiles();
}

void QtUiService::Beep() { QApplication::beep(); }

bool QtUiService::Color(const ColorRequest& request, uint32_t* chosen) {
  // Qt's colour dialog always shows its custom part, so fullOpen asks for nothing more here.
  QColorDialog dlg(FromOleColor(request.color), DialogParent());
  // A cancel returns before chosen is written, so the caller's value stays. An accepted colour is
  // plain RGB, even when the dialog opened on a system colour.
  if (dlg.exec() != QDialog::Accepted) return false;
  *chosen = OleColor(dlg.currentColor());
  return true;
}

}  // namespace ui
