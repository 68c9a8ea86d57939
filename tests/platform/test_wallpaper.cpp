// The wallpaper setter: which desktop runs, and the exact argument lists its tool gets. A fake
// OS service records the calls, so the real desktop is never changed.

#include <gtest/gtest.h>

#include <deque>

#include "platform/os/OsService.h"
#include "platform/os/Wallpaper.h"

namespace {

// Most tests here put a FakeDesktopTools in place as the OS service, call os::SetDesktopWallpaper
// and compare the recorded calls with the program and arguments expected, in order. The fake also
// plays the tools' part: tests queue the exit codes and outputs it hands back, which steers the
// setter into its failure and listing paths. The desktop is either passed in or, when left out,
// taken from environment variables the test sets beforehand. A fake must live across the call it
// observes, since its destructor puts the former service back.
struct Call {
  QString program;
  QStringList arguments;
};

class FakeDesktopTools : public os::OsService {
 public:
  // Installs itself on construction and keeps the service it displaced. Fakes may nest, as in
  // FailingToolIsReported: the inner one is destroyed first and puts the outer one back.
  FakeDesktopTools() { previous_ = os::SetOs(this); }
  // Putting back a pointer to itself would leave a destroyed object installed, so that case passes
  // null instead.
  ~FakeDesktopTools() override { os::SetOs(previous_ == this ? nullptr : previous_); }
  bool OpenUrl(const QUrl&) override { return false; }
  // The suffix keeps a detached start apart from a run that is waited for: an expectation of the
  // bare program name fails if the tool was started this way.
  bool StartProgram(const QString& program, const QStringList& arguments) override {
    calls.push_back({program + " (detached)", arguments});
    return true;
  }
  // Each call takes one entry from both queues, independently of each other. An empty queue means
  // exit code 0 or empty output, so a test queues only what differs from plain success. An output
  // entry is used up even when the caller passes no place for it.
  int RunProgram(const QString& program, const QStringList& arguments, QByteArray* output) override {
    calls.push_back({program, arguments});
    if (output) *output = outputs.empty() ? QByteArray() : outputs.front();
    if (!outputs.empty()) outputs.pop_front();
    int code = exitCodes.empty() ? 0 : exitCodes.front();
    if (!exitCodes.empty()) exitCodes.pop_front();
    return code;
  }
  std::vector<Call> calls;
  std::deque<int> exitCodes;
  std::deque<QByteArray> outputs;

