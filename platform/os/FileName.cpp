#include "platform/os/FileName.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace os {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;  // U+DC80..U+DCFF hold the bytes 0x80..0xFF

bool Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence at p (at most n bytes available), 0 when invalid.
// Overlong forms, surrogates and code points above U+10FFFF are invalid.
int SequenceLength(const unsigned char* p, qsizetype n) {
  const unsigned char c = p[0];
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return n >= 2 && Continuation(p[1]) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (n < 3 || !Continuation(p[1]) || !Continuation(p[2])) return 0;
    if (c == 0xE0 && p[1] < 0xA0) return 0;   // overlong
    if (c == 0xED && p[1] > 0x9F) return 0;   // surrogates
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (n < 4 || !Continuation(p[1]) || !Continuation(p[2]) || !Continuation(p[3])) return 0;
    if (c == 0xF0 && p[1] < 0x90) return 0;   // overlong
    if (c == 0xF4 && p[1] > 0x8F) return 0;   // above U+10FFFF
    return 4;
  }
  return 0;
}

void AppendUtf8(QByteArray& out, char32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

QString Hex(unsigned v) { return QStringLiteral("\\x") + QString::number(v, 16).toUpper().rightJustified(2, '0'); }

// A character that would change how the text around it reads rather than show itself: the C0
// and C1 controls and DEL; the bidi marks, embeddings, overrides and isolates, which turn the
// rest of a name (and the names after it in one message) around; the zero-width characters,
// which hide in a name that looks like another; and the line and paragraph separators, which
// Qt lays out as real line breaks.
bool Disguising(char16_t u) {
  if (u < 0x20 || u == 0x7F) return true;
  if (u < 0x80) return false;
  return u <= 0x9F || u == 0x061C || (u >= 0x200B && u <= 0x200F) || (u >= 0x2028 && u <= 0x202E) ||
         u == 0x2060 || (u >= 0x2066 && u <= 0x2069) || u == 0xFEFF;
}

// A code point above the bytes' range: "\uHHHH", so that the character U+0085 and the lone byte
// 0x85 of a name that is not UTF-8 never show alike.
QString CodePoint(unsigned v) {
  return QStringLiteral("\\u") + QString::number(v, 16).toUpper().rightJustified(4, '0');
}

}  // namespace

QString PathText(const char* bytes, qsizetype size) {
  QString out;
  if (!bytes || size <= 0) return out;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  // Most names are plain ASCII, which maps one byte to one unit: that run is widened at once.
  qsizetype i = 0;
  while (i < size && p[i] < 0x80) ++i;
  if (i == size) return QString::fromLatin1(bytes, size);
  out = QString::fromLatin1(bytes, i);
  out.reserve(size);
  while (i < size) {
    const int len = SequenceLength(p + i, size - i);
    if (len == 0) {
      out += QChar(char16_t(kEscapeBase + p[i]));
      ++i;
      continue;
    }
    char32_t cp;
    switch (len) {
      case 1: cp = p[i]; break;
      case 2: cp = char32_t(p[i] & 0x1F) << 6 | (p[i + 1] & 0x3F); break;
      case 3: cp = char32_t(p[i] & 0x0F) << 12 | char32_t(p[i + 1] & 0x3F) << 6 | (p[i + 2] & 0x3F); break;
      default:
        cp = char32_t(p[i] & 0x07) << 18 | char32_t(p[i + 1] & 0x3F) << 12 | char32_t(p[i + 2] & 0x3F) << 6 |
             (p[i + 3] & 0x3F);
    }
    if (cp >= 0x10000) {
      out += QChar(QChar::highSurrogate(cp));
      out += QChar(QChar::lowSurrogate(cp));
    } else {
      out += QChar(char16_t(cp));
    }
    i += len;
  }
  return out;
}

QString PathText(const QByteArray& bytes) { return PathText(bytes.constData(), bytes.size()); }

QString PathText(const char* nulTerminated) {
  return nulTerminated ? PathText(nulTerminated, qsizetype(std::strlen(nulTerminated))) : QString();
}

