/*
 * Checks the order QuickSortMe gives, over a whole list and between two bounds, and that
 * SwapStrings exchanges buffers. Fixed lists pin the comparison rules, while random ones are held
 * against std::sort. The generators have fixed seeds, so a failing round comes back on the next
 * run.
 */
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <algorithm>

#include "Fakes.h"
#include "shell/modSort.h"

using namespace testing_support;

namespace {

// Works on its own copy, so callers can pass literals and keep their list for comparison.
QStringList Sorted(QStringList l) {
  modSort::QuickSortMe(l);
  return l;
}

TEST(QuickSortMe, NumericTextsAsNumbersOthersByCodeUnit) {
  Sandbox s;
  EXPECT_EQ(Sorted({"10", "9", "100"}), (QStringList{"9", "10", "100"}));
  // The "x" makes these plain text, so '1' comes before '9' although 10 is the larger number.
  EXPECT_EQ(Sorted({"9x", "10x"}), (QStringList{"10x", "9x"}));
  EXPECT_EQ(Sorted({"banana", "Cherry", "apple", "Apple"}), (QStringList{"Apple", "Cherry", "apple", "banana"}));
  EXPECT_EQ(Sorted({"b", "a", "b", "a", "b"}), (QStringList{"a", "a", "b", "b", "b"}));
  EXPECT_EQ(Sorted({"-1.5", "2", "-3", "0.25"}), (QStringList{"-3", "-1.5", "0.25", "2"}));
  EXPECT_TRUE(s.errors.reports.isEmpty());
}

TEST(QuickSortMe, SizeKeysSortBySize) {
  Sandbox s;
  // Pads the size to 15 digits, so 999 becomes "000000000000999|z.jpg". The bar keeps the key from
  // being numeric, and equal widths make text order match size order. Equal sizes fall back to the
  // name, with 'B' before 'a'.
  auto key = [](qint64 size, const QString& name) { return QString("%1").arg(size, 15, 10, QChar('0')) + "|" + name; };
  QStringList keys = {key(1234, "a.jpg"), key(999, "z.jpg"), key(1234, "B.jpg")};
  EXPECT_EQ(Sorted(keys), (QStringList{key(999, "z.jpg"), key(1234, "B.jpg"), key(1234, "a.jpg")}));
}

TEST(QuickSortMe, RangesAndBounds) {
  Sandbox s;
  QStringList one = {"x"};
  // Bounds of -1 stand for the whole list and are written back as real positions: one element
  // gives 0 and 0, and an empty list leaves hi at -1.
  int lo = -1, hi = -1;
  modSort::QuickSortMe(one, lo, hi);
  EXPECT_EQ(one, QStringList{"x"});
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 0);

  QStringList l = {"d", "c", "b", "a"};
  lo = 2, hi = 1;  // inverted: unchanged
  modSort::QuickSortMe(l, lo, hi);
  EXPECT_EQ(l, (QStringList{"d", "c", "b", "a"}));
  // Both bounds are inclusive and count from 0, so "c" and "b" change places and the ends stay.
  lo = 1, hi = 2;  // only the middle
  modSort::QuickSortMe(l, lo, hi);
  EXPECT_EQ(l, (QStringList{"d", "b", "c", "a"}));
  QStringList empty;
  lo = -1, hi = -1;
  modSort::QuickSortMe(empty, lo, hi);
  EXPECT_EQ(hi, -1);
}

TEST(QuickSortMe, RandomInputsMatchAReferenceOrder) {
  Sandbox s;
  QRandomGenerator rng(42);
  for (int round = 0; round < 50; ++round) {
    QStringList l;
    int n = rng.bounded(0, 200);
    // The leading "k" keeps keys non-numeric, so std::sort is a fair reference. Only 40 values
    // exist, so longer lists are full of duplicates.
    for (int i = 0; i < n; ++i) l << QString("k%1").arg(rng.bounded(0, 40), 3, 10, QChar('0'));
    QStringList expected = l;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Sorted(l), expected);
  }
  EXPECT_TRUE(s.errors.reports.isEmpty());
}

// Mixed texts can have no consistent order: 9 < 10 as numbers, but as text "10" < "5x" and "5x" <
// "9". Only the content is therefore checked, by sorting both lists the same way.
TEST(QuickSortMe, MixedInputStaysInBoundsAndKeepsEveryElement) {
  Sandbox s;
  QRandomGenerator rng(7);
  for (int round = 0; round < 200; ++round) {
    QStringList l;
    int n = rng.bounded(1, 30);
    for (int i = 0; i < n; ++i) {
      switch (rng.bounded(3)) {
        case 0: l << QString::number(rng.bounded(0, 100)); break;
        case 1: l << QString::number(rng.bounded(0, 100)) + "x"; break;
        default: l << QString(QChar('a' + rng.bounded(26))); break;
      }
    }
    QStringList before = l;
    modSort::QuickSortMe(l);
    std::sort(before.begin(), before.end());
    QStringList after = l;
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before) << "no element lost or duplicated";
  }
}

TEST(SwapStrings, ExchangesWithoutCopying) {
  QString a = "first", b = "second";
  const QChar* pa = a.constData();
  modSort::SwapStrings(a, b);
  EXPECT_EQ(a, "second");
  EXPECT_EQ(b, "first");
  // The old buffer of a now belongs to b, so no characters were copied.
  EXPECT_EQ(b.constData(), pa);
}

}  // namespace
