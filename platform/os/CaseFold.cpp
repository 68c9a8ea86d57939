#include "platform/os/CaseFold.h"

namespace os {

QString CaseFolded(const QString& name) {
  const qsizetype n = name.size();
  const char16_t* units = reinterpret_cast<const char16_t*>(name.constData());
  qsizetype firstCapital = -1;
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t u = units[i];
    if (u >= 0x80) return name.toCaseFolded();
    if (firstCapital < 0 && u >= u'A' && u <= u'Z') firstCapital = i;
  }
  if (firstCapital < 0) return name;
  QString folded(n, Qt::Uninitialized);
  char16_t* out = reinterpret_cast<char16_t*>(folded.data());
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t u = units[i];
    out[i] = (u >= u'A' && u <= u'Z') ? char16_t(u + (u'a' - u'A')) : u;
  }
  return folded;
}

}  // namespace os