QByteArray PathBytes(const QString& path) {
  const qsizetype n = path.size();
  // Most paths are plain ASCII but for a NUL: that run is narrowed at once.
  const char16_t* units = reinterpret_cast<const char16_t*>(path.constData());
  qsizetype plain = 0;
  while (plain < n && units[plain] < 0x80 && units[plain] != 0) ++plain;
  QByteArray out(plain, Qt::Uninitialized);
  char* d = out.data();
  for (qsizetype i = 0; i < plain; ++i) d[i] = char(units[i]);
  if (plain == n) return out;
  out.reserve(n + 8);
  for (qsizetype i = plain; i < n; ++i) {
    const char16_t u = path[i].unicode();
    if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(path[i + 1].unicode())) {
      AppendUtf8(out, QChar::surrogateToUcs4(u, path[i + 1].unicode()));
      ++i;
    } else if (u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF) {
      out += char(u - kEscapeBase);
    } else if (u == 0) {
      // A NUL would end the path early and name a shorter one: its two-byte form is no name.
      out += char(0xC0);
      out += char(0x80);
    } else {
      // Plain characters, and lone surrogates of other origins in their three-byte form,
      // which is not UTF-8 and so can never name a file whose name is valid text.
      AppendUtf8(out, u);
    }
  }
  return out;
}

qsizetype PathBytesInto(const QString& path, char* buffer, qsizetype capacity) {
  const qsizetype n = path.size();
  if (n < capacity) {
    const char16_t* units = reinterpret_cast<const char16_t*>(path.constData());
    qsizetype i = 0;
    for (; i < n && units[i] < 0x80 && units[i] != 0; ++i) buffer[i] = char(units[i]);
    if (i == n) {
      buffer[n] = '\0';
      return n;
    }
  }
  // Any other text takes the one conversion of every form.
  const QByteArray bytes = PathBytes(path);
  if (bytes.size() >= capacity) return -1;
  std::memcpy(buffer, bytes.constData(), size_t(bytes.size()) + 1);
  return bytes.size();
}

QString ShownName(const QString& path) {
  // Most names show as they stand: no control character and no surrogate of any kind. They are
  // handed back sharing their data, which keeps long lists of texts cheap to show.
  const bool asItStands = std::none_of(path.cbegin(), path.cend(), [](QChar c) {
    const char16_t u = c.unicode();
    return Disguising(u) || QChar::isSurrogate(u);
  });
  if (asItStands) return path;
  QString out;
  out.reserve(path.size());
  const qsizetype n = path.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t u = path[i].unicode();
    if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(path[i + 1].unicode())) {
      out += path[i];
      out += path[++i];
    } else if (u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF) {
      out += Hex(u - kEscapeBase);
    } else if (QChar::isSurrogate(u)) {
      out += QChar(QChar::ReplacementCharacter);
    } else if (u < 0x80 && Disguising(u)) {
      out += Hex(u);
    } else if (Disguising(u)) {
      out += CodePoint(u);
    } else {
      out += path[i];
    }
  }
  return out;
}

QStringList ShownNames(const QStringList& paths) {
  QStringList out;
  out.reserve(paths.size());
  for (const QString& p : paths) out << ShownName(p);
  return out;
}

namespace {

QString ShownNamesJoined(const QStringList& paths, qsizetype most, const QString& between, const QString& beforeMore) {
  const qsizetype shown = std::min(std::max<qsizetype>(most, 1), paths.size());
  QString text = ShownNames(paths.mid(0, shown)).join(between);
  if (paths.size() > shown) text += beforeMore + QStringLiteral("and %1 more").arg(paths.size() - shown);
  return text;
}

}  // namespace

QString ShownNameList(const QStringList& paths, qsizetype most) {
  return ShownNamesJoined(paths, most, QStringLiteral("\r\n"), QStringLiteral("\r\n"));
}

QString ShownNameLine(const QStringList& names, qsizetype most) {
  return ShownNamesJoined(names, most, QStringLiteral(" / "), QStringLiteral(" "));
}

bool StatPath(const QString& path, struct stat* st) {
  return !path.isEmpty() && ::stat(PathBytes(path).constData(), st) == 0;
}

bool PathExists(const QString& path) {
  struct stat st;
  return StatPath(path, &st);
}

bool IsRegularFile(const QString& path) {
  struct stat st;
  return StatPath(path, &st) && S_ISREG(st.st_mode);
}

bool IsFolder(const QString& path) {
  struct stat st;
  return StatPath(path, &st) && S_ISDIR(st.st_mode);
}

}  // namespace os
