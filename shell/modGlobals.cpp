#include "shell/modGlobals.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "platform/ui/Application.h"

QString CurrentDirectory;
QString WindowsDirectory;
QVector<SelectedFile> SelectedFiles(1);
bool CancelRequested = false;
int ThumbnailCount = 0;
bool ImageLoaded = false;
clsTooltip* SharedTooltip = nullptr;
double ZoomWindowMagnification = 0;
QPointer<QWidget> MainForm;
std::function<void(const QString&)> StatusTextHandler;

namespace {
QString g_appPathOverride;

// A window closed while a job of it runs stops that job as Esc would; the close is carried out
// once the job has returned.
[[maybe_unused]] const bool g_jobCancelSet = [] {
  ui::SetJobCancel([] { CancelRequested = true; });
  return true;
}();
}  // namespace

QString AppTitle() { return QStringLiteral("Lumora"); }

QString AppPath() {
  QString p = g_appPathOverride;
  if (p.isEmpty() && QCoreApplication::instance()) p = QCoreApplication::applicationDirPath();
  if (!p.endsWith('/')) p += '/';
  return p;
}

void SetAppPathForTesting(const QString& path) { g_appPathOverride = path; }

void SetStatusText(const QString& sText) {
  if (StatusTextHandler) StatusTextHandler(sText);
}

void DoEvents() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}
