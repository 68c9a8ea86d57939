#include "platform/os/OsService.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/os/FileName.h"

extern char** environ;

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

namespace {

// A program's argument vector in the exact bytes of each text: a file name that is not UTF-8
// reaches the program as the name of that file (QProcess would pass "?" in its place).
class ArgumentVector {
 public:
  ArgumentVector(const QString& program, const QStringList& arguments) {
    bytes_.push_back(PathBytes(program));
    for (const QString& a : arguments) bytes_.push_back(PathBytes(a));
    for (QByteArray& b : bytes_) pointers_.push_back(b.data());
    pointers_.push_back(nullptr);
  }
  char* const* get() { return pointers_.data(); }
  const char* program() const { return bytes_.front().constData(); }

 private:
  std::vector<QByteArray> bytes_;
  std::vector<char*> pointers_;
};

// Starts the program with its standard input from /dev/null and, when outFd >= 0, its standard
// output into outFd. Returns its process id, or -1 when it could not be started.
pid_t Spawn(const QString& program, const QStringList& arguments, int outFd, bool ownSession) {
  if (program.isEmpty()) return -1;
  ArgumentVector argv(program, arguments);
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (outFd >= 0) posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (ownSession) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&attr, flags);
  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, argv.program(), &actions, &attr, argv.get(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return rc == 0 ? pid : -1;
}

}  // namespace

bool RealOsService::StartProgram(const QString& program, const QStringList& arguments) {
  return StartWatchedProgram(program, arguments, nullptr);
}

bool RealOsService::StartWatchedProgram(const QString& program, const QStringList& arguments,
                                        std::function<void()> failed) {
  const pid_t pid = Spawn(program, arguments, -1, true);
  if (pid < 0) return false;
  // Detached: nobody waits for it but this thread, which keeps it from staying a zombie and
  // hands its failure to the application's events.
  std::thread([pid, failed = std::move(failed)]() mutable {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const bool succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (succeeded || !failed) return;
    if (QCoreApplication* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(app, std::move(failed), Qt::QueuedConnection);
  }).detach();
  return true;
}

int RealOsService::RunProgram(const QString& program, const QStringList& arguments,
                              QByteArray* output) {
  if (output) output->clear();
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
  const pid_t pid = Spawn(program, arguments, fds[1], false);
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    return -1;
  }
  // Desktop settings tools answer at once; one that hangs must not hang the program.
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(15);
  auto left = [&] {
    return int(std::max<qint64>(0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
  };
  QByteArray out;
  bool open = true;
  while (open && left() > 0) {
    pollfd p{fds[0], POLLIN, 0};
    const int r = ::poll(&p, 1, left());
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    char buf[4096];
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) open = false;
    else out.append(buf, n);
  }
  ::close(fds[0]);
  int status = 0;
  pid_t done = 0;
  while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && left() > 0) ::usleep(5000);
  if (done != pid) {
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return -1;
  }
  if (output) *output = out;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace os
