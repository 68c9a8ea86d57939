#include "platform/grid/TextAdvances.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <new>

#include "platform/grid/ColumnWidths.h"

namespace grid {

namespace {
constexpr char16_t kAscii = 128;
}  // namespace

TextAdvances::TextAdvances(const QFont& font)
    : font_(font),
      metrics_(font),
      asciiChars_(kAscii, std::numeric_limits<qreal>::quiet_NaN()),
      asciiPairs_(size_t(kAscii) * kAscii, std::numeric_limits<qreal>::quiet_NaN()) {
  // Spacing between letters or words, and capitals made by the font, change the glyphs' advances
  // or the characters shaped; such a font shapes every text whole.
  summable_ = font.letterSpacing() == 0 && font.wordSpacing() == 0 && font.capitalization() == QFont::MixedCase;
}

bool TextAdvances::Simple(QChar c) {
  if (c.isSurrogate()) return false;
  switch (c.category()) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
      return false;
    default:
      break;
  }
  // Only characters that keep a left-to-right line left to right, without mirroring.
  switch (c.direction()) {
    case QChar::DirL:
    case QChar::DirEN:
    case QChar::DirES:
    case QChar::DirET:
    case QChar::DirCS:
    case QChar::DirON:
    case QChar::DirWS:
      break;
    default:
      return false;
  }
  switch (c.script()) {
    case QChar::Script_Common:
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
      return true;
    default:
      return false;
  }
}

qreal TextAdvances::Char(char16_t c) {
  if (c < kAscii) {
    qreal& a = asciiChars_[c];
    if (std::isnan(a)) a = metrics_.horizontalAdvance(QString(QChar(c)));
    return a;
  }
  auto known = chars_.constFind(c);
  if (known != chars_.constEnd()) return *known;
  return *chars_.insert(c, metrics_.horizontalAdvance(QString(QChar(c))));
}

qreal TextAdvances::Pair(char16_t a, char16_t b) {
  if (a < kAscii && b < kAscii) {
    qreal& adjust = asciiPairs_[size_t(a) * kAscii + b];
    if (std::isnan(adjust)) {
      const QChar both[2] = {QChar(a), QChar(b)};
      adjust = metrics_.horizontalAdvance(QString(both, 2)) - Char(a) - Char(b);
    }
    return adjust;
  }
  const quint32 key = (quint32(a) << 16) | b;
  auto known = pairs_.constFind(key);
  if (known != pairs_.constEnd()) return *known;
  const QChar both[2] = {QChar(a), QChar(b)};
  return *pairs_.insert(key, metrics_.horizontalAdvance(QString(both, 2)) - Char(a) - Char(b));
}

void TextAdvances::FreeTable::operator()(unsigned char* p) const { std::free(p); }

bool TextAdvances::RunAdds(char16_t a, char16_t b, char16_t c) {
  if (a < kAscii && b < kAscii && c < kAscii) {
    if (!asciiRuns_) {
      asciiRuns_.reset(static_cast<unsigned char*>(std::calloc(size_t(kAscii) * kAscii * kAscii, 1)));
      if (!asciiRuns_) throw std::bad_alloc();
    }
    unsigned char& known = asciiRuns_[(size_t(a) * kAscii + b) * kAscii + c];
    if (known == 0) {
      known = ShapesAsSummed(a, b, c) ? 1 : 2;
      ++asciiRunsKept_;
    }
    return known == 1;
  }
  const quint64 key = (quint64(a) << 32) | (quint64(b) << 16) | c;
  auto known = runs_.constFind(key);
  if (known != runs_.constEnd()) return *known;
  return *runs_.insert(key, ShapesAsSummed(a, b, c));
}

bool TextAdvances::ShapesAsSummed(char16_t a, char16_t b, char16_t c) {
  const QChar run[3] = {QChar(a), QChar(b), QChar(c)};
  // Advances are whole 64ths of a pixel: the sums are exact, and compared exactly.
  const qreal sum = Char(a) + Char(b) + Char(c) + Pair(a, b) + Pair(b, c);
  return metrics_.horizontalAdvance(QString(run, 3)) == sum;
}

std::optional<qreal> TextAdvances::Summed(const QString& text) {
  if (!summable_ || text.isEmpty()) return std::nullopt;
  for (const QChar c : text)
    if (c.unicode() < kAscii ? c.unicode() < 0x20 || c.unicode() == 0x7F : !Simple(c)) return std::nullopt;
  const char16_t* s = reinterpret_cast<const char16_t*>(text.utf16());
  const qsizetype n = text.size();
  qreal sum = 0;
  for (qsizetype i = 0; i < n; ++i) {
    sum += Char(s[i]);
    if (i + 1 < n) sum += Pair(s[i], s[i + 1]);
    if (i + 2 < n && !RunAdds(s[i], s[i + 1], s[i + 2])) return std::nullopt;
  }
  return sum;
}

int TextAdvances::Advance(const QString& text) {
  if (const std::optional<qreal> sum = Summed(text)) return int(std::ceil(*sum));
  auto known = shaped_.constFind(text);
  if (known != shaped_.constEnd()) return *known;
  return *shaped_.insert(text, int(std::ceil(metrics_.horizontalAdvance(text))));
}

namespace {

// The advances one thread measures with, the fonts used last first.
struct ThreadAdvances {
  std::vector<std::unique_ptr<TextAdvances>> fonts;
};
constexpr size_t kThreadFonts = 4;
// Measures kept by one thread's advances of a font before they are made afresh: a thread that
// measures many lists of unusual texts does not hold them all.
constexpr size_t kThreadMeasuresKept = size_t(1) << 20;

// Every thread's advances, kept for the rest of the run: fonts must not go before the
// application's font machinery, nor with a worker thread that the program outlives.
std::mutex& ThreadsLock() {
  static auto* lock = new std::mutex;
  return *lock;
}
std::vector<ThreadAdvances*>& Threads() {
  static auto* threads = new std::vector<ThreadAdvances*>;
  return *threads;
}

ThreadAdvances& ThisThread() {
  thread_local ThreadAdvances* mine = nullptr;
  if (!mine) {
    auto made = std::make_unique<ThreadAdvances>();
    std::lock_guard<std::mutex> guard(ThreadsLock());
    Threads().push_back(made.get());
    mine = made.release();
  }
  return *mine;
}

// A copy of the font with data of its own: copies share their data, and measuring loads the
// font's glyphs into that data, from whichever thread measures.
QFont OwnCopy(const QFont& font) {
  QFont copy(font);
  const bool kerning = copy.kerning();
  copy.setKerning(!kerning);  // a changed setting detaches the copy
  copy.setKerning(kerning);
  return copy;
}

}  // namespace

int TextMeasurer::Advance(const QString& text) const {
  // Capitals made by the font are drawn from a second font the copies would still share.
  if (!valid_ || font_.capitalization() != QFont::MixedCase || !ColumnWidths::PlainText(text)) return -1;
  std::vector<std::unique_ptr<TextAdvances>>& fonts = ThisThread().fonts;
  auto found = std::find_if(fonts.begin(), fonts.end(), [&](const auto& a) { return a->Font() == font_; });
  if (found != fonts.end() && (*found)->Kept() > kThreadMeasuresKept) {
    fonts.erase(found);
    found = fonts.end();
  }
  if (found == fonts.end()) {
    if (fonts.size() >= kThreadFonts) fonts.pop_back();
    found = fonts.insert(fonts.begin(), std::make_unique<TextAdvances>(OwnCopy(font_)));
  }
  std::rotate(fonts.begin(), found, found + 1);
  return fonts.front()->Advance(text);
}

}  // namespace grid
