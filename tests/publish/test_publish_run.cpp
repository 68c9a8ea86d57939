// The publish run and the thumbnail update through the window's commands: the questions, the
// files written, the results, cancel, the refused settings, clashes and failures, and the links.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "platform/imaging/Codec.h"
#include "platform/ui/ActiveLink.h"
#include "platform/ui/Slider.h"
#include "platform/ui/StatusBar.h"
#include "publish/PublishFixture.h"
#include "shell/frmProgress.h"
#include "support/DisguisedNames.h"

using namespace publish_testing;

namespace {

// Reads the pixel size from the JPEG header. A file that is missing or cannot be read as a JPEG
// gives a null QSize, which is -1 x -1, so the caller's comparison fails with a readable value
// instead of an exception ending the test.
QSize SizeOf(const QString& path) {
  try {
    const imaging::HeaderInfo h = imaging::ProbeJpegFile(path);
    return QSize(h.shownWidth(), h.shownHeight());
  } catch (...) {
    return QSize();
  }
}

// The helpers below work on the window held in f and use it without a check. A test therefore
// asserts that OpenOver returned a window before it calls PlainCopies, Status, Results or
// ResultsBack.
class PublishRun : public PublishWindow {
 protected:
  // The selection has to be in place before Open, because the window lists the selected files
  // while it opens. The destination is typed in afterwards, replacing the one the window came up
  // with. Returns nullptr when the window did not open.
  frmPublish* OpenOver(const QStringList& files, const QString& destination) {
    Select(files);
    f = Open();
    if (f) f->SetDestinationText(destination);
    return f;
  }
  // No setting changes the picture: the published files are copies of the sources.
  void PlainCopies() {
    // A size of 0 stands for the original size. The thumbnail size has its own slider, left alone
    // here, so thumbnails are still scaled after this call.
    f->sldSize->SetValue(0);
    f->sldCompression->SetValue(0);
    f->sldSharpen->SetValue(0);
    f->sldGamma->SetValue(0);
  }
  // The status texts carry their trailing blanks, and the tests compare them exactly, "Publish
  // complete  " with two of them for example.
  QString Status() const { return f->staStatus->Panel(QStringLiteral("Status"))->Text(); }
  // Rows count from 1 and the column is found by its heading, so the order of the columns does not
  // matter here.
  QString Results(int row) { return Cell(f, row, "Results").Text(); }
  // Two colours matter to these tests: 0x8000000F on a row that was published and 0xC0C0FF on one
  // that failed or was left out.
  uint32_t ResultsBack(int row) { return Cell(f, row, "Results").Style().BackColor(); }
  // Finds working files that a run should have cleared away: names that begin with a dot and
  // contain "lumora". The Hidden flag is needed because a leading dot hides a file on Unix. A
  // folder that does not exist also gives an empty list.
  QStringList Leftovers(const QString& folder) const {
    return QDir(folder).entryList({".*lumora*"}, QDir::Files | QDir::Hidden | QDir::System);
  }
  // A photo file in the browsed folder.
  void Photo(const QString& name, int w, int h, fixtures::Kind kind = fixtures::Kind::Color420) {
    Put(name, fixtures::MakeJpeg(w, h, kind));
  }
  frmPublish* f = nullptr;
};

// One complete run with the default sizes, from a folder that does not exist yet to the links that
// open the result. It also fixes the order of the two questions: the confirmation comes before the
// offer to create the folder.
TEST_F(PublishRun, PublishesCopiesThumbnailsAndPagesIntoANewFolder) {
  Photo("land.jpg", 800, 600);
  Photo("tall.jpg", 300, 400, fixtures::Kind::Progressive);
  Photo("small grey.jpg", 120, 80, fixtures::Kind::Grey);
  // Not created here on purpose, since the second question depends on its absence.
  const QString out = dir.path() + "/web/";
  ASSERT_NE(OpenOver({"land.jpg", "tall.jpg", "small grey.jpg"}, out), nullptr);
  f->chkCreateWebPages->setChecked(true);
  // Answers are used up in the order the questions appear: OK for the confirmation, Yes for
  // creating the folder.
  sb.ui.answers = {ui::Answer::OK, ui::Answer::Yes};
  f->mnuPublish_Click();
  EXPECT_EQ(sb.ui.MessageTexts(),
            (QStringList{"Publish file(s)?", "Destination directory " + out + " does not exist.\r\nDo you want to create it?"}));
  struct Expect {
    const char* base;
    QSize p, t;
  };
  // The longer side is brought to 640 for the picture and 200 for the thumbnail, enlarging if
  // necessary. So 300 x 400 grows to 480 x 640, and 120 x 80 becomes 640 x 426.67, rounded to 427,
  // with a thumbnail of 200 x 133.33, rounded to 133.
  const Expect expect[] = {{"land", {640, 480}, {200, 150}},
                           {"tall", {480, 640}, {150, 200}},
                           {"small grey", {640, 427}, {200, 133}}};
  // Grid rows start at 1 and the table at 0, hence r - 1.
  for (int r = 1; r <= 3; ++r) {
    const QString P = out + expect[r - 1].base + "_Pub.jpg", T = out + expect[r - 1].base + "_Pub_TN.jpg";
    EXPECT_EQ(SizeOf(P), expect[r - 1].p) << P.toStdString();
    EXPECT_EQ(SizeOf(T), expect[r - 1].t) << T.toStdString();
    // The expected figure comes from the file on disk, because the encoded length is not known
    // beforehand. It is rounded to the nearest KB, so 1536 bytes would read 2 KB.
    const QString kb = QString::number(qRound(QFileInfo(P).size() / 1024.0));
    EXPECT_EQ(Results(r), QStringLiteral("%1 x %2, %3 KB").arg(expect[r - 1].p.width()).arg(expect[r - 1].p.height()).arg(kb));
    EXPECT_EQ(ResultsBack(r), 0x8000000Fu);
  }
  // Three pictures give three numbered pages, besides the index and the slide show.
  for (const char* page : {"index.htm", "image1.htm", "image2.htm", "image3.htm", "slideshow.htm"})
    EXPECT_TRUE(QFileInfo::exists(out + page)) << page;
  EXPECT_EQ(Status(), QStringLiteral("Publish complete  "));
  EXPECT_TRUE(Leftovers(out).isEmpty());
  // The flag concerns the browsed folder, and this run wrote to a subfolder of it.
  EXPECT_FALSE(f->CurrentDirectoryChanged);

  // View opens the index page, Explore the folder, through the OS service.
  EXPECT_TRUE(f->urlView->Jump());
  // Asserted rather than expected, because the next line indexes the list. The list keeps growing,
  // so the second link is checked as entry 1.
  ASSERT_EQ(sb.os.urls.size(), 1u);
  EXPECT_EQ(sb.os.urls[0], QUrl::fromLocalFile(out + "index.htm"));
  EXPECT_EQ(Status(), QStringLiteral("View web pages complete  "));
  // Cuts the final "/" and adds blanks on both sides. The address opened must still equal the one
  // built from the clean path with its slash.
  f->SetDestinationText("  " + out.chopped(1) + "  ");
  EXPECT_TRUE(f->urlExplore->Jump());
  ASSERT_EQ(sb.os.urls.size(), 2u);
  EXPECT_EQ(sb.os.urls[1], QUrl::fromLocalFile(out)) << "the folder as found, without the blanks";
  EXPECT_TRUE(sb.errors.reports.isEmpty()) << sb.errors.reports.join("\n").toStdString();
}


// With no setting that changes the picture, the published file has to equal its source in every
// byte, which a decoded and encoded picture could not promise.
TEST_F(PublishRun, AllFourSettingsZeroCopiesTheSourcesByteForByteAndStillMakesThumbnails) {
  Photo("a.jpg", 320, 240);
  Photo("b.jpeg", 240, 320);
  const QString out = dir.path() + "/copy/";
  // Made in advance so that the run does not ask whether to create it.
  ASSERT_TRUE(QDir().mkpath(out));
  // Provokes the overwrite question, and its text differs from any JPEG, so the byte comparison
  // below shows that it was really replaced.
  fixtures::WriteBytes(out + "a_Pub.jpg", "an older copy");
  ASSERT_NE(OpenOver({"a.jpg", "b.jpeg"}, out), nullptr);
  PlainCopies();
  // Web pages are wanted, but the folder holds no index.htm yet, so the question below speaks of
  // files and not of web pages.
  f->chkCreateWebPages->setChecked(true);
  // Turns off the "Publish file(s)?" question. The single answer queued next then goes to the
  // overwrite question.
  SetRegistry("General", "Confirm Publish", false);
  sb.ui.answers = {ui::Answer::OK};
  f->mnuPublish_Click();
  EXPECT_EQ(sb.ui.MessageTexts(), QStringList{"Overwrite previously published file(s)?"});
  EXPECT_EQ(fixtures::ReadBytes(out + "a_Pub.jpg"), fixtures::ReadBytes(dir.path() + "/a.jpg"));
  // The published name ends in .jpg even though the source ends in .jpeg.
  EXPECT_EQ(fixtures::ReadBytes(out + "b_Pub.jpg"), fixtures::ReadBytes(dir.path() + "/b.jpeg"));
  const QString kb = QString::number(qRound(QFileInfo(out + "a_Pub.jpg").size() / 1024.0));
  EXPECT_EQ(Results(1), "320 x 240, " + kb + " KB");
  // Compares the first 11 characters, "240 x 320" and the comma with its blank, and leaves the KB
  // figure aside.
  EXPECT_EQ(Results(2).left(11), QStringLiteral("240 x 320, "));
  EXPECT_EQ(SizeOf(out + "a_Pub_TN.jpg"), QSize(200, 150)) << "the thumbnail is still made";
  EXPECT_EQ(SizeOf(out + "b_Pub_TN.jpg"), QSize(150, 200));
  EXPECT_EQ(Status(), QStringLiteral("Publish complete  "));
  EXPECT_TRUE(Leftovers(out).isEmpty());
  EXPECT_FALSE(f->CurrentDirectoryChanged);
}

// Whether the resized picture gets written is left open here; what counts is that the report
// agrees with the disk. A file that exists must have the right size and a complete status, and a
// missing one must be named as failed and marked in its row.
TEST_F(PublishRun, APictureThatCannotBeWrittenIsAFailureNeverACompleteRun) {
  Photo("a.jpg", 320, 240);
  const QString out = dir.path() + "/enc/";
  ASSERT_TRUE(QDir().mkpath(out));
  ASSERT_NE(OpenOver({"a.jpg"}, out), nullptr);
  SetRegistry("General", "Confirm Publish", false);
  // Asks for a real resize, from 320 x 240 down to 64 x 48, so copying the source is not enough.
  f->sldSize->SetValue(64);
  // Meant for the question whether to continue after a failed write. It stays unused when the
  // write succeeds.
  sb.ui.answers = {ui::Answer::Yes};
  f->mnuPublish_Click();
  if (QFileInfo::exists(out + "a_Pub.jpg")) {
    EXPECT_EQ(SizeOf(out + "a_Pub.jpg"), QSize(64, 48));
    EXPECT_EQ(Status(), QStringLiteral("Publish complete  "));
  } else {
    EXPECT_EQ(Status(), QStringLiteral("Publish failed: a.jpg  "));
    EXPECT_EQ(ResultsBack(1), 0xC0C0FFu);
  }
  EXPECT_TRUE(Leftovers(out).isEmpty());
}

// Works through combinations of old files and settings with the answer Cancel, so each question
// can be seen without its run changing the folder.
TEST_F(PublishRun, OverwriteQuestionsFollowWhatTheDestinationHolds) {
  Photo("a.jpg", 64, 48);
  const QString out = dir.path() + "/o/";
  struct Case {
    // In order: web pages are wanted, an old published picture exists, an old index page exists.
    bool pages, published, index;
    const char* question;  // nullptr: none
  };
  // An old picture counts in every case, an old index page only while web pages are wanted. That
  // is why the third case asks about files alone although index.htm is there, and the last case
  // asks nothing.
  const Case cases[] = {{true, true, true, "Overwrite previously published file(s) and web pages?"},
                        {true, false, true, "Overwrite previous web pages?"},
                        {false, true, true, "Overwrite previously published file(s)?"},
                        {true, true, false, "Overwrite previously published file(s)?"},
                        {false, false, true, nullptr}};
  ASSERT_NE(OpenOver({"a.jpg"}, out), nullptr);
  PlainCopies();
  SetRegistry("General", "Confirm Publish", false);
  for (const Case& c : cases) {
    // Every case starts from an empty folder; otherwise files of the case before would change the
    // question.
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    if (c.published) fixtures::WriteBytes(out + "a_Pub.jpg", "old");
    if (c.index) fixtures::WriteBytes(out + "index.htm", "old");
    f->chkCreateWebPages->setChecked(c.pages);
    sb.ui.messages.clear();
    // The last case asks nothing, so this answer is not used there and the run goes through to the
    // end.
    sb.ui.answers = {ui::Answer::Cancel};
    f->mnuPublish_Click();
    if (c.question) {
      EXPECT_EQ(sb.ui.MessageTexts(), QStringList{c.question});
      EXPECT_EQ(Status(), QStringLiteral("Publish cancelled  "));
      // The bools count as 0 or 1: with both old files present, exactly 2 must remain. One more
      // file would mean that something was written before the answer came.
      EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), int(c.published) + int(c.index)) << "nothing written";
    } else {
      EXPECT_TRUE(sb.ui.messages.empty());
      EXPECT_EQ(Status(), QStringLiteral("Publish complete  "));
    }
  }
}

