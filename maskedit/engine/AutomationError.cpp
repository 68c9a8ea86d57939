/*
 * Turns an error number into an exception carrying that number and a fixed description; numbers
 * outside the switch share one general text.
 */
#include "maskedit/engine/AutomationError.h"

namespace velmira {

// Relies on the member order: description_ exists before utf8_ copies it to hold the bytes behind
// what().
AutomationError::AutomationError(int number)
    : number_(number), description_(StandardDescription(number)), utf8_(description_.toStdString()) {}

QString StandardDescription(int number) {
  switch (number) {
    case errOverflow: return QStringLiteral("Overflow");
    case errTypeMismatch: return QStringLiteral("Type mismatch");
    case errInvalidPattern: return QStringLiteral("Invalid pattern string");
    case errInvalidUseOfNull: return QStringLiteral("Invalid use of Null");
    case errInvalidPropertyValue: return QStringLiteral("Invalid property value");
    default: return QStringLiteral("Application-defined or object-defined error");
  }
}

void RaiseAutomationError(int number) { throw AutomationError(number); }

}  // namespace velmira