 private:
  os::OsService* previous_;
};

// The first text may be a colon-separated list, as "ubuntu:GNOME", and the second may be a whole
// path, as the Xfce case shows. With the first one empty, the second decides.
TEST(Wallpaper, DesktopIsDetectedFromTheEnvironmentTexts) {
  struct Case {
    const char* current;
    const char* session;
    os::Desktop expected;
  } cases[] = {
      {"GNOME", "", os::Desktop::Gnome},
      {"ubuntu:GNOME", "ubuntu", os::Desktop::Gnome},
      {"KDE", "", os::Desktop::Plasma},
      {"XFCE", "", os::Desktop::Xfce},
      {"MATE", "", os::Desktop::Mate},
      {"X-Cinnamon", "", os::Desktop::Cinnamon},
      {"", "plasma", os::Desktop::Plasma},
      {"", "/usr/share/xsessions/xfce", os::Desktop::Xfce},
      {"", "cinnamon", os::Desktop::Cinnamon},
      {"Hyprland", "", os::Desktop::Unknown},
      {"sway:wlroots", "sway", os::Desktop::Unknown},
      {"", "", os::Desktop::Unknown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(os::DetectDesktop(c.current, c.session), c.expected) << c.current << " / " << c.session;
  }
}

TEST(Wallpaper, EachDesktopGetsItsToolWithArgumentLists) {
  // A path with blanks and shell characters travels as one argument, never through a shell.
  const QString path = "/home/u/my data/$(rm -rf ~); x'.bmp";
  // The same path as a URI: blanks become %20 while the other special characters stay as they are.
  // GNOME and Cinnamon expect this form, MATE and Plasma the plain path.
  const QString uri = "file:///home/u/my%20data/$(rm%20-rf%20~);%20x'.bmp";
  struct Case {
    os::Desktop desktop;
    std::vector<Call> expected;
  } cases[] = {
      {os::Desktop::Gnome,
       {{"gsettings", {"set", "org.gnome.desktop.background", "picture-uri", uri}},
        {"gsettings", {"set", "org.gnome.desktop.background", "picture-uri-dark", uri}}}},
      {os::Desktop::Cinnamon, {{"gsettings", {"set", "org.cinnamon.desktop.background", "picture-uri", uri}}}},
      {os::Desktop::Mate, {{"gsettings", {"set", "org.mate.background", "picture-filename", path}}}},
      {os::Desktop::Plasma, {{"plasma-apply-wallpaperimage", {path}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.desktop));
    // A new fake for each case, so the recorded calls start empty.
    FakeDesktopTools tools;
    EXPECT_TRUE(os::SetDesktopWallpaper(path, c.desktop));
    // Stops the test on a different count, as the loop below indexes both lists by the same i.
    ASSERT_EQ(tools.calls.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(tools.calls[i].program, c.expected[i].program);
      EXPECT_EQ(tools.calls[i].arguments, c.expected[i].arguments);
    }
  }
}

TEST(Wallpaper, XfceSetsEveryMonitorAndWorkspace) {
  FakeDesktopTools tools;
  // The answer to the listing call. Of the four properties only the two ending in last-image are
  // to be written, which makes three calls: one listing and two settings.
  tools.outputs = {"/backdrop/screen0/monitorHDMI-1/workspace0/last-image\n"
                   "/backdrop/screen0/monitorHDMI-1/workspace0/image-style\n"
                   "/backdrop/screen0/monitoreDP-1/workspace1/last-image\n"
                   "/desktop-icons/style\n"};
  EXPECT_TRUE(os::SetDesktopWallpaper("/d/Lumora.bmp", os::Desktop::Xfce));
  ASSERT_EQ(tools.calls.size(), 3u);
  EXPECT_EQ(tools.calls[0].arguments, QStringList({"-c", "xfce4-desktop", "-l"}));
  EXPECT_EQ(tools.calls[1].arguments,
            QStringList({"-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitorHDMI-1/workspace0/last-image", "-s",
                         "/d/Lumora.bmp"}));
  EXPECT_EQ(tools.calls[2].arguments,
            QStringList({"-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitoreDP-1/workspace1/last-image", "-s",
                         "/d/Lumora.bmp"}));
  for (const Call& c : tools.calls) EXPECT_EQ(c.program, "xfconf-query");
}

TEST(Wallpaper, XfceWithoutPicturePropertiesCreatesTheFirst) {
  FakeDesktopTools tools;
  // The listing succeeds but names no last-image property, so the setter must create one: -n
  // creates it and -t gives the type a new property needs.
  tools.outputs = {"/desktop-icons/style\n"};
  EXPECT_TRUE(os::SetDesktopWallpaper("/d/Lumora.bmp", os::Desktop::Xfce));
  ASSERT_EQ(tools.calls.size(), 2u);
  EXPECT_EQ(tools.calls[1].arguments,
            QStringList({"-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitor0/workspace0/last-image", "-n", "-t",
                         "string", "-s", "/d/Lumora.bmp"}));
}

TEST(Wallpaper, UnknownDesktopStartsNothingAndFails) {
  FakeDesktopTools tools;
  EXPECT_FALSE(os::SetDesktopWallpaper("/d/Lumora.bmp", os::Desktop::Unknown));
  EXPECT_TRUE(tools.calls.empty());
  // Without a desktop argument the environment decides. The session text is emptied too, so that
  // the desktop running the tests cannot supply an answer.
  qputenv("XDG_CURRENT_DESKTOP", "Hyprland");
  qputenv("DESKTOP_SESSION", "");
  EXPECT_FALSE(os::SetDesktopWallpaper("/d/Lumora.bmp"));
  EXPECT_TRUE(tools.calls.empty());
  qunsetenv("XDG_CURRENT_DESKTOP");
  qunsetenv("DESKTOP_SESSION");
}

TEST(Wallpaper, FailingToolIsReported) {
  FakeDesktopTools tools;
  tools.exitCodes = {1};
  EXPECT_FALSE(os::SetDesktopWallpaper("/d/Lumora.bmp", os::Desktop::Gnome));
  // The dark-style key is not tried after the main key failed.
  EXPECT_EQ(tools.calls.size(), 1u);
  // Takes over from the first fake with its own empty queues, so the exit code below reaches the
  // Plasma tool. A negative code must count as failure just as 1 does.
  FakeDesktopTools plasma;
  plasma.exitCodes = {-1};
  EXPECT_FALSE(os::SetDesktopWallpaper("/d/Lumora.bmp", os::Desktop::Plasma));
}

TEST(Wallpaper, RunningDesktopIsUsed) {
  FakeDesktopTools tools;
  qputenv("XDG_CURRENT_DESKTOP", "KDE");
  EXPECT_TRUE(os::SetDesktopWallpaper("/d/Lumora.bmp"));
  ASSERT_EQ(tools.calls.size(), 1u);
  EXPECT_EQ(tools.calls[0].program, "plasma-apply-wallpaperimage");
  qunsetenv("XDG_CURRENT_DESKTOP");
}

}  // namespace