// The cancel comes once row 2 has its result, so rows 1 and 2 must be complete on disk and rows 3
// to 5 untouched.
TEST_F(PublishRun, CancelDuringRowTwoOfFiveFinishesThatRowAndWritesNoMore) {
  QStringList names;
  for (int i = 1; i <= 5; ++i) {
    names << QStringLiteral("p%1.jpg").arg(i);
    Photo(names.last(), 160, 120);
  }
  const QString out = dir.path() + "/c/";
  QDir().mkpath(out);
  ASSERT_NE(OpenOver(names, out), nullptr);
  PlainCopies();
  SetRegistry("General", "Confirm Publish", false);
  QTimer watch;
  // An interval of 0 makes the timer fire on each pass of the event loop. The run blocks this
  // function, so the handler gets its turn only when the run itself lets events through.
  watch.setInterval(0);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    // Waits until row 2 shows a result and the progress window exists, then presses its Cancel
    // button. Pressing earlier would stop the run at a different row.
    if (!Results(2).isEmpty() && frmProgress::Form()) frmProgress::Form()->cmdCancel_Click();
  });
  watch.start();
  f->mnuPublish_Click();
  // Stopped before the checks, so that no later event pass can press Cancel again.
  watch.stop();
  for (int r = 1; r <= 5; ++r) {
    const bool done = r <= 2;
    EXPECT_EQ(QFileInfo::exists(out + QStringLiteral("p%1_Pub.jpg").arg(r)), done) << r;
    EXPECT_EQ(Results(r).isEmpty(), !done) << r;
  }
  EXPECT_FALSE(QFileInfo::exists(out + "index.htm"));
  EXPECT_EQ(Status(), QStringLiteral("Publish cancelled  "));
  EXPECT_TRUE(Leftovers(out).isEmpty()) << Leftovers(out).join(",").toStdString();
  // A cancelled run must also take down the progress window and give the publish window back to
  // the user.
  EXPECT_EQ(frmProgress::Form(), nullptr);
  EXPECT_TRUE(f->isEnabled());
}

