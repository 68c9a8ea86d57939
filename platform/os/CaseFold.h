#pragma once
// Names compared without regard to case are compared through their case-folded forms. Most file
// names are plain ASCII, whose folded form is the name with its capitals lowered: those are
// folded without the Unicode tables, and a name with no capital is handed back as it is, sharing
// its data, so folding a long list of such names allocates nothing.

#include <QString>

namespace os {

// The name's case-folded form, equal to QString::toCaseFolded.
QString CaseFolded(const QString& name);

}  // namespace os
