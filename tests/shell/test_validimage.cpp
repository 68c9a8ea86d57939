// The image-file check: silent success, the three warnings, the "Continue?" question, the
// shared cancel flag and the silent start-up case.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "platform/ImagingFixtures.h"
#include "shell/frmAbout.h"
#include "shell/modGlobals.h"
#include "shell/modViewsValidImage.h"
#include "support/Fakes.h"

namespace {

// Every test begins with a browsed directory that exists, the cancel flag down and one readable
// JPEG; the sandbox answers the message boxes and keeps them to be checked.
class ValidImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sandbox member is constructed before SetUp runs and clears this global, so it has to be
    // set here, after that.
    CurrentDirectory = dir.path() + "/";
    CancelRequested = false;
    good = Write("good.jpg", fixtures::MakeJpeg(64, 48));
  }
  // The flag is a global that outlives the fixture, so a test that ends with it up must not pass
  // it on.
  void TearDown() override { CancelRequested = false; }
  QString Write(const QString& name, const QByteArray& data) {
    const QString path = dir.path() + "/" + name;
    EXPECT_TRUE(fixtures::WriteBytes(path, data));
    return path;
  }
  QTemporaryDir dir;
  QString good;
  testing_support::Sandbox sandbox;
};

}  // namespace

TEST_F(ValidImageTest, AReadableJpegIsValidSilently) {
  const QString hidden = Write(".hidden.jpg", fixtures::MakeJpeg(16, 16));
  // Cut short after its header: shown as far as it decodes.
  const QByteArray whole = fixtures::MakeJpeg(320, 240);
  const QString cut = Write("cut.jpg", whole.left(whole.size() / 2));
  // Success must not depend on the ask flag, so the messages are counted once, after all six
  // calls.
  for (bool ask : {false, true}) {
    EXPECT_TRUE(modViews::ValidImage(good, ask));
    EXPECT_TRUE(modViews::ValidImage(hidden, ask)) << "a hidden file that reads is valid";
    EXPECT_TRUE(modViews::ValidImage(cut, ask)) << "a file whose header reads is valid";
  }
  EXPECT_TRUE(sandbox.ui.messages.empty());
  EXPECT_FALSE(CancelRequested);
}

TEST_F(ValidImageTest, FailuresAreWarnedOrAskedByKind) {
  const QString text = Write("notes.jpg", "shopping list\n");
  const QString hiddenText = Write(".secret.jpg", "not an image");
  const QByteArray whole = fixtures::MakeJpeg(64, 48);
  // The SOS segment of a three-component picture takes 14 bytes with its marker, so a cut 40 bytes
  // before the scan data falls ahead of that marker and no scan begins.
  const QString cut = Write("cut.jpg", whole.left(testing_support::ScanDataStart(whole) - 40));  // in its header
  const QString missing = dir.path() + "/missing.jpg";
  const QString folder = dir.path() + "/folder.jpg";
  // Fatal, because without the folder its path would simply be absent and the case would pass for
  // the wrong reason.
  ASSERT_TRUE(QDir().mkdir(folder));
  // Being present is not enough to be called invalid: a hidden file that does not read and a
  // directory are both reported as missing, while the visible text file and the cut JPEG are
  // invalid.
  struct Case {
    QString path;
    const char* reason;
  } cases[] = {{missing, " is missing."},   {text, " is invalid."},    {cut, " is invalid."},
               {hiddenText, " is missing."}, {folder, " is missing."}};
  for (const Case& c : cases) {
    // A warning with OK only; the cancel flag is left alone.
    sandbox.ui.messages.clear();
    CancelRequested = false;
    EXPECT_FALSE(modViews::ValidImage(c.path, false));
    // Fatal, as the lines below index the first message.
    ASSERT_EQ(sandbox.ui.messages.size(), 1u) << c.path.toStdString();
    EXPECT_EQ(sandbox.ui.messages[0].text, c.path + c.reason);
    EXPECT_EQ(sandbox.ui.messages[0].buttons, ui::Buttons::OK);
    EXPECT_EQ(sandbox.ui.messages[0].icon, ui::Icon::Exclamation);
    EXPECT_FALSE(CancelRequested);

    // A question in a batch: Yes goes on, No cancels.
    for (ui::Answer answer : {ui::Answer::Yes, ui::Answer::No}) {
      sandbox.ui.messages.clear();
      sandbox.ui.answers.push_back(answer);
      // A No in the round before left the flag up, which would hide whether this answer set it.
      CancelRequested = false;
      // Yes only lets the batch go on; the file itself still counts as not valid.
      EXPECT_FALSE(modViews::ValidImage(c.path, true));
      ASSERT_EQ(sandbox.ui.messages.size(), 1u);
      EXPECT_EQ(sandbox.ui.messages[0].text, c.path + c.reason + "\r\n\r\nContinue?");
      EXPECT_EQ(sandbox.ui.messages[0].buttons, ui::Buttons::YesNo);
      EXPECT_EQ(sandbox.ui.messages[0].icon, ui::Icon::Question);
      EXPECT_EQ(CancelRequested, answer == ui::Answer::No);
    }
  }
}