// The confirmation question is left switched on here. Exactly one message per case therefore shows
// that the refusal comes before that question as well as before any writing.
TEST_F(PublishRun, ASuffixOrDestinationThatWouldWriteElsewhereIsRefusedBeforeAnything) {
  Photo("a.jpg", 64, 48);
  ASSERT_NE(OpenOver({"a.jpg"}, dir.path() + "/x/"), nullptr);
  struct Case {
    QString suffix, destination;
  };
  // The first suffix would lead out of the destination: x/a_a/../../b drops a_a, then x, and ends
  // beside x. The others are a control character, a relative folder, and a destination of nothing
  // but blanks.
  const Case cases[] = {{"_a/../../b", dir.path() + "/x/"},
                        {QStringLiteral("_") + QChar(1), dir.path() + "/x/"},
                        {"_ok", "relative/folder"},
                        {"_ok", "   "}};
  for (const Case& c : cases) {
    f->txtFilenameSuffix->setText(c.suffix);  // pasted, so not filtered
    f->SetDestinationText(c.destination);
    sb.ui.messages.clear();
    f->mnuPublish_Click();
    ASSERT_EQ(sb.ui.messages.size(), 1u) << c.suffix.toStdString() << " " << c.destination.toStdString();
    EXPECT_EQ(sb.ui.messages[0].icon, ui::Icon::Exclamation);
    EXPECT_EQ(Status(), QStringLiteral("Publish cancelled  "));
  }
  // The source is still the sole entry, so not even the folder x was created.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"a.jpg"});
}

