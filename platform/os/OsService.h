#pragma once
// Program launches and URL openings go through this one service, so that tests can record them
// instead of starting anything. Programs always start with an argument list, never a shell.

#include <QString>
#include <QStringList>
#include <QUrl>

namespace os {

class OsService {
 public:
  virtual ~OsService() = default;
  // Opens a web page, a mail ("mailto:") address, a folder or a file with the desktop's handler.
  virtual bool OpenUrl(const QUrl& url) = 0;
  // Starts a program detached; false when it could not be started.
  virtual bool StartProgram(const QString& program, const QStringList& arguments) = 0;
};

OsService& Os();
OsService* SetOs(OsService* service);

class RealOsService : public OsService {
 public:
  bool OpenUrl(const QUrl& url) override;
  bool StartProgram(const QString& program, const QStringList& arguments) override;
};

}  // namespace os
