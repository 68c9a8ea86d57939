#include "platform/os/CaseFold.h"

namespace os {

QString CaseFolded(const QString& name) {
  const qsizetype n = name.size();
  const char16_t* units = reinterpret_cast<const char16_t*>(name.constData());
  // One pass without branches over the whole name, which the compiler runs many units at a time.
  char16_t any = 0;
  bool capital = false;
  for (qsizetype i = 0; i < n; ++i) {
    any |= units[i];
    capital |= char16_t(units[i] - u'A') < 26;
  }
  if (any >= 0x80) return name.toCaseFolded();
  if (!capital) return name;
  QString folded(n, Qt::Uninitialized);
  char16_t* out = reinterpret_cast<char16_t*>(folded.data());
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t u = units[i];
    out[i] = (u >= u'A' && u <= u'Z') ? char16_t(u + (u'a' - u'A')) : u;
  }
  return folded;
}

}  // namespace os