// x.jpg and x.JPG both lead to x_Pub.jpg. Neither is preferred: both are left out, and y.jpg is
// published as usual. The test needs a file system that tells upper and lower case apart.
TEST_F(PublishRun, ClashingNamesAreLeftOutWithOneWarning) {
  Photo("x.jpg", 64, 48);
  Photo("x.JPG", 48, 64);
  Photo("y.jpg", 64, 48);
  const QString out = dir.path() + "/k/";
  QDir().mkpath(out);
  ASSERT_NE(OpenOver({"x.jpg", "x.JPG", "y.jpg"}, out), nullptr);
  PlainCopies();
  SetRegistry("General", "Confirm Publish", false);
  f->mnuPublish_Click();
  ASSERT_EQ(sb.ui.messages.size(), 1u);
  EXPECT_EQ(sb.ui.messages[0].text.toStdString(), "These files are left out:\r\n\r\nPublished under the same name as "
                                                  "another file, or over a listed file:\r\nx.jpg\r\nx.JPG");
  const QString warning = sb.ui.messages[0].text;
  // Left out for their names, not for what they hold: the next run looks at them again.
  for (int r : {1, 2}) {
    EXPECT_EQ(Results(r), QStringLiteral("?"));
    EXPECT_EQ(ResultsBack(r), 0xC0C0FFu);
  }
  EXPECT_FALSE(QFileInfo::exists(out + "x_Pub.jpg"));
  EXPECT_TRUE(QFileInfo::exists(out + "y_Pub.jpg"));
  // The next run (after the overwrite question) names them again, for the same reason.
  sb.ui.messages.clear();
  // y_Pub.jpg exists from the first run, so the overwrite question now comes first and the warning
  // is message 1 instead of 0.
  f->mnuPublish_Click();
  ASSERT_EQ(sb.ui.messages.size(), 2u) << sb.ui.MessageTexts().join("\n").toStdString();
  EXPECT_EQ(sb.ui.messages[1].text, warning);
}

