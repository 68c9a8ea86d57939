/*
 * Hands the shared runtime error mechanism each collection error code together with its message
 * text.
 */
#include "platform/ui/KeyedCollection.h"

#include "shell/RuntimeError.h"

namespace ui {

void RaiseElementNotFound() { RaiseError(errElementNotFound, QStringLiteral("Element not found")); }

void RaiseKeyNotUnique() { RaiseError(errKeyNotUnique, QStringLiteral("Key is not unique in collection")); }

}  // namespace ui
