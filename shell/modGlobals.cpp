#include "shell/modGlobals.h"

#include <QCoreApplication>
#include <QEventLoop>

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
}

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
