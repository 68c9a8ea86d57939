/*
 * Describes the favorite records of four tools as constant tables and uses those tables both to
 * name the grid columns and to cut a stored record into cells. RenderRecord walks a tool's table
 * and a Cutter in step, so the order of the table rows is the order of the fields in the record,
 * and moving a row would misread stored favorites. ClosingValues does not use the tables; it
 * merges the rows kept in the grid with the values stored now.
 */
#include "settings/FavoriteSettingsTable.h"

#include <QHash>
#include <cmath>

#include "platform/error/RuntimeError.h"
#include "platform/registry/Reg.h"
#include "platform/ui/Twips.h"
#include "shell/IFavoriteTool.h"

namespace favoriteSettings {

namespace {

// How a field is cut and turned into text. Rest and LastSwitch take the remainder of the record,
// so they belong only at the end of a table; Size takes two fields and Margins four.
enum class Kind { Text, Rest, Switch, LastSwitch, ThreeState, Color, Orientation, PaperSize, PrintQuality, ColorMode, Size, Margins };

struct Spec {
  const char* key;
  const char* caption;
  bool number;
  Kind kind;
};

const QVector<Spec>& Specs(const QString& tool) {
  static const QVector<Spec> rename = {
      {"Filename Mask", "Filename Mask", false, Kind::Text},
      {"Use Modified Date", "Use Modified Date", false, Kind::Switch},
      {"Counter", "Counter", true, Kind::Rest}};
  static const QVector<Spec> publish = {
      {"Destination Directory", "Destination Directory", false, Kind::Text},
      {"Suffix", "Suffix", false, Kind::Text},
      {"Size", "Size (Pixels)", true, Kind::Text},
      {"Compression", "Compression (%)", true, Kind::Text},
      {"Sharpen", "Sharpen (%)", true, Kind::Text},
      {"Gamma", "Gamma (%)", true, Kind::Text},
      {"Create Web Pages", "Create Web Pages", false, Kind::Switch},
      {"Title", "Title", false, Kind::Text},
      {"Text", "Text (R, G, B)", true, Kind::Color},
      {"Background Color", "Background Color (R, G, B)", true, Kind::Color},
      {"Background Image", "Background Image", false, Kind::Text},
      {"Columns", "Columns", true, Kind::Text},
      {"Thumbnail Size", "Thumb Size (Pixels)", true, Kind::Text},
      {"Home Page URL", "Home Page URL", false, Kind::Rest}};
  static const QVector<Spec> print = {
      {"Print Size", "Print Size (in.)", false, Kind::Size},
      {"Spacing", "Spacing (in.)", true, Kind::Text},
      {"Duplicates", "Duplicates", true, Kind::Text},
      {"Print Background", "Print Background (R, G, B)", true, Kind::Color},
      {"Page Background", "Page Background (R, G, B)", true, Kind::Color},
      {"Fill To Margins", "Fill To Margins", false, Kind::Switch},
      {"Maximize Prints Per Page", "Maximize Prints Per Page", false, Kind::ThreeState},
      {"One Print Per Page", "One Print Per Page", false, Kind::ThreeState},
      {"Center", "Center", false, Kind::Switch},
      {"Rotate Image For Best Fit", "Rotate Image For Best Fit", false, Kind::Switch},
      {"Show Filename", "Show Filename", false, Kind::Switch},
      {"Printer", "Printer", false, Kind::Text},
      {"Orientation", "Orientation", false, Kind::Orientation},
      {"Paper Size", "Paper Size", false, Kind::PaperSize},
      {"Print Quality", "Print Quality", false, Kind::PrintQuality},
      {"Color Mode", "Color Mode", false, Kind::ColorMode},
      {"Copies", "Copies", true, Kind::Text},
      {"Margins", "Margins (L\", R\", T\", B\")", false, Kind::Margins}};
  static const QVector<Spec> list = [] {
    QVector<Spec> v;
    for (const char* name : {"Dimensions", "Size", "Date", "Make", "Model", "Firmware", "Shutter", "FStop",
                             "Exposure Program", "Meter", "EV", "ISO", "Focal Length", "Subject Distance", "Flash",
                             "Maximum Aperture"})
      v.append({name, name, false, Kind::Switch});
    // The loop gives every entry Kind::Switch, but the final one has no bar after it and would
    // raise in Next().
    v.last().kind = Kind::LastSwitch;
    return v;
  }();
  if (tool == QLatin1String("Rename")) return rename;
  if (tool == QLatin1String("Publish")) return publish;
  if (tool == QLatin1String("Print")) return print;
  if (tool == QLatin1String("List")) return list;
  RaiseError(errUnknownFavorite, QStringLiteral("Unknown favorite."));
}

// The record consumed from the left.
class Cutter {
 public:
  explicit Cutter(QString record) : rest_(std::move(record)) {}
  QString Next() {
    const qsizetype bar = rest_.indexOf('|');
    // A missing bar means the record is too short, and raising here keeps later fields from
    // shifting. An empty field is valid: "|1|5" gives "" first.
    if (bar < 0) RaiseError(errInvalidCall);
    QString field = rest_.left(bar);
    rest_ = rest_.mid(bar + 1);
    return field;
  }
  QString Rest() {
    QString r = rest_;
    rest_.clear();
    return r;
  }

