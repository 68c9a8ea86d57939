#pragma once
// The error window: one report of an unexpected failure, with Continue, End Program and Copy to
// Clipboard, and links to mail the report to the maker or open the maker's web page.

#include <QDialog>
#include <QString>
#include <functional>

class QBoxLayout;
class QLabel;
class QPushButton;
namespace ui { class LinkLabel; }

class frmError : public QDialog {
  Q_OBJECT
 public:
  // Shows one report and returns when it was dismissed with Continue or the close box. Called on
  // another thread, it hands the report to the user-interface thread and returns at once.
  static void Entry(const QString& sError);

  // Tests take the reports instead of the window; nullptr shows the window again.
  using Handler = std::function<void(const QString&)>;
  static void SetHandler(Handler handler);
  // Tests of the window itself replace the way End Program ends the process.
  static void SetEndProgram(std::function<void()> end);

  // The mail body for a report text, as the mail link sends it.
  static QString MailBody(const QString& errorText);

  explicit frmError(QWidget* parent = nullptr);

  QLabel* Image1;  // the window's small fixed picture: the style's sign of an error
  QLabel* Label1;
  QLabel* lblError;
  ui::LinkLabel* urlWebPage;
  ui::LinkLabel* urlEmail;
  QPushButton* cmdCopyToClipboard;
  QPushButton* cmdEndProgram;
  QPushButton* cmdContinue;

  void cmdContinue_Click();
  void cmdEndProgram_Click();
  void cmdCopyToClipboard_Click();

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Form_Activate();
  void Fill(const QString& sError);
  // Sizes the window to what its texts need at the font in use, the design's size at least.
  void FitToTexts();

  QBoxLayout* bottom_ = nullptr;  // the links and the buttons
};
