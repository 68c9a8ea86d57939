#pragma once
// The text of the published web site: the index page, one page per image and the slide-show page.
// Pure functions: the publish settings and the published file names in, the page lines or bytes
// out. The window gathers the values and writes the files.
//
// Every outside text (file names, titles, addresses) is escaped for HTML. A name has two forms:
// its address, the bytes of the file name percent-encoded where they would change the address
// or cannot stand in the page (so that every address reaches the file written, whatever bytes
// its name holds, and none reads as a scheme such as "javascript:"); and its text, the name as
// os::ShownName shows it. In the slide-show script both are JavaScript literals that can neither
// close the script nor carry markup. Names and titles without & < > " ' % # ? : \ or control
// characters give the plain page text.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace webpages {

struct Settings {
  QString filenameSuffix;
  QString indexPageTitle;
  QString homePageUrl;
  uint32_t textColor = 0;              // OLE colour
  uint32_t backgroundColor = 0xFFFFFF;  // OLE colour
  QString backgroundImagePath;         // a full path, or "Background Image Not Defined"
  int columns = 3;                     // 1 to 25
  QString makerWebPage;                // section "About", value "Web Page"
  QString programTitle = QStringLiteral("Lumora");
};

// The text with occurrences of `find` replaced by `replacement`: every one when `all`, otherwise
// the first. One pass from left to right; a replacement is never searched again. Returns the text
// unchanged when `replacement` equals `find` (the caller warns) or `find` is empty.
QString ReplaceString(const QString& text, const QString& find, const QString& replacement, bool all);

// Six upper-case hexadecimal digits, red, green, blue, of an OLE colour; system colours take their
// current palette value.
QString ColorCode(uint32_t oleColor);

// The name after the last "/" of the background image path; empty when the path holds none.
QString BackgroundFileName(const QString& backgroundImagePath);

// Published names of a listed file: base name, suffix and ".jpg" (or "_TN.jpg").
QString ImageName(const Settings& s, const QString& fileName);
QString ThumbnailName(const Settings& s, const QString& fileName);
// True when both published names of a listed file fit in a file name (255 bytes). A file whose
// names do not is neither published nor linked from the pages.
bool Nameable(const Settings& s, const QString& fileName);

// Escapes for the page text: text and attribute values; a file name as text (os::ShownName);
// the address of a file name, relative to the page (blanks as "%20" when `blanksEncoded`),
// as it stands and inside an attribute; any text inside a single-quoted JavaScript literal; the
// address of a file name inside one.
QString HtmlText(const QString& text);
QString NameText(const QString& name);
QString UrlPath(const QString& name, bool blanksEncoded = true);
QString UrlName(const QString& name, bool blanksEncoded = true);
QString ScriptText(const QString& text);
QString ScriptName(const QString& name);

// windows-1252 bytes; characters outside it become numeric character references.
QByteArray ToWindows1252(const QString& text);

// The lines of each page, without line ends.
QStringList IndexPageLines(const Settings& s, const QStringList& files);
QStringList ImagePageLines(const Settings& s, const QStringList& files, int i);  // i from 1
QStringList SlideShowPageLines(const Settings& s, const QStringList& files);

// The bytes written: every line in windows-1252 followed by CR LF.
QByteArray PageBytes(const QStringList& lines);

}  // namespace webpages
