#pragma once
// Scripted stand-ins for the services that would otherwise wait on a person or start programs.

#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <QTemporaryDir>
#include <QUrl>
#include <deque>
#include <functional>
#include <memory>

#include "platform/os/OsService.h"
#include "platform/ui/UiService.h"

namespace testing_support {

// Answers message boxes, input boxes and dialogs from queues and records what was asked.
// An unscripted message box answers with its first button; an unscripted dialog cancels.
class ScriptedUi : public ui::UiService {
 public:
  ScriptedUi();
  ~ScriptedUi() override;

  ui::Answer Message(const ui::MessageRequest& request) override;
  QString Input(const ui::InputRequest& request, bool* ok) override;
  QString Folder(const ui::FolderRequest& request) override;
  QStringList File(const ui::FileRequest& request) override;
  void Beep() override { ++beeps; }
  bool PrinterDialog(const ui::PrinterDialogRequest& request) override;
  bool Color(const ui::ColorRequest& request, uint32_t* chosen) override;

  std::deque<ui::Answer> answers;
  std::deque<QString> inputs;         // a null QString means "cancelled"
  std::deque<QString> folders;        // "" means cancelled
  std::deque<QStringList> files;      // empty means cancelled
  // The page setup and print dialogs: each scripted answer changes the printer as the user would
  // and returns true for OK; an unscripted dialog cancels. Records true for a page setup dialog.
  std::deque<std::function<bool(QPrinter&)>> printerDialogs;
  std::vector<bool> printerDialogRequests;
  std::deque<int64_t> colors;         // a negative number means "cancelled"
  // Runs instead of answering, when set (for checking state while the question is open).
  std::function<void(const ui::MessageRequest&)> onMessage;
  // Runs while the folder dialog would be open, before it answers.
  std::function<void(const ui::FolderRequest&)> onFolder;

  std::vector<ui::MessageRequest> messages;
  std::vector<ui::InputRequest> inputRequests;
  std::vector<ui::FolderRequest> folderRequests;
  std::vector<ui::FileRequest> fileRequests;
  std::vector<ui::ColorRequest> colorRequests;
  int beeps = 0;
  // The owner every question and dialog was asked with, in order. It is taken up as a window the
  // way the real service makes its dialog over it, so an owner already destroyed is caught here.
  std::vector<QPointer<QWidget>> owners;

  QStringList MessageTexts() const;

 private:
  void Asked() { owners.emplace_back(Owner()); }

  ui::UiService* previous_;
};

// Records program launches and URL openings; answers from `startResult`.
class RecordingOs : public os::OsService {
 public:
  RecordingOs();
  ~RecordingOs() override;
  bool OpenUrl(const QUrl& url) override {
    urls.push_back(url);
    return openResult;
  }
  bool StartProgram(const QString& program, const QStringList& arguments) override {
    programs.push_back(program);
    programArguments.push_back(arguments);
    return startResult;
  }
  // A started program ends as `programSucceeds` says; its failure reaches the caller among the
  // events, as the real service hands it over.
  bool StartWatchedProgram(const QString& program, const QStringList& arguments,
                           std::function<void()> failed) override;
  std::vector<QUrl> urls;
  QStringList programs;
  std::vector<QStringList> programArguments;
  bool startResult = true;
  bool programSucceeds = true;
  bool openResult = true;

 private:
  os::OsService* previous_;
};

// Records error-window reports instead of showing the window.
class ErrorRecorder {
 public:
  ErrorRecorder();
  ~ErrorRecorder();
  QStringList reports;
};

// A private settings store and program directory for one test: XDG_CONFIG_HOME points at a
// temporary folder, the open databases are closed, and the globals are reset.
class TestEnvironment {
 public:
  TestEnvironment();
  ~TestEnvironment();
  QString Root() const { return dir_.path(); }
  QString ConfigHome() const { return dir_.path() + "/config"; }

 private:
  QTemporaryDir dir_;
  QByteArray oldConfig_;
  QByteArray oldData_;
};

// A stand-in for the main window while the real one is not wanted: it can be disabled and take
// the focus, and it records what is written to its "Status" panel.
class FakeMainWindow {
 public:
  FakeMainWindow();
  ~FakeMainWindow();
  QWidget window;
  QLineEdit* list;
  QStringList status;
};

// The usual fixture for tests that touch settings, dialogs and reports.
struct Sandbox {
  TestEnvironment env;
  ScriptedUi ui;
  RecordingOs os;
  ErrorRecorder errors;
};

}  // namespace testing_support
