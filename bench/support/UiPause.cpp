#include "support/UiPause.h"

#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

extern char** environ;

namespace imaging_bench {

BusyCores::BusyCores(int processes) {
  // Started as programs of their own: a forked copy of this process would share its memory until
  // written, and the bench would then pay a copy of every page it writes to first.
  char sh[] = "sh", dashC[] = "-c", spin[] = "while :; do :; done";
  char* argv[] = {sh, dashC, spin, nullptr};
  for (int i = 0; i < processes; ++i) {
    pid_t pid = 0;
    if (::posix_spawnp(&pid, "sh", nullptr, nullptr, argv, environ) == 0) pids_.push_back(pid);
  }
}

BusyCores::~BusyCores() {
  for (int pid : pids_) ::kill(pid, SIGKILL);
  for (int pid : pids_) ::waitpid(pid, nullptr, 0);
}

double LongestPauseMs(const std::function<void()>& job) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point last = Clock::now();
  Clock::duration longest{0};
  QTimer beat;
  beat.setTimerType(Qt::PreciseTimer);
  beat.setInterval(1);
  QObject::connect(&beat, &QTimer::timeout, [&] {
    const Clock::time_point now = Clock::now();
    longest = std::max(longest, now - last);
    last = now;
  });
  beat.start();
  last = Clock::now();
  job();
  longest = std::max(longest, Clock::now() - last);
  beat.stop();
  return std::chrono::duration<double, std::milli>(longest).count();
}

void ReportPause(const QString& job, const QString& how, double oursMs, double budgetMs) {
  const QString where = QGuiApplication::platformName() == QLatin1String("offscreen") ? QStringLiteral(", offscreen")
                                                                                        : QString();
  std::printf("%s longest UI pause (%s%s): ours %.0f ms, budget %.0f ms, ratio %.2f\n", qPrintable(job), qPrintable(how),
              qPrintable(where), oursMs, budgetMs, budgetMs > 0 ? oursMs / budgetMs : 0);
  std::fflush(stdout);
}

// ---- The pause lines on a private X server ---------------------------------------------------

namespace {

constexpr char kPauseRun[] = "LUMORA_BENCH_PAUSE_RUN";
// How long the server and the window manager may take to come up: it only bounds a hang, every
// wait ends as soon as what it waits for has happened.
constexpr int kStartMs = 60000;

// argv and environ as the exec calls take them, built before a fork: between the fork and the
// exec the child may only make async-signal-safe calls.
struct Command {
  std::vector<std::string> args, env;
  std::vector<char*> argv, envp;
  Command(std::vector<std::string> a, const std::vector<std::string>& extraEnv) : args(std::move(a)) {
    for (char** e = environ; *e; ++e) {
      const std::string entry(*e);
      const bool replaced = std::any_of(extraEnv.begin(), extraEnv.end(), [&](const std::string& x) {
        const size_t eq = x.find('=');
        return entry.compare(0, eq + 1, x, 0, eq + 1) == 0;
      });
      if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    for (std::string& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
  }
};

// Starts `program` (a path, or a name found on PATH) with fd `keep` kept open as fd 3 (when given)
// and its output going to `log` (when given); -1 when it could not be forked. The child is ended
// with this process, however this process ends.
pid_t Start(const char* program, Command& command, int keep = -1, int log = -1) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  // dup2 leaves a descriptor already numbered 3 closing on exec: its flag is cleared instead.
  if (keep == 3) ::fcntl(3, F_SETFD, 0);
  else if (keep >= 0) ::dup2(keep, 3);
  if (log >= 0) {
    ::dup2(log, 1);
    ::dup2(log, 2);
  }
  ::execvpe(program, command.argv.data(), command.envp.data());
  ::_exit(127);
}

void End(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  pid = 0;
}

// Whether the child still runs; one that ended is reaped, and its pid forgotten.
// ":N". (Appended, not `":" + ...`, which GCC 12 warns about wrongly.)
std::string DisplayName(int number) {
  std::string name(1, ':');
  name += std::to_string(number);
  return name;
}

bool Running(pid_t& pid) {
  if (pid <= 0) return false;
  if (::waitpid(pid, nullptr, WNOHANG) == 0) return true;
  pid = 0;
  return false;
}

// Xvfb with openbox on a display number the server picks itself (many may run at once), both
// ended when this goes.
class PrivateXServer {
 public:
  PrivateXServer() {
    if (!dir_.isValid()) {
      problem_ = "no temporary folder";
      return;
    }
    if (!StartServer() || !StartWindowManager()) return;
    display_ = DisplayName(number_);
  }
  ~PrivateXServer() {
    End(wm_);
    End(server_);
  }
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  // ":N" once both are up; empty, with problem() saying why, when they are not.
  const std::string& display() const { return display_; }
  const std::string& problem() const { return problem_; }