// a.jpg would be published as a_Pub.jpg, which is itself one of the listed photos. Row 1 is left
// out to keep that photo, while row 2 goes to the free name a_Pub_Pub.jpg.
TEST_F(PublishRun, APublishedNameOverAListedSourceInTheBrowsedFolderIsLeftOut) {
  Photo("a.jpg", 64, 48);
  Photo("a_Pub.jpg", 64, 48);
  // Read before the run, to be compared with what the file holds afterwards.
  const QByteArray listed = fixtures::ReadBytes(dir.path() + "/a_Pub.jpg");
  // The browsed folder, spelled with blanks and without its trailing "/".
  ASSERT_NE(OpenOver({"a.jpg", "a_Pub.jpg"}, "  " + dir.path() + "  "), nullptr);
  PlainCopies();
  SetRegistry("General", "Confirm Publish", false);
  sb.ui.answers = {ui::Answer::OK, ui::Answer::OK};
  f->mnuPublish_Click();
  EXPECT_EQ(fixtures::ReadBytes(dir.path() + "/a_Pub.jpg"), listed) << "a listed photo is never replaced";
  EXPECT_EQ(Results(1), QStringLiteral("?"));
  EXPECT_TRUE(QFileInfo::exists(dir.path() + "/a_Pub_Pub.jpg"));
  // This time the destination is the browsed folder, so its contents have changed and the flag
  // must say so.
  EXPECT_TRUE(f->CurrentDirectoryChanged);
}

TEST_F(PublishRun, ASymbolicLinkToTheBrowsedFolderCountsAsTheBrowsedFolder) {
  Photo("a.jpg", 64, 48);
  // The link lies beside the temporary folder, not inside it, so the test has to remove it itself.
  const QString link = dir.path() + "-link";
  ASSERT_TRUE(QFile::link(dir.path(), link));
  ASSERT_NE(OpenOver({"a.jpg"}, link), nullptr);
  PlainCopies();
  SetRegistry("General", "Confirm Publish", false);
  f->mnuPublish_Click();
  // Removes the link and not the folder it points to. It comes before the checks, which look
  // through the real path.
  QFile::remove(link);
  EXPECT_TRUE(QFileInfo::exists(dir.path() + "/a_Pub.jpg"));
  // The destination text differs from the browsed path, so the two must have been compared by the
  // folder they lead to.
  EXPECT_TRUE(f->CurrentDirectoryChanged);
}

