/*
 * Builds the HTML of a static picture gallery as lists of lines: an index of thumbnails, one page
 * per picture and a scripted slide show. The page builders share the head, body tag, navigation
 * and footer helpers and derive the published names themselves, so the links between pages agree
 * only when all builders get the same settings and the same file list in the same order. Escaping
 * for HTML, addresses and script shares one walk over the characters. PageBytes comes last and
 * encodes the finished lines. Nothing is kept between calls.
 */
#include "publish/WebPages.h"

#include "platform/os/FileName.h"
#include "platform/ui/Twips.h"
#include "shell/modFile.h"

#include <QColor>

namespace webpages {

namespace {

// Unicode code points of the bytes 0x80 to 0x9F of windows-1252; 0 where the byte is unassigned.
constexpr char32_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The windows-1252 byte of a code point, or -1.
int Cp1252Byte(char32_t c) {
  // Below 0x80 and from 0xA0 to 0xFF the code point and the byte are the same number, so only the
  // 32 positions between need the table. U+2019 stands at index 18 and gives 0x92. Code point 0 is
  // answered here, so it can never match an unassigned entry of the table, and the code points
  // 0x80 to 0x9F themselves give -1.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return int(c);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == c) return 0x80 + i;
  return -1;
}

bool IsControl(char32_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F); }

// Calls each(c, unit) for every character of text: a surrogate pair as one code point, and a
// lone surrogate (a byte of a name that is not UTF-8, see os::PathText) as itself, never as the
// replacement character that QString::toUcs4 would make of it. unit is the character's text.
template <class Each>
void ForEachCharacter(const QString& text, Each each) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar u = text.at(i);
    if (u.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      each(QChar::surrogateToUcs4(u, text.at(i + 1)), text.mid(i, 2));
      // The low half went out together with its partner; without this step it would be reported
      // again as a lone surrogate.
      ++i;
    } else {
      each(char32_t(u.unicode()), text.mid(i, 1));
    }
  }
}

// The bytes of the file name that unit stands for, percent-encoded: UTF-8 for a character, the
// very byte for an escaped byte of a name that is not UTF-8.
QString PercentBytes(const QString& unit) {
  QString out;
  // In "%%1" the first percent sign stays as text and %1 takes the two digits, so byte 0xE9
  // becomes "%E9". The loop variable is unsigned because a signed char would be sign-extended from
  // 0x80 up and give more than two digits.
  for (unsigned char b : os::PathBytes(unit)) out += QStringLiteral("%%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
  return out;
}

const QString kHead[] = {
    QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
                   "\"http://www.w3.org/TR/html4/loose.dtd\">"),
    QStringLiteral("<html>"),
    QStringLiteral("<head>"),
    QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html\" charset=\"iso-8859-1\">"),
    QStringLiteral("<meta name=\"author\" content=\"Torvane Consulting, Inc.\">"),
    QStringLiteral("<meta name=\"description\" content=\"Image Management Software for Digital Photographers\">"),
    QStringLiteral("<meta name=\"keywords\" content=\"Lumora, Digital Photography, Image Management Software, "
                   "EXIF, JPEG, Thumbnails\">"),
};

// Leaves the head element open, so that a page can add to it as the slide show does with its
// script; the caller has to close it.
void AddHead(QStringList& l, const QString& title) {
  for (const QString& line : kHead) l << line;
  l << QStringLiteral("<title>") + HtmlText(title) + QStringLiteral("</title>");
}

// One colour serves the text and the links in all their states. The background address is the bare
// file name, so a browser looks for the image in the folder of the page. Each piece of the chain
// starts with the quote that closes the value before it, which matters when attributes are moved
// or added.
QString BodyLine(const Settings& s, bool onloadPlay) {
  const QString text = ColorCode(s.textColor);
  return QStringLiteral("<body bgcolor=\"#") + ColorCode(s.backgroundColor) + QStringLiteral("\" background=\"") +
         UrlName(BackgroundFileName(s.backgroundImagePath), false) + QStringLiteral("\"  text=\"#") + text +
         QStringLiteral("\" link=\"#") + text + QStringLiteral("\" vlink=\"#") + text +
         QStringLiteral("\" alink=\"#") + text +
         (onloadPlay ? QStringLiteral("\" onload=\"Play()\">") : QStringLiteral("\">"));
}

