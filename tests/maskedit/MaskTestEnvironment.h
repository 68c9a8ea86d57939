#pragma once
// The mask engine's surroundings in the tests: English names and separators, and a clock fixed in
// 2026 (or at any moment a test needs).

#include <QDateTime>

#include "maskedit/engine/MaskEnvironment.h"

inline velmira::MaskEnvironment EnvironmentAt(const QDateTime& now) {
  velmira::MaskEnvironment env;
  env.locale = velmira::MaskLocale::English();
  env.now = [now] { return now; };
  return env;
}

// A Monday afternoon in 2026.
inline velmira::MaskEnvironment TestEnvironment() {
  return EnvironmentAt(QDateTime(QDate(2026, 3, 16), QTime(14, 25, 36)));
}