// One row fails and the other succeeds in the same run. The good row keeps its result, and the
// failed one has to be picked up by a second run.
TEST_F(PublishRun, AFailedRowIsNamedInTheStatusAndMarkedToBeTriedAgain) {
  Photo("a.jpg", 64, 48);
  Photo("b.jpg", 64, 48);
  const QString out = dir.path() + "/f/";
  ASSERT_TRUE(QDir().mkpath(out + "b_Pub.jpg"));  // a folder where b's copy should go
  ASSERT_NE(OpenOver({"a.jpg", "b.jpg"}, out), nullptr);
  PlainCopies();
  SetRegistry("General", "Confirm Publish", false);
  // The folder standing at b_Pub.jpg counts as something to overwrite, which is why the first
  // question appears at all.
  sb.ui.answers = {ui::Answer::OK, ui::Answer::Yes};  // the overwrite question, then Continue
  f->mnuPublish_Click();
  ASSERT_EQ(sb.ui.messages.size(), 2u);
  // The reason in the middle of the message is not compared, just the text before and after it.
  EXPECT_TRUE(sb.ui.messages[1].text.startsWith("Unable to create " + out + "b_Pub.jpg.\r\n"));
  EXPECT_TRUE(sb.ui.messages[1].text.endsWith(".\r\n\r\nContinue?"));
  EXPECT_EQ(Status(), QStringLiteral("Publish failed: b.jpg  "));
  EXPECT_EQ(Results(2), QStringLiteral("?"));
  EXPECT_EQ(ResultsBack(2), 0xC0C0FFu);
  EXPECT_EQ(ResultsBack(1), 0x8000000Fu);
  EXPECT_TRUE(Leftovers(out).isEmpty());

  // The next run tries the row again.
  QDir(out + "b_Pub.jpg").removeRecursively();
  // a_Pub.jpg is there from the first run, so the overwrite question is asked once more.
  sb.ui.answers = {ui::Answer::OK};
  f->mnuPublish_Click();
  EXPECT_EQ(Status(), QStringLiteral("Publish complete  "));
  EXPECT_EQ(fixtures::ReadBytes(out + "b_Pub.jpg"), fixtures::ReadBytes(dir.path() + "/b.jpg"));
}

// A control character of a name or of the suffix is shown escaped in every message and in the
// status line, as every other message of the program shows it.
TEST_F(PublishRun, AControlCharacterOfANameIsShownEscapedInEveryMessage) {
  // The literal is split because a hex escape takes in all hex digits that follow: written in one
  // piece, \x01b would be a single character.
  const QString name = QStringLiteral("a\x01" "b.jpg");
  Photo(name, 64, 48);
  const QString out = dir.path() + QStringLiteral("/w\x01" "eb/");
  ASSERT_NE(OpenOver({name}, out), nullptr);
  PlainCopies();
  SetRegistry("General", "Confirm Publish", false);
  bool cancel = false;
  // Five messages are gathered from here on and checked together below, so the order of these
  // calls must match the order of the table shown.
  f->urlView_Click(cancel);  // nothing published yet
  sb.ui.answers = {ui::Answer::No};
  f->urlExplore_BeforeJump(cancel);  // the missing destination, not created
  // The published file cannot be put in place (a folder holds its name): the question after the
  // failed write, answered Yes, and the status that names the file.
  ASSERT_TRUE(QDir().mkpath(out + QStringLiteral("a\x01" "b_Pub.jpg")));
  f->mnuPublish_Click();
  EXPECT_EQ(Status(), QStringLiteral("Publish failed: a\\x01b.jpg  "));
  // Setting the text directly passes by the typing filter, so the refusal has to come from the
  // publish command.
  f->txtFilenameSuffix->setText(QStringLiteral("_\x01"));
  f->mnuPublish_Click();

  const QStringList texts = sb.ui.MessageTexts();
  ASSERT_EQ(texts.size(), 5) << texts.join("\n").toStdString();
  // One fragment for each message, in the order they appeared. The doubled backslash stands for
  // the single one the user sees.
  const char* shown[] = {"/w\\x01eb/index.htm does not exist.", "Destination directory ", "Overwrite",
                         "Unable to create ", "The filename suffix holds the \\x01 character"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(texts[i].contains(QString::fromLatin1(shown[i]))) << texts[i].toStdString();
    // Carriage return and line feed are let through because the messages use them for their own
    // layout.
    EXPECT_FALSE(std::any_of(texts[i].cbegin(), texts[i].cend(),
                             [](QChar c) { return c.unicode() < 0x20 && c != '\r' && c != '\n'; }))
        << "a raw control character in " << texts[i].toStdString();
  }
  EXPECT_TRUE(texts[1].contains("/w\\x01eb/ does not exist.")) << texts[1].toStdString();
  EXPECT_TRUE(texts[3].contains("/w\\x01eb/a\\x01b_Pub.jpg.\r\n")) << texts[3].toStdString();
}