// Leaves three things open: the outer table, its first row, and the inner table with its row of
// links. The caller adds its own cells, then closes the inner table and that first row; the outer
// table stays open until AddFooter.
void AddNavigationOpening(QStringList& l, const Settings& s) {
  l << QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" border=\"0\">")
    << QStringLiteral("<tr align=\"center\">")
    << QStringLiteral("<td><table align=\"center\" cellspacing=\"3\" cellpadding=\"5\" border=\"0\"><tr>");
  // The home address is the user's own URL: its "?" and "#" keep their meaning.
  if (!s.homePageUrl.isEmpty())
    l << QStringLiteral("<td><a href=\"") + HtmlText(ReplaceString(s.homePageUrl, " ", "%20", true)) +
             QStringLiteral("\"><font size=\"4\">Home</font></a></td>");
}

// Adds the last row to the table that AddNavigationOpening began, then closes the table and the
// page. The caller must have closed its own rows by then, and nothing may be appended afterwards.
void AddFooter(QStringList& l, const Settings& s) {
  l << QStringLiteral("<tr align=\"center\">")
    << QStringLiteral("<td><table align=\"center\" cellspacing=\"3\" cellpadding=\"5\" border=\"0\"><tr>")
    << QStringLiteral("<td><p align=\"center\"><a href=\"") + HtmlText(s.makerWebPage) +
           QStringLiteral("\"><font size=\"2\">Created with ") + HtmlText(s.programTitle) +
           QStringLiteral("</font></a></p></td>")
    << QStringLiteral("</tr></table></td></tr>") << QStringLiteral("</table>") << QStringLiteral("</body>")
    << QStringLiteral("</html>");
}

QString PageName(int i) { return QStringLiteral("image%1.htm").arg(i); }

}  // namespace

QString ReplaceString(const QString& text, const QString& find, const QString& replacement, bool all) {
  // An empty find would match at the same position again and again without moving on, so the loop
  // below would never end.
  if (find.isEmpty() || replacement == find) return text;
  QString out;
  out.reserve(text.size());
  qsizetype from = 0;
  for (;;) {
    const qsizetype at = text.indexOf(find, from, Qt::CaseSensitive);
    if (at < 0) break;
    out += QStringView(text).mid(from, at - from);
    out += replacement;
    // The search goes on behind the match, so matches do not overlap: replacing "aa" by "b" in
    // "aaa" gives "ba".
    from = at + find.size();
    if (!all) break;
  }
  out += QStringView(text).mid(from);
  return out;
}

