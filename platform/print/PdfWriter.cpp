#include "platform/print/PdfWriter.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <deque>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <map>
#include <turbojpeg.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>
#include <zlib.h>

#include "platform/imaging/Codec.h"
#include "platform/os/ThreadPriority.h"
#include "platform/print/PreviewDocument.h"
#include "platform/print/PrintOutput.h"

namespace print {
namespace {

// ---------------------------------------------------------------------------------------------
// Numbers and strings of PDF syntax.

// A number with at most `decimals` (up to three) decimals, without trailing zeros.
void Num(QByteArray& out, double v, int decimals = 3) {
  static constexpr int kScale[] = {1, 10, 100, 1000};
  const int scale = kScale[std::clamp(decimals, 0, 3)];
  if (!std::isfinite(v)) v = 0;
  long long m = std::llround(v * scale);
  char buf[40];
  char* end = buf + sizeof buf;
  char* p = end;
  const bool negative = m < 0;
  if (negative) m = -m;
  long long whole = m / scale;
  int frac = int(m % scale);
  if (frac) {
    int digits = decimals;
    while (frac % 10 == 0) frac /= 10, --digits;
    for (int i = 0; i < digits; ++i, frac /= 10) *--p = char('0' + frac % 10);
    *--p = '.';
  }
  do {
    *--p = char('0' + whole % 10);
    whole /= 10;
  } while (whole);
  if (negative) *--p = '-';
  out.append(p, end - p);
}

void Int(QByteArray& out, long long v) { Num(out, double(v), 0); }

void Ref(QByteArray& out, int obj) {
  Int(out, obj);
  out += " 0 R";
}

// Two-byte glyph codes as a literal string: every byte that has a meaning in a string escaped.
void GlyphString(QByteArray& out, quint32 glyph) {
  char buf[4];
  int n = 0;
  for (const char c : {char((glyph >> 8) & 0xff), char(glyph & 0xff)}) {
    switch (c) {
      case '(': buf[n++] = '\\'; buf[n++] = '('; break;
      case ')': buf[n++] = '\\'; buf[n++] = ')'; break;
      case '\\': buf[n++] = '\\'; buf[n++] = '\\'; break;
      case '\r': buf[n++] = '\\'; buf[n++] = 'r'; break;
      case '\n': buf[n++] = '\\'; buf[n++] = 'n'; break;
      default: buf[n++] = c;
    }
  }
  out.append(buf, n);
}

// A PDF name made only of letters, digits and '-': font names come from the font files.
QByteArray SafeName(const QString& s) {
  QByteArray n;
  for (QChar c : s)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') n += char(c.unicode());
  return n.isEmpty() ? QByteArray("Font") : n.left(60);
}

QByteArray Deflate(const QByteArray& in) {
  uLongf size = compressBound(uLong(in.size()));
  QByteArray out(qsizetype(size), Qt::Uninitialized);
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(in.constData()),
                uLong(in.size()), 1) != Z_OK)
    return {};
  out.resize(qsizetype(size));
  return out;
}

// ---------------------------------------------------------------------------------------------
// Big-endian reading and writing of font tables.

quint32 U16(const QByteArray& b, qsizetype at) {
  if (at < 0 || at + 2 > b.size()) return 0;
  return (quint32(quint8(b[at])) << 8) | quint8(b[at + 1]);
}
quint32 U32(const QByteArray& b, qsizetype at) { return (U16(b, at) << 16) | U16(b, at + 2); }
qint32 S16(const QByteArray& b, qsizetype at) { return qint16(quint16(U16(b, at))); }
void Put16(QByteArray& b, quint32 v) {
  b += char((v >> 8) & 0xff);
  b += char(v & 0xff);
}
void Put32(QByteArray& b, quint32 v) {
  Put16(b, v >> 16);
  Put16(b, v & 0xffff);
}
void Set32(QByteArray& b, qsizetype at, quint32 v) {
  b[at] = char(v >> 24);
  b[at + 1] = char(v >> 16);
  b[at + 2] = char(v >> 8);
  b[at + 3] = char(v);
}
quint32 TableChecksum(const QByteArray& t) {
  quint32 sum = 0;
  for (qsizetype i = 0; i < t.size(); i += 4) {
    quint32 v = 0;
    for (int k = 0; k < 4; ++k) v = (v << 8) | (i + k < t.size() ? quint8(t[i + k]) : 0);
    sum += v;
  }
  return sum;
}

// ---------------------------------------------------------------------------------------------
// One font file as embedded: its tables, the glyphs used and what text each stands for.

struct EmbeddedFont {
  QRawFont raw;  // any size; its tables
  int obj = 0;   // the Type0 font object
  QByteArray name;  // resource name, F1...
  bool embeddable = false;
  int unitsPerEm = 1000;
  int numGlyphs = 0;
  std::vector<quint16> advance;  // design units per glyph
  QByteArray glyf, loca, head;
  bool longLoca = false;
  std::vector<bool> used;
  std::map<quint32, QString> text;  // glyph -> the characters it shows

  double Width(quint32 g) const {
    if (advance.empty()) return 0;
    const quint16 a = g < advance.size() ? advance[g] : advance.back();
    return a * 1000.0 / unitsPerEm;
  }
  void Use(quint32 g, const QString& chars) {
    if (g < used.size()) used[g] = true;
    if (!chars.isEmpty()) text.emplace(g, chars);
  }
  qsizetype GlyphOffset(quint32 g) const { return longLoca ? qsizetype(U32(loca, g * 4)) : qsizetype(U16(loca, g * 2)) * 2; }
};

