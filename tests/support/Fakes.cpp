#include "Fakes.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/registry/Reg.h"
#include "shell/frmError.h"
#include "shell/modGlobals.h"

namespace testing_support {

ScriptedUi::ScriptedUi() { previous_ = ui::SetUi(this); }
// Putting itself back would leave the service pointing at a destroyed object, so that case
// installs null instead.
ScriptedUi::~ScriptedUi() { ui::SetUi(previous_ == this ? nullptr : previous_); }

ui::Answer ScriptedUi::Message(const ui::MessageRequest& request) {
  Asked();
  messages.push_back(request);
  // The hook runs after the request is recorded and before the queue is read, so it can still
  // supply the answer to this very question.
  if (onMessage) onMessage(request);
  if (!answers.empty()) {
    ui::Answer a = answers.front();
    answers.pop_front();
    return a;
  }
  switch (request.buttons) {
    case ui::Buttons::OK:
    case ui::Buttons::OKCancel: return ui::Answer::OK;
    case ui::Buttons::YesNo:
    case ui::Buttons::YesNoCancel: return ui::Answer::Yes;
    case ui::Buttons::AbortRetryIgnore: return ui::Answer::Abort;
    case ui::Buttons::RetryCancel: return ui::Answer::Retry;
  }
  return ui::Answer::OK;
}

QString ScriptedUi::Input(const ui::InputRequest& request, bool* ok) {
  Asked();
  inputRequests.push_back(request);
  QString t;
  if (!inputs.empty()) {
    t = inputs.front();
    inputs.pop_front();
  }
  // Null and empty differ: a scripted empty string is an accepted answer, while an empty queue
  // leaves the text null and cancels.
  if (ok) *ok = !t.isNull();
  return t;
}

QString ScriptedUi::Folder(const ui::FolderRequest& request) {
  Asked();
  folderRequests.push_back(request);
  if (onFolder) onFolder(request);
  if (folders.empty()) return QString();
  QString f = folders.front();
  folders.pop_front();
  return f;
}

bool ScriptedUi::Color(const ui::ColorRequest& request, uint32_t* chosen) {
  Asked();
  colorRequests.push_back(request);
  if (colors.empty()) return false;
  // Signed 64 bits hold every 32-bit colour beside the negative cancel values: 0xFFFFFFFF stays
  // 4294967295 and is not taken for -1.
  int64_t c = colors.front();
  colors.pop_front();
  if (c < 0) return false;
  *chosen = uint32_t(c);
  return true;
}

QStringList ScriptedUi::File(const ui::FileRequest& request) {
  Asked();
  fileRequests.push_back(request);
  if (files.empty()) return {};
  QStringList f = files.front();
  files.pop_front();
  return f;
}

bool ScriptedUi::PrinterDialog(const ui::PrinterDialogRequest& request) {
  Asked();
  printerDialogRequests.push_back(request.pageSetup);
  if (printerDialogs.empty() || !request.printer) return false;
  // Copied out before the pop, which destroys the queued function.
  std::function<bool(QPrinter&)> answer = printerDialogs.front();
  printerDialogs.pop_front();
  return answer(*request.printer);
}

QStringList ScriptedUi::MessageTexts() const {
  QStringList out;
  for (const auto& m : messages) out << m.text;
  return out;
}

RecordingOs::RecordingOs() { previous_ = os::SetOs(this); }
RecordingOs::~RecordingOs() { os::SetOs(previous_ == this ? nullptr : previous_); }

bool RecordingOs::StartWatchedProgram(const QString& program, const QStringList& arguments,
                                      std::function<void()> failed) {
  if (!StartProgram(program, arguments)) return false;
  // Queued, so the failure arrives from the event loop after this call has returned true; a
  // program that did not start never reports one.
  if (!programSucceeds && failed) QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(failed), Qt::QueuedConnection);
  return true;
}

ErrorRecorder::ErrorRecorder() {
  frmError::SetHandler([this](const QString& s) { reports << s; });
}
ErrorRecorder::~ErrorRecorder() { frmError::SetHandler(nullptr); }

FakeMainWindow::FakeMainWindow() {
  window.resize(640, 480);
  list = new QLineEdit(&window);
  window.show();
  // Shown and drawn is what the windows opened over it need; activation is the window manager's
  // business and may come late on a busy machine (offscreen, it comes with the showing).
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  MainForm = &window;
  StatusTextHandler = [this](const QString& s) { status << s; };
}

FakeMainWindow::~FakeMainWindow() {
  MainForm = nullptr;
  StatusTextHandler = nullptr;
}

TestEnvironment::TestEnvironment() {
  oldConfig_ = qgetenv("XDG_CONFIG_HOME");
  oldData_ = qgetenv("XDG_DATA_HOME");
  QDir().mkpath(ConfigHome());
  QDir().mkpath(dir_.path() + "/data");
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(ConfigHome()));
  qputenv("XDG_DATA_HOME", QFile::encodeName(dir_.path() + "/data"));
  // Closed once the variables point at the temporary folder, so that the next opening uses the new
  // location.
  registry::CloseAll();
  CurrentDirectory.clear();
  WindowsDirectory.clear();
  SelectedFiles = QVector<SelectedFile>(1);
  CancelRequested = false;
  ThumbnailCount = 0;
  ImageLoaded = false;
}

TestEnvironment::~TestEnvironment() {
  // The databases close before the temporary directory, a member, is removed after this body.
  registry::CloseAll();
  qputenv("XDG_CONFIG_HOME", oldConfig_);
  qputenv("XDG_DATA_HOME", oldData_);
}

}  // namespace testing_support
