// The web pages a publish run writes: every page the page text gives for the listed rows, the
// background copied beside them, and what a missing folder, a missing background or a page
// that cannot be written leave behind.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "platform/ui/ActiveLink.h"
#include "platform/ui/Slider.h"
#include "publish/PublishFixture.h"
#include "publish/WebPages.h"
#include "shell/frmProgress.h"

using namespace publish_testing;

namespace {

class PublishPages : public PublishWindow {
 protected:
  void SetUp() override {
    PublishWindow::SetUp();
    out = dir.path() + "/site/";
    ASSERT_TRUE(QDir().mkpath(out));
    names = {"one.jpg", "two words.jpg", "a&b <c>.jpg"};
    for (const QString& n : names) Put(n, fixtures::MakeJpeg(64, 48));
    Select(names);
    f = Open();
    ASSERT_NE(f, nullptr);
    f->SetDestinationText(out);
    f->txtIndexPageTitle->setText("Trip \"2026\"");
    f->sldColumns->SetValue(2);
  }
  QStringList StagingLeftovers() const {
    return QDir(out).entryList({".*lumora*"}, QDir::Files | QDir::Hidden | QDir::System);
  }
  QString out;
  QStringList names;
  frmPublish* f = nullptr;
};

TEST_F(PublishPages, EveryPageIsWrittenAsThePageTextGivesIt) {
  fixtures::WriteBytes(out + "image9.htm", "from an earlier run");
  fixtures::WriteBytes(out + "index.htm", "old index");
  ASSERT_TRUE(f->CreateWebPages());
  const webpages::Settings s = f->PageSettings();
  EXPECT_EQ(f->ListedFiles(), names);
  EXPECT_EQ(fixtures::ReadBytes(out + "index.htm"), webpages::PageBytes(webpages::IndexPageLines(s, names)));
  for (int i = 1; i <= 3; ++i)
    EXPECT_EQ(fixtures::ReadBytes(out + QStringLiteral("image%1.htm").arg(i)),
              webpages::PageBytes(webpages::ImagePageLines(s, names, i)))
        << i;
  EXPECT_EQ(fixtures::ReadBytes(out + "slideshow.htm"), webpages::PageBytes(webpages::SlideShowPageLines(s, names)));
  EXPECT_EQ(fixtures::ReadBytes(out + "image9.htm"), QByteArray("from an earlier run")) << "higher pages stay";
  EXPECT_TRUE(StagingLeftovers().isEmpty());
  EXPECT_EQ(frmProgress::Form(), nullptr);
  EXPECT_TRUE(f->isEnabled());
  EXPECT_TRUE(sb.ui.messages.empty());
}

TEST_F(PublishPages, AMissingDestinationIsCreatedOnYesAndNothingIsWrittenOnNo) {
  const QString fresh = dir.path() + "/new site/deeper";
  f->SetDestinationText(fresh);
  sb.ui.answers = {ui::Answer::No};
  EXPECT_FALSE(f->CreateWebPages());
  ASSERT_EQ(sb.ui.messages.size(), 1u);
  EXPECT_EQ(sb.ui.messages[0].text,
            "Destination directory " + fresh + "/ does not exist.\r\nDo you want to create it?");
  EXPECT_FALSE(QFileInfo::exists(fresh));
  sb.ui.answers = {ui::Answer::Yes};
  EXPECT_TRUE(f->CreateWebPages());
  EXPECT_TRUE(QFileInfo::exists(fresh + "/index.htm"));
  EXPECT_TRUE(QFileInfo::exists(fresh + "/slideshow.htm"));
}

TEST_F(PublishPages, TheBackgroundIsCopiedBesideThePagesAndAMissingOneStopsThem) {
  const QString paper = dir.path() + "/paper.jpg";
  ASSERT_TRUE(fixtures::WriteBytes(paper, fixtures::MakeJpeg(32, 32)));
  f->urlBackground->SetTipText(paper);
  ASSERT_TRUE(f->CreateWebPages());
  EXPECT_EQ(fixtures::ReadBytes(out + "paper.jpg"), fixtures::ReadBytes(paper));
  EXPECT_TRUE(fixtures::ReadBytes(out + "index.htm").contains("background=\"paper.jpg\""));

  // The chosen image already lies there: it is its own copy.
  f->urlBackground->SetTipText(out + "paper.jpg");
  EXPECT_TRUE(f->CreateWebPages());
  EXPECT_EQ(fixtures::ReadBytes(out + "paper.jpg"), fixtures::ReadBytes(paper));

  QFile::remove(out + "index.htm");
  f->urlBackground->SetTipText(dir.path() + "/gone.jpg");
  EXPECT_FALSE(f->CreateWebPages());
  ASSERT_EQ(sb.ui.messages.size(), 1u);
  EXPECT_EQ(sb.ui.messages[0].text, QStringLiteral("Create web pages failed.\r\nUnable to copy background image.\r\n"
                                                   "No such file or directory."));
  EXPECT_EQ(sb.ui.messages[0].icon, ui::Icon::Exclamation);
  EXPECT_FALSE(QFileInfo::exists(out + "index.htm")) << "no page after a failed copy";
  EXPECT_EQ(frmProgress::Form(), nullptr);
  EXPECT_TRUE(f->isEnabled());
}

TEST_F(PublishPages, TheBackgroundNeverReplacesAListedPhoto) {
  // Pages into the browsed folder, with a background of the same name as a listed photo.
  f->SetDestinationText(dir.path());
  const QByteArray photo = fixtures::ReadBytes(dir.path() + "/one.jpg");
  ASSERT_TRUE(QDir().mkpath(dir.path() + "/elsewhere"));
  ASSERT_TRUE(fixtures::WriteBytes(dir.path() + "/elsewhere/one.jpg", fixtures::MakeJpeg(20, 20)));
  f->urlBackground->SetTipText(dir.path() + "/elsewhere/one.jpg");
  EXPECT_FALSE(f->CreateWebPages());
  EXPECT_EQ(fixtures::ReadBytes(dir.path() + "/one.jpg"), photo);
  ASSERT_EQ(sb.ui.messages.size(), 1u);
  EXPECT_TRUE(sb.ui.messages[0].text.startsWith("Create web pages failed.\r\nUnable to copy background image."));
}

TEST_F(PublishPages, APageThatCannotBeWrittenStopsTheRestAndKeepsWhatWasWritten) {
  ASSERT_TRUE(QDir().mkpath(out + "image2.htm"));  // a folder where the page should go
  fixtures::WriteBytes(out + "slideshow.htm", "old show");
  EXPECT_FALSE(f->CreateWebPages());
  ASSERT_EQ(sb.ui.messages.size(), 1u);
  EXPECT_EQ(sb.ui.messages[0].text, QStringLiteral("Create web pages failed.\r\nMake sure the destination directory "
                                                   "is accessible and has sufficient space."));
  EXPECT_TRUE(QFileInfo::exists(out + "index.htm"));
  EXPECT_TRUE(QFileInfo::exists(out + "image1.htm"));
  EXPECT_FALSE(QFileInfo::exists(out + "image3.htm"));
  EXPECT_EQ(fixtures::ReadBytes(out + "slideshow.htm"), QByteArray("old show")) << "the old page is whole";
  EXPECT_TRUE(StagingLeftovers().isEmpty());
  EXPECT_EQ(frmProgress::Form(), nullptr);
}

TEST_F(PublishPages, ReplaceStringWarnsOnIdenticalTexts) {
  EXPECT_EQ(f->ReplaceString("a b c", " ", "%20", true), QStringLiteral("a%20b%20c"));
  EXPECT_EQ(f->ReplaceString("a b c", " ", "%20", false), QStringLiteral("a%20b c"));
  EXPECT_TRUE(sb.ui.messages.empty());
  EXPECT_EQ(f->ReplaceString("a b", " ", " ", true), QStringLiteral("a b"));
  ASSERT_EQ(sb.ui.messages.size(), 1u);
  EXPECT_EQ(sb.ui.messages[0].text, QStringLiteral("Replacement string cannot be the same as string to replace."));
}

}  // namespace
