// Hostile and unusual file names through a whole publish run: every page of the published folder
// shows every picture it names (checked in a real browser), the slide show captions the names as
// text, no name runs as script, and a file whose published names cannot exist is named once and
// left out of the run and of the pages.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <fcntl.h>
#include <unistd.h>

#include "platform/os/FileName.h"
#include "platform/ui/Slider.h"
#include "publish/PublishFixture.h"
#include "publish/WebPages.h"

using namespace publish_testing;

namespace {

class PublishNames : public PublishWindow {
 protected:
  // A photo under a name given as bytes (a name that is not UTF-8 is not reachable by QFile).
  QString PhotoBytes(const QByteArray& name) {
    const QString text = os::PathText(name);
    const QByteArray jpeg = fixtures::MakeJpeg(96, 64);
    const int fd = ::open(os::PathBytes(dir.path() + "/" + text).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(fd, 0) << name.toStdString();
    if (fd >= 0) {
      EXPECT_EQ(::write(fd, jpeg.constData(), size_t(jpeg.size())), jpeg.size());
      ::close(fd);
    }
    return text;
  }
  // Publishes the names, with pages, into a new folder "web" that the run creates.
  frmPublish* Publish(const QStringList& names, const QString& out) {
    Select(names);
    frmPublish* f = Open();
    if (!f) return nullptr;
    f->SetDestinationText(out);
    f->chkCreateWebPages->setChecked(true);
    SetRegistry("General", "Confirm Publish", false);
    f->mnuPublish_Click();
    return f;
  }
};

// A checker page that frames every published page once all of them have loaded, waits for every
// picture they hold (the slide show's preloaded ones too), plays the slide show through, and
// writes what it found, percent-encoded, into its own body for the dumped document.
QByteArray CheckerPage(int images) {
  QByteArray page =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><script>\n"
      "function loaded(img) {\n"
      "  if (img.complete) return Promise.resolve();\n"
      "  return new Promise(r => { img.addEventListener('load', r); img.addEventListener('error', r); });\n"
      "}\n"
      "window.onload = async function() {\n"
      "  const problems = [], captions = [];\n"
      "  let pages = 0;\n"
      "  for (const f of document.querySelectorAll('iframe')) {\n"
      "    const w = f.contentWindow, d = f.contentDocument, name = f.getAttribute('src');\n"
      "    if (!d || !d.body) { problems.push('no access to ' + name); continue; }\n"
      "    ++pages;\n"
      "    for (const img of d.images) {\n"
      "      await loaded(img);\n"
      "      if (!(img.naturalWidth > 0)) problems.push('broken picture in ' + name + ': ' + img.getAttribute('src'));\n"
      "    }\n"
      "    if (name.endsWith('slideshow.htm')) {\n"
      "      w.Stop();\n"
      "      for (let i = 0; i < w.preload.length; ++i) {\n"
      "        await loaded(w.preload[i]);\n"
      "        if (!(w.preload[i].naturalWidth > 0)) problems.push('broken slide ' + i + ': ' + w.Pic[i]);\n"
      "      }\n"
      "      w.First();\n"
      "      for (let i = 0; i < w.totalimages; ++i) {\n"
      "        const shown = d.images.SlideShow;\n"
      "        await loaded(shown);\n"
      "        if (!(shown.naturalWidth > 0)) problems.push('broken slide shown ' + i);\n"
      "        captions.push(d.getElementById('Filename').textContent);\n"
      "        w.Next();\n"
      "      }\n"
      "    }\n"
      "    if (w.pwned) problems.push('a name ran as script in ' + name);\n"
      "  }\n"
      "  if (window.pwned) problems.push('a name ran as script');\n"
      "  const result = document.createElement('div');\n"
      "  result.id = 'result';\n"
      "  result.textContent = encodeURIComponent(JSON.stringify({pages, problems, captions}));\n"
      "  document.body.appendChild(result);\n"
      "};\n"
      "</script></head><body>\n"
      "<iframe src=\"web/index.htm\"></iframe>\n";
  for (int i = 1; i <= images; ++i) page += "<iframe src=\"web/image" + QByteArray::number(i) + ".htm\"></iframe>\n";
  page += "<iframe src=\"web/slideshow.htm\"></iframe>\n</body></html>\n";
  return page;
}

TEST_F(PublishNames, EveryPageShowsEveryPictureAndCaptionsTheNamesInChromium) {
  const QString chromium = QStandardPaths::findExecutable("chromium");
  ASSERT_FALSE(chromium.isEmpty()) << "chromium is not installed (scripts/install-deps.sh installs it)";
  const QList<QByteArray> raw = {"caf\xe9.jpg",
                                 "javascript:alert(1).jpg",
                                 "Photo:1.jpg",
                                 "Tom & Jerry.jpg",
                                 "#1 shot?.jpg",
                                 "100% %3Cscript%3E.jpg",
                                 "  two  blanks .jpg",
                                 "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7.jpg",
                                 "<img src=x onerror=window.pwned=1>.jpg",
                                 "it's \"quoted\".jpg"};
  QStringList names;
  for (const QByteArray& n : raw) names << PhotoBytes(n);
  const QString out = dir.path() + "/web/";
  QDir().mkpath(out);
  frmPublish* f = Publish(names, out);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(sb.ui.messages.empty()) << sb.ui.MessageTexts().join("\n").toStdString();
  ASSERT_TRUE(QFile::exists(out + "slideshow.htm"));
  QFile checker(dir.path() + "/check.htm");
  ASSERT_TRUE(checker.open(QIODevice::WriteOnly));
  checker.write(CheckerPage(int(names.size())));
  checker.close();

  QProcess p;
  p.start(chromium, {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--allow-file-access-from-files", "--virtual-time-budget=3000",
                     "--user-data-dir=" + dir.path() + "/profile", "--dump-dom",
                     QUrl::fromLocalFile(checker.fileName()).toString()});
  ASSERT_TRUE(p.waitForStarted(30000)) << "chromium did not start";
  if (!p.waitForFinished(180000)) {
    p.kill();
    p.waitForFinished(10000);
    FAIL() << "chromium gave no page within three minutes";
  }
  const QString dom = QString::fromUtf8(p.readAllStandardOutput());
  const QRegularExpressionMatch m = QRegularExpression("<div id=\"result\">([^<]*)</div>").match(dom);
  ASSERT_TRUE(m.hasMatch()) << "the checker gave no result:\n"
                            << dom.left(4000).toStdString() << "\n"
                            << QString::fromLocal8Bit(p.readAllStandardError()).left(4000).toStdString();
  const QJsonObject result =
      QJsonDocument::fromJson(QUrl::fromPercentEncoding(m.captured(1).toLatin1()).toUtf8()).object();
  EXPECT_EQ(result["pages"].toInt(), names.size() + 2);
  QStringList problems;
  for (const QJsonValue& v : result["problems"].toArray()) problems << v.toString();
  EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
  QStringList captions, expected;
  for (const QJsonValue& v : result["captions"].toArray()) captions << v.toString();
  webpages::Settings s;
  s.filenameSuffix = "_Pub";
  for (const QString& n : names) expected << os::ShownName(webpages::ImageName(s, n));
  EXPECT_EQ(captions, expected);
  EXPECT_EQ(expected.first(), "caf\\xE9_Pub.jpg");
  EXPECT_TRUE(sb.errors.reports.isEmpty()) << sb.errors.reports.join("\n").toStdString();
}

TEST_F(PublishNames, AFileWhosePublishedNamesCannotExistIsNamedOnceAndLeftOutOfThePages) {
  // 255 bytes: the longest name a file may have, so "_Pub" and "_Pub_TN" cannot be added.
  const QByteArray longest = QByteArray(251, 'n') + ".jpg";
  const QStringList names = {PhotoBytes("first.jpg"), PhotoBytes(longest), PhotoBytes("last.jpg")};
  const QString out = dir.path() + "/web/";
  QDir().mkpath(out);
  frmPublish* f = Publish(names, out);
  ASSERT_NE(f, nullptr);
  // No overwrite question for the empty folder: a name too long to exist is no file found.
  ASSERT_EQ(sb.ui.messages.size(), 1u) << sb.ui.MessageTexts().join("\n").toStdString();
  EXPECT_TRUE(sb.ui.messages[0].text.contains("longer than a file name")) << sb.ui.messages[0].text.toStdString();
  EXPECT_TRUE(sb.ui.messages[0].text.endsWith(QString(longest))) << sb.ui.messages[0].text.toStdString();
  EXPECT_EQ(Cell(f, 2, "Results").Text(), "?");
  QStringList written = QDir(out).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  EXPECT_EQ(written, (QStringList{"first_Pub.jpg", "first_Pub_TN.jpg", "image1.htm", "image2.htm", "index.htm",
                                  "last_Pub.jpg", "last_Pub_TN.jpg", "slideshow.htm"}));
  for (const QString& page : written.filter(".htm")) {
    QFile file(out + page);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("nnnnnnnn")) << page.toStdString() << " links the file never written";
  }
  // The thumbnail update skips it the same way: no "missing" complaint, nothing written for it.
  sb.ui.messages.clear();
  f->sldThumbnailSize->SetValue(100);
  EXPECT_TRUE(f->UpdateThumbs());
  EXPECT_TRUE(sb.ui.messages.empty()) << sb.ui.MessageTexts().join("\n").toStdString();
  EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden, QDir::Name), written);
}

}  // namespace