 private:
  QString rest_;
};

// A field's numeric value; a text that is no number is a type mismatch.
double Number(const QString& field) {
  bool ok = false;
  const QString t = field.trimmed();
  const double d = t.toDouble(&ok);
  if (!ok || t.isEmpty() || !std::isfinite(d)) RaiseError(errTypeMismatch);
  return d;
}

QString SwitchText(const QString& field) { return Number(field) == 0 ? QStringLiteral("False") : QStringLiteral("True"); }

// A 32-bit integer, rounded halves to even as a conversion to a long integer does.
int32_t Long(const QString& field) {
  const double d = std::nearbyint(Number(field));
  // Tested before the cast, since converting an out-of-range double is undefined. System colours
  // have the top bit set and must be stored signed: 0x8000000F fits as -2147483633, while
  // 2147483663 raises the overflow.
  if (d < -2147483648.0 || d > 2147483647.0) RaiseError(errOverflow);
  return static_cast<int32_t>(d);
}

}  // namespace

void CheckToolWord(const QString& toolWord) { (void)Specs(toolWord); }

QString Section(const QString& toolWord) { return QStringLiteral("Favorite Settings - ") + toolWord; }

QVector<Column> ToolColumns(const QString& toolWord) {
  QVector<Column> out;
  for (const Spec& s : Specs(toolWord)) out.append({QString::fromUtf8(s.key), QString::fromUtf8(s.caption), s.number});
  return out;
}

QString ColorText(int32_t stored, bool* valid) {
  const uint32_t ole = static_cast<uint32_t>(stored);
  // The top byte tells the two forms apart. 255 has 0 there and becomes "255, 0, 0", since red is
  // the low byte; -1 has 0xFF there and is shown as "-1".
  const uint32_t high = ole >> 24;
  // An RGB value, or a system colour index with nothing between the flag and the index.
  *valid = high == 0 || (high == 0x80 && (ole & 0x00FFFF00u) == 0 && (ole & 0xFF) <= 0x1E);
  if (!*valid) return QString::number(stored);
  const QColor c = ui::FromOleColor(ole);
  return QStringLiteral("%1, %2, %3").arg(c.red()).arg(c.green()).arg(c.blue());
}

void RenderRecord(const QString& toolWord, const QString& record, IFavoriteTool& caller, QVector<Cell>& cells) {
  const QVector<Spec>& specs = Specs(toolWord);
  // For Rename, the record "a|1|5|6" gives "a", "True" and "5|6".
  Cutter cut(record);
  for (int i = 0; i < specs.size(); ++i) {
    const Spec& s = specs[i];
    // Needed only for Margins, whose fourth piece must take the remainder when no field follows
    // it; the other closing fields say so by their kind.
    const bool last = i == specs.size() - 1;
    Cell cell{QString::fromUtf8(s.key), QString()};
    switch (s.kind) {
      case Kind::Text: cell.text = cut.Next(); break;
      case Kind::Rest: cell.text = cut.Rest(); break;
      case Kind::Switch: cell.text = SwitchText(cut.Next()); break;
      case Kind::LastSwitch: cell.text = SwitchText(cut.Rest()); break;
      case Kind::ThreeState: {
        const double v = Number(cut.Next());
        // A number other than 0, 1 or 2 leaves the cell empty instead of raising.
        cell.text = v == 0 ? QStringLiteral("False") : v == 1 ? QStringLiteral("True") : v == 2 ? QStringLiteral("Disabled") : QString();
        break;
      }
      case Kind::Color: {
        const int32_t stored = Long(cut.Next());
        bool valid = false;
        cell.text = ColorText(stored, &valid);
        cell.colored = valid;
        cell.backColor = static_cast<uint32_t>(stored);
        break;
      }
      case Kind::Orientation: cell.text = caller.GetOrientation(cut.Next()); break;
      case Kind::PaperSize: cell.text = caller.GetPaperSize(cut.Next()); break;
      case Kind::PrintQuality: cell.text = caller.GetPrintQuality(cut.Next()); break;
      case Kind::ColorMode: cell.text = caller.GetColorMode(cut.Next()); break;
      case Kind::Size:
      case Kind::Margins: {
        // Built in the cell piece by piece, so a failure part-way keeps what was written.
        cells.append(cell);
        // The reference lasts only while cells does not grow, so nothing may be appended until the
        // pieces are written.
        Cell& c = cells.last();
        if (s.kind == Kind::Size) {
          c.text = cut.Next();
          c.text += QStringLiteral(" x ");
          c.text += cut.Next();
        } else {
          for (int m = 0; m < 4; ++m) {
            if (m > 0) c.text += QStringLiteral(", ");
            c.text += caller.ToInches(last && m == 3 ? cut.Rest() : cut.Next());
          }
        }
        // Skips the append below the switch, which would add this cell twice.
        continue;
      }
    }
    cells.append(cell);
  }
}

QVector<QPair<QString, QString>> ClosingValues(const QVector<QPair<QString, QString>>& stored,
                                               const QSet<QString>& listedFolds, const QStringList& keptNames) {
  QHash<QString, int> byFold;
  byFold.reserve(stored.size());
  // A later entry replaces an earlier one with the same folded name, so a kept row gets the data
  // of the last.
  for (int i = 0; i < stored.size(); ++i) byFold.insert(registry::FoldName(stored[i].first), i);
  QVector<QPair<QString, QString>> out;
  QSet<int> used;
  for (const QString& name : keptNames) {
    const auto it = byFold.constFind(registry::FoldName(name));
    // A kept name whose fold was already written is dropped too, so two rows that fold alike yield
    // one value.
    if (it == byFold.constEnd() || used.contains(*it)) continue;
    used.insert(*it);
    out.append({name, stored[*it].second});
  }
  // A stored name that was listed but is no longer kept falls out here, which is how a removed
  // favorite disappears from the section. listedFolds must hold folded names for the test to
  // match.
  for (int i = 0; i < stored.size(); ++i)
    if (!used.contains(i) && !listedFolds.contains(registry::FoldName(stored[i].first))) out.append(stored[i]);
  return out;
}

}  // namespace favoriteSettings
