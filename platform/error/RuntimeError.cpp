/*
 * Turns error numbers into thrown exceptions and caught exceptions back into text. Both RaiseError
 * overloads throw a RuntimeError, whose constructor settles the wording once, falling back on the
 * number's table entry. In a catch block, CurrentErrorDescription recovers that wording, or finds
 * one for exceptions of other types.
 */
#include "platform/error/RuntimeError.h"

#include <new>

// The emptiness test runs before the move, and utf8_ is built last from the settled description_,
// so what() can return a pointer into the object without converting or allocating. RuntimeError(6)
// and RuntimeError(6, "") both read "Overflow".
RuntimeError::RuntimeError(int number, QString description)
    : number_(number),
      description_(description.isEmpty() ? StandardErrorDescription(number) : std::move(description)),
      utf8_(description_.toStdString()) {}

QString StandardErrorDescription(int number) {
  switch (number) {
    case 3: return "Return without GoSub";
    case 5: return "Invalid procedure call or argument";
    case 6: return "Overflow";
    case 7: return "Out of memory";
    case 9: return "Subscript out of range";
    case 10: return "This array is fixed or temporarily locked";
    case 11: return "Division by zero";
    case 13: return "Type mismatch";
    case 52: return "Bad file name or number";
    case 53: return "File not found";
    case 54: return "Bad file mode";
    case 55: return "File already open";
    case 57: return "Device I/O error";
    case 58: return "File already exists";
    case 61: return "Disk full";
    case 62: return "Input past end of file";
    case 67: return "Too many files";
    case 68: return "Device unavailable";
    case 70: return "Permission denied";
    case 71: return "Disk not ready";
    case 74: return "Can't rename with different drive";
    case 75: return "Path/File access error";
    case 76: return "Path not found";
    case 91: return "Object variable or With block variable not set";
    case 93: return "Invalid pattern string";
    case 94: return "Invalid use of Null";
    case 380: return "Invalid property value";
    case 424: return "Object required";
    case 429: return "ActiveX component can't create object";
    case 438: return "Object doesn't support this property or method";
    case 440: return "Automation error";
    case 450: return "Wrong number of arguments or invalid property assignment";
    case 481: return "Invalid picture";
    default: return QString("Application-defined or object-defined error");
  }
}

void RaiseError(int number) { throw RuntimeError(number); }
void RaiseError(int number, const QString& description) { throw RuntimeError(number, description); }

// Rethrows the exception in flight to sort it by type; called with none being handled, the bare
// throw ends in std::terminate. The std::exception handler must stay after the two classes derived
// from it, or it would take their exceptions first.
QString CurrentErrorDescription() {
  try {
    throw;
  } catch (const RuntimeError& e) {
    return e.Description();
  } catch (const std::bad_alloc&) {
    // A failed allocation, such as CellStore's, thus reads like a raised error 7.
    return StandardErrorDescription(errOutOfMemory);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    // 0 has no case in the table, so this gives the default text.
    return StandardErrorDescription(0);
  }
}
