// Resizing with the proportions kept: the longer side becomes exactly n, smaller pictures are
// enlarged, and the shorter side never falls below one pixel.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/ImagingFixtures.h"
#include "platform/imaging/FitSize.h"
#include "platform/imaging/ImageObject.h"

namespace {

// Each row holds a picture's width and height, the longer side asked for and the size expected.
// 300x200 at 500 gives a height of 200 * 500 / 300 = 333.3, so 333; 20000x10 at 640 gives 0.32,
// which is held at 1.
TEST(FitLongerSide, SizesOfTheTable) {
  struct Case {
    int w, h, n, ew, eh;
  };
  const Case cases[] = {{4000, 3000, 640, 640, 480}, {3000, 4000, 640, 480, 640}, {300, 200, 500, 500, 333},
                        {200, 300, 500, 333, 500},   {640, 640, 200, 200, 200},   {1, 1, 200, 200, 200},
                        {20000, 10, 640, 640, 1},    {10, 20000, 200, 1, 200},    {3, 2, 3, 3, 2},
                        {5, 2, 4, 4, 2}};  // 1.6 rounds to 2
  for (const Case& c : cases) {
    const QSize s = imaging::FitLongerSide(c.w, c.h, c.n);
    EXPECT_EQ(s, QSize(c.ew, c.eh)) << c.w << "x" << c.h << " at " << c.n;
  }
  // A side of zero or a target of zero gives an empty size, which a caller can tell with
  // isEmpty().
  EXPECT_TRUE(imaging::FitLongerSide(0, 10, 5).isEmpty());
  EXPECT_TRUE(imaging::FitLongerSide(10, 10, 0).isEmpty());
}

TEST(FitLongerSide, ResizeImageWithHeightZeroKeepsProportionsForEveryKindOfSource) {
  QTemporaryDir dir;
  struct Case {
    int w, h;
    fixtures::Kind kind;
    int n, ew, eh;
  };
  const Case cases[] = {{400, 300, fixtures::Kind::Color420, 64, 64, 48},
                        {300, 400, fixtures::Kind::Progressive, 64, 48, 64},
                        {30, 20, fixtures::Kind::Grey, 50, 50, 33},
                        {40, 30, fixtures::Kind::Cmyk, 8, 8, 6},
                        {1, 1, fixtures::Kind::Color444, 20, 20, 20},
                        {2000, 1, fixtures::Kind::Grey, 100, 100, 1}};
  for (const Case& c : cases) {
    // Each turn writes over the same file and loads it into a new ImageObject, so no picture
    // carries over from the case before.
    const QString path = dir.path() + "/s.jpg";
    ASSERT_TRUE(fixtures::WriteBytes(path, fixtures::MakeJpeg(c.w, c.h, c.kind)));
    imaging::ImageObject image;
    image.Loader().LoadFile(path, 0, imaging::kNoUndo);
    // With a height of 0 the first argument is the longer side and not the width: 300x400 at 64
    // must become 48x64.
    image.Geometry().ResizeImage(c.n, 0, 13, imaging::kNoUndo);
    EXPECT_EQ(image.Picture().size(), QSize(c.ew, c.eh)) << c.w << "x" << c.h << " at " << c.n;
  }
}

}  // namespace