bool LoadTables(EmbeddedFont& f) {
  f.head = f.raw.fontTable("head");
  const QByteArray hhea = f.raw.fontTable("hhea");
  const QByteArray maxp = f.raw.fontTable("maxp");
  const QByteArray hmtx = f.raw.fontTable("hmtx");
  f.loca = f.raw.fontTable("loca");
  f.glyf = f.raw.fontTable("glyf");
  if (f.head.size() < 54 || hhea.size() < 36 || maxp.size() < 6 || hmtx.isEmpty() || f.loca.isEmpty() ||
      f.glyf.isEmpty())
    return false;
  f.unitsPerEm = int(U16(f.head, 18));
  if (f.unitsPerEm < 16) return false;
  f.longLoca = S16(f.head, 50) == 1;
  f.numGlyphs = int(U16(maxp, 4));
  if (f.numGlyphs < 1 || f.loca.size() < (f.numGlyphs + 1) * (f.longLoca ? 4 : 2)) return false;
  const int metrics = int(U16(hhea, 34));
  if (metrics < 1 || hmtx.size() < metrics * 4) return false;
  f.advance.resize(size_t(f.numGlyphs));
  for (int g = 0; g < f.numGlyphs; ++g) f.advance[size_t(g)] = quint16(U16(hmtx, std::min(g, metrics - 1) * 4));
  f.used.assign(size_t(f.numGlyphs), false);
  f.used[0] = true;
  return true;
}

// The font file with only the used glyphs' outlines (and the glyphs they are built of); every
// glyph keeps its id, so the codes written in the pages stay valid.
QByteArray SubsetFont(EmbeddedFont& f) {
  // Composite glyphs need their parts.
  std::vector<quint32> work;
  for (int g = 0; g < f.numGlyphs; ++g)
    if (f.used[size_t(g)]) work.push_back(quint32(g));
  while (!work.empty()) {
    const quint32 g = work.back();
    work.pop_back();
    const qsizetype start = f.GlyphOffset(g), end = f.GlyphOffset(g + 1);
    if (end - start < 10 || end > f.glyf.size() || S16(f.glyf, start) >= 0) continue;
    qsizetype at = start + 10;
    for (int guard = 0; guard < 256 && at + 4 <= end; ++guard) {
      const quint32 flags = U16(f.glyf, at), part = U16(f.glyf, at + 2);
      at += 4 + ((flags & 0x0001) ? 4 : 2);
      if (flags & 0x0008) at += 2;
      else if (flags & 0x0040) at += 4;
      else if (flags & 0x0080) at += 8;
      if (part < f.used.size() && !f.used[part]) {
        f.used[part] = true;
        work.push_back(part);
      }
      if (!(flags & 0x0020)) break;
    }
  }
  QByteArray glyf, loca;
  for (int g = 0; g < f.numGlyphs; ++g) {
    Put32(loca, quint32(glyf.size()));
    if (!f.used[size_t(g)]) continue;
    const qsizetype start = f.GlyphOffset(quint32(g)), end = f.GlyphOffset(quint32(g) + 1);
    if (start >= 0 && end > start && end <= f.glyf.size()) glyf += f.glyf.mid(start, end - start);
    while (glyf.size() % 4) glyf += '\0';
  }
  Put32(loca, quint32(glyf.size()));
  QByteArray head = f.head;
  Set32(head, 8, 0);          // checkSumAdjustment, set below
  head[50] = 0, head[51] = 1;  // long offsets

  std::vector<std::pair<QByteArray, QByteArray>> tables;
  for (const char* tag : {"cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "prep"}) {
    QByteArray t = QByteArray(tag) == "glyf"   ? glyf
                   : QByteArray(tag) == "loca" ? loca
                   : QByteArray(tag) == "head" ? head
                                               : f.raw.fontTable(tag);
    if (!t.isEmpty()) tables.emplace_back(QByteArray(tag), t);
  }
  const quint32 n = quint32(tables.size());
  quint32 pow2 = 1, log2 = 0;
  while (pow2 * 2 <= n) pow2 *= 2, ++log2;
  QByteArray out;
  Put32(out, 0x00010000);
  Put16(out, n);
  Put16(out, pow2 * 16);
  Put16(out, log2);
  Put16(out, n * 16 - pow2 * 16);
  quint32 offset = 12 + 16 * n;
  qsizetype headAt = -1;
  for (auto& [tag, data] : tables) {
    out += tag;
    Put32(out, TableChecksum(data));
    Put32(out, offset);
    Put32(out, quint32(data.size()));
    if (tag == "head") headAt = offset;
    offset += quint32((data.size() + 3) & ~qsizetype(3));
  }
  for (auto& [tag, data] : tables) {
    out += data;
    while (out.size() % 4) out += '\0';
  }
  if (headAt >= 0) Set32(out, headAt + 8, 0xB1B0AFBAu - TableChecksum(out));
  return out;
}

// ---------------------------------------------------------------------------------------------
// Shaping: a text in one font as runs of glyphs at positions from the line's origin (pixels of
// the printer), the way QTextLayout places them.

struct Run {
  EmbeddedFont* font = nullptr;
  QRawFont raw;  // at the text's pixel size, for outlines
  std::vector<quint32> glyphs;
  std::vector<QPointF> positions;
  bool flat = true;  // every glyph on the baseline
  // The run's glyph codes and shifts as written after its first glyph is placed (a TJ array),
  // at the size `tjSize`: a report prints the same texts again and again, and these bytes
  // depend on nothing but the run and the size.
  QByteArray tj;
  double tjSize = -1;
};

struct Shaped {
  double width = 0;
  double ascent = 0, descent = 0;
  QRectF ink;  // from the line's origin on its baseline
  std::vector<Run> runs;
};

struct SizedFont {
  QFont font;
  double pixelSize = 0;
  QRawFont raw;
  EmbeddedFont* embedded = nullptr;
  double ascent = 0, descent = 0;
  struct Glyph {
    quint32 id = 0;
    double advance = 0;
    QRectF ink;
    bool known = false;
  };
  std::vector<Glyph> latin;  // by character, U+0000..U+024F
  // Pair kerning by (first << 16 | second) as Qt's layout gives it; NaN: the pair needs the layout.
  std::unordered_map<quint32, double> pairs;
  std::unordered_map<QString, Shaped> texts;
};

constexpr char16_t kLatinEnd = 0x250;

}  // namespace