// Three updates in a row: nothing to rebuild, every thumbnail to rebuild, and a published file
// missing. The first publish supplies the files they work on.
TEST_F(PublishRun, UpdateKeepsCurrentThumbnailsAndRebuildsTheOthers) {
  Photo("land.jpg", 400, 300);
  Photo("tall.jpg", 300, 400);
  const QString out = dir.path() + "/u/";
  QDir().mkpath(out);
  ASSERT_NE(OpenOver({"land.jpg", "tall.jpg"}, out), nullptr);
  f->chkCreateWebPages->setChecked(true);
  SetRegistry("General", "Confirm Publish", false);
  f->mnuPublish_Click();
  ASSERT_EQ(Status(), QStringLiteral("Publish complete  "));
  const QByteArray thumb = fixtures::ReadBytes(out + "land_Pub_TN.jpg");

  // A changed compression is no reason to rebuild: the thumbnail still measures 200 on its longer
  // side and must keep its bytes.
  f->sldCompression->SetValue(60);
  bool cancel = false;
  f->urlUpdate_BeforeJump(cancel);
  // The handler does the whole update itself and sets cancel, so that the link is not followed
  // afterwards.
  EXPECT_TRUE(cancel);
  EXPECT_EQ(Status(), QStringLiteral("Update web pages complete  "));
  EXPECT_EQ(fixtures::ReadBytes(out + "land_Pub_TN.jpg"), thumb) << "a right-sized thumbnail is kept";

  // Now the size no longer fits: 400 x 300 gives 100 x 75 and 300 x 400 gives 75 x 100.
  f->sldThumbnailSize->SetValue(100);
  f->urlUpdate_BeforeJump(cancel);
  EXPECT_EQ(Status(), QStringLiteral("Update web pages complete  "));
  EXPECT_EQ(SizeOf(out + "land_Pub_TN.jpg"), QSize(100, 75));
  EXPECT_EQ(SizeOf(out + "tall_Pub_TN.jpg"), QSize(75, 100)) << "a portrait one is compared by its height";

  QFile::remove(out + "tall_Pub.jpg");
  const QByteArray before = fixtures::ReadBytes(out + "land_Pub_TN.jpg");
  // Changing the size makes the remaining thumbnail out of date too. Its unchanged bytes then show
  // that one missing file stops the whole update before it writes.
  f->sldThumbnailSize->SetValue(150);
  sb.ui.messages.clear();
  f->urlUpdate_BeforeJump(cancel);
  ASSERT_EQ(sb.ui.messages.size(), 1u);
  EXPECT_EQ(sb.ui.messages[0].text, QStringLiteral("Unable to update web pages since one or more published files are "
                                                   "missing.\r\nUse the Publish command to re-create missing file(s)."));
  EXPECT_EQ(Status(), QStringLiteral("Update web pages cancelled  "));
  EXPECT_EQ(fixtures::ReadBytes(out + "land_Pub_TN.jpg"), before) << "nothing written";
}


