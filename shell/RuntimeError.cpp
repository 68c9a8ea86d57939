/*
 * Runs a body inside a catch-all, turning whatever it throws into a report.
 */
#include "shell/RuntimeError.h"

#include "shell/frmError.h"

bool Guard(const char* label, const std::function<void()>& body) {
  try {
    body();
    return true;
  } catch (...) {
    frmError::Entry(QString::fromUtf8(label) + " - " + CurrentErrorDescription());
    return false;
  }
}
