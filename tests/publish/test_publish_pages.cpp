// The web pages a publish run writes: every page the page text gives for the listed rows, the
// background copied beside them, and what a missing folder, a missing background or a page
// that cannot be written leave behind.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <algorithm>
#include <vector>

#include "platform/os/FileName.h"
#include "platform/ui/ActiveLink.h"
#include "platform/ui/Slider.h"
#include "platform/ui/StatusBar.h"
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
    // The sources, and what a publish run made of them: the pages link only pictures that are there.
    for (const QString& n : names) {
      Put(n, fixtures::MakeJpeg(64, 48));
      const QString base = n.left(n.lastIndexOf('.'));
      EXPECT_TRUE(fixtures::WriteBytes(out + base + "_Pub.jpg", fixtures::MakeJpeg(64, 48)));
      EXPECT_TRUE(fixtures::WriteBytes(out + base + "_Pub_TN.jpg", fixtures::MakeJpeg(32, 24)));
    }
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

// A row marked unreadable is not on the pages although files of its names lie there (from an
// older run), nor is a row whose thumbnail is missing; the pages are numbered over the rest.
TEST_F(PublishPages, ARowLeftOutOrWithoutItsThumbnailIsNotOnThePages) {
  Cell(f, 2, "Dimensions").Style().SetBackColor(0x80FFFF);
  ASSERT_TRUE(QFile::remove(out + "a&b <c>_Pub_TN.jpg"));
  ASSERT_TRUE(f->CreateWebPages());
  const webpages::Settings s = f->PageSettings();
  const QStringList on = {"one.jpg"};
  EXPECT_EQ(fixtures::ReadBytes(out + "index.htm"), webpages::PageBytes(webpages::IndexPageLines(s, on)));
  EXPECT_EQ(fixtures::ReadBytes(out + "image1.htm"), webpages::PageBytes(webpages::ImagePageLines(s, on, 1)));
  EXPECT_EQ(fixtures::ReadBytes(out + "slideshow.htm"), webpages::PageBytes(webpages::SlideShowPageLines(s, on)));
  EXPECT_FALSE(QFileInfo::exists(out + "image2.htm"));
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

// One address of a page: the text written and the name of the file it reaches in the folder.
struct Address {
  QString page;
  QString written;
  QString file;
  bool slide;  // in the slide show's list of pictures
};

// The text of an attribute value: the character references the pages write, "&amp;" last.
QString AttributeText(QString text) {
  static const QRegularExpression number(QStringLiteral("&#(\\d+);"));
  for (QRegularExpressionMatch m = number.match(text); m.hasMatch(); m = number.match(text))
    text.replace(m.capturedStart(), m.capturedLength(), QChar(m.captured(1).toInt()));
  return text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&amp;", "&");
}

// The text of a single-quoted script literal: the "\uXXXX" escapes the pages write.
QString ScriptLiteralText(QString text) {
  static const QRegularExpression escape(QStringLiteral("\\\\u([0-9a-fA-F]{4})"));
  for (QRegularExpressionMatch m = escape.match(text); m.hasMatch(); m = escape.match(text))
    text.replace(m.capturedStart(), m.capturedLength(), QChar(m.captured(1).toUShort(nullptr, 16)));
  return text;
}

// Every address of every page in the folder: the src, href and background attributes and the
// slide show's list of pictures, each taken to the file name it reaches (its fragment dropped,
// its percent escapes as the bytes of the name). Script links and empty values reach no file.
// The file names are in ASCII here, so reading the pages as Latin-1 gives their text.
std::vector<Address> AddressesIn(const QString& folder) {
  static const QRegularExpression attribute(QStringLiteral("\\b(?:src|href|background)=\"([^\"]*)\""));
  static const QRegularExpression picture(QStringLiteral("^Pic\\[\\d+\\] = '([^']*)'$"),
                                          QRegularExpression::MultilineOption);
  std::vector<Address> found;
  for (const QString& page : QDir(folder).entryList({"*.htm"}, QDir::Files, QDir::Name)) {
    const QString text = QString::fromLatin1(fixtures::ReadBytes(folder + page)).remove('\r');
    auto add = [&](const QString& written, const QString& address, bool slide) {
      if (address.isEmpty() || address.startsWith("javascript:")) return;
      const QString path = address.left(address.indexOf('#'));
      found.push_back({page, written, os::PathText(QByteArray::fromPercentEncoding(path.toUtf8())), slide});
    };
    for (auto it = attribute.globalMatch(text); it.hasNext();) {
      const QString written = it.next().captured(1);
      add(written, AttributeText(written), false);
    }
    for (auto it = picture.globalMatch(text); it.hasNext();) {
      const QString written = it.next().captured(1);
      add(written, ScriptLiteralText(written), true);
    }
  }
  return found;
}

// The pictures the pages show, in page order: the picture of each image page, the thumbnails of
// the index page and the slide show's list.
struct Shown {
  QStringList imagePages, thumbnails, slides;
};

Shown PicturesShown(const QString& folder, int pages) {
  Shown shown;
  for (const Address& a : AddressesIn(folder)) {
    if (a.page == "index.htm" && a.file.endsWith("_TN.jpg")) shown.thumbnails << a.file;
    if (a.slide) shown.slides << a.file;
  }
  for (int i = 1; i <= pages; ++i)
    for (const Address& a : AddressesIn(folder))
      if (a.page == QStringLiteral("image%1.htm").arg(i) && a.file.endsWith(".jpg")) shown.imagePages << a.file;
  return shown;
}

class PublishedSite : public PublishWindow {
 protected:
  // Every address of every page reaches a file of the folder; the image pages are numbered from
  // 1 without a gap; the pages show exactly the published pictures and thumbnails there, each
  // once, in list order; every listed file not on them is named in a message.
  void ExpectWholeSite(const QStringList& listed) {
    for (const Address& a : AddressesIn(out))
      EXPECT_TRUE(os::IsRegularFile(out + a.file))
          << a.page.toStdString() << " links " << a.written.toStdString() << ", which is not in the folder";
    QList<int> numbers;
    static const QRegularExpression imagePage(QStringLiteral("^image(\\d+)\\.htm$"));
    for (const QString& page : QDir(out).entryList({"image*.htm"}, QDir::Files))
      if (QRegularExpressionMatch m = imagePage.match(page); m.hasMatch()) numbers << m.captured(1).toInt();
    std::sort(numbers.begin(), numbers.end());
    for (int i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], i + 1) << "the image pages have a gap";

    QStringList published, thumbnails, leftOut;
    for (const QString& name : listed) {
      const QString base = name.left(name.lastIndexOf('.'));
      if (os::IsRegularFile(out + base + "_Pub.jpg")) {
        published << base + "_Pub.jpg";
        thumbnails << base + "_Pub_TN.jpg";
      } else {
        leftOut << name;
      }
    }
    const Shown shown = PicturesShown(out, int(numbers.size()));
    EXPECT_EQ(numbers.size(), published.size());
    EXPECT_EQ(shown.imagePages.join(", ").toStdString(), published.join(", ").toStdString());
    EXPECT_EQ(shown.slides.join(", ").toStdString(), published.join(", ").toStdString());
    EXPECT_EQ(shown.thumbnails.join(", ").toStdString(), thumbnails.join(", ").toStdString());
    const QString messages = sb.ui.MessageTexts().join("\n");
    for (const QString& name : leftOut)
      EXPECT_TRUE(messages.contains(name)) << name.toStdString() << " is left out without a word:\n"
                                           << messages.toStdString();
  }
  QString Status(frmPublish* f) const { return f->staStatus->Panel(QStringLiteral("Status"))->Text(); }
  QString out;
};

