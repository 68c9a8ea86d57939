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

}  // namespace os