QString ColorCode(uint32_t oleColor) {
  uint32_t c = oleColor;
  // The top bit marks a system colour, which names a palette entry and holds no colour parts of
  // its own. It is looked up and packed again with red in the lowest byte, the layout that the
  // formatting below expects.
  if (c & 0x80000000u) {
    const QColor q = ui::FromOleColor(oleColor);
    c = uint32_t(q.red()) | (uint32_t(q.green()) << 8) | (uint32_t(q.blue()) << 16);
  }
  // Red is the lowest byte and is written first, so the byte order turns round: 0x00C08040 gives
  // "4080C0". The padding to two digits keeps the result at six for small values too.
  return QStringLiteral("%1%2%3")
      .arg(c & 0xFF, 2, 16, QLatin1Char('0'))
      .arg((c >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
      .arg((c >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
      .toUpper();
}

QString BackgroundFileName(const QString& path) {
  // A setting without any "/", such as "Background Image Not Defined", ends up as an empty
  // background attribute in the body tag.
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? QString() : path.mid(slash + 1);
}

QString ImageName(const Settings& s, const QString& fileName) {
  return modFile::StripFileNameExt(fileName) + s.filenameSuffix + QStringLiteral(".jpg");
}

QString ThumbnailName(const Settings& s, const QString& fileName) {
  return modFile::StripFileNameExt(fileName) + s.filenameSuffix + QStringLiteral("_TN.jpg");
}

bool Nameable(const Settings& s, const QString& fileName) {
  constexpr qsizetype kNameBytes = 255;
  // The encoded bytes are counted and not the QString units, because a character outside ASCII
  // takes two to four bytes in UTF-8: 128 letters of two bytes each already make 256.
  return os::PathBytes(ImageName(s, fileName)).size() <= kNameBytes &&
         os::PathBytes(ThumbnailName(s, fileName)).size() <= kNameBytes;
}

// The apostrophe is left as it is, so the result belongs in page text or in attributes with double
// quotes, as the page builders write them. Inside a script literal it has to go through ScriptText
// as well.
QString HtmlText(const QString& text) {
  QString out;
  out.reserve(text.size());
  ForEachCharacter(text, [&](char32_t c, const QString& unit) {
    switch (c) {
      case '&': out += QStringLiteral("&amp;"); break;
      case '<': out += QStringLiteral("&lt;"); break;
      case '>': out += QStringLiteral("&gt;"); break;
      case '"': out += QStringLiteral("&quot;"); break;
      default:
        // A line end or other control character in a title must not break the page's lines.
        if (IsControl(c))
          out += QStringLiteral("&#%1;").arg(uint(c));
        else
          out += unit;
    }
  });
  return out;
}

QString NameText(const QString& name) { return HtmlText(os::ShownName(name)); }

// The result is an address but not yet markup, since "&" and quotes pass unchanged; UrlName or
// ScriptText has to follow. Characters that windows-1252 holds stay as they are apart from the
// ones listed below, while U+03A9, which it lacks, becomes "%CE%A9".
QString UrlPath(const QString& name, bool blanksEncoded) {
  QString url;
  url.reserve(name.size());
  ForEachCharacter(name, [&](char32_t c, const QString& unit) {
    if (c == ' ')
      url += blanksEncoded ? QStringLiteral("%20") : QStringLiteral(" ");
    // ":" would make "javascript:x.jpg" or "Photo:1.jpg" an address of that scheme; "%", "#",
    // "?" and "\\" would change the address's meaning; the rest are bytes a page cannot carry
    // as they stand (control characters, characters outside the page's code page, bytes of a
    // name that is not UTF-8).
    else if (c == ':' || c == '%' || c == '#' || c == '?' || c == '\\' || c == '<' || c == '>' || IsControl(c) ||
             Cp1252Byte(c) < 0 || QChar::isSurrogate(c))
      url += PercentBytes(unit);
    else
      url += unit;
  });
  return url;
}

// The address is encoded first and escaped for HTML second: "a&b #1.jpg" becomes "a&b%20%231.jpg",
// and only then is its "&" escaped. The other way round, the "#" of a numeric reference for a
// control character would itself be percent-encoded.
QString UrlName(const QString& name, bool blanksEncoded) { return HtmlText(UrlPath(name, blanksEncoded)); }

QString ScriptText(const QString& text) {
  QString out;
  out.reserve(text.size());
  ForEachCharacter(text, [&](char32_t c, const QString& unit) {
    // Quotes and backslashes would end or bend the literal; "<" and ">" could close the script
    // or its comment; line ends (U+2028 and U+2029 among them) and characters outside the
    // page's code page are written as escapes.
    if (c == '\'' || c == '"' || c == '\\' || c == '<' || c == '>' || IsControl(c) || Cp1252Byte(c) < 0) {
      // A script escape of this form carries one UTF-16 unit, so a surrogate pair is written as
      // two escapes: U+1F600 gives d83d and de00. Numeric HTML references would not do, because a
      // browser does not decode them inside a script; escaping here leaves ToWindows1252 nothing
      // to replace.
      for (QChar u : unit) out += QStringLiteral("\\u%1").arg(u.unicode(), 4, 16, QLatin1Char('0'));
    } else {
      out += unit;
    }
  });
  return out;
}

// Blanks are encoded here too: an address given to an image object loses its leading and
// trailing blanks.
QString ScriptName(const QString& name) { return ScriptText(UrlPath(name)); }

// Expects finished markup: "&" and "<" pass through as they are. The text is taken as whole code
// points, so a character above U+FFFF becomes one reference, 128512 for U+1F600, and not one for
// each half of its pair.
QByteArray ToWindows1252(const QString& text) {
  QByteArray out;
  out.reserve(text.size());
  for (char32_t c : text.toUcs4()) {
    const int b = Cp1252Byte(c);
    if (b >= 0)
      out += char(b);
    else
      out += QStringLiteral("&#%1;").arg(uint(c)).toLatin1();
  }
  return out;
}

QStringList IndexPageLines(const Settings& s, const QStringList& files) {
  QStringList l;
  AddHead(l, s.indexPageTitle);
  l << QStringLiteral("</head>") << BodyLine(s, false);
  AddNavigationOpening(l, s);
  l << QStringLiteral("<td><a href=\"slideshow.htm\"><font size=\"4\">Slideshow</font></a></td>")
    << QStringLiteral("</tr></table><hr><p></p></td></tr>");
  if (!s.indexPageTitle.isEmpty())
    l << QStringLiteral("<tr align=\"center\">")
      << QStringLiteral("<td><p align=\"center\"><font size=\"5\">") + HtmlText(s.indexPageTitle) +
             QStringLiteral("</font></td>")
      << QStringLiteral("</tr>");
  l << QStringLiteral("<tr align=\"center\">")
    << QStringLiteral("<td><table align=\"center\" cellspacing=\"2\" cellpadding=\"2\" border=\"0\">");
  // The row loop advances by this number, so a stored 0 would keep it on the first row for ever.
  const int columns = qMax(1, s.columns);
  for (qsizetype i = 0; i < files.size(); i += columns) {
    l << QStringLiteral("<tr>");
    // The last row takes what is left: 7 files in 3 columns give rows of 3, 3 and 1. The list
    // counts from 0 and the pages from 1, hence the j + 1 in the link.
    for (qsizetype j = i; j < qMin(files.size(), i + columns); ++j) {
      const QString thumb = ThumbnailName(s, files[j]);
      // ImagePageLines puts the same escaped thumbnail name behind "index.htm#", so the name
      // attribute here and that link must go on being built in the same way.
      const QString escaped = UrlName(thumb);
      l << QStringLiteral("<td align=\"center\"><a href=\"") + PageName(int(j + 1)) + QStringLiteral("\"><img src=\"") +
               escaped + QStringLiteral("\" alt=\"") + NameText(thumb) + QStringLiteral("\" border=\"0\" name=\"") +
               escaped + QStringLiteral("\"></a></td>");
    }
    l << QStringLiteral("</tr>");
  }
  l << QStringLiteral("</table></td></tr>");
  AddFooter(l, s);
  return l;
}

QStringList ImagePageLines(const Settings& s, const QStringList& files, int i) {
  const int n = int(files.size());
  // i must lie in 1 to files.size(), which also rules out an empty list: the entry is read without
  // a check.
  const QString image = ImageName(s, files[i - 1]);
  const QString thumb = ThumbnailName(s, files[i - 1]);
  QStringList l;
  AddHead(l, os::ShownName(image));
  l << QStringLiteral("</head>") << BodyLine(s, false);
  AddNavigationOpening(l, s);
  l << QStringLiteral("<td><a href=\"index.htm\"><font size=\"4\">Index</font></a></td>")
    << QStringLiteral("<td><a href=\"slideshow.htm\"><font size=\"4\">Slideshow</font></a></td>")
    << QStringLiteral("<td><a href=\"image1.htm\"><font size=\"4\">&lt;&lt;</font></a></td>");
  // At either end the single arrow is plain text, since there is no page 0 and no page n + 1; with
  // one picture both are. The double arrows are links on every page, to page 1 and to page n.
  if (i == 1)
    l << QStringLiteral("<td><font size=\"4\">&lt;</font></td>");
  else
    l << QStringLiteral("<td><a href=\"") + PageName(i - 1) + QStringLiteral("\"><font size=\"4\">&lt;</font></a></td>");
  if (i == n)
    l << QStringLiteral("<td><font size=\"4\">&gt;</font></td>");
  else
    l << QStringLiteral("<td><a href=\"") + PageName(i + 1) + QStringLiteral("\"><font size=\"4\">&gt;</font></a></td>");
  l << QStringLiteral("<td><a href=\"") + PageName(n) + QStringLiteral("\"><font size=\"4\">&gt;&gt;</font></a></td>")
    << QStringLiteral("<td><font size=\"4\">%1/%2</font></td>").arg(i).arg(n)
    << QStringLiteral("</tr></table><hr><p></p></td></tr>") << QStringLiteral("<tr align=\"center\">")
    << QStringLiteral("<td><p align=\"center\"><font size=\"3\">") + NameText(image) + QStringLiteral("</font></p></td>")
    << QStringLiteral("</tr>") << QStringLiteral("<tr align=\"center\">")
    << QStringLiteral("<td><table align=\"center\" cellspacing=\"3\" cellpadding=\"5\" border=\"0\"><tr>")
    << QStringLiteral("<td><a href=\"index.htm#") + UrlName(thumb) + QStringLiteral("\"><img src=\"") + UrlName(image) +
           QStringLiteral("\" alt=\"") + NameText(image) + QStringLiteral("\" border=\"0\"></a></td>")
    << QStringLiteral("</tr></table></td></tr>");
  AddFooter(l, s);
  return l;
}

QStringList SlideShowPageLines(const Settings& s, const QStringList& files) {
  // Each pair sets the Stop cell first and the Play cell second. The control that does not apply
  // gets a link without text, so only one of the two words is visible at a time.
  const QString stopped[] = {
      QStringLiteral("document.getElementById('Stop').innerHTML = '<a href=\"javascript:Stop()\"><font size=\"4\"></font></a>'"),
      QStringLiteral("document.getElementById('Play').innerHTML = '<a href=\"javascript:Play()\"><font size=\"4\">Play</font></a>'")};
  const QString playing[] = {
      QStringLiteral("document.getElementById('Stop').innerHTML = '<a href=\"javascript:Stop()\"><font size=\"4\">Stop</font></a>'"),
      QStringLiteral("document.getElementById('Play').innerHTML = '<a href=\"javascript:Play()\"><font size=\"4\"></font></a>'")};
  // The transition filter exists only in old browsers; elsewhere its calls are skipped.
  const QString show[] = {
      QStringLiteral("document.getElementById('Count').innerHTML = '<font size=\"4\">' + (currentimage+1) + '/' + (totalimages) + '</font>'"),
      QStringLiteral("document.getElementById('Filename').innerHTML = '<font size=\"3\">' + Caption[currentimage] + '</font>'"),
      QStringLiteral("document.images.SlideShow.style.filter = \"blendTrans(duration=0.3)\""),
      QStringLiteral("if (document.images.SlideShow.filters) document.images.SlideShow.filters.blendTrans.Apply()"),
      QStringLiteral("document.images.SlideShow.src = preload[currentimage].src"),
      QStringLiteral("if (document.images.SlideShow.filters) document.images.SlideShow.filters.blendTrans.Play()")};
  const bool empty = files.isEmpty();
  // With no image there is nothing to show: every function that shows one returns at once.
  auto function = [&](QStringList& l, const char* name) {
    // Writes only the opening line and the guard; the caller adds the body and the closing brace.
    l << QStringLiteral("function %1(){").arg(QLatin1String(name));
    // Without this, preload[currentimage] would be undefined, and reading its src would end the
    // script with an error.
    if (empty) l << QStringLiteral("if (totalimages == 0) return");
  };

  QStringList l;
  AddHead(l, s.indexPageTitle + QStringLiteral(" Slideshow "));
  l << QStringLiteral("<script type=\"text/javascript\"><!--") << QStringLiteral("var slideShowSpeed = 4000")
    << QStringLiteral("var Pic = new Array()");
  // Two values per picture: Pic the address of the file, Caption its name as the page shows it.
  for (qsizetype i = 0; i < files.size(); ++i)
    l << QStringLiteral("Pic[%1] = '").arg(i) + ScriptName(ImageName(s, files[i])) + QStringLiteral("'");
  l << QStringLiteral("var Caption = new Array()");
  // The caption is escaped twice on purpose. The script puts it into the page through innerHTML,
  // so it must be HTML first, and ScriptText then makes that HTML fit the literal. Pic goes to the
  // src of an image object, which takes a plain address, so it has no HTML escaping.
  for (qsizetype i = 0; i < files.size(); ++i)
    l << QStringLiteral("Caption[%1] = '").arg(i) + ScriptText(NameText(ImageName(s, files[i]))) + QStringLiteral("'");
  // The counter starts at -1 because Play adds 1 before it shows anything, which makes index 0 the
  // first picture. The loop requests all pictures at once, so that a change only has to swap the
  // src.
  l << QStringLiteral("var timeout") << QStringLiteral("var currentimage = -1")
    << QStringLiteral("var totalimages = Pic.length") << QStringLiteral("var preload = new Array()")
    << QStringLiteral("for (i = 0; i < totalimages; i++){") << QStringLiteral("preload[i] = new Image()")
    << QStringLiteral("preload[i].src = Pic[i]") << QStringLiteral("}");
  l << QStringLiteral("function Stop(){") << QStringLiteral("clearTimeout(timeout)") << stopped[0] << stopped[1]
    << QStringLiteral("}");
  function(l, "Play");
  // Play shows one picture and then sets a timer that calls Play again. Clearing the old timer
  // first keeps a second call from starting another chain beside the running one. The speed
  // buttons are read at each step, so a new choice counts from the next picture on.
  l << QStringLiteral("clearTimeout(timeout)") << playing[0] << playing[1]
    << QStringLiteral("currentimage = currentimage + 1")
    << QStringLiteral("if ((currentimage >= totalimages) && (document.Options.Repeat.checked)) currentimage = 0")
    << QStringLiteral("if (currentimage < totalimages){") << QStringLiteral("if (document.Options.Speed[0].checked){")
    << QStringLiteral("slideShowSpeed = 6000") << QStringLiteral("}")
    << QStringLiteral("else if (document.Options.Speed[1].checked){") << QStringLiteral("slideShowSpeed = 4000")
    << QStringLiteral("}") << QStringLiteral("else{") << QStringLiteral("slideShowSpeed = 2000") << QStringLiteral("}");
  for (const QString& line : show) l << line;
  // The else branch is the end of a run without Repeat: with 3 pictures the step after index 2
  // makes the counter 3, so no new timer is set, the controls change to stopped and picture 0 is
  // shown.
  l << QStringLiteral("timeout = setTimeout('Play()', slideShowSpeed)") << QStringLiteral("}")
    << QStringLiteral("else{") << stopped[0] << stopped[1] << QStringLiteral("currentimage = 0");
  for (const QString& line : show) l << line;
  l << QStringLiteral("}") << QStringLiteral("}");
  // This and the three functions after it call Stop first; otherwise a pending timer would soon
  // move on from the picture the visitor chose.
  function(l, "First");
  l << QStringLiteral("Stop()") << QStringLiteral("currentimage = 0");
  for (const QString& line : show) l << line;
  l << QStringLiteral("}");
  function(l, "Last");
  l << QStringLiteral("Stop()") << QStringLiteral("currentimage = totalimages-1");
  for (const QString& line : show) l << line;
  l << QStringLiteral("}");
  // With 3 pictures, going back from index 0 leads to 2 when Repeat is ticked and stays at 0 when
  // it is not. Next does the same at the other end, from 2 to 0 or staying at 2.
  function(l, "Previous");
  l << QStringLiteral("Stop()") << QStringLiteral("currentimage = currentimage - 1")
    << QStringLiteral("if (currentimage < 0){")
    << QStringLiteral("if (document.Options.Repeat.checked) currentimage = totalimages - 1")
    << QStringLiteral("else currentimage = currentimage = 0") << QStringLiteral("}");
  for (const QString& line : show) l << line;
  l << QStringLiteral("}");
  function(l, "Next");
  l << QStringLiteral("Stop()") << QStringLiteral("currentimage = currentimage + 1")
    << QStringLiteral("if (currentimage >= totalimages){")
    << QStringLiteral("if (document.Options.Repeat.checked) currentimage = 0")
    << QStringLiteral("else currentimage = totalimages - 1") << QStringLiteral("}");
  for (const QString& line : show) l << line;
  l << QStringLiteral("}") << QStringLiteral("--></script>");

  // The script stands in the head, before the elements it changes. Starting Play from the onload
  // event makes sure that the cells, the options form and the picture exist by then.
  l << QStringLiteral("</head>") << BodyLine(s, true);
  AddNavigationOpening(l, s);
  // The script finds these elements by name: the cells Stop, Play, Count and Filename, the form
  // Options and the image SlideShow. It reads the Speed buttons by position, 0 for 6000 ms, 1 for
  // 4000 and the remaining one for 2000, so changing their order changes their meaning.
  l << QStringLiteral("<td><a href=\"index.htm\"><font size=\"4\">Index</font></a></td>")
    << QStringLiteral("<td id=\"Stop\"></td>") << QStringLiteral("<td id=\"Play\"></td>")
    << QStringLiteral("<td><a href=\"javascript:First()\"><font size=\"4\">&lt;&lt;</font></a></td>")
    << QStringLiteral("<td><a href=\"javascript:Previous()\"><font size=\"4\">&lt;</font></a></td>")
    << QStringLiteral("<td><a href=\"javascript:Next()\"><font size=\"4\">&gt;</font></a></td>")
    << QStringLiteral("<td><a href=\"javascript:Last()\"><font size=\"4\">&gt;&gt;</font></a></td>")
    << QStringLiteral("<td id=\"Count\"></td>") << QStringLiteral("</tr></table></td></tr>")
    << QStringLiteral("<tr align=\"center\">")
    << QStringLiteral("<td><form name=\"Options\" action=\"options\"><table align=\"center\" cellspacing=\"3\" "
                      "cellpadding=\"5\" border=\"0\"><tr>")
    << QStringLiteral("<td><input type=radio name=\"Speed\" value=\"Slow\"> Slow</td>")
    << QStringLiteral("<td><input type=radio name=\"Speed\" value=\"Medium\" checked> Medium</td>")
    << QStringLiteral("<td><input type=radio name=\"Speed\" value=\"Fast\"> Fast</td>")
    << QStringLiteral("<td><input type=\"checkbox\" name=\"Repeat\" value=\"Repeat\"> Repeat</td>")
    << QStringLiteral("</tr></table><hr><p></p></form></td></tr>") << QStringLiteral("<tr align=\"center\">")
    << QStringLiteral("<td id=\"Filename\"></td>") << QStringLiteral("</tr>") << QStringLiteral("<tr align=\"center\">")
    << QStringLiteral("<td><table align=\"center\" cellspacing=\"3\" cellpadding=\"5\" border=\"0\"><tr>")
    << QStringLiteral("<td><a href=\"javascript:Stop()\"><img src=\"") +
           (empty ? QString() : UrlName(ImageName(s, files[0]))) +
           QStringLiteral("\" alt=\"\" border=\"0\" name='SlideShow'></a></td>")
    << QStringLiteral("</tr></table></td></tr>");
  AddFooter(l, s);
  return l;
}

// Encoding comes after all escaping, so the "&" of a reference added here is not escaped again.
// The line ends are already complete, so the bytes must be written unchanged; a file opened in
// text mode on Windows would add a second CR.
QByteArray PageBytes(const QStringList& lines) {
  QByteArray out;
  for (const QString& line : lines) {
    out += ToWindows1252(line);
    out += "\r\n";
  }
  return out;
}

}  // namespace webpages