struct PdfWriter::Impl {
  int fd;
  int error = 0;
  long long offset = 0;
  QByteArray buffer;
  std::vector<long long> objects{0};  // offsets by object number; 0 for a reserved one
  std::vector<int> pageObjects;
  std::vector<std::unique_ptr<EmbeddedFont>> fonts;
  std::vector<std::unique_ptr<SizedFont>> sized;
  bool started = false;
  static constexpr int kCatalog = 1, kPages = 2, kInfo = 3;

  explicit Impl(int f) : fd(f) {
    const off_t end = ::lseek(fd, 0, SEEK_END);
    offset = end > 0 ? end : 0;
  }

  // --- output
  bool Flush() {
    const char* p = buffer.constData();
    qsizetype left = buffer.size();
    while (left > 0 && !error) {
      const ssize_t n = ::write(fd, p, size_t(left));
      if (n < 0) {
        if (errno == EINTR) continue;
        error = errno ? errno : EIO;
      } else if (n == 0) {
        error = EIO;
      } else {
        p += n;
        left -= n;
      }
    }
    buffer.clear();
    return !error;
  }
  void Write(const QByteArray& b) {
    buffer += b;
    offset += b.size();
    if (buffer.size() >= (1 << 20)) Flush();
  }
  int Reserve() {
    objects.push_back(0);
    return int(objects.size() - 1);
  }
  void Begin(int obj) {
    objects[size_t(obj)] = offset;
    QByteArray h;
    Int(h, obj);
    h += " 0 obj\n";
    Write(h);
  }
  void End() { Write("\nendobj\n"); }
  void Object(int obj, const QByteArray& body) {
    Begin(obj);
    Write(body);
    End();
  }
  void Stream(int obj, const QByteArray& dict, const QByteArray& data, bool deflate) {
    QByteArray packed = deflate ? Deflate(data) : data;
    const bool deflated = deflate && !packed.isEmpty();
    if (!deflated) packed = data;
    Begin(obj);
    QByteArray h = "<<" + dict + " /Length ";
    Int(h, packed.size());
    if (deflated) h += " /Filter /FlateDecode";
    h += ">>\nstream\n";
    Write(h);
    Write(packed);
    Write("\nendstream");
    End();
  }
  void Start() {
    if (started) return;
    started = true;
    Write("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
    Reserve();  // catalog
    Reserve();  // pages
    Reserve();  // info
  }

  // --- fonts
  EmbeddedFont* EmbeddedOf(const QRawFont& raw) {
    const QByteArray head = raw.fontTable("head");
    for (auto& f : fonts)
      if (f->head == head && f->raw.familyName() == raw.familyName() && f->raw.styleName() == raw.styleName())
        return f.get();
    auto f = std::make_unique<EmbeddedFont>();
    f->raw = raw;
    f->embeddable = LoadTables(*f);
    f->head = head;
    f->name = "F" + QByteArray::number(int(fonts.size()) + 1);
    fonts.push_back(std::move(f));
    return fonts.back().get();
  }

  SizedFont* SizedOf(const QFont& font) {
    for (auto& s : sized)
      if (s->font == font) return s.get();
    auto s = std::make_unique<SizedFont>();
    s->font = font;
    s->pixelSize = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
    s->raw = QRawFont::fromFont(font);
    const QFontMetricsF fm(font);
    s->ascent = fm.ascent();
    s->descent = fm.descent();
    if (s->raw.isValid()) s->embedded = EmbeddedOf(s->raw);
    s->latin.resize(kLatinEnd);
    sized.push_back(std::move(s));
    return sized.back().get();
  }

  const SizedFont::Glyph& LatinGlyph(SizedFont& s, char16_t c) {
    SizedFont::Glyph& g = s.latin[c];
    if (!g.known) {
      g.known = true;
      const QChar ch(c);
      quint32 id = 0;
      int n = 1;
      if (s.raw.glyphIndexesForChars(&ch, 1, &id, &n) && n == 1) {
        g.id = id;
        QPointF adv;
        if (id != 0 && s.raw.advancesForGlyphIndexes(&id, &adv, 1)) g.advance = adv.x();
        if (id != 0) g.ink = s.raw.boundingRect(id);
      }
    }
    return g;
  }

  // The kerning Qt's layout puts between two characters, or NaN when the pair is shaped into
  // something else than the two glyphs in the font's own order (a ligature, a fallback font).
  double Pair(SizedFont& s, char16_t a, char16_t b) {
    const quint32 key = (quint32(a) << 16) | b;
    auto it = s.pairs.find(key);
    if (it != s.pairs.end()) return it->second;
    double kern = std::nan("");
    QString two;
    two += QChar(a);
    two += QChar(b);
    QTextLayout layout(two, s.font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() == 1) {
      const QList<quint32> ids = runs[0].glyphIndexes();
      const QList<QPointF> pos = runs[0].positions();
      const SizedFont::Glyph& ga = LatinGlyph(s, a);
      const SizedFont::Glyph& gb = LatinGlyph(s, b);
      if (ids.size() == 2 && ids[0] == ga.id && ids[1] == gb.id && pos[0].y() == pos[1].y() &&
          runs[0].rawFont().familyName() == s.raw.familyName() && runs[0].rawFont().styleName() == s.raw.styleName())
        kern = pos[1].x() - pos[0].x() - ga.advance;
    }
    s.pairs.emplace(key, kern);
    return kern;
  }

  // A Latin text placed glyph by glyph; false when it needs the full layout.
  static bool IsPlain(const QString& text) {
    for (const QChar ch : text) {
      const char16_t c = ch.unicode();
      if (c < 0x20 || c >= kLatinEnd || (c >= 0x7f && c < 0xa0) || c == 0xad) return false;
    }
    return true;
  }

  // Whether every character of a plain text has its glyph in the font itself, so that no
  // fallback font can be drawn in.
  bool Covered(SizedFont& s, const QString& text) {
    if (!s.embedded || !s.embedded->embeddable || !IsPlain(text)) return false;
    for (const QChar ch : text)
      if (LatinGlyph(s, ch.unicode()).id == 0) return false;
    return true;
  }

  bool ShapePlain(SizedFont& s, const QString& text, Shaped& out) {
    if (!s.embedded || !s.embedded->embeddable || !IsPlain(text)) return false;
    const qsizetype n = text.size();
    Run run;
    run.font = s.embedded;
    run.glyphs.reserve(size_t(n));
    run.positions.reserve(size_t(n));
    double x = 0;
    QRectF ink;
    for (qsizetype i = 0; i < n; ++i) {
      const char16_t c = text[i].unicode();
      const SizedFont::Glyph& g = LatinGlyph(s, c);
      if (g.id == 0) return false;
      if (i > 0) {
        const double k = Pair(s, text[i - 1].unicode(), c);
        if (std::isnan(k)) return false;
        x += k;
      }
      run.glyphs.push_back(g.id);
      run.positions.emplace_back(x, 0);
      if (!g.ink.isEmpty()) ink |= g.ink.translated(x, 0);
      x += g.advance;
    }
    // Trailing spaces do not count in the line's width, as in Qt's layout.
    double width = x;
    for (qsizetype i = n - 1; i >= 0 && text[i] == QLatin1Char(' '); --i) width -= LatinGlyph(s, u' ').advance;
    for (qsizetype i = 0; i < n; ++i) s.embedded->Use(run.glyphs[size_t(i)], QString(text[i]));
    out.width = width;
    out.ascent = s.ascent;
    out.descent = s.descent;
    out.ink = ink;
    if (n) out.runs.push_back(std::move(run));
    return true;
  }

  void ShapeLayout(SizedFont& s, const QString& text, Shaped& out) {
    QTextLayout layout(text, s.font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) line.setLineWidth(1e9);
    layout.endLayout();
    out.width = line.isValid() ? line.naturalTextWidth() : 0;
    out.ascent = line.isValid() ? line.ascent() : s.ascent;
    out.descent = line.isValid() ? line.descent() : s.descent;
    const double baseline = line.isValid() ? line.y() + line.ascent() : 0;
    for (const QGlyphRun& gr : layout.glyphRuns()) {
      Run run;
      run.raw = gr.rawFont();
      run.font = EmbeddedOf(run.raw);
      const QList<quint32> ids = gr.glyphIndexes();
      const QList<QPointF> pos = gr.positions();
      for (qsizetype i = 0; i < ids.size() && i < pos.size(); ++i) {
        const QPointF at(pos[i].x(), pos[i].y() - baseline);
        run.glyphs.push_back(ids[i]);
        run.positions.push_back(at);
        if (at.y() != 0) run.flat = false;
        const QRectF ink = run.raw.boundingRect(ids[i]);
        if (!ink.isEmpty()) out.ink |= ink.translated(at);
      }
      // What each glyph stands for: the characters it was shaped from (a ligature stands for
      // several), found from the glyphs each character alone is laid out as.
      std::vector<QString> chars(run.glyphs.size());
      const bool known = std::all_of(run.glyphs.begin(), run.glyphs.end(),
                                     [&](quint32 id) { return run.font->text.count(id) > 0; });
      for (qsizetype i = 0; !known && i < text.size();) {
        const int len = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        for (const QGlyphRun& part : line.glyphRuns(int(i), len)) {
          if (part.rawFont() != gr.rawFont()) continue;
          const QList<quint32> partIds = part.glyphIndexes();
          const QList<QPointF> partPos = part.positions();
          for (qsizetype k = 0; k < partIds.size() && k < partPos.size(); ++k)
            for (size_t j = 0; j < run.glyphs.size(); ++j)
              if (run.glyphs[j] == partIds[k] && std::abs(run.positions[j].x() - partPos[k].x()) < 0.01 &&
                  std::abs(run.positions[j].y() - (partPos[k].y() - baseline)) < 0.01) {
                chars[j] += text.mid(i, len);
                break;
              }
        }
        i += len;
      }
      for (size_t j = 0; j < run.glyphs.size(); ++j) run.font->Use(run.glyphs[j], chars[j]);
      if (!run.glyphs.empty()) out.runs.push_back(std::move(run));
    }
  }

  Shaped& Shape(SizedFont& s, const QString& text) {
    auto it = s.texts.find(text);
    if (it != s.texts.end()) return it->second;
    Shaped shaped;
    if (!ShapePlain(s, text, shaped)) {
      shaped = Shaped();
      ShapeLayout(s, text, shaped);
    }
    return s.texts.emplace(text, std::move(shaped)).first->second;
  }

  // The font of a text item at the pixel size PaintPage gives it on a printer of this scale.
  static QFont ItemFont(const PreviewItem& it, double sy, bool* shown) {
    QFont f = it.font;
    const double px = f.pointSizeF() > 0 ? f.pointSizeF() / 72.0 * sy : 10.0 / 72.0 * sy;
    *shown = px >= 1;
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(px))));
    return f;
  }

  // The sized font of an item, nullptr when its text is too small to show. The items of a
  // report share a few fonts: the last ones looked up are remembered.
  struct FontMemo {
    QFont source;
    double sy = 0;
    SizedFont* sized = nullptr;
  };
  std::vector<FontMemo> memo;
  SizedFont* ItemSizedFont(const PreviewItem& it, double sy) {
    for (const FontMemo& m : memo)
      if (m.sy == sy && m.source == it.font) return m.sized;
    bool shown = false;
    const QFont f = ItemFont(it, sy, &shown);
    SizedFont* s = shown ? SizedOf(f) : nullptr;
    if (memo.size() >= 8) memo.erase(memo.begin());
    memo.push_back(FontMemo{it.font, sy, s});
    return s;
  }

  // --- pages
  struct Page {
    QByteArray content;
    QByteArray xobjects;
    std::vector<EmbeddedFont*> fonts;
    std::vector<int> alphas;
    bool inText = false;
    EmbeddedFont* textFont = nullptr;
    double textSize = 0;
    QRgb fillColour = 0;
    bool fillSet = false;

    void EndText() {
      if (inText) content += "ET\n";
      inText = false;
    }
    void BeginText() {
      if (!inText) content += "BT\n";
      if (!inText) lineSet = false;
      inText = true;
    }
    bool lineSet = false;  // a text line is placed in the open text object, at `line`
    QPointF line;
    // After a Q the graphics state, fill colour and font included, is the one before its q.
    void Restore() {
      EndText();
      content += "Q\n";
      fillSet = false;
      textFont = nullptr;
    }
    void Fill(QRgb c) {
      if (fillSet && c == fillColour) return;
      fillSet = true;
      fillColour = c;
      Num(content, qRed(c) / 255.0);
      content += ' ';
      Num(content, qGreen(c) / 255.0);
      content += ' ';
      Num(content, qBlue(c) / 255.0);
      content += " rg\n";
    }
    void Rect(const QRectF& r) {
      Num(content, r.x(), 2);
      content += ' ';
      Num(content, r.y(), 2);
      content += ' ';
      Num(content, r.width(), 2);
      content += ' ';
      Num(content, r.height(), 2);
      content += " re";
    }
    void UseFont(EmbeddedFont* f) {
      if (std::find(fonts.begin(), fonts.end(), f) == fonts.end()) fonts.push_back(f);
    }
  };

  // A box filled as QPainter::fillRect fills it.
  void FillBox(Page& pg, const QRectF& box, const QColor& colour) {
    if (box.isEmpty()) return;
    const int alpha = colour.alpha();
    if (alpha == 0) return;
    pg.EndText();
    if (alpha < 255) {
      if (std::find(pg.alphas.begin(), pg.alphas.end(), alpha) == pg.alphas.end()) pg.alphas.push_back(alpha);
      pg.content += "q /A" + QByteArray::number(alpha) + " gs ";
    }
    pg.Fill(colour.rgb());
    pg.Rect(box);
    pg.content += " f\n";
    if (alpha < 255) pg.Restore();
  }

  // One glyph run: glyph codes with the shifts between them (TJ), or glyph by glyph when the
  // run leaves the baseline; a font that cannot be embedded is drawn as filled outlines.
  void WriteRun(Page& pg, Run& run, double size, const QPointF& origin) {
    if (!run.font->embeddable) {
      pg.EndText();
      pg.Fill(qRgb(0, 0, 0));
      QRawFont raw = run.raw;
      if (!raw.isValid()) return;
      raw.setPixelSize(size);
      for (size_t i = 0; i < run.glyphs.size(); ++i) {
        const QPainterPath path = raw.pathForGlyph(run.glyphs[i]).translated(origin + run.positions[i]);
        if (path.isEmpty()) continue;
        for (int e = 0; e < path.elementCount(); ++e) {
          const QPainterPath::Element el = path.elementAt(e);
          Num(pg.content, el.x);
          pg.content += ' ';
          Num(pg.content, el.y);
          if (el.type == QPainterPath::MoveToElement) pg.content += " m\n";
          else if (el.type == QPainterPath::LineToElement) pg.content += " l\n";
          else if (el.type == QPainterPath::CurveToElement) pg.content += ' ';
          else pg.content += (e + 1 < path.elementCount() && path.elementAt(e + 1).type == QPainterPath::CurveToDataElement) ? " " : " c\n";
        }
        pg.content += "f\n";
      }
      return;
    }
    pg.BeginText();
    pg.Fill(qRgb(0, 0, 0));
    pg.UseFont(run.font);
    if (pg.textFont != run.font || pg.textSize != size) {
      pg.content += '/';
      pg.content += run.font->name;
      pg.content += ' ';
      Num(pg.content, size);
      pg.content += " Tf\n";
      pg.textFont = run.font;
      pg.textSize = size;
    }
    // The first line of a text object is placed by its matrix, the next ones by moves from the
    // line before, in hundredths of a pixel; the reader's position is kept so moves never drift.
    auto place = [&](const QPointF& at) {
      auto hundredths = [](double v) { return std::round(v * 100) / 100; };
      if (pg.lineSet) {
        const double dx = hundredths(at.x() - pg.line.x()), dy = hundredths(at.y() - pg.line.y());
        Num(pg.content, dx, 2);
        pg.content += ' ';
        Num(pg.content, -dy, 2);
        pg.content += " Td\n";
        pg.line += QPointF(dx, dy);
      } else {
        pg.line = QPointF(hundredths(at.x()), hundredths(at.y()));
        pg.content += "1 0 0 -1 ";
        Num(pg.content, pg.line.x(), 2);
        pg.content += ' ';
        Num(pg.content, pg.line.y(), 2);
        pg.content += " Tm\n";
        pg.lineSet = true;
      }
    };
    if (!run.flat) {
      for (size_t i = 0; i < run.glyphs.size(); ++i) {
        place(origin + run.positions[i]);
        pg.content += '(';
        GlyphString(pg.content, run.glyphs[i]);
        pg.content += ")Tj\n";
      }
      return;
    }
    place(origin + run.positions[0]);
    if (run.tjSize != size) {
      run.tjSize = size;
      run.tj = TextArray(run, size);
    }
    pg.content += run.tj;
  }

  // The glyphs of a flat run as a TJ array with its operator, from the pen at its first glyph.
  static QByteArray TextArray(const Run& run, double size) {
    QByteArray out;
    out += '[';
    out += '(';
    double pen = run.positions[0].x();
    for (size_t i = 0; i < run.glyphs.size(); ++i) {
      if (i > 0) {
        // TJ numbers are thousandths of the font size, subtracted from the pen.
        // Shifts below half a thousandth of the em (well under a hundredth of a point at the
        // sizes printed) are left out; the pen keeps count, so they never add up.
        const double shift = std::round((pen - run.positions[i].x()) * 1000 / size * 10) / 10;
        if (std::abs(shift) >= 0.5) {
          out += ')';
          Num(out, shift, 1);
          out += '(';
          pen -= shift * size / 1000;
        }
      }
      GlyphString(out, run.glyphs[i]);
      pen += std::round(run.font->Width(run.glyphs[i]) * 1000) / 1000 * size / 1000;
    }
    out += ")]TJ\n";
    return out;
  }

  void WriteText(Page& pg, const PreviewItem& it, const QRectF& box, double sy) {
    SizedFont* sized = ItemSizedFont(it, sy);
    if (!sized) return;
    SizedFont& s = *sized;
    QString text = it.text;
    if (it.align == 0) text = QFontMetricsF(s.font).elidedText(it.text, Qt::ElideMiddle, box.width());
    // One line: a line break shows as a space.
    if (text.contains(QLatin1Char('\n'))) text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const int flags = it.align != 0 ? it.align : int(Qt::AlignHCenter | Qt::AlignBottom);
    Shaped& sh = Shape(s, text);
    if (sh.runs.empty()) return;
    const double height = s.ascent + s.descent;
    double x = box.left(), y = box.top();
    if (flags & Qt::AlignRight) x += box.width() - sh.width;
    else if (flags & Qt::AlignHCenter) x += (box.width() - sh.width) / 2;
    if (flags & Qt::AlignBottom) y += box.height() - height;
    else if (flags & Qt::AlignVCenter) y += (box.height() - height) / 2;
    const QPointF origin(x, y + sh.ascent);
    // The text is cut at its box; a text whose ink lies inside needs no cut.
    const bool clip = !box.contains(sh.ink.translated(origin));
    if (clip) {
      pg.EndText();
      pg.content += "q ";
      pg.Rect(box);
      pg.content += " W n\n";
    }
    for (Run& run : sh.runs) WriteRun(pg, run, s.pixelSize, origin);
    if (clip) pg.Restore();
  }

  // --- pictures
  struct Picture {
    QByteArray jpeg;
    int width = 0, height = 0, components = 0;
  };

  static bool JpegHeader(const QByteArray& j, Picture& p) {
    if (j.size() < 4 || quint8(j[0]) != 0xFF || quint8(j[1]) != 0xD8) return false;
    qsizetype at = 2;
    bool adobe = false;
    while (at + 4 <= j.size()) {
      if (quint8(j[at]) != 0xFF) return false;
      const int marker = quint8(j[at + 1]);
      if (marker == 0xFF) {
        ++at;
        continue;
      }
      if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
        at += 2;
        continue;
      }
      const qsizetype len = qsizetype(U16(j, at + 2));
      if (len < 2 || at + 2 + len > j.size()) return false;
      if (marker == 0xEE && len >= 7 && j.mid(at + 4, 5) == "Adobe") adobe = true;
      if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
        if (len < 8 || quint8(j[at + 4]) != 8) return false;
        p.height = int(U16(j, at + 5));
        p.width = int(U16(j, at + 7));
        p.components = quint8(j[at + 9]);
        // Grey or colour only: CMYK (Adobe) and odd component counts are decoded instead.
        return p.width > 0 && p.height > 0 && (p.components == 1 || p.components == 3) &&
               !(adobe && p.components != 3 && p.components != 1);
      }
      if ((marker >= 0xC3 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) ||
          marker == 0xDA || marker == 0xD9)
        return false;
      at += 2 + len;
    }
    return false;
  }

  static Picture Encode(const QImage& source) {
    Picture p;
    // The quality Qt's PDF engine writes pictures with.
    p.jpeg = imaging::EncodeJpeg(source, 94);
    if (p.jpeg.isEmpty()) return p;
    p.width = source.width();
    p.height = source.height();
    p.components = 3;
    return p;
  }


  // The picture as a JPEG to write: packed ones as they are when they can be, the rest encoded.
  static Picture Prepare(const PreviewItem* it) {
    if (!it->picture.isNull()) return Encode(it->picture);
    Picture p;
    p.jpeg = it->packed;
    if (JpegHeader(p.jpeg, p)) return p;
    const QImage decoded = UnpackPicture(it->packed);
    return decoded.isNull() ? Picture() : Encode(decoded);
  }

  void WritePicture(Page& pg, const Picture& pic, const QRectF& box, int index) {
    if (pic.jpeg.isEmpty()) return;
    const int obj = Reserve();
    QByteArray dict = " /Type /XObject /Subtype /Image /Width ";
    Int(dict, pic.width);
    dict += " /Height ";
    Int(dict, pic.height);
    dict += pic.components == 1 ? " /ColorSpace /DeviceGray" : " /ColorSpace /DeviceRGB";
    dict += " /BitsPerComponent 8 /Filter /DCTDecode";
    Stream(obj, dict, pic.jpeg, false);
    const QByteArray name = "/I" + QByteArray::number(index);
    pg.xobjects += name + ' ';
    Ref(pg.xobjects, obj);
    pg.xobjects += ' ';
    const QRectF at = FitCentred(QSizeF(pic.width, pic.height), box);
    pg.EndText();
    pg.content += "q ";
    Num(pg.content, at.width());
    pg.content += " 0 0 ";
    Num(pg.content, -at.height());
    pg.content += ' ';
    Num(pg.content, at.left());
    pg.content += ' ';
    Num(pg.content, at.bottom());
    pg.content += " cm " + name + " Do Q\n";
  }

  // --- the whole
  struct Geometry {
    QRect points;  // the sheet in points
    QRect pixels;  // the sheet at the printer's resolution
    int dpi = 300;
  };
  static Geometry GeometryOf(const PrintJobSettings& s) {
    const QPageLayout layout = PageLayoutOf(s);
    Geometry g;
    g.dpi = std::max(1, s.dotsPerInch);
    g.points = layout.fullRectPoints();
    g.pixels = layout.fullRectPixels(g.dpi);
    return g;
  }

  bool Accepts(const PreviewPageRecord& r, const PrintJobSettings& settings) {
    if (!settings.color) return false;  // Qt's engine greys the page
    const Geometry g = GeometryOf(settings);
    if (g.points.isEmpty() || g.pixels.isEmpty()) return false;
    if (r.paper.isEmpty()) return true;
    const double sy = g.pixels.height() / r.paper.height();
    for (const PreviewItem& it : r.items) {
      if (it.kind != PreviewItem::Text) continue;
      SizedFont* s = ItemSizedFont(it, sy);
      if (!s) continue;
      if (!s->embedded || !s->embedded->embeddable) return false;
      if (Covered(*s, it.text)) continue;
      for (const Run& run : Shape(*s, it.text).runs)
        if (!run.font->embeddable) return false;
    }
    return true;
  }

  bool WritePage(const PreviewPageRecord& r, const Geometry& g) {
    Page pg;
    const double W = g.pixels.width(), H = g.pixels.height();
    const double k = 72.0 / g.dpi;
    pg.content.reserve(1 << 16);
    Num(pg.content, k);
    pg.content += " 0 0 ";
    Num(pg.content, -k);
    pg.content += " 0 ";
    Num(pg.content, g.points.height());
    pg.content += " cm\n";
    FillBox(pg, QRectF(0, 0, W, H), Qt::white);
    if (!r.paper.isEmpty()) {
      pg.content += "0 0 ";
      Num(pg.content, W);
      pg.content += ' ';
      Num(pg.content, H);
      pg.content += " re W n\n";
      const double sx = W / r.paper.width(), sy = H / r.paper.height();
      auto map = [&](const QRectF& in) {
        return QRectF(in.left() * sx, in.top() * sy, in.width() * sx, in.height() * sy);
      };
      // The page's pictures are made ready (encoded where they have to be) on worker threads.
      std::vector<const PreviewItem*> pictures;
      for (const PreviewItem& it : r.items)
        if (it.kind == PreviewItem::Picture && (!it.picture.isNull() || !it.packed.isEmpty())) pictures.push_back(&it);
      std::vector<Picture> ready(pictures.size());
      os::WorkTogether(os::WorkerPool(), os::WorkerPool().maxThreadCount() - 1, int(pictures.size()),
                       [&](int i) { ready[size_t(i)] = Prepare(pictures[size_t(i)]); });
      size_t next = 0;
      for (const PreviewItem& it : r.items) {
        const QRectF box = map(it.box);
        switch (it.kind) {
          case PreviewItem::Rectangle: FillBox(pg, box, it.fill); break;
          case PreviewItem::Picture:
            FillBox(pg, box, it.fill);
            if (next < pictures.size() && pictures[next] == &it) {
              // A picture that could not be made ready (no memory for its encode) fails the page:
              // a page is never written without a picture drawn on it.
              if (ready[next].jpeg.isEmpty()) {
                if (!error) error = ENOMEM;
                return false;
              }
              WritePicture(pg, ready[next], box, int(next) + 1);
              ready[next] = Picture();  // written: its bytes need not stay
              ++next;
              if (error) return false;
            }
            break;
          case PreviewItem::Text: WriteText(pg, it, box, sy); break;
        }
      }
    }
    pg.EndText();
    const int contentObj = Reserve();
    // The page's drawing is compressed on a worker thread while the next pages are made; the
    // objects' order in the file does not matter, their offsets are in the table.
    pending.push_back(Pending{contentObj, QtConcurrent::run(&os::WorkerPool(), [content = std::move(pg.content)] {
                                         os::LowerThisThread();
                                         return Deflate(content);
                                       })});
    while (pending.size() > 4) WritePending();
    const int pageObj = Reserve();
    QByteArray page = "<</Type /Page /Parent ";
    Ref(page, kPages);
    page += " /MediaBox [0 0 ";
    Int(page, g.points.width());
    page += ' ';
    Int(page, g.points.height());
    page += "] /Contents ";
    Ref(page, contentObj);
    page += " /Resources <</ProcSet [/PDF /Text /ImageB /ImageC]";
    if (!pg.fonts.empty()) {
      page += " /Font <<";
      for (EmbeddedFont* f : pg.fonts) {
        if (!f->obj) f->obj = Reserve();
        page += '/' + f->name + ' ';
        Ref(page, f->obj);
        page += ' ';
      }
      page += ">>";
    }
    if (!pg.xobjects.isEmpty()) page += " /XObject <<" + pg.xobjects + ">>";
    if (!pg.alphas.empty()) {
      page += " /ExtGState <<";
      for (int a : pg.alphas) {
        page += "/A" + QByteArray::number(a) + " <</ca ";
        Num(page, a / 255.0);
        page += ">> ";
      }
      page += ">>";
    }
    page += ">> >>";
    Object(pageObj, page);
    pageObjects.push_back(pageObj);
    return !error;
  }

  struct Pending {
    int obj;
    QFuture<QByteArray> packed;
  };
  std::deque<Pending> pending;
  void WritePending() {
    Pending p = std::move(pending.front());
    pending.pop_front();
    const QByteArray packed = p.packed.result();
    if (packed.isEmpty() && !error) error = ENOMEM;  // compressing failed: no page without its drawing
    if (error) return;
    Begin(p.obj);
    QByteArray h = "<</Length ";
    Int(h, packed.size());
    h += " /Filter /FlateDecode>>\nstream\n";
    Write(h);
    Write(packed);
    Write("\nendstream");
    End();
  }

  bool AddPages(const PreviewPageRecord* const* pages, int count, const PrintJobSettings& settings) {
    Start();
    const Geometry g = GeometryOf(settings);
    for (int i = 0; i < count && !error; ++i) WritePage(*pages[i], g);
    // Every page is in the file when this returns.
    while (!pending.empty()) WritePending();
    if (!error) Flush();
    return !error;
  }

  void WriteFont(EmbeddedFont& f, int index) {
    QByteArray tag;
    for (int i = 0, n = index; i < 6; ++i, n /= 26) tag += char('A' + n % 26);
    const QByteArray base = tag + '+' + SafeName(f.raw.familyName() + '-' + f.raw.styleName());
    const int cid = Reserve(), descriptor = Reserve(), file = Reserve(), unicode = Reserve();
    // The font file.
    const QByteArray data = SubsetFont(f);
    QByteArray dict = " /Length1 ";
    Int(dict, data.size());
    Stream(file, dict, data, true);
    // Metrics in thousandths of the em.
    const double u = 1000.0 / f.unitsPerEm;
    const QByteArray hhea = f.raw.fontTable("hhea");
    QByteArray d = "<</Type /FontDescriptor /FontName /" + base + " /Flags 4 /FontBBox [";
    Num(d, S16(f.head, 36) * u);
    d += ' ';
    Num(d, S16(f.head, 38) * u);
    d += ' ';
    Num(d, S16(f.head, 40) * u);
    d += ' ';
    Num(d, S16(f.head, 42) * u);
    d += "] /ItalicAngle 0 /Ascent ";
    Num(d, S16(hhea, 4) * u);
    d += " /Descent ";
    Num(d, S16(hhea, 6) * u);
    d += " /CapHeight ";
    Num(d, S16(hhea, 4) * u);
    d += " /StemV 80 /FontFile2 ";
    Ref(d, file);
    d += ">>";
    Object(descriptor, d);
    // Widths of the glyphs used, runs of consecutive ids together.
    QByteArray w = "[";
    for (int g = 0; g < f.numGlyphs;) {
      if (!f.used[size_t(g)]) {
        ++g;
        continue;
      }
      Int(w, g);
      w += " [";
      for (; g < f.numGlyphs && f.used[size_t(g)]; ++g) {
        Num(w, f.Width(quint32(g)));
        w += ' ';
      }
      w += "]\n";
    }
    w += ']';
    QByteArray c = "<</Type /Font /Subtype /CIDFontType2 /BaseFont /" + base +
                   " /CIDSystemInfo <</Registry (Adobe) /Ordering (Identity) /Supplement 0>> /FontDescriptor ";
    Ref(c, descriptor);
    c += " /CIDToGIDMap /Identity /DW ";
    Num(c, f.Width(0));
    c += " /W " + w + ">>";
    Object(cid, c);
    // What the glyphs stand for.
    QByteArray map =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo <</Registry (Adobe) /Ordering (UCS) /Supplement 0>> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    std::vector<std::pair<quint32, QString>> entries;
    for (const auto& [g, t] : f.text)
      if (!t.isEmpty() && g <= 0xffff) entries.emplace_back(g, t);
    for (size_t i = 0; i < entries.size(); i += 100) {
      const size_t n = std::min<size_t>(100, entries.size() - i);
      Int(map, qint64(n));
      map += " beginbfchar\n";
      for (size_t k = i; k < i + n; ++k) {
        map += '<' + QByteArray::number(entries[k].first, 16).rightJustified(4, '0') + "> <";
        for (QChar ch : entries[k].second) map += QByteArray::number(ch.unicode(), 16).rightJustified(4, '0');
        map += ">\n";
      }
      map += "endbfchar\n";
    }
    map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    Stream(unicode, QByteArray(), map, true);
    QByteArray t = "<</Type /Font /Subtype /Type0 /BaseFont /" + base + " /Encoding /Identity-H /DescendantFonts [";
    Ref(t, cid);
    t += "] /ToUnicode ";
    Ref(t, unicode);
    t += ">>";
    Object(f.obj, t);
  }

  bool Finish() {
    Start();
    int index = 0;
    for (auto& f : fonts)
      if (f->obj) WriteFont(*f, index++);
    QByteArray kids = "<</Type /Pages /Kids [";
    for (size_t i = 0; i < pageObjects.size(); ++i) {
      Ref(kids, pageObjects[i]);
      kids += (i % 10 == 9) ? '\n' : ' ';
    }
    kids += "] /Count ";
    Int(kids, qint64(pageObjects.size()));
    kids += ">>";
    Object(kPages, kids);
    QByteArray catalog = "<</Type /Catalog /Pages ";
    Ref(catalog, kPages);
    catalog += ">>";
    Object(kCatalog, catalog);
    Object(kInfo, "<</Producer (Lumora)>>");
    const long long xref = offset;
    QByteArray x = "xref\n0 ";
    Int(x, qint64(objects.size()));
    x += "\n0000000000 65535 f \n";
    for (size_t i = 1; i < objects.size(); ++i) {
      char line[24];
      std::snprintf(line, sizeof line, "%010lld 00000 n \n", objects[i]);
      x += line;
    }
    x += "trailer\n<</Size ";
    Int(x, qint64(objects.size()));
    x += " /Root ";
    Ref(x, kCatalog);
    x += " /Info ";
    Ref(x, kInfo);
    x += ">>\nstartxref\n";
    Int(x, xref);
    x += "\n%%EOF\n";
    Write(x);
    return Flush();
  }
};

