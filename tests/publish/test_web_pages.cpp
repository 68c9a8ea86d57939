// The text of the published web pages: exact lines for ordinary names, and escaping of hostile
// names and titles.
#include "publish/WebPages.h"

#include "platform/os/FileName.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "TempDir.h"
#include <QUrl>
#include <gtest/gtest.h>

using namespace webpages;

namespace {

// The expected page: lines separated by "\n" here, CR LF in the page.
QByteArray Crlf(const QString& text) {
  // Latin-1 is enough because the exact pages compared here hold ASCII only; a character outside
  // it would turn into a question mark and the comparison would fail.
  QByteArray out = text.toLatin1();
  out.replace("\n", "\r\n");
  return out;
}

// Stops before the title, which differs from page to page, so each expected text adds its own
// title line and the closing head tag.
const char* kHead =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">\n"
    "<html>\n"
    "<head>\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html\" charset=\"iso-8859-1\">\n"
    "<meta name=\"author\" content=\"Torvane Consulting, Inc.\">\n"
    "<meta name=\"description\" content=\"Image Management Software for Digital Photographers\">\n"
    "<meta name=\"keywords\" content=\"Lumora, Digital Photography, Image Management Software, EXIF, JPEG, "
    "Thumbnails\">\n";

// Closes the outer table that kNavOpen opens. The link repeats makerWebPage of Ordinary(), so the
// two must change together.
const char* kFooter =
    "<tr align=\"center\">\n"
    "<td><table align=\"center\" cellspacing=\"3\" cellpadding=\"5\" border=\"0\"><tr>\n"
    "<td><p align=\"center\"><a href=\"http://maker.example/\"><font size=\"2\">Created with Lumora</font></a></p></td>\n"
    "</tr></table></td></tr>\n"
    "</table>\n"
    "</body>\n"
    "</html>\n";

// Leaves the inner table and its row open: the expected text that follows adds its navigation
// cells and then closes both.
const char* kNavOpen =
    "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" border=\"0\">\n"
    "<tr align=\"center\">\n"
    "<td><table align=\"center\" cellspacing=\"3\" cellpadding=\"5\" border=\"0\"><tr>\n";

// Returns a fresh object on each call, so a test can clear or change fields without touching the
// other tests. The blanks in the address, the path and the title are there to show where a page
// encodes them and where it keeps them.
Settings Ordinary() {
  Settings s;
  s.filenameSuffix = "_w";
  s.indexPageTitle = "My Trip";
  s.homePageUrl = "http://home.example/my page";
  s.textColor = 0x0A0B0C;        // red 0C, green 0B, blue 0A
  s.backgroundColor = 0x0000FF;  // pure red
  // Only the last part of the path reaches the page, as background="paper bg.jpg" in kBody, with
  // its blank kept.
  s.backgroundImagePath = "/home/u/pics/paper bg.jpg";
  s.columns = 3;
  s.makerWebPage = "http://maker.example/";
  return s;
}

// Derived from the colours and background of Ordinary(). The closing ">" is left off because the
// slide-show page puts an onload attribute there, and the two blanks before text= belong to the
// exact output.
const QString kBody =
    "<body bgcolor=\"#FF0000\" background=\"paper bg.jpg\"  text=\"#0C0B0A\" link=\"#0C0B0A\" vlink=\"#0C0B0A\" "
    "alink=\"#0C0B0A\"";

// Numbers from 1 like the image pages. The inner dot and the capital extension matter: "pic
// 1.v2.JPG" must become "pic 1.v2_w.jpg", so only the last extension is replaced and the suffix
// goes in front of it.
QStringList Names(int n) {
  QStringList files;
  for (int i = 1; i <= n; ++i) files << QStringLiteral("pic %1.v2.JPG").arg(i);
  return files;
}

// The lines of the thumbnail table of an index page, without its opening and closing lines.
QStringList ThumbRows(const QStringList& page) {
  const qsizetype from = page.indexOf("<td><table align=\"center\" cellspacing=\"2\" cellpadding=\"2\" border=\"0\">");
  const qsizetype to = page.indexOf("</table></td></tr>");
  return page.mid(from + 1, to - from - 1);
}

}  // namespace