// Two names that differ only in case, an empty file and a cut-short one among good ones: the
// pages of the run, and those of a later update, link only what was written.
TEST_F(PublishedSite, PagesLinkOnlyThePicturesWrittenAndEveryFileLeftOutIsNamed) {
  const QByteArray good = fixtures::MakeJpeg(64, 48);
  const QStringList listed = {"first.jpg", "Same.jpg", "same.jpg", "two words & more.jpg",
                              "empty.jpg", "cut.jpg",  "last.jpg"};
  for (const QString& name : listed) Put(name, good);
  Put("Same.jpg", fixtures::MakeJpeg(40, 30));
  Put("empty.jpg", QByteArray());
  Put("cut.jpg", good.left(good.size() / 2));
  Select(listed);
  frmPublish* f = Open();
  ASSERT_NE(f, nullptr);
  out = dir.path() + "/web/";
  f->SetDestinationText(out);
  f->chkCreateWebPages->setChecked(true);
  f->sldSize->SetValue(32);
  SetRegistry("General", "Confirm Publish", false);
  f->mnuPublish_Click();
  ASSERT_TRUE(QFileInfo::exists(out + "slideshow.htm")) << Status(f).toStdString();
  for (const char* never : {"Same_Pub.jpg", "same_Pub.jpg", "empty_Pub.jpg"})
    EXPECT_FALSE(QFileInfo::exists(out + never)) << never;
  EXPECT_TRUE(QFileInfo::exists(out + "two words & more_Pub.jpg"));
  ExpectWholeSite(listed);

  // The thumbnails and pages again through the Update link: the files left out are not asked
  // for, and the pages are the same.
  sb.ui.messages.clear();
  const QByteArray index = fixtures::ReadBytes(out + "index.htm");
  bool cancel = false;
  f->sldThumbnailSize->SetValue(100);
  f->urlUpdate_BeforeJump(cancel);
  EXPECT_EQ(Status(f), QStringLiteral("Update web pages complete  ")) << sb.ui.MessageTexts().join("\n").toStdString();
  EXPECT_EQ(fixtures::ReadBytes(out + "index.htm"), index);
  for (const Address& a : AddressesIn(out))
    EXPECT_TRUE(os::IsRegularFile(out + a.file)) << a.page.toStdString() << " links " << a.written.toStdString();
  EXPECT_TRUE(sb.errors.reports.isEmpty()) << sb.errors.reports.join("\n").toStdString();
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
