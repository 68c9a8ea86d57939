#pragma once
// Names that would fake the text around them if they were shown as they stand: one turns the
// rest of its line round (a right-to-left override: it reads "holiday_gpj.beach.png"), one
// writes a second line of its own (a line separator, which Qt lays out as a line break).

#include <gtest/gtest.h>

#include <QString>
#include <ostream>
#include <string>
#include <vector>

namespace testing_support {

struct DisguisedName {
  const char* label;
  QString name;   // as the system gives it
  QString shown;  // as every message, list and cell shows it
};

inline void PrintTo(const DisguisedName& n, std::ostream* os) { *os << n.label; }

inline std::vector<DisguisedName> DisguisedNames() {
  return {
      {"right_to_left_override", QString::fromUtf8("holiday_\xe2\x80\xae" "gnp.hcaeb.jpg"),
       QStringLiteral("holiday_\\u202Egnp.hcaeb.jpg")},
      {"line_separator", QString::fromUtf8("dmg\xe2\x80\xa8" "Right rotate complete for other.jpg"),
       QStringLiteral("dmg\\u2028Right rotate complete for other.jpg")},
  };
}

inline std::string DisguisedNameLabel(const testing::TestParamInfo<DisguisedName>& info) { return info.param.label; }

}  // namespace testing_support