TEST(WebPages, ReplaceStringTable) {
  struct Case {
    const char *text, *find, *repl;
    // True replaces each match, false only the first: "a b  c" has three blanks and becomes
    // "a%20b%20%20c" or "a%20b  c".
    bool all;
    const char* expected;
  } cases[] = {
      {"a b  c", " ", "%20", true, "a%20b%20%20c"},
      {"a b  c", " ", "%20", false, "a%20b  c"},
      {" ", " ", "%20", true, "%20"},
      {"", " ", "%20", true, ""},
      {"no blanks", "x", "%20", true, "no blanks"},
      {"AbAB", "ab", "-", true, "AbAB"},  // case-sensitive
      {"a b", " ", " ", true, "a b"},     // same texts: unchanged
      {"xx", "x", "", true, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReplaceString(c.text, c.find, c.repl, c.all), QString(c.expected)) << c.text << " / " << c.find;
}

// The low byte is red and is written first: 0x0F0E0A splits into 0A, 0E, 0F from low to high. Each
// byte takes two capital hex digits, so black still gives six zeros.
TEST(WebPages, ColorCodes) {
  EXPECT_EQ(ColorCode(0xFFFFFF), "FFFFFF");
  EXPECT_EQ(ColorCode(0x000000), "000000");
  EXPECT_EQ(ColorCode(0x0000FF), "FF0000");
  EXPECT_EQ(ColorCode(0x0F0E0A), "0A0E0F");
  EXPECT_EQ(ColorCode(0x00FF00), "00FF00");
}

// The same thumbnail name appears in two forms in one cell: blanks become %20 in src and name, but
// stay in the alt text. Two images in three columns end the row early, with no filler cell.
TEST(WebPages, IndexPageExact) {
  const QString expected = QString(kHead) + "<title>My Trip</title>\n</head>\n" + kBody + ">\n" + kNavOpen +
                           "<td><a href=\"http://home.example/my%20page\"><font size=\"4\">Home</font></a></td>\n"
                           "<td><a href=\"slideshow.htm\"><font size=\"4\">Slideshow</font></a></td>\n"
                           "</tr></table><hr><p></p></td></tr>\n"
                           "<tr align=\"center\">\n"
                           "<td><p align=\"center\"><font size=\"5\">My Trip</font></td>\n"
                           "</tr>\n"
                           "<tr align=\"center\">\n"
                           "<td><table align=\"center\" cellspacing=\"2\" cellpadding=\"2\" border=\"0\">\n"
                           "<tr>\n"
                           "<td align=\"center\"><a href=\"image1.htm\"><img src=\"pic%201.v2_w_TN.jpg\" alt=\"pic 1.v2_w_TN.jpg\" border=\"0\" name=\"pic%201.v2_w_TN.jpg\"></a></td>\n"
                           "<td align=\"center\"><a href=\"image2.htm\"><img src=\"pic%202.v2_w_TN.jpg\" alt=\"pic 2.v2_w_TN.jpg\" border=\"0\" name=\"pic%202.v2_w_TN.jpg\"></a></td>\n"
                           "</tr>\n"
                           "</table></td></tr>\n" +
                           kFooter;
  // Both sides end every line with CR LF, the last one included, since kFooter ends in a newline.
  EXPECT_EQ(PageBytes(IndexPageLines(Ordinary(), Names(2))), Crlf(expected));
}

// An empty title keeps the title element but drops the whole heading row, and an empty home
// address drops its cell. With no files the thumbnail table has no row at all.
TEST(WebPages, IndexPageWithoutTitleHomeOrBackground) {
  Settings s = Ordinary();
  s.indexPageTitle.clear();
  s.homePageUrl.clear();
  // This exact text stands for having no background, and the page must then carry an empty
  // background attribute instead of the text.
  s.backgroundImagePath = "Background Image Not Defined";
  s.textColor = 0;
  s.backgroundColor = 0xFFFFFF;
  const QString expected =
      QString(kHead) + "<title></title>\n</head>\n" +
      "<body bgcolor=\"#FFFFFF\" background=\"\"  text=\"#000000\" link=\"#000000\" vlink=\"#000000\" alink=\"#000000\">\n" +
      kNavOpen +
      "<td><a href=\"slideshow.htm\"><font size=\"4\">Slideshow</font></a></td>\n"
      "</tr></table><hr><p></p></td></tr>\n"
      "<tr align=\"center\">\n"
      "<td><table align=\"center\" cellspacing=\"2\" cellpadding=\"2\" border=\"0\">\n"
      "</table></td></tr>\n" +
      kFooter;
  EXPECT_EQ(PageBytes(IndexPageLines(s, {})), Crlf(expected));
}

TEST(WebPages, ThumbnailTableRows) {
  // Row lengths of the table for N files in C columns.
  struct Case {
    int n, c;
    // Number of cells expected in each row, top to bottom: 7 files in 3 columns give 3, 3, 1. A
    // full last row, as with 6 files, must not be followed by an empty one.
    QList<int> rows;
  } cases[] = {{0, 3, {}}, {1, 3, {1}}, {2, 3, {2}}, {6, 3, {3, 3}}, {7, 3, {3, 3, 1}},
               {7, 25, {7}}, {0, 25, {}}, {2, 1, {1, 1}}, {26, 25, {25, 1}}};
  for (const Case& c : cases) {
    Settings s = Ordinary();
    s.columns = c.c;
    const QStringList rows = ThumbRows(IndexPageLines(s, Names(c.n)));
    QList<int> lengths;
    // Runs on across rows, because the links number the images through the whole table and do not
    // restart with a row.
    int next = 1;
    for (const QString& line : rows) {
      if (line == "<tr>") {
        // Each opening row starts a count at 0, so a row without cells would stay in the list as 0
        // and fail the comparison.
        lengths << 0;
      } else if (line != "</tr>") {
        // A cell ahead of the first row would make last() act on an empty list, so the test stops
        // here instead.
        ASSERT_FALSE(lengths.isEmpty());
        ++lengths.last();
        // The macro evaluates its condition once, so next moves on by one per cell. The quote
        // after ".htm" keeps image1 from matching a longer number.
        EXPECT_TRUE(line.startsWith(QStringLiteral("<td align=\"center\"><a href=\"image%1.htm\">").arg(next++))) << line.toStdString();
      }
    }
    EXPECT_EQ(lengths, c.rows) << "N=" << c.n << " C=" << c.c;
    // Having started at 1, next ends one past the number of cells, which proves that no file was
    // dropped or repeated; for no files it stays 1.
    EXPECT_EQ(next, c.n + 1);
  }
}

// The picture links back to its thumbnail: the part after "#" is the name attribute which the
// index page gives that thumbnail. On page 2 the first and previous links both lead to image1, so
// only ImagePageNavigationCells tells them apart.
TEST(WebPages, ImagePageExact) {
  Settings s = Ordinary();
  s.homePageUrl.clear();
  const QString expected =
      QString(kHead) + "<title>pic 2.v2_w.jpg</title>\n</head>\n" + kBody + ">\n" + kNavOpen +
      "<td><a href=\"index.htm\"><font size=\"4\">Index</font></a></td>\n"
      "<td><a href=\"slideshow.htm\"><font size=\"4\">Slideshow</font></a></td>\n"
      "<td><a href=\"image1.htm\"><font size=\"4\">&lt;&lt;</font></a></td>\n"
      "<td><a href=\"image1.htm\"><font size=\"4\">&lt;</font></a></td>\n"
      "<td><a href=\"image3.htm\"><font size=\"4\">&gt;</font></a></td>\n"
      "<td><a href=\"image7.htm\"><font size=\"4\">&gt;&gt;</font></a></td>\n"
      "<td><font size=\"4\">2/7</font></td>\n"
      "</tr></table><hr><p></p></td></tr>\n"
      "<tr align=\"center\">\n"
      "<td><p align=\"center\"><font size=\"3\">pic 2.v2_w.jpg</font></p></td>\n"
      "</tr>\n"
      "<tr align=\"center\">\n"
      "<td><table align=\"center\" cellspacing=\"3\" cellpadding=\"5\" border=\"0\"><tr>\n"
      "<td><a href=\"index.htm#pic%202.v2_w_TN.jpg\"><img src=\"pic%202.v2_w.jpg\" alt=\"pic 2.v2_w.jpg\" border=\"0\"></a></td>\n"
      "</tr></table></td></tr>\n" +
      kFooter;
  // The page number counts from 1: 2 selects "pic 2.v2.JPG" and shows as 2/7.
  EXPECT_EQ(PageBytes(ImagePageLines(s, Names(7), 2)), Crlf(expected));
}

// The first and last cells stay links even on the first and last page, while previous and next
// turn into plain text where there is no such image. With one image both are plain and the outer
// links lead to the page itself.
TEST(WebPages, ImagePageNavigationCells) {
  const QString first = "<td><a href=\"image1.htm\"><font size=\"4\">&lt;&lt;</font></a></td>";
  const QString prevPlain = "<td><font size=\"4\">&lt;</font></td>";
  const QString nextPlain = "<td><font size=\"4\">&gt;</font></td>";
  auto prev = [](int p) { return QStringLiteral("<td><a href=\"image%1.htm\"><font size=\"4\">&lt;</font></a></td>").arg(p); };
  auto next = [](int p) { return QStringLiteral("<td><a href=\"image%1.htm\"><font size=\"4\">&gt;</font></a></td>").arg(p); };
  auto last = [](int p) { return QStringLiteral("<td><a href=\"image%1.htm\"><font size=\"4\">&gt;&gt;</font></a></td>").arg(p); };
  // Each arg() call fills the lowest marker left, so i goes to %1 and n to %2: count(4, 7) gives
  // "4/7".
  auto count = [](int i, int n) { return QStringLiteral("<td><font size=\"4\">%1/%2</font></td>").arg(i).arg(n); };
  struct Case {
    int i, n;
    QStringList cells;
  } cases[] = {
      {1, 1, {first, prevPlain, nextPlain, last(1), count(1, 1)}},
      {1, 2, {first, prevPlain, next(2), last(2), count(1, 2)}},
      {2, 2, {first, prev(1), nextPlain, last(2), count(2, 2)}},
      {4, 7, {first, prev(3), next(5), last(7), count(4, 7)}},
      {7, 7, {first, prev(6), nextPlain, last(7), count(7, 7)}},
  };
  for (const Case& c : cases) {
    Settings s = Ordinary();  // with a Home cell
    const QStringList page = ImagePageLines(s, Names(c.n), c.i);
    // The five cells under test come straight after the Slideshow cell, so finding it first makes
    // the check independent of the Home and Index cells before it.
    const qsizetype at = page.indexOf("<td><a href=\"slideshow.htm\"><font size=\"4\">Slideshow</font></a></td>");
    // indexOf gives -1 when the cell is missing, and mid(0, 5) would then compare the first lines
    // of the page.
    ASSERT_GT(at, 0);
    // Takes first, previous, next, last and the counter in one piece, so their order is checked
    // too.
    EXPECT_EQ(page.mid(at + 1, 5), c.cells) << "i=" << c.i << " N=" << c.n;
  }
}

namespace {
// Builds the whole expected page for the title, home address and colours of Ordinary(). The line
// arguments bring their own newlines, src is the picture shown before the script runs, and guard
// is either empty or the line that leaves a function when there are no images.
QString SlideShowExpected(const QString& picLines, const QString& captionLines, const QString& src,
                          const QString& guard) {
  // Only the label of the usable action has text: when stopped, the Stop cell is blanked and Play
  // is shown. This pair appears in Stop() and again where Play() runs off the end.
  const QString stopped =
      "document.getElementById('Stop').innerHTML = '<a href=\"javascript:Stop()\"><font size=\"4\"></font></a>'\n"
      "document.getElementById('Play').innerHTML = '<a href=\"javascript:Play()\"><font size=\"4\">Play</font></a>'\n";
  const QString playing =
      "document.getElementById('Stop').innerHTML = '<a href=\"javascript:Stop()\"><font size=\"4\">Stop</font></a>'\n"
      "document.getElementById('Play').innerHTML = '<a href=\"javascript:Play()\"><font size=\"4\"></font></a>'\n";
  // The block that displays the current image, shared by Play, First, Last, Previous and Next.
  // currentimage counts from 0, hence the +1 in the counter. The filters are tested first, since a
  // browser without them would fail on blendTrans.
  const QString show =
      "document.getElementById('Count').innerHTML = '<font size=\"4\">' + (currentimage+1) + '/' + (totalimages) + '</font>'\n"
      "document.getElementById('Filename').innerHTML = '<font size=\"3\">' + Caption[currentimage] + '</font>'\n"
      "document.images.SlideShow.style.filter = \"blendTrans(duration=0.3)\"\n"
      "if (document.images.SlideShow.filters) document.images.SlideShow.filters.blendTrans.Apply()\n"
      "document.images.SlideShow.src = preload[currentimage].src\n"
      "if (document.images.SlideShow.filters) document.images.SlideShow.filters.blendTrans.Play()\n";
  // currentimage starts at -1 because Play(), called on load, steps forward before it shows
  // anything. Past the last image it wraps if Repeat is checked; otherwise it sets no new timer,
  // shows the stopped labels and returns to image 0. Stop() needs no guard, as it reads no image.
  return QString(kHead) + "<title>My Trip Slideshow </title>\n" +
         "<script type=\"text/javascript\"><!--\n"
         "var slideShowSpeed = 4000\n"
         "var Pic = new Array()\n" +
         picLines + "var Caption = new Array()\n" + captionLines +
         "var timeout\n"
         "var currentimage = -1\n"
         "var totalimages = Pic.length\n"
         "var preload = new Array()\n"
         "for (i = 0; i < totalimages; i++){\n"
         "preload[i] = new Image()\n"
         "preload[i].src = Pic[i]\n"
         "}\n"
         "function Stop(){\n"
         "clearTimeout(timeout)\n" +
         stopped + "}\n" + "function Play(){\n" + guard + "clearTimeout(timeout)\n" + playing +
         "currentimage = currentimage + 1\n"
         "if ((currentimage >= totalimages) && (document.Options.Repeat.checked)) currentimage = 0\n"
         "if (currentimage < totalimages){\n"
         "if (document.Options.Speed[0].checked){\n"
         "slideShowSpeed = 6000\n"
         "}\n"
         "else if (document.Options.Speed[1].checked){\n"
         "slideShowSpeed = 4000\n"
         "}\n"
         "else{\n"
         "slideShowSpeed = 2000\n"
         "}\n" +
         show + "timeout = setTimeout('Play()', slideShowSpeed)\n}\nelse{\n" + stopped + "currentimage = 0\n" + show +
         "}\n}\n"
         "function First(){\n" + guard + "Stop()\ncurrentimage = 0\n" + show + "}\n" +
         "function Last(){\n" + guard + "Stop()\ncurrentimage = totalimages-1\n" + show + "}\n" +
         "function Previous(){\n" + guard +
         "Stop()\n"
         "currentimage = currentimage - 1\n"
         "if (currentimage < 0){\n"
         "if (document.Options.Repeat.checked) currentimage = totalimages - 1\n"
         "else currentimage = currentimage = 0\n"
         "}\n" +
         show + "}\n" + "function Next(){\n" + guard +
         "Stop()\n"
         "currentimage = currentimage + 1\n"
         "if (currentimage >= totalimages){\n"
         "if (document.Options.Repeat.checked) currentimage = 0\n"
         "else currentimage = totalimages - 1\n"
         "}\n" +
         show + "}\n--></script>\n</head>\n" + kBody + " onload=\"Play()\">\n" + kNavOpen +
         "<td><a href=\"http://home.example/my%20page\"><font size=\"4\">Home</font></a></td>\n"
         "<td><a href=\"index.htm\"><font size=\"4\">Index</font></a></td>\n"
         "<td id=\"Stop\"></td>\n"
         "<td id=\"Play\"></td>\n"
         "<td><a href=\"javascript:First()\"><font size=\"4\">&lt;&lt;</font></a></td>\n"
         "<td><a href=\"javascript:Previous()\"><font size=\"4\">&lt;</font></a></td>\n"
         "<td><a href=\"javascript:Next()\"><font size=\"4\">&gt;</font></a></td>\n"
         "<td><a href=\"javascript:Last()\"><font size=\"4\">&gt;&gt;</font></a></td>\n"
         "<td id=\"Count\"></td>\n"
         "</tr></table></td></tr>\n"
         "<tr align=\"center\">\n"
         "<td><form name=\"Options\" action=\"options\"><table align=\"center\" cellspacing=\"3\" cellpadding=\"5\" border=\"0\"><tr>\n"
         "<td><input type=radio name=\"Speed\" value=\"Slow\"> Slow</td>\n"
         "<td><input type=radio name=\"Speed\" value=\"Medium\" checked> Medium</td>\n"
         "<td><input type=radio name=\"Speed\" value=\"Fast\"> Fast</td>\n"
         "<td><input type=\"checkbox\" name=\"Repeat\" value=\"Repeat\"> Repeat</td>\n"
         "</tr></table><hr><p></p></form></td></tr>\n"
         "<tr align=\"center\">\n"
         "<td id=\"Filename\"></td>\n"
         "</tr>\n"
         "<tr align=\"center\">\n"
         "<td><table align=\"center\" cellspacing=\"3\" cellpadding=\"5\" border=\"0\"><tr>\n"
         "<td><a href=\"javascript:Stop()\"><img src=\"" + src + "\" alt=\"\" border=\"0\" name='SlideShow'></a></td>\n"
         "</tr></table></td></tr>\n" +
         kFooter;
}
}  // namespace

TEST(WebPages, SlideShowPageExact) {
  // The picture in the page body is the first file, with the same encoded address as Pic[0]; the
  // captions keep their blanks because they are shown as text.
  EXPECT_EQ(PageBytes(SlideShowPageLines(Ordinary(), Names(2))),
            Crlf(SlideShowExpected("Pic[0] = 'pic%201.v2_w.jpg'\nPic[1] = 'pic%202.v2_w.jpg'\n",
                                   "Caption[0] = 'pic 1.v2_w.jpg'\nCaption[1] = 'pic 2.v2_w.jpg'\n", "pic%201.v2_w.jpg", "")));
  // Without images every function that shows one returns at once.
  EXPECT_EQ(PageBytes(SlideShowPageLines(Ordinary(), {})), Crlf(SlideShowExpected("", "", "", "if (totalimages == 0) return\n")));
  // The title is followed by " Slideshow ", so an empty one leaves the leading blank in place.
  Settings s = Ordinary();
  s.indexPageTitle.clear();
  EXPECT_TRUE(SlideShowPageLines(s, Names(1)).contains("<title> Slideshow </title>"));
}

TEST(WebPages, EscapeTables) {
  struct Case {
    QString in, html, url, urlBackground, script;
  } cases[] = {
      {"plain name.jpg", "plain name.jpg", "plain%20name.jpg", "plain name.jpg", "plain%20name.jpg"},
      {"a&b\"c'd.jpg", "a&amp;b&quot;c'd.jpg", "a&amp;b&quot;c'd.jpg", "a&amp;b&quot;c'd.jpg", "a&b\\u0022c\\u0027d.jpg"},
      // A name shaped like an address with a scheme stays a relative address.
      {"javascript:alert(1).jpg", "javascript:alert(1).jpg", "javascript%3Aalert(1).jpg", "javascript%3Aalert(1).jpg",
       "javascript%3Aalert(1).jpg"},
      // A name that is not UTF-8: its very byte in the address.
      {os::PathText(QByteArray("caf\xe9 1.jpg")), os::PathText(QByteArray("caf\xe9 1.jpg")), "caf%E9%201.jpg",
       "caf%E9 1.jpg", "caf%E9%201.jpg"},
      {"<x>%#?\\", "&lt;x&gt;%#?\\", "%3Cx%3E%25%23%3F%5C", "%3Cx%3E%25%23%3F%5C", "%3Cx%3E%25%23%3F%5C"},
      {"</script>", "&lt;/script&gt;", "%3C/script%3E", "%3C/script%3E", "%3C/script%3E"},
      {"a\nb\tc", "a&#10;b&#9;c", "a%0Ab%09c", "a%0Ab%09c", "a%0Ab%09c"},
      {QString::fromUtf8("é€日"), QString::fromUtf8("é€日"), QString::fromUtf8("é€%E6%97%A5"),
       QString::fromUtf8("é€%E6%97%A5"), QString::fromUtf8("é€%E6%97%A5")},
      {QString::fromUtf8("😀"), QString::fromUtf8("😀"), "%F0%9F%98%80", "%F0%9F%98%80", "%F0%9F%98%80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HtmlText(c.in), c.html) << c.in.toStdString();
    EXPECT_EQ(UrlName(c.in), c.url) << c.in.toStdString();
    // With false the address keeps its blanks, as the background attribute needs; everything else
    // is encoded as in the default form.
    EXPECT_EQ(UrlName(c.in, false), c.urlBackground) << c.in.toStdString();
    EXPECT_EQ(ScriptName(c.in), c.script) << c.in.toStdString();
  }
}

// A name's text is the name as shown everywhere else; any text in a script literal can neither
// end the literal nor the script, whatever it holds.
TEST(WebPages, NameTextAndScriptText) {
  // The byte E9 alone is not valid UTF-8 and shows as \xE9, and the line feed shows as \x0A, where
  // HtmlText would write &#10;. In the C++ literal the blank after \xe9 matters: a hex digit there
  // would join the escape.
  EXPECT_EQ(NameText(os::PathText(QByteArray("caf\xe9 & <b>\n.jpg"))), "caf\\xE9 &amp; &lt;b&gt;\\x0A.jpg");
  EXPECT_EQ(NameText(QString::fromUtf8("日本 é.jpg")), QString::fromUtf8("日本 é.jpg"));
  const QString hostile = QString::fromUtf8("it's \"x\" <\\/script> \u2028-->\r日");
  EXPECT_EQ(ScriptText(hostile),
            "it\\u0027s \\u0022x\\u0022 \\u003c\\u005c/script\\u003e \\u2028--\\u003e\\u000d\\u65e5");
  EXPECT_EQ(ScriptText("plain name_w.jpg"), "plain name_w.jpg");
}

TEST(WebPages, Windows1252Bytes) {
  // The euro sign and the capital Y with diaeresis lie outside Latin-1 but have their own bytes in
  // this code page, 80 and 9F, so toLatin1() would not do here.
  EXPECT_EQ(ToWindows1252(QString::fromUtf8("aé€Ÿ")), QByteArray("a\xE9\x80\x9F"));
  EXPECT_EQ(ToWindows1252(QString::fromUtf8("日本")), QByteArray("&#26085;&#26412;"));
  EXPECT_EQ(ToWindows1252(QString(QChar(0x81))), QByteArray("&#129;"));  // unassigned byte of the code page
}

// Compares each page with one built from ordinary settings and as many files. If the outside text
// adds no line end, no "<" and no double quote beyond those of the plain page, it has opened no
// tag and ended no attribute.
TEST(WebPages, HostileNamesAndTitlesStayText) {
  Settings s = Ordinary();
  s.indexPageTitle = "</script><b onmouseover=\"x()\">T&C\r\nnext";
  s.homePageUrl = "http://h/\"onclick=\"x()";
  s.makerWebPage = "http://m/\"><script>x()</script>";
  s.backgroundImagePath = "/bg/\"><i>.jpg";
  // Five names, to match Names(5) below; with another number the counts of the two sets of pages
  // would differ for harmless reasons.
  const QStringList files = {"x<img src=q onerror=alert(1)>.jpg", "a'b\"c&d%e#f?g\\h.jpg", "</script>.jpg",
                             QString::fromUtf8("日本 é.jpg"), "line\nbreak.jpg"};
  const QList<QStringList> pages = {IndexPageLines(s, files), ImagePageLines(s, files, 1), ImagePageLines(s, files, 5),
                                    SlideShowPageLines(s, files)};
  // Must list the same pages in the same order as above, since the loop pairs them by position.
  const QList<QStringList> plain = {IndexPageLines(Ordinary(), Names(5)), ImagePageLines(Ordinary(), Names(5), 1),
                                    ImagePageLines(Ordinary(), Names(5), 5), SlideShowPageLines(Ordinary(), Names(5))};
  for (int p = 0; p < pages.size(); ++p) {
    const QByteArray bytes = PageBytes(pages[p]);
    // The page keeps its lines: no outside line end reaches the text.
    EXPECT_EQ(bytes.count("\n"), plain[p].size());
    EXPECT_EQ(bytes.count("\r"), plain[p].size());
    // Exactly the page's own tags: no outside text opens one.
    EXPECT_EQ(bytes.count("<"), PageBytes(plain[p]).count("<")) << p;
    EXPECT_FALSE(bytes.contains("<img src=q"));
    // Entry 3 is the slide-show page, whose own closing tag is the only one allowed; the other
    // pages have no script.
    EXPECT_EQ(bytes.count("</script"), p == 3 ? 1 : 0);
    EXPECT_EQ(bytes.count("\""), PageBytes(plain[p]).count("\"")) << p;
  }
  // The thumbnail's name and the image page's back link share one form.
  const QStringList cells = ThumbRows(pages[0]).filter(QRegularExpression("^<td"));
  // Guards the at() calls below, which need one cell for each file.
  ASSERT_EQ(cells.size(), files.size());
  for (int i = 1; i <= files.size(); ++i) {
    const QString cell = cells.at(i - 1);
    // Reads up to the next double quote, as a browser would, so a raw quote in the name would cut
    // it short and break the match with the back link.
    const QString name = QRegularExpression("name=\"([^\"]*)\"").match(cell).captured(1);
    ASSERT_FALSE(name.isEmpty());
    EXPECT_TRUE(ImagePageLines(s, files, i).join("\n").contains("href=\"index.htm#" + name + "\"")) << i;
  }
}

// The slide-show page runs its script in a browser of today and plays through the images.
TEST(WebPages, SlideShowPlaysInChromium) {
  const QString chromium = QStandardPaths::findExecutable("chromium");
  if (chromium.isEmpty()) GTEST_SKIP() << "chromium is not installed";
  testing_support::TempDir dir;
  ASSERT_TRUE(dir.isValid());
  Settings s = Ordinary();
  s.backgroundImagePath = "Background Image Not Defined";
  // The file object is destroyed when the lambda returns, which closes the file and puts its bytes
  // on disk before the browser reads it. ASSERT_TRUE leaves only this lambda, not the test, and
  // requires it to return nothing.
  auto write = [&](const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };
  // The budget is virtual time in milliseconds, so the page's timers run without real waiting, and
  // the document as it then stands is printed to standard output. Script errors arrive on standard
  // error, which err hands back.
  auto run = [&](const QString& page, int budget, QString* err) {
    QProcess p;
    p.start(chromium, {"--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                       "--disable-component-update", "--disable-sync", "--disable-quic", "--enable-logging=stderr", "--v=0",
                       QStringLiteral("--virtual-time-budget=%1").arg(budget), "--user-data-dir=" + dir.filePath(".profile"),
                       "--dump-dom", QUrl::fromLocalFile(dir.filePath(page)).toString()});
    // This limit is in real time. It is an EXPECT because the lambda returns a value, which ASSERT
    // does not allow.
    EXPECT_TRUE(p.waitForFinished(60000));
    *err = QString::fromLocal8Bit(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
  };
  const QStringList files = {"one a.jpg", "two's & <b>.jpg", "three.jpg"};
  s.filenameSuffix.clear();
  // Only pages are written, never the pictures: the script's counter and timer do not wait for an
  // image to load.
  write("slideshow.htm", PageBytes(SlideShowPageLines(s, files)));
  QString err;
  // Medium speed is preset, so the images come up at 0, 4 and 8 seconds. At 9 seconds the third is
  // showing, and the next step is due only at 12.
  const QString dom = run("slideshow.htm", 9000, &err);
  EXPECT_FALSE(err.contains("Uncaught")) << err.toStdString();
  EXPECT_TRUE(dom.contains("<font size=\"4\">3/3</font>")) << dom.toStdString();
  // The dump holds the script source as well as the caption, so this also proves that the literal
  // does not spell out the tag.
  EXPECT_FALSE(dom.contains("<b>"));  // the name's markup stays text
  // At 12 seconds Play() runs past the third image with Repeat unchecked, so by 20 seconds the
  // show has stopped, back on the first image.
  const QString ended = run("slideshow.htm", 20000, &err);
  EXPECT_TRUE(ended.contains("<font size=\"4\">1/3</font>")) << ended.toStdString();
  EXPECT_TRUE(ended.contains(">Play</font>"));
  // The index and image pages of names holding markup show it as text.
  const QStringList hostile = {"x<img src=q onerror=alert(1)>.jpg", "</script><b>.jpg"};
  write("index.htm", PageBytes(IndexPageLines(s, hostile)));
  write("image1.htm", PageBytes(ImagePageLines(s, hostile, 1)));
  for (const QString& page : {QStringLiteral("index.htm"), QStringLiteral("image1.htm")}) {
    const QString text = run(page, 1000, &err);
    EXPECT_FALSE(err.contains("Uncaught")) << err.toStdString();
    // The dump writes attributes with quotes, so an element really made from the name would appear
    // as src="q" even though the name has no quotes.
    EXPECT_FALSE(text.contains("<img src=\"q\"")) << text.toStdString();
    EXPECT_FALSE(text.contains("<b>")) << text.toStdString();
  }
  // With no images preload is empty, and reading its first entry's src would throw; the guard line
  // must return before that.
  write("slideshow.htm", PageBytes(SlideShowPageLines(s, {})));
  run("slideshow.htm", 9000, &err);
  EXPECT_FALSE(err.contains("Uncaught")) << err.toStdString();
}

// Every address written for a hostile name leads back to the file of that name.
TEST(WebPages, AddressesDecodeToTheFileNames) {
  // "&amp;" is decoded last, or "&amp;lt;" would wrongly end up as "<". The argument is taken by
  // value because replace() changes the string in place.
  auto htmlDecode = [](QString v) {
    return v.replace("&quot;", "\"").replace("&lt;", "<").replace("&gt;", ">").replace("&amp;", "&");
  };
  auto urlDecode = [](const QString& v) { return QUrl::fromPercentEncoding(v.toUtf8()); };
  auto scriptDecode = [](const QString& v) {
    QString out;
    for (qsizetype i = 0; i < v.size(); ++i) {
      if (v[i] == '\\' && i + 1 < v.size() && v[i + 1] == 'u') {
        out += QChar(char16_t(v.mid(i + 2, 4).toUShort(nullptr, 16)));
        i += 5;
      } else if (v[i] == '\\') {
        out += v[++i];
      } else {
        out += v[i];
      }
    }
    return out;
  };
  // "%41%5C.jpg" looks encoded already: unless its percent signs become %25, it would decode to
  // another name, one starting with "A".
  const QStringList names = {"a'b\"c&d%e#f?g\\h.jpg", " lead trail .jpg", QString::fromUtf8("日本 é€😀.jpg"),
                             "x<img src=q onerror=alert(1)>.jpg", "%41%5C.jpg", "tab\there.jpg"};
  Settings s = Ordinary();
  for (const QString& n : names) {
    const QString image = ImageName(s, n), thumb = ThumbnailName(s, n);
    // Undoes the layers in a browser's order: first the character references of the attribute,
    // then the percent codes of the address.
    EXPECT_EQ(urlDecode(htmlDecode(UrlName(thumb))), thumb) << n.toStdString();
    EXPECT_EQ(urlDecode(htmlDecode(UrlName(image))), image) << n.toStdString();
    EXPECT_EQ(urlDecode(htmlDecode(UrlName(image, false))), image) << n.toStdString();
    // The script's literal, read by the browser, then resolved as an address.
    const QString literal = ScriptName(image);
    // Looks for an apostrophe at the start or after anything but a backslash, which would close
    // the single-quoted literal early.
    EXPECT_FALSE(literal.contains(QRegularExpression("(^|[^\\\\])'"))) << literal.toStdString();
    // No HTML decoding here, because the text of a script element is taken without resolving
    // character references.
    EXPECT_EQ(urlDecode(scriptDecode(literal)), image) << n.toStdString();
  }
}
