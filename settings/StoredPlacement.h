#pragma once
// The placement of the favorites managers, read from their settings section: a stored size and
// position, else `screenShare` of the screen, centred; a window stored off the screen comes back
// at the top-left corner; then the stored window state.

#include <QString>

class QWidget;

namespace settings {

void PlaceFromStore(QWidget& w, const QString& section, double screenShare);

}  // namespace settings
