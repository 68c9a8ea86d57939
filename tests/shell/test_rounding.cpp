// Numbers read from texts (settings, EXIF values, favourites) are read with '.' for decimals
// whatever locale the program runs in: Qt takes LC_NUMERIC from the environment, and a locale
// that writes decimals with a comma must not turn "2.8" into 2.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <clocale>
#include <cmath>
#include <cstdlib>

#include "shell/Rounding.h"

namespace {

struct Reading {
  const char* text;
  double value;
  bool numeric;
};

const Reading kReadings[] = {
    {"2.8", 2.8, true},     {"  2.8 mm", 2.8, false}, {"-1.5e2", -150, true}, {"+3", 3, true},
    {".5", 0.5, true},      {"1.25D1", 12.5, true},   {"7.", 7, true},        {"abc", 0, false},
    {"0.000125", 0.000125, true},
};

void ExpectReadings(const char* where) {
  for (const Reading& r : kReadings) {
    EXPECT_DOUBLE_EQ(LeadingNumber(QString::fromLatin1(r.text)), r.value) << where << ": " << r.text;
    EXPECT_EQ(IsNumericText(QString::fromLatin1(r.text)), r.numeric) << where << ": " << r.text;
  }
}

}  // namespace

TEST(ReadNumbers, DecimalsAreReadWithAPointWhateverTheLocale) {
  ExpectReadings("C locale");

  // A locale that writes decimals with a comma, made for this test (the machine may have none).
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const int made = QProcess::execute(QStringLiteral("localedef"),
                                     {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                                      QStringLiteral("UTF-8"), dir.path() + QStringLiteral("/de_DE.UTF-8")});
  if (made != 0) GTEST_SKIP() << "localedef cannot make de_DE.UTF-8 here";
  ASSERT_EQ(setenv("LOCPATH", QFile::encodeName(dir.path()).constData(), 1), 0);
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
  // The C library itself now stops at the point.
  EXPECT_EQ(std::strtod("2.8", nullptr), 2.0);
  ExpectReadings("de_DE");
  std::setlocale(LC_NUMERIC, before.c_str());
  unsetenv("LOCPATH");
}
