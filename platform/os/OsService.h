#pragma once
// Program launches and URL openings go through this one service, so that tests can record them
// instead of starting anything. Programs always start with an argument list, never a shell.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace os {

class OsService {
 public:
  virtual ~OsService() = default;
  // Opens a web page, a mail ("mailto:") address, a folder or a file with the desktop's handler.
  virtual bool OpenUrl(const QUrl& url) = 0;
  // Starts a program detached; false when it could not be started.
  virtual bool StartProgram(const QString& program, const QStringList& arguments) = 0;
  // Starts a program detached, as StartProgram does, and when it ends without success (an exit
  // code other than 0, or a signal) runs `failed` among the application's events: a program that
  // hands the work on (an opener that finds no browser) fails after it has started. The default
  // only starts it (a service that records launches records these too).
  virtual bool StartWatchedProgram(const QString& program, const QStringList& arguments,
                                   std::function<void()> failed) {
    (void)failed;
    return StartProgram(program, arguments);
  }
  // Runs a program to its end and returns its exit code, or -1 when it could not be started or
  // did not finish in time; its standard output goes to `output` when given. The default only
  // starts it (a service that records launches records these too) and reports 0 on a start.
  virtual int RunProgram(const QString& program, const QStringList& arguments,
                         QByteArray* output = nullptr) {
    if (output) output->clear();
    return StartProgram(program, arguments) ? 0 : -1;
  }
};

OsService& Os();
OsService* SetOs(OsService* service);

class RealOsService : public OsService {
 public:
  bool OpenUrl(const QUrl& url) override;
  bool StartProgram(const QString& program, const QStringList& arguments) override;
  bool StartWatchedProgram(const QString& program, const QStringList& arguments,
                           std::function<void()> failed) override;
  int RunProgram(const QString& program, const QStringList& arguments,
                 QByteArray* output = nullptr) override;
};

}  // namespace os
