#include "platform/os/OsService.h"

#include <QDesktopServices>
#include <QProcess>

namespace os {

namespace {
RealOsService& Real() {
  static RealOsService s;
  return s;
}
OsService* g_os = nullptr;
}  // namespace

OsService& Os() { return g_os ? *g_os : Real(); }

OsService* SetOs(OsService* service) {
  OsService* previous = g_os ? g_os : &Real();
  g_os = service;
  return previous;
}

bool RealOsService::OpenUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

bool RealOsService::StartProgram(const QString& program, const QStringList& arguments) {
  return QProcess::startDetached(program, arguments);
}

int RealOsService::RunProgram(const QString& program, const QStringList& arguments,
                              QByteArray* output) {
  if (output) output->clear();
  QProcess p;
  p.setProcessChannelMode(QProcess::SeparateChannels);
  p.start(program, arguments, QIODevice::ReadOnly);
  if (!p.waitForStarted(5000)) return -1;
  // Desktop settings tools answer at once; one that hangs must not hang the program.
  if (!p.waitForFinished(15000)) {
    p.kill();
    p.waitForFinished(1000);
    return -1;
  }
  if (output) *output = p.readAllStandardOutput();
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

}  // namespace os