 private:
  std::string Log(const char* name) const {
    QFile f(dir_.filePath(QString::fromLatin1(name)));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toStdString() : std::string();
  }

  int OpenLog(const char* name) const {
    return ::open(QFile::encodeName(dir_.filePath(QString::fromLatin1(name))).constData(),
                  O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  }

  bool StartServer() {
    // The server names its display on the pipe once it takes connections: reading the pipe
    // waits for exactly that, and ends at once (end of file) should the server end first.
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
      problem_ = "no pipe";
      return false;
    }
    Command xvfb({"Xvfb", "-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"}, {});
    const int log = OpenLog("xvfb.log");
    server_ = Start("Xvfb", xvfb, pipe[1], log);
    ::close(pipe[1]);
    if (log >= 0) ::close(log);
    std::string text;
    char c;
    ssize_t n;
    while ((n = ::read(pipe[0], &c, 1)) > 0 || (n < 0 && errno == EINTR))
      if (n > 0) {
        if (c == '\n') break;
        text += c;
      }
    ::close(pipe[0]);
    if (server_ <= 0 || text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
      int status = 0;
      const bool missing = text.empty() && server_ > 0 && ::waitpid(server_, &status, 0) == server_ && WIFEXITED(status) &&
                           WEXITSTATUS(status) == 127;
      if (missing) server_ = 0;
      problem_ = missing ? std::string("Xvfb was not found") : "Xvfb did not start: " + Log("xvfb.log");
      return false;
    }
    number_ = std::atoi(text.c_str());
    return true;
  }

  bool StartWindowManager() {
    const std::string display = DisplayName(number_);
    const std::string home = QFile::encodeName(dir_.path()).toStdString();
    // Its own settings and cache, so that a user's openbox set-up neither applies nor changes.
    Command openbox({"openbox", "--sm-disable"},
                    {"DISPLAY=" + display, "XDG_CONFIG_HOME=" + home, "XDG_CACHE_HOME=" + home});
    const int log = OpenLog("openbox.log");
    wm_ = Start("openbox", openbox, -1, log);
    if (log >= 0) ::close(log);
    if (wm_ <= 0) {
      problem_ = "openbox could not be started";
      return false;
    }
    if (!WaitForWindowManager(display)) {
      if (problem_.empty()) problem_ = "openbox did not come up: " + Log("openbox.log");
      return false;
    }
    return true;
  }

  // Waits until a window manager has announced itself on the root window: from then on it frames
  // every window mapped. The wait is for the server's note of that property, not for a time.
  bool WaitForWindowManager(const std::string& display) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    struct Closer {
      xcb_connection_t* c;
      ~Closer() { xcb_disconnect(c); }
    } closer{c};
    if (xcb_connection_has_error(c)) {
      problem_ = "no connection to the X server " + display;
      return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const char name[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    if (!atom) return false;
    const xcb_atom_t check = atom->atom;
    free(atom);
    // Told of every change of the root's properties before the first look, so that none is missed.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    const auto announced = [&] {
      xcb_get_property_reply_t* p =
          xcb_get_property_reply(c, xcb_get_property(c, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
      const bool up = p && xcb_get_property_value_length(p) >= 4;
      free(p);
      return up;
    };
    if (announced()) return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartMs);
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    while (std::chrono::steady_clock::now() < deadline) {
      while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
        const bool noted = (e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                           reinterpret_cast<xcb_property_notify_event_t*>(e)->atom == check;
        free(e);
        if (noted && announced()) return true;
      }
      if (xcb_connection_has_error(c)) return false;
      // A window manager that ended will never announce itself; a wake-up every quarter second
      // finds that out.
      if (!Running(wm_)) return false;
      (void)::poll(&fd, 1, 250);
    }
    return false;
  }

  QTemporaryDir dir_;
  pid_t server_ = 0, wm_ = 0;
  int number_ = -1;
  std::string display_, problem_;
};

}  // namespace

bool PauseRun() { return qEnvironmentVariableIntValue(kPauseRun) == 1; }

int RunPausesOnX(int argc, char** argv) {
  std::fflush(stdout);
  PrivateXServer server;
  if (server.display().empty()) {
    std::fprintf(stderr, "%s: the pause lines need an X server (Xvfb and openbox): %s\n", argv[0],
                 server.problem().c_str());
    return 1;
  }
  std::vector<std::string> args(argv, argv + argc);
  Command run(args, {"DISPLAY=" + server.display(), "QT_QPA_PLATFORM=xcb", std::string(kPauseRun) + "=1"});
  // The same program, wherever it was started from.
  const pid_t pid = Start("/proc/self/exe", run);
  if (pid <= 0) return 1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace imaging_bench