PdfWriter::PdfWriter(int fd) : d_(std::make_unique<Impl>(fd)) {}
PdfWriter::~PdfWriter() = default;

bool PdfWriter::Accepts(const PreviewDocument& doc, const PrintJobSettings& settings) {
  for (int page = 1; page <= doc.PageCount(); ++page)
    if (!d_->Accepts(doc.Page(page), settings)) return false;
  return true;
}
bool PdfWriter::Accepts(const PreviewPageRecord& page, const PrintJobSettings& settings) {
  return d_->Accepts(page, settings);
}
bool PdfWriter::AddDocument(const PreviewDocument& doc, const PrintJobSettings& settings) {
  std::vector<const PreviewPageRecord*> pages;
  for (int page = 1; page <= doc.PageCount(); ++page) pages.push_back(&doc.Page(page));
  return d_->AddPages(pages.data(), int(pages.size()), settings);
}
bool PdfWriter::AddPage(const PreviewPageRecord& page, const PrintJobSettings& settings) {
  const PreviewPageRecord* one = &page;
  return d_->AddPages(&one, 1, settings);
}
bool PdfWriter::Finish() { return d_->Finish(); }
int PdfWriter::PagesWritten() const { return int(d_->pageObjects.size()); }
int PdfWriter::Error() const { return d_->error; }

}  // namespace print
