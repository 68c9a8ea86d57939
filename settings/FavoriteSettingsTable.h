#pragma once
// The tool-dependent half of the favorite-settings manager, without widgets: the grid columns of
// each tool's favorites, the rendering of a stored favorite record into those columns, and the
// favorites section a closing writes back.
//
// A record is cut from the left: every field but the tool's last is the text before the next "|",
// the last field is all that remains, bars included. Nothing is trimmed or unescaped.

#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>

class IFavoriteTool;

namespace favoriteSettings {

inline constexpr int errUnknownFavorite = 513;

// Raises error 513 "Unknown favorite." unless the word is "Rename", "Publish", "Print" or "List"
// (compared exactly).
void CheckToolWord(const QString& toolWord);
// "Favorite Settings - " and the tool word.
QString Section(const QString& toolWord);

struct Column {
  QString key;
  QString caption;
  bool number = false;  // data type number (2) rather than text (3)
};
// The tool's own columns in order, after the common "Remove" and "Name"; error 513 for another word.
QVector<Column> ToolColumns(const QString& toolWord);

struct Cell {
  QString key;
  QString text;
  bool colored = false;    // the cell's back colour is set
  uint32_t backColor = 0;  // the stored OLE colour, untranslated
};

// Fills the tool's cells of one favorite from its record, field by field in record order. A
// damaged record (a "|" missing before the last field, a switch, three-state, colour or printer
// code that is no number, a colour beyond 32 bits) raises its error; the cells written before the
// failing field stay in `cells`. A "Print Size" or "Margins" cell is built piece by piece and
// keeps the pieces written before a failure.
void RenderRecord(const QString& toolWord, const QString& record, IFavoriteTool& caller, QVector<Cell>& cells);

// The text of a colour cell: R, G and B of the translated colour, or the stored number itself
// when it is no valid OLE colour (then `valid` is false and the cell keeps its colour).
QString ColorText(int32_t stored, bool* valid);

// The section a closing writes: the kept rows' names in grid order, each under the name as the
// row spells it with the data stored now under the same name (matched by the store's folding;
// a row without stored data is dropped), followed by the values stored now whose names were not
// in the section when the manager listed it (another running copy wrote them meanwhile).
QVector<QPair<QString, QString>> ClosingValues(const QVector<QPair<QString, QString>>& stored,
                                               const QSet<QString>& listedFolds, const QStringList& keptNames);

}  // namespace favoriteSettings