// The cases build on one another, since each dialog starts from the background the previous case
// stored. Changing their order changes the dialog requests checked at the end.
TEST_F(PublishRun, BackgroundChosenCancelledOrInvalid) {
  Photo("a.jpg", 64, 48);
  ASSERT_NE(OpenOver({"a.jpg"}, dir.path() + "/b/"), nullptr);
  QImage img(8, 8, QImage::Format_RGB32);
  img.fill(Qt::green);
  ASSERT_TRUE(img.save(dir.path() + "/paper.bmp", "BMP"));
  // A 1 x 1 GIF (Qt reads GIF but does not write it).
  const unsigned char gifBytes[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF,
                                    0xFF, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00,
                                    0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
  Put("paper.gif", QByteArray(reinterpret_cast<const char*>(gifBytes), sizeof gifBytes));
  Put("notes.jpg", "just text");
  struct Case {
    QString chosen;  // "" cancels
    const char* status;
    QString tip;
  };
  const QString gif = dir.path() + "/paper.gif";
  // notes.jpg has the right extension but holds text, so the content decides whether a background
  // is valid.
  std::vector<Case> cases = {{dir.path() + "/paper.bmp", "Background selected ", dir.path() + "/paper.bmp"},
                             {"", "Background cancelled or removed  ", "Background Image Not Defined"},
                             {dir.path() + "/notes.jpg", "Invalid background  ", "Background Image Not Defined"},
                             {gif, "Background selected ", gif},
                             {dir.path() + "/a.jpg", "Background selected ", dir.path() + "/a.jpg"}};
  for (const Case& c : cases) {
    // One queued dialog result; an empty list of files means that the user cancelled.
    sb.ui.files = {c.chosen.isEmpty() ? QStringList() : QStringList{c.chosen}};
    bool cancel = false;
    f->urlBackground_BeforeJump(cancel);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(Status(), QString::fromLatin1(c.status)) << c.chosen.toStdString();
    EXPECT_EQ(f->urlBackground->TipText(), c.tip);
    // The tip and the stored value are the same text, including the "Not Defined" wording that is
    // stored when there is no background.
    EXPECT_EQ(Stored("Web Page Background Image"), c.tip);
  }
  // With a stored path the dialog starts at it; with none, in the browsed folder.
  ASSERT_EQ(sb.ui.fileRequests.size(), cases.size());
  EXPECT_EQ(sb.ui.fileRequests[1].fileName, dir.path() + "/paper.bmp");
  // Request 2 follows the cancelled case, so there is no stored path to start from.
  EXPECT_EQ(sb.ui.fileRequests[2].fileName, QString());
  EXPECT_EQ(sb.ui.fileRequests[2].initialDir, CurrentDirectory);
  EXPECT_EQ(sb.ui.fileRequests.back().fileName, gif);
  EXPECT_EQ(sb.ui.fileRequests[1].caption, QStringLiteral("Lumora - Select Background"));
}

// The destination is given without a final "/", yet the message shows the index page correctly
// joined to it. Jump returns false and nothing reaches the OS service.
TEST_F(PublishRun, ViewBeforeAnythingWasPublishedInforms) {
  ASSERT_NE(OpenOver({}, dir.path() + "/nothing"), nullptr);
  EXPECT_FALSE(f->urlView->Jump());
  ASSERT_EQ(sb.ui.messages.size(), 1u);
  EXPECT_EQ(sb.ui.messages[0].text, dir.path() + "/nothing/index.htm does not exist.\r\nUse the Publish or Update "
                                                  "command to re-create web pages.");
  EXPECT_EQ(Status(), QStringLiteral("View web pages cancelled  "));
  EXPECT_TRUE(sb.os.urls.empty());
}

TEST_F(PublishRun, ExploreCreatesAMissingFolderOnYesOnly) {
  ASSERT_NE(OpenOver({}, dir.path() + "/made"), nullptr);
  sb.ui.answers = {ui::Answer::No};
  EXPECT_FALSE(f->urlExplore->Jump());
  EXPECT_FALSE(QFileInfo::exists(dir.path() + "/made"));
  sb.ui.answers = {ui::Answer::Yes};
  EXPECT_TRUE(f->urlExplore->Jump());
  EXPECT_TRUE(QFileInfo(dir.path() + "/made").isDir());
  // A single entry for two jumps: the one answered with No opened nothing.
  ASSERT_EQ(sb.os.urls.size(), 1u);
  EXPECT_EQ(Status(), QStringLiteral("Explore destination directory  "));
}

// Names that would turn the report round or write lines of their own are listed escaped, one a
// line, with a name that holds ", " as one name.
class DisguisedNamePublishRun : public PublishRun,
                                public testing::WithParamInterface<testing_support::DisguisedName> {};

// Uses two pairs of names that differ just in the case of their extension or of a part in the
// middle. All four must be left out, so the report has names to list.
TEST_P(DisguisedNamePublishRun, TheLeftOutReportListsEachNameEscapedOnItsOwnLine) {
  const testing_support::DisguisedName& n = GetParam();
  // Replaces the last four characters, which assumes that each disguised name ends in a
  // four-character extension such as .jpg.
  const QString upper = n.name.chopped(4) + ".JPG";
  Photo(n.name, 64, 48);
  Photo(upper, 48, 64);
  Photo("zz.jpg, beach.jpg", 64, 48);
  Photo("zz.JPG, beach.jpg", 48, 64);
  const QString out = dir.path() + "/k/";
  QDir().mkpath(out);
  ASSERT_NE(OpenOver({n.name, upper, "zz.jpg, beach.jpg", "zz.JPG, beach.jpg"}, out), nullptr);
  PlainCopies();
  SetRegistry("General", "Confirm Publish", false);
  f->mnuPublish_Click();
  ASSERT_EQ(sb.ui.messages.size(), 1u);
  const QStringList lines = sb.ui.messages[0].text.split("\r\n");
  // Three heading lines and four names. A raw line break in a name, or a name split at ", ", would
  // change this count.
  ASSERT_EQ(lines.size(), 7) << sb.ui.messages[0].text.toStdString();
  EXPECT_EQ(lines.mid(0, 3), (QStringList{"These files are left out:", "",
                                          "Published under the same name as another file, or over a listed file:"}));
  QStringList listed = lines.mid(3);
  // Both lists are sorted because the order of the names in the report is not what is tested.
  std::sort(listed.begin(), listed.end());
  QStringList expected{n.shown, n.shown.chopped(4) + ".JPG", "zz.jpg, beach.jpg", "zz.JPG, beach.jpg"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
}

INSTANTIATE_TEST_SUITE_P(Names, DisguisedNamePublishRun, testing::ValuesIn(testing_support::DisguisedNames()),
                         testing_support::DisguisedNameLabel);

}  // namespace
