#pragma once
// The advances of one-line plain texts in one font, equal to the font's own shaped measure
// (QFontMetricsF::horizontalAdvance, rounded up) but made cheap for a long list of names.
//
// The names of a folder are built of a few dozen characters: a text made only of simple
// left-to-right characters (Latin, Greek, Cyrillic and the common signs, no combining marks, no
// controls) is measured as the sum of its characters' advances and of the adjustment (kerning,
// a ligature) of each neighbouring pair, each measured once by the shaping itself. Shaping acts
// on such text through pairs; that the sum holds is checked on every run of three characters of
// the text (shaped once per run), so a ligature or a contextual form of three characters ("ffi")
// is caught as well. Any text, or any font option (letter or word spacing, capitals), outside
// that is shaped whole, as the delegate shapes it, and that measure is kept by text.

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace grid {

class TextAdvances {
 public:
  explicit TextAdvances(const QFont& font);

  const QFont& Font() const { return font_; }
  // The text's advance in pixels, rounded up.
  int Advance(const QString& text);
  // The advance as the sum of its characters' and pairs' measures, when the text and the font
  // allow it (see above); nothing otherwise.
  std::optional<qreal> Summed(const QString& text);
  // How many measures are kept.
  size_t Kept() const {
    return size_t(chars_.size() + pairs_.size() + runs_.size() + shaped_.size()) + asciiRunsKept_;
  }

 private:
  static bool Simple(QChar c);
  qreal Char(char16_t c);
  qreal Pair(char16_t a, char16_t b);
  bool RunAdds(char16_t a, char16_t b, char16_t c);
  bool ShapesAsSummed(char16_t a, char16_t b, char16_t c);

  QFont font_;
  QFontMetricsF metrics_;
  bool summable_ = false;
  // The characters and pairs of ASCII, which names are mostly made of, in flat tables (a NaN not
  // measured yet); the others by hash.
  std::vector<qreal> asciiChars_, asciiPairs_;
  QHash<char16_t, qreal> chars_;
  QHash<quint32, qreal> pairs_;   // the pair's adjustment: its shaped advance less its characters'
  QHash<quint64, bool> runs_;     // whether three characters shape as their pairs say
  // The same for runs of three ASCII characters, in a flat table made on first use (0 not
  // measured yet, 1 they do, 2 they do not); zeroed lazily by the system, so that only the
  // parts of it that names reach take memory.
  struct FreeTable {
    void operator()(unsigned char* p) const;
  };
  std::unique_ptr<unsigned char[], FreeTable> asciiRuns_;
  size_t asciiRunsKept_ = 0;
  QHash<QString, int> shaped_;    // texts shaped whole
};

// Measures texts in one font as the grid's fit measures its plain cells, so that the fit takes
// the measures made as the texts are set instead of reading the texts again. It measures on any
// thread, each with advances of its own, on a font of its own (a font shared between threads
// loads its glyphs into the one font object from each of them). The program measures on the
// user-interface thread only: Qt's fonts take one lock for every thread, and a lowered worker
// measuring would hold it, with no core to run on a busy machine, while the user-interface thread
// waits for it to paint.
class TextMeasurer {
 public:
  TextMeasurer() = default;  // measures nothing
  explicit TextMeasurer(const QFont& font) : font_(font), valid_(true) {}

  const QFont& Font() const { return font_; }
  // The advance of a one-line plain text (as ColumnWidths::PlainText) in the font, rounded up, as
  // TextAdvances gives it; -1 for any other text, which the fit measures itself.
  int Advance(const QString& text) const;

 private:
  QFont font_;
  bool valid_ = false;
};

}  // namespace grid