TEST_F(ValidImageTest, ItNeverClearsTheCancelFlag) {
  CancelRequested = true;
  EXPECT_TRUE(modViews::ValidImage(good, true));
  EXPECT_TRUE(CancelRequested);
  // Neither a valid file nor a Yes may lower a flag that an earlier step of the batch raised.
  sandbox.ui.answers.push_back(ui::Answer::Yes);
  EXPECT_FALSE(modViews::ValidImage(dir.path() + "/x.jpg", true));
  EXPECT_TRUE(CancelRequested);
}

TEST_F(ValidImageTest, AMissingCurrentDirectoryCancelsWhateverTheAskFlag) {
  const QString gone = dir.path() + "/gone/";
  CurrentDirectory = gone;
  for (bool ask : {false, true}) {
    sandbox.ui.messages.clear();
    CancelRequested = false;
    // The path names an existing directory; it is the browsed one that counts.
    EXPECT_FALSE(modViews::ValidImage(dir.path() + "/missing.jpg", ask));
    ASSERT_EQ(sandbox.ui.messages.size(), 1u);
    EXPECT_EQ(sandbox.ui.messages[0].text, "Directory " + gone + " is missing or offline.");
    EXPECT_EQ(sandbox.ui.messages[0].buttons, ui::Buttons::OK);
    EXPECT_EQ(sandbox.ui.messages[0].icon, ui::Icon::Exclamation);
    // Unlike a missing file in a directory that exists, this cancels without a question, even when
    // ask is false.
    EXPECT_TRUE(CancelRequested);
  }
  // A readable file is still valid.
  EXPECT_TRUE(modViews::ValidImage(good, false));
}

TEST_F(ValidImageTest, DuringStartUpFailuresAreSilent) {
  frmAbout::Entry(true);
  if (!frmAbout::IsVisible()) {
    // The form is unloaded before the skip leaves the test, so that it does not stay behind for
    // later ones.
    frmAbout::Unload();
    GTEST_SKIP() << "the splash cannot be shown here";
  }
  sandbox.ui.messages.clear();
  EXPECT_FALSE(modViews::ValidImage(dir.path() + "/missing.jpg", true));
  EXPECT_TRUE(modViews::ValidImage(good, true));
  // With the splash up, even a missing browsed directory neither warns nor raises the cancel flag.
  CurrentDirectory = dir.path() + "/gone/";
  EXPECT_FALSE(modViews::ValidImage(dir.path() + "/missing.jpg", false));
  frmAbout::Unload();
  EXPECT_TRUE(sandbox.ui.messages.empty());
  EXPECT_FALSE(CancelRequested);
}
