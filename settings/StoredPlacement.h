#pragma once
// The placement of the favorites managers, read from their settings section: a stored size and
// outer frame, else `screenShare` of the screen, centred; a window whose title bar would lie off
// the screen comes back onto it; then the stored window state.

#include <QString>

class QWidget;

namespace settings {

void PlaceFromStore(QWidget& w, const QString& section, double screenShare);

}  // namespace settings
