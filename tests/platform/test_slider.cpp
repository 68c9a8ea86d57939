// The slider: a value outside its range is refused (never clamped), every change of the value
// raises Change, from code as from the keys, and a drag raises Change once, when let go.

#include <gtest/gtest.h>

#include <QTest>
#include <vector>

#include "ControlErrors.h"
#include "platform/ui/Slider.h"

using control_testing::ErrorOf;

namespace {

struct Recorder {
  explicit Recorder(ui::Slider& s) {
    QObject::connect(&s, &ui::Slider::Change, [this, &s] { changes.push_back(s.Value()); });
    QObject::connect(&s, &ui::Slider::Scroll, [this, &s] { scrolls.push_back(s.Value()); });
  }
  std::vector<int> changes, scrolls;
};

void Shape(ui::Slider& s, int min, int max, int step) {
  s.SetMin(min);
  s.SetMax(max);
  s.SetSmallChange(step);
  s.SetLargeChange(step);
  s.SetTickFrequency(step);
}

struct OutOfRangeCase {
  int min, max, start, value;
};
void PrintTo(const OutOfRangeCase& c, std::ostream* os) {
  *os << c.min << ".." << c.max << " set " << c.value;
}

class SliderOutOfRange : public testing::TestWithParam<OutOfRangeCase> {};

TEST_P(SliderOutOfRange, IsRefusedAsAnInvalidPropertyValueAndChangesNothing) {
  const OutOfRangeCase c = GetParam();
  ui::Slider s;
  Shape(s, c.min, c.max, 1);
  s.SetValue(c.start);
  Recorder r(s);
  EXPECT_EQ(ErrorOf([&] { s.SetValue(c.value); }), errInvalidPropertyValue);
  EXPECT_EQ(s.Value(), c.start);
  EXPECT_TRUE(r.changes.empty());
  EXPECT_TRUE(r.scrolls.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, SliderOutOfRange,
                         testing::Values(OutOfRangeCase{-1, 15, 2, -2}, OutOfRangeCase{-1, 15, 2, 16},
                                         OutOfRangeCase{10, 500, 150, 0}, OutOfRangeCase{10, 500, 150, 550},
                                         OutOfRangeCase{0, 3, 3, 4}));

TEST(Slider, ValueSetByCodeRaisesChangeOnceWithTheNewValueInPlaceAndTheSameValueNothing) {
  ui::Slider s;
  Shape(s, -1, 15, 1);
  s.SetValue(2);
  Recorder r(s);
  s.SetValue(-1);  // the lowest end is a value like any other
  s.SetValue(-1);
  s.SetValue(15);
  EXPECT_EQ(r.changes, (std::vector<int>{-1, 15}));
  EXPECT_EQ(r.scrolls, (std::vector<int>{-1, 15}));
}

TEST(Slider, KeysMoveBySmallAndLargeChangeAndStopAtTheEnds) {
  ui::Slider s;
  Shape(s, 10, 100, 10);
  s.SetLargeChange(30);
  s.SetValue(90);
  Recorder r(s);
  QTest::keyClick(&s, Qt::Key_Right);  // 100
  QTest::keyClick(&s, Qt::Key_Right);  // stays at the end
  QTest::keyClick(&s, Qt::Key_PageDown);
  QTest::keyClick(&s, Qt::Key_Left);
  EXPECT_EQ(r.changes, (std::vector<int>{100, 70, 60}));
  EXPECT_EQ(s.Value(), 60);
}

TEST(Slider, ADragScrollsThroughEveryPositionAndChangesOnceWhenLetGo) {
  ui::Slider s;
  Shape(s, 0, 5000, 50);
  s.SetValue(640);
  Recorder r(s);
  s.setSliderDown(true);
  s.setSliderPosition(641);  // a drag reaches every whole number, not only steps
  s.setSliderPosition(700);
  EXPECT_TRUE(r.changes.empty());
  s.setSliderDown(false);
  EXPECT_EQ(r.scrolls, (std::vector<int>{641, 700}));
  EXPECT_EQ(r.changes, (std::vector<int>{700}));

  // Dragged away and back to where it was: the value has not changed, so no Change.
  s.setSliderDown(true);
  s.setSliderPosition(750);
  s.setSliderPosition(700);
  s.setSliderDown(false);
  EXPECT_EQ(r.changes, (std::vector<int>{700}));
}

TEST(Slider, ANewEndThatLeavesTheValueOutsideBringsTheValueWithItAndAnEndPastTheOtherIsRefused) {
  ui::Slider s;
  Shape(s, 0, 30, 1);
  s.SetValue(20);
  Recorder r(s);
  s.SetMax(10);
  EXPECT_EQ(s.Value(), 10);
  EXPECT_EQ(r.changes, (std::vector<int>{10}));
  EXPECT_EQ(ErrorOf([&] { s.SetMin(11); }), errInvalidPropertyValue);
  EXPECT_EQ(s.Min(), 0);
}

}  // namespace
