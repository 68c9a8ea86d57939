#pragma once
// A CUPS scheduler of the test's own: a temporary server root, its socket in a temporary folder,
// queues that print to /dev/null, and the test program pointed at it through CUPS_SERVER. It is
// stopped by its process id when the object goes. Where it cannot run (not root, CUPS missing)
// Available() is false and Why() says why.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

#include "support/Patience.h"

namespace print_test {

class CupsServer {
 public:
  CupsServer() {
    if (geteuid() != 0) {
      why_ = "a scheduler of the test's own needs root";
      return;
    }
    for (const char* tool : {"/usr/sbin/cupsd", "/usr/sbin/lpadmin"})
      if (!QFileInfo(tool).isExecutable()) {
        why_ = QString(tool) + " is not installed";
        return;
      }
    const QString root = dir_.path();
    for (const char* d : {"spool", "cache", "log", "state", "run"}) QDir(root).mkpath(d);
    Write("cupsd.conf", "Listen " + Socket() +
                            "\nLogLevel warn\nBrowsing No\nDefaultAuthType None\nPreserveJobFiles Yes\n"
                            "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                            "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                            "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    Write("cups-files.conf", "ServerRoot " + root + "\nRequestRoot " + root + "/spool\nCacheDir " + root +
                                 "/cache\nStateDir " + root + "/state\nTempDir " + root + "/spool\nErrorLog " +
                                 root + "/log/error_log\nAccessLog " + root + "/log/access_log\nPageLog " + root +
                                 "/log/page_log\nFileDevice Yes\nSystemGroup root\n");
    cupsd_.setProcessChannelMode(QProcess::MergedChannels);
    cupsd_.start("/usr/sbin/cupsd", {"-f", "-c", root + "/cupsd.conf", "-s", root + "/cups-files.conf"});
    if (!cupsd_.waitForStarted(testing_support::kPatienceMs)) {
      why_ = "cupsd did not start";
      return;
    }
    if (!QTest::qWaitFor([&] { return QFileInfo::exists(Socket()); }, testing_support::kPatienceMs)) {
      why_ = "cupsd made no socket: " + QString::fromLocal8Bit(cupsd_.readAll());
      return;
    }
    qputenv("CUPS_SERVER", QFile::encodeName(Socket()));
    available_ = true;
  }
  ~CupsServer() {
    if (cupsd_.state() != QProcess::NotRunning) {
      cupsd_.terminate();  // SIGTERM to its process id
      if (!cupsd_.waitForFinished(5000)) cupsd_.kill();
    }
  }
  bool Available() const { return available_; }
  QString Why() const { return why_; }
  QString Socket() const { return dir_.path() + "/run/cups.sock"; }
  // The scheduler's spool: the documents of finished jobs stay there as d<job, 5 digits>-001.
  QString JobDocument(int job) const { return dir_.path() + QString("/spool/d%1-001").arg(job, 5, 10, QChar('0')); }

  // lpadmin against this server; true when it succeeded.
  bool Admin(const QStringList& arguments) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("CUPS_SERVER", Socket());
    p.setProcessEnvironment(env);
    p.start("/usr/sbin/lpadmin", arguments);
    return p.waitForFinished(testing_support::kPatienceMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  }
  bool AddQueue(const QString& name) { return Admin({"-p", name, "-E", "-v", "file:///dev/null", "-m", "raw"}); }
  bool RemoveQueue(const QString& name) { return Admin({"-x", name}); }
  bool MakeDefault(const QString& name) { return Admin({"-d", name}); }

 private:
  void Write(const QString& name, const QString& text) {
    QFile f(dir_.path() + "/" + name);
    if (f.open(QIODevice::WriteOnly)) f.write(text.toUtf8());
  }
  QTemporaryDir dir_;
  QProcess cupsd_;
  QString why_;
  bool available_ = false;
};

}  // namespace print_test
