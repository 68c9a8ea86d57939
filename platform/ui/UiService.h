#pragma once
// Every question, warning, input box, file or folder dialog and beep of the program goes through
// this one service. The program installs the real one (Qt dialogs); tests install a scripted fake
// that answers from a queue and records what was asked.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>

class QPrinter;

namespace ui {

enum class Buttons { OK, OKCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class Icon { None, Critical, Question, Exclamation, Information };
// The answer codes keep the classic message-box numbers, so stored or compared values match.
enum class Answer { None = 0, OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct MessageRequest {
  QString text;
  QString title;
  Buttons buttons = Buttons::OK;
  Icon icon = Icon::None;
  int defaultButton = 1;  // 1-based
};

struct InputRequest {
  QString prompt;
  QString title;
  QString defaultText;
};

struct FolderRequest {
  QString caption;
  QString prompt;
  QString initialFolder;
  bool extended = false;  // placed a seventh of the screen from the top left corner
};

struct FileRequest {
  QString caption;
  QString initialDir;
  QString fileName;
  QString filter;     // "JPEG Files (*.jpg)|*.jpg|All Files (*.*)|*.*" style or Qt style
  int filterIndex = 1;
  bool save = false;
  bool multiSelect = false;
  bool overwritePrompt = true;
  // Added to a name typed without a suffix, before the overwrite question (save dialogs).
  QString defaultSuffix;
};

// The page setup dialog or the print dialog on a printer: on OK the printer holds the choice.
struct PrinterDialogRequest {
  QPrinter* printer = nullptr;
  bool pageSetup = false;  // the page setup dialog; otherwise the print dialog
  // The print dialog offers a range of pages within these when lastPage is above 0; the choice
  // is left on the printer (printRange, fromPage, toPage).
  int firstPage = 0;
  int lastPage = 0;
};

struct ColorRequest {
  uint32_t color = 0;     // the OLE colour the dialog opens on
  bool fullOpen = false;  // open with the custom-colour part shown
};

class UiService {
 public:
  virtual ~UiService() = default;
  virtual Answer Message(const MessageRequest& request) = 0;
  // Returns the typed text; ok is false when the user cancelled.
  virtual QString Input(const InputRequest& request, bool* ok) = 0;
  // Returns the chosen folder, "" when cancelled.
  virtual QString Folder(const FolderRequest& request) = 0;
  // Returns the chosen file paths, empty when cancelled.
  virtual QStringList File(const FileRequest& request) = 0;
  virtual void Beep() = 0;
  // True when the user chose OK; a service without printer dialogs cancels.
  virtual bool PrinterDialog(const PrinterDialogRequest&) { return false; }
  // The full colour dialog. Returns true with the chosen OLE colour in *chosen; false when
  // cancelled. A service that has no colour dialog cancels.
  virtual bool Color(const ColorRequest& request, uint32_t* chosen) {
    (void)request;
    (void)chosen;
    return false;
  }
  // The window that owns the dialogs shown now (the form that asked), may be null. It is held
  // weakly: a window destroyed meanwhile is no owner. Only an OwnerScope sets it.
  QWidget* Owner() const { return owner_.data(); }
  // The parent every dialog of the service is made with: the owner while it is shown, otherwise
  // the active window, otherwise none.
  QWidget* DialogParent() const;

 private:
  friend class OwnerScope;
  QPointer<QWidget> owner_;
};

// Makes `owner` the owner of the dialogs of the service in use for as long as the scope lives,
// and puts the previous owner back when it ends, however it ends (a return, a failure). Scopes
// nest; the window a scope names may be destroyed before the scope ends.
class OwnerScope {
 public:
  explicit OwnerScope(QWidget* owner);
  ~OwnerScope();
  OwnerScope(const OwnerScope&) = delete;
  OwnerScope& operator=(const OwnerScope&) = delete;

 private:
  UiService& service_;
  QPointer<QWidget> previous_;
};

// The service in use. Never null: the real Qt one until another is installed.
UiService& Ui();
// Installs another service (tests); nullptr restores the real one. Returns the previous one.
UiService* SetUi(UiService* service);

// The usual message box: the program's title is the caption unless one is given.
Answer MsgBox(const QString& text, Buttons buttons = Buttons::OK, Icon icon = Icon::None,
              const QString& title = QString());

// The real service built on Qt's dialogs.
class QtUiService : public UiService {
 public:
  Answer Message(const MessageRequest& request) override;
  QString Input(const InputRequest& request, bool* ok) override;
  QString Folder(const FolderRequest& request) override;
  QStringList File(const FileRequest& request) override;
  void Beep() override;
  bool PrinterDialog(const PrinterDialogRequest& request) override;  // PrinterDialogs.cpp
  bool Color(const ColorRequest& request, uint32_t* chosen) override;
};

// Converts a "Description|*.ext|..." filter to Qt's "Description (*.ext);;..." form.
QString ToQtFilter(const QString& filter);

}  // namespace ui
