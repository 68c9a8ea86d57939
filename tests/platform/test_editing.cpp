// The editing side of the imaging component: the filters and their maths, progress and cancel,
// the undo history (its depth, its memory budget, the crop state that follows it), the JPEG
// writer (quality tables, metadata, atomic replace) and the lossless crop held against jpegtran.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>
#include <turbojpeg.h>
#include <unistd.h>

#include "ImagingFixtures.h"
#include "TmpfsMount.h"
#include "platform/imaging/Codec.h"
#include "platform/imaging/ImageObject.h"
#include "platform/imaging/Orientation.h"
#include "platform/os/ThreadPriority.h"
#include "support/Gate.h"
#include "support/HeldUndoReads.h"

using namespace imaging;

namespace {

// Calls f once for each pixel, row by row, so a test can describe its picture as a formula of x
// and y.
QImage Picture(int w, int h, const std::function<QRgb(int, int)>& f) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, f(x, y));
  return img;
}

// The masks wrap each channel into 0..255, so pixel (1, 2) is red 7 + 6 = 13, green 10 + 1 = 11,
// blue 3 * 13 = 39. Nothing random goes in: a second call with the same size gives the same
// picture, which the crop tests use to compute what they expect.
QImage Textured(int w, int h) {
  return Picture(w, h, [](int x, int y) { return qRgb((x * 7 + y * 3) & 0xFF, (y * 5 + x) & 0xFF, ((x ^ y) * 13) & 0xFF); });
}

// What a progress handler saw, in the order it was called: percents[i] and tasks[i] belong to the
// same event.
struct Events {
  std::vector<int> percents;
  QStringList tasks;
  int cancelAt = -1;  // the first percent at or above which the handler cancels
};

// The handler keeps a reference to e, so e has to be alive for any operation on o that reports
// progress.
void Listen(ImageObject& o, Events& e) {
  o.SetProgressEvents(true);
  o.SetProgressHandler([&e](int percent, const QString& task, bool& cancel) {
    e.percents.push_back(percent);
    e.tasks << task;
    // The event of 100 is left out because it comes after the work has ended, by success or by
    // cancel. The flag is only ever set here, not cleared. The default cancelAt of -1 lets
    // everything run through.
    if (e.cancelAt >= 0 && percent >= e.cancelAt && percent < 100) cancel = true;
  });
}

// Turns a refusal into a value a test can compare: the description of the ImagingError, or a null
// string when f returns normally. Other exception types pass through and fail the test. An error
// without a description would look like success, so the callers' isEmpty checks also demand a
// text.
QString ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const ImagingError& e) {
    return e.Description();
  }
  return QString();
}

// ---------------------------------------------------------------------------------------------
// Filter maths

TEST(EditingFilters, AFlatPictureIsUnchangedBySharpen) {
  // On a flat picture the eight neighbours sum to 8 in, so the term that is scaled by the
  // increment is zero however large the increment. Repeated edge pixels have the same value, so
  // the border has to stay as well.
  for (int increment : {5, 50, 200}) {
    ImageObject o;
    o.Loader().LoadDecoded(Picture(40, 30, [](int, int) { return qRgb(100, 150, 200); }), QString());
    const QImage before = o.Picture();
    o.Filters().ApplySharpen(increment, 3, true, "Sharpen");
    EXPECT_EQ(o.Picture(), before) << increment;
  }
}

TEST(EditingFilters, SharpenRoundsHalvesToTheEvenNeighbour) {
  // At 50 % the centre gets in + (8 in - sum) / 2: one neighbour one darker makes the half.
  struct Case { int in; int expected; };
  // With one neighbour darker by one, 10 gives 10.5 and goes down to 10, 11 gives 11.5 and goes up
  // to 12, 200 gives 200.5 and stays. Rounding halves up would fail the first and third case,
  // cutting them off would fail the second.
  for (const Case c : {Case{10, 10}, Case{11, 12}, Case{200, 200}}) {
    ImageObject o;
    o.Loader().LoadDecoded(Picture(3, 3, [&](int x, int y) {
                             // The dark pixel sits in the corner, which is one of the centre's
                             // eight neighbours, so the sum there is 8 in - 1.
                             const int v = (x == 0 && y == 0) ? c.in - 1 : c.in;
                             return qRgb(v, v, v);
                           }),
                           QString());
    o.Filters().ApplySharpen(50, 3, true, "Sharpen");
    EXPECT_EQ(qRed(o.Picture().pixel(1, 1)), c.expected) << c.in;
  }
  // A bright dot on a flat ground: 100 + 0.25 (800 - 400) = 200; its corner neighbour, with the
  // edge repeated, 50 + 0.25 (400 - 450) = 37.5, an even 38 from the half.
  ImageObject o;
  o.Loader().LoadDecoded(Picture(3, 3, [](int x, int y) { return x == 1 && y == 1 ? qRgb(100, 100, 100) : qRgb(50, 50, 50); }), QString());
  o.Filters().ApplySharpen(25, 3, true, "Sharpen");
  EXPECT_EQ(qGreen(o.Picture().pixel(1, 1)), 200);
  // The 450 are seven times 50 and the dot once: with the edge repeated, the corner pixel stands
  // in for three of its own neighbours and the two pixels beside it count twice each.
  EXPECT_EQ(qGreen(o.Picture().pixel(0, 0)), 38);
}

TEST(EditingFilters, GammaLiftsOrLowersTheMiddleAndKeepsTheEnds) {
  struct Case { double gamma; bool rises; };
  // The values close to 1 on either side check that even a slight gamma moves the middle by at
  // least one whole level.
  for (const Case c : {Case{1.05, true}, Case{1.5, true}, Case{0.95, false}, Case{0.5, false}}) {
    ImageObject o;
    o.Loader().LoadDecoded(Picture(3, 1, [](int x, int) { const int v = x == 0 ? 0 : x == 1 ? 128 : 255; return qRgb(v, v, v); }), QString());
    o.Filters().ApplyGamma(c.gamma, "Gamma");
    const QImage& p = o.Picture();
    EXPECT_EQ(qRed(p.pixel(0, 0)), 0) << c.gamma;
    EXPECT_EQ(qRed(p.pixel(2, 0)), 255) << c.gamma;
    // Only the direction is checked, so the test does not pin the exact curve.
    if (c.rises) EXPECT_GT(qRed(p.pixel(1, 0)), 128) << c.gamma;
    else EXPECT_LT(qRed(p.pixel(1, 0)), 128) << c.gamma;
  }
}

// A picture whose neighbouring pixels differ by amounts that give every remainder, both signs
// and exact halves under the sharpen rule.
QImage Noisy(int w, int h, unsigned seed) {
  // The casts to unsigned matter: at x = 30 the first product is 2215682790, beyond a 32-bit int,
  // where signed overflow would be undefined. Unsigned arithmetic wraps instead, so a size and
  // seed give the same picture on each run. Red and green come from the mixed value, blue from a
  // plain ramp.
  return Picture(w, h, [seed](int x, int y) {
    unsigned v = (unsigned(x) * 73856093u) ^ (unsigned(y) * 19349663u) ^ seed;
    v ^= v >> 13;
    v *= 0x5bd1e995u;
    v ^= v >> 15;
    return qRgb(int(v & 0xFF), int((v >> 8) & 0xFF), (x * 37 + y * 11) & 0xFF);
  });
}

TEST(EditingFilters, SharpenFollowsItsRuleForEveryPixelAndChannel) {
  // in + increment / 100 * (8 in - the eight neighbours), edge pixels repeated beyond the
  // picture, halves to the even neighbour, clamped to 0..255.
  const auto expected = [](const QImage& p, int x, int y, int c, int increment) {
    // Clamping the coordinates is what repeats the edge: a neighbour at -1 reads column 0, one at
    // width reads the last column.
    const auto at = [&](int i, int j) {
      const QRgb v = p.pixel(std::clamp(i, 0, p.width() - 1), std::clamp(j, 0, p.height() - 1));
      return c == 0 ? qRed(v) : c == 1 ? qGreen(v) : qBlue(v);
    };
    // The sum of the eight neighbours; the centre is skipped by the test for i and j both zero.
    int sum = 0;
    for (int j = -1; j <= 1; ++j)
      for (int i = -1; i <= 1; ++i)
        if (i || j) sum += at(x + i, y + j);
    // The value in hundredths, split into whole units below it and the hundredths left over.
    const int hundredths = 100 * at(x, y) + increment * (8 * at(x, y) - sum);
    // Whole numbers keep the halves exact, which a floating-point factor such as 0.1 would not.
    // The largest size the value reaches is about 2.07 million, at 1000 percent, well within an
    // int.
    int whole = hundredths / 100, rest = hundredths % 100;
    // Division in C++ cuts towards zero, so a negative value leaves a negative remainder. This
    // moves it to the floor: -150 gives -1 and -50, and becomes -2 and 50.
    if (rest < 0) whole -= 1, rest += 100;
    // 1050 is 10 and 50, and stays 10 because 10 is even; 1150 is 11 and 50, and becomes 12. The
    // floor above makes the same test right for negative values.
    if (rest > 50 || (rest == 50 && whole % 2 != 0)) whole += 1;
    return std::clamp(whole, 0, 255);
  };
  struct Size { int w, h; };
  // The small sizes are where edge handling shows. In 1x1 the pixel is its own eight neighbours
  // and stays as it is, in a single row or column the lines beside it are repeats, and in 2x2
  // there is no inner pixel. Only 31x9 has an interior.
  for (const Size size : {Size{1, 1}, Size{1, 6}, Size{6, 1}, Size{2, 2}, Size{31, 9}}) {
    const QImage before = Noisy(size.w, size.h, 7);
    // 1000 is the highest increment that SharpenAndGamma accepts. There a difference of 26 between
    // 8 in and the sum already moves a pixel by 260, so the clamping gets its share of the test.
    for (int increment : {1, 10, 50, 150, 1000}) {
      ImageObject o;
      o.Loader().LoadDecoded(before, QString());
      o.Filters().ApplySharpen(increment, 3, true, "Sharpen");
      const QImage& after = o.Picture();
      for (int y = 0; y < size.h; ++y)
        for (int x = 0; x < size.w; ++x) {
          const QRgb v = after.pixel(x, y);
          // An assertion that ends the test at the first wrong pixel, with its position, rather
          // than one failure for each pixel of the picture.
          ASSERT_EQ(qRed(v), expected(before, x, y, 0, increment)) << size.w << "x" << size.h << " at " << x << "," << y << " by " << increment;
          ASSERT_EQ(qGreen(v), expected(before, x, y, 1, increment)) << size.w << "x" << size.h << " at " << x << "," << y << " by " << increment;
          ASSERT_EQ(qBlue(v), expected(before, x, y, 2, increment)) << size.w << "x" << size.h << " at " << x << "," << y << " by " << increment;
        }
    }
  }
}

TEST(EditingFilters, SharpenAndGammaInOnePassGiveThePixelsOfTheTwoFilters) {
  // An increment of 0 or a gamma of 1.0 stands for a stage that is left out, so the cases cover
  // sharpen alone, gamma alone and both.
  struct Case { int w, h, increment; double gamma; };
  for (const Case c : {Case{1, 1, 10, 1.3}, Case{5, 1, 35, 0.8}, Case{1, 4, 0, 1.25}, Case{40, 17, 10, 1.0},
                       Case{40, 17, 0, 0.5}, Case{23, 29, 1000, 1.1}}) {
    const QImage before = Noisy(c.w, c.h, 3);
    ImageObject o;
    o.Loader().LoadDecoded(before, QString());
    // The order is sharpen, then gamma, and the first filter has rounded and clamped its result to
    // bytes before the second reads it. The one pass has to give the same pixels, so it cannot
    // carry fractions or values above 255 from one stage to the next.
    if (c.increment > 0) o.Filters().ApplySharpen(c.increment, 3, true, "Sharpen");
    if (c.gamma != 1.0) o.Filters().ApplyGamma(c.gamma, "Gamma");
    EXPECT_EQ(SharpenAndGamma(before, c.increment, c.gamma), o.Picture())
        << c.w << "x" << c.h << " sharpen " << c.increment << " gamma " << c.gamma;
  }
  // What the filters refuse, the one pass refuses too.
  const QImage p = Noisy(4, 4, 1);
  // -1 and 1001 lie just outside the accepted increments; 0 and 1000 are used as good values in
  // the cases above. A gamma of 0 and a null picture are refused too.
  EXPECT_FALSE(ErrorOf([&] { SharpenAndGamma(p, -1, 1.0); }).isEmpty());
  EXPECT_FALSE(ErrorOf([&] { SharpenAndGamma(p, 1001, 1.0); }).isEmpty());
  EXPECT_FALSE(ErrorOf([&] { SharpenAndGamma(p, 10, 0.0); }).isEmpty());
  EXPECT_FALSE(ErrorOf([&] { SharpenAndGamma(QImage(), 10, 1.0); }).isEmpty());
}

TEST(EditingFilters, AutoLevelStretchesThePresentLevelsToTheWholeRange) {
  // Levels 30..200 in every channel: 30 becomes 0, 200 255, 115 the half 127.5 -> 128.
  ImageObject o;
  // 171 columns give the levels 30 to 200 once each. The second row mirrors the green channel and
  // the first the red one, so the channels hold the same range but do not move together.
  o.Loader().LoadDecoded(Picture(171, 2, [](int x, int y) { const int v = 30 + x; return y ? qRgb(v, 200 - x, v) : qRgb(200 - x, v, v); }), QString());
  // The bounds 2 and 254 lie outside the levels present, so the stretch runs from 30 to 200 and
  // not from the bounds.
  o.Filters().ApplyAutoLevel(2, 254, 0, "Auto Level");
  const QImage& p = o.Picture();
  int lo = 255, hi = 0;
  for (int x = 0; x < 171; ++x) {
    lo = std::min(lo, qRed(p.pixel(x, 0)));
    hi = std::max(hi, qRed(p.pixel(x, 0)));
  }
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 255);
  // Column 85 holds level 115: (115 - 30) * 255 / 170 = 127.5.
  EXPECT_EQ(qBlue(p.pixel(85, 0)), 128);
  // The bounds given cut in first: levels up to 50 give 0, from 150 on 255.
  ImageObject b;
  b.Loader().LoadDecoded(Picture(171, 1, [](int x, int) { const int v = 30 + x; return qRgb(v, v, v); }), QString());
  // Here the bounds lie inside the levels present and decide the stretch: (100 - 50) * 255 / 100 =
  // 127.5 for the middle, while anything below 50 or above 150 is clamped.
  b.Filters().ApplyAutoLevel(50, 150, 0, "Auto Level");
  EXPECT_EQ(qRed(b.Picture().pixel(20, 0)), 0);    // 50
  EXPECT_EQ(qRed(b.Picture().pixel(120, 0)), 255);  // 150
  EXPECT_EQ(qRed(b.Picture().pixel(70, 0)), 128);   // 100: 127.5 -> 128
}

TEST(EditingFilters, RedEyeChangesRedPupilsInsideItsRectangleAndNoByteOutside) {
  ImageObject o;
  // Red pupils everywhere, a skin tone in one column.
  o.Loader().LoadDecoded(Picture(20, 20, [](int x, int) { return x == 7 ? qRgb(220, 160, 130) : qRgb(200, 40, 41); }), QString());
  const QImage before = o.Picture();
  // The first four values are left, top, right and bottom, not a width and height. As a size, 10
  // and 12 would reach column 14 and row 17, and the check below would find changed pixels there.
  o.Filters().ApplyRedEye(5, 6, 10, 12, 50, 50, "Red Eye");
  const QImage& p = o.Picture();
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      // The right and bottom edges are exclusive: columns 5 to 9 and rows 6 to 11 are inside.
      const bool inside = x >= 5 && x < 10 && y >= 6 && y < 12;
      // Column 7 has a skin tone, red but not red enough, and must stay unchanged inside the
      // rectangle too.
      if (!inside || x == 7) EXPECT_EQ(p.pixel(x, y), before.pixel(x, y)) << x << "," << y;
      else EXPECT_EQ(p.pixel(x, y), qRgb(40, 40, 41)) << x << "," << y;  // (40 + 41) / 2 = 40.5 -> 40
    }
}

TEST(EditingFilters, ValuesOutsideTheirRangeAreRefusedAndChangeNothing) {
  struct Case { const char* what; std::function<void(ImageObject&)> call; };
  // Each case starts from a fresh 40x30 picture. The crop begins at column 40, the first one
  // outside, and so has nothing to keep; a crop that only reaches over the edge is cut instead, as
  // the undo tests show.
  const std::vector<Case> cases = {
      {"gamma 0", [](ImageObject& o) { o.Filters().ApplyGamma(0, "G"); }},
      {"gamma -1", [](ImageObject& o) { o.Filters().ApplyGamma(-1, "G"); }},
      {"low 256", [](ImageObject& o) { o.Filters().ApplyAutoLevel(256, 254, 0, "A"); }},
      {"high -1", [](ImageObject& o) { o.Filters().ApplyAutoLevel(2, -1, 0, "A"); }},
      {"red eye outside", [](ImageObject& o) { o.Filters().ApplyRedEye(50, 50, 60, 60, 50, 50, "R"); }},
      {"crop outside", [](ImageObject& o) { o.Geometry().CropImage(40, 0, 10, 10, ""); }},
      {"quality 0", [](ImageObject& o) { o.SetJpegQuality(0); o.Saver().WriteFile("/nonexistent/x.jpg", kFormatJpeg); }},
      {"quality 101", [](ImageObject& o) { o.SetJpegQuality(101); o.Saver().WriteFile("/nonexistent/x.jpg", kFormatJpeg); }},
  };
  for (const Case& c : cases) {
    ImageObject o;
    o.SetUndoLevels(30);
    // Loading with kNoUndo makes no step, so a count of 0 afterwards shows that the refused call
    // pushed none.
    o.Loader().LoadDecoded(Textured(40, 30), QString(), kNoUndo);
    const QImage before = o.Picture();
    EXPECT_FALSE(ErrorOf([&] { c.call(o); }).isEmpty()) << c.what;
    EXPECT_EQ(o.Picture(), before) << c.what;
    EXPECT_EQ(o.UndoCount(), 0) << c.what;
  }
}

// ---------------------------------------------------------------------------------------------
// Progress and cancel

TEST(EditingProgress, EachFilterReportsItsTaskFromZeroToHundredAndACancelChangesNothing) {
  // The needle is compared with the task text in lower case, so it has to be lower case itself.
  struct Case { const char* needle; std::function<void(ImageObject&)> call; };
  const std::vector<Case> cases = {
      {"sharp", [](ImageObject& o) { o.Filters().ApplySharpen(5, 3, true, "S"); }},
      {"gamma", [](ImageObject& o) { o.Filters().ApplyGamma(1.05, "G"); }},
      {"bright", [](ImageObject& o) { o.Filters().ApplyAutoLevel(2, 254, 0, "A"); }},
      {"red", [](ImageObject& o) { o.Filters().ApplyRedEye(0, 0, 300, 200, 50, 50, "R"); }},
  };
  for (const Case& c : cases) {
    for (const bool cancel : {false, true}) {
      ImageObject o;
      o.SetUndoLevels(30);
      o.Loader().LoadDecoded(Textured(320, 240), QString(), kNoUndo);
      // An earlier step gives the cancelled run a history to damage: afterwards it must still hold
      // exactly this step.
      o.Filters().ApplyGamma(1.2, "Before");
      const QImage before = o.Picture();
      Events e;
      e.cancelAt = cancel ? 50 : -1;
      Listen(o, e);
      const QString error = ErrorOf([&] { c.call(o); });
      // Start, end and at least one event between. A filter that reported only its two ends could
      // not be cancelled halfway. The assertion also protects front, back and end() - 1 below from
      // an empty list.
      ASSERT_GE(e.percents.size(), 3u) << c.needle << " " << cancel;
      EXPECT_EQ(e.percents.front(), 0) << c.needle;
      // The closing 100 is expected from the cancelled run as well, so a progress display can be
      // taken down either way.
      EXPECT_EQ(e.percents.back(), 100) << c.needle;
      EXPECT_EQ(std::count(e.percents.begin(), e.percents.end(), 0), 1) << c.needle;
      // Equal neighbours pass; a percent that falls back does not.
      EXPECT_TRUE(std::is_sorted(e.percents.begin(), e.percents.end())) << c.needle;
      EXPECT_TRUE(e.tasks.front().toLower().contains(c.needle)) << e.tasks.front().toStdString();
      if (cancel) {
        EXPECT_EQ(error, QString::fromLatin1(kCancelled)) << c.needle;
        EXPECT_EQ(o.Picture(), before) << c.needle;
        EXPECT_EQ(o.UndoCount(), 1) << c.needle;
        EXPECT_EQ(o.UndoText(0), "Before") << c.needle;
        // Leaves out the last event and looks at the rest: 100 may only come at the very end, not
        // before the cancel took effect.
        EXPECT_LT(*std::max_element(e.percents.begin(), e.percents.end() - 1), 100) << c.needle;
      } else {
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_NE(o.Picture(), before) << c.needle;
        EXPECT_EQ(o.UndoCount(), 2) << c.needle;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Undo

TEST(EditingUndo, ThirtyOneStepsKeepThirtyAndUndoingAllRestoresTheLoadedPixels) {
  // -1 leaves the object's own budget in place, 0 keeps no step in memory, and the last is room
  // for three pictures of 64 * 48 * 4 = 12288 bytes. The history must behave the same wherever its
  // pixels are kept.
  for (const int64_t budget : {int64_t(-1), int64_t(0), int64_t(3 * 64 * 48 * 4)}) {
    ImageObject o;
    if (budget >= 0) o.SetUndoMemoryBudget(budget);
    o.SetUndoLevels(30);
    o.Loader().LoadDecoded(Textured(64, 48), QString(), kNoUndo);
    // A deep copy, so the reference shares no pixel memory with the object under test.
    const QImage loaded = o.Picture().copy();
    for (int i = 1; i <= 31; ++i) {
      // Multiples of three sharpen, the others change the gamma: step 2 is a gamma of 0.93, step 3
      // a sharpen and step 31 a gamma of 1.1.
      if (i % 3 == 0) o.Filters().ApplySharpen(i, 3, true, QString("Sharpen (%1%)").arg(i));
      else o.Filters().ApplyGamma(i % 2 ? 1.1 : 0.93, QString("Gamma %1").arg(i));
    }
    ASSERT_EQ(o.UndoCount(), 30);
    EXPECT_EQ(o.UndoText(0), "Gamma 31");
    // Index 0 is the newest step, so index n is step 31 - n: 28 is step 3 and 29 is step 2. Index
    // 30 would be step 1, which has gone, and asking for it is an error.
    EXPECT_EQ(o.UndoText(28), "Sharpen (3%)");
    EXPECT_EQ(o.UndoText(29), "Gamma 2") << "the first step fell off";
    EXPECT_FALSE(ErrorOf([&] { o.UndoText(30); }).isEmpty());
    if (budget >= 0) {
      EXPECT_LE(o.UndoMemoryBytes(), budget);
      // With thirty steps and room for three pictures at most, some have to be on disk.
      EXPECT_GT(o.UndoStepsOnDisk(), 0);
    }
    // Thirty undos from step 31 end at the picture that step 1 made, which is built again below
    // from the loaded pixels.
    for (int i = 0; i < 30; ++i) o.UndoLast();
    // What the first step (which fell off) made is what the history goes back to.
    ImageObject again;
    again.Loader().LoadDecoded(loaded, QString());
    again.Filters().ApplyGamma(1.1, "Gamma 1");
    EXPECT_EQ(o.Picture(), again.Picture()) << budget;
  }
  // Within its depth, undoing everything gives the loaded pixels back byte for byte.
  ImageObject o;
  // Room for a single picture, so the way back crosses from memory to disk.
  o.SetUndoMemoryBudget(64 * 48 * 4);
  o.SetUndoLevels(30);
  o.Loader().LoadDecoded(Textured(64, 48), QString(), kNoUndo);
  const QImage loaded = o.Picture().copy();
  for (int i = 0; i < 30; ++i) o.Filters().ApplySharpen(10, 3, true, "Sharpen");
  while (o.UndoCount() > 0) o.UndoLast();
  EXPECT_EQ(o.Picture(), loaded);
  // Turning the history off and on again must leave it working for the next edit.
  o.SetUndoLevels(0);
  o.SetUndoLevels(30);
  o.Filters().ApplyGamma(2, "G");
  EXPECT_EQ(o.UndoCount(), 1);
  o.SetUndoLevels(0);
  EXPECT_EQ(o.UndoCount(), 0) << "levels 0 empties the history";
}

// The pixels of a step that leaves memory are written by a worker: the edit that sends them does
// not wait for the write, and an undo that comes before the write has ended takes them from
// memory.
TEST(EditingUndo, AStepLeavingMemoryIsWrittenByAWorkerAndUndoneFromMemoryMeanwhile) {
  // Holds the writing workers until the edits and undos are done. The hook below uses this and the
  // flags by reference, so they have to outlive it.
  testing_support::Gate release;
  // Atomic because the hook runs on worker threads while the test reads the results on its own.
  std::atomic<int> writes{0};
  std::atomic<bool> onMain{false}, timedOut{false};
  ImageObject::UndoSpillHookForTesting = [&] {
    ++writes;
    if (os::OnMainThread()) onMain = true;
    // The gate opens only after the undos. Had an edit waited for its write, this wait would run
    // out and set the flag; without the limit the test would hang instead of failing.
    if (!release.WaitFor(std::chrono::seconds(20))) timedOut = true;
    return true;
  };
  const int64_t picture = 64 * 48 * 4;
  {
    ImageObject o;
    // Steps 1 and 2 fit. Step 3 pushes out step 1, step 4 pushes out step 2.
    o.SetUndoMemoryBudget(2 * picture);
    o.SetUndoLevels(30);
    o.Loader().LoadDecoded(Textured(64, 48), QString(), kNoUndo);
    const QImage loaded = o.Picture().copy();
    // The third and the fourth step each send the oldest in memory to disk.
    for (int i = 1; i <= 4; ++i) o.Filters().ApplyGamma(i % 2 ? 1.2 : 0.9, QString("Gamma %1").arg(i));
    // A step counts as on disk from the moment it is sent, though its write is still held at the
    // gate.
    EXPECT_EQ(o.UndoStepsOnDisk(), 2);
    EXPECT_LE(o.UndoMemoryBytes(), 2 * picture);
    // Both writes are still held: every step comes back all the same.
    while (o.UndoCount() > 0) o.UndoLast();
    EXPECT_EQ(o.Picture(), loaded);
  }
  release.Open();
  // The order matters: open the gate, let the workers finish, then clear the hook. Clearing it
  // earlier would change the function while a worker may be calling it.
  os::WorkerPool().waitForDone();
  ImageObject::UndoSpillHookForTesting = {};
  // Both writes are counted although their steps had been undone before the gate opened.
  EXPECT_EQ(writes.load(), 2);
  EXPECT_FALSE(onMain.load()) << "the user-interface thread wrote the pixels";
  EXPECT_FALSE(timedOut.load()) << "the edits waited for the writes";
}

// A step whose pixels find no room on disk can still be undone until the next change, which takes
// it out of the history as it would have been had the disk been full when it was sent.
TEST(EditingUndo, AStepThatFindsNoRoomOnDiskLeavesTheHistoryAtTheNextChange) {
  // The volume holds 65536 bytes; one picture here needs 200 * 200 * 4 = 160000.
  TmpfsMount vol("size=64k");
  REQUIRE_TMPFS(vol);
  const QByteArray cache = qgetenv("XDG_CACHE_HOME");
  // Points the cache directory at the small volume before the first step is sent to disk.
  qputenv("XDG_CACHE_HOME", vol.Path().toLocal8Bit());
  const QImage start = Textured(200, 200);  // 160 KB of pixels: more than the volume holds
  ImageObject o;
  // Room for exactly one picture, so the second edit has to send the first step out.
  o.SetUndoMemoryBudget(int64_t(start.sizeInBytes()));
  o.SetUndoLevels(30);
  o.Loader().LoadDecoded(start, QString(), kNoUndo);
  o.Filters().ApplyGamma(1.2, "Gamma 1");
  o.Filters().ApplyGamma(0.9, "Gamma 2");  // sends the first step to disk, where it finds no room
  // The failure is found by a worker at a time of its own, so the test polls for it, with a limit
  // that turns a write that does not fail into a test failure.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (o.UndoStepsOnDisk() > 0 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  EXPECT_EQ(o.UndoStepsOnDisk(), 0) << "the write did not fail";
  ASSERT_EQ(o.UndoCount(), 2) << "a step left before the next change";
  o.Filters().ApplyGamma(1.1, "Gamma 3");
  // Three edits but two steps: the first has left the history, and the second is now the one that
  // goes to disk.
  ASSERT_EQ(o.UndoCount(), 2);
  EXPECT_EQ(o.UndoText(0), "Gamma 3");
  EXPECT_EQ(o.UndoText(1), "Gamma 2");
  // The second step, whose write fails too, is still taken back from memory.
  o.UndoLast();
  o.UndoLast();
  // Two undos take back steps 3 and 2. Step 1 can no longer be undone, so the result is the start
  // with the first gamma applied.
  ImageObject first;
  first.Loader().LoadDecoded(start, QString(), kNoUndo);
  first.Filters().ApplyGamma(1.2, "Gamma 1");
  EXPECT_EQ(o.Picture(), first.Picture());
  // Lets the workers finish before the cache directory changes back under them.
  os::WorkerPool().waitForDone();
  // An unset variable reads as a null byte array, which differs from one set to nothing, so it is
  // removed again rather than left empty.
  if (cache.isNull()) qunsetenv("XDG_CACHE_HOME");
  else qputenv("XDG_CACHE_HOME", cache);
}

// Once a step on disk is the next to undo, a worker reads it back while the user looks: its undo
// finds the picture in memory, and the user-interface thread reads no picture.
TEST(EditingUndo, TheNextStepOnDiskIsReadBackByAWorkerBeforeItsUndo) {
  // Counted by the hook on whichever thread does the reading, hence atomic.
  std::atomic<int> reads{0}, readsOnMain{0};
  ImageObject::UndoReadHookForTesting = [&] {
    ++reads;
    if (os::OnMainThread()) ++readsOnMain;
  };
  const QImage start = Textured(64, 48);
  ImageObject o;
  o.SetUndoMemoryBudget(int64_t(start.sizeInBytes()));
  o.SetUndoLevels(30);
  o.Loader().LoadDecoded(start, QString(), kNoUndo);
  for (int i = 1; i <= 4; ++i) o.Filters().ApplyGamma(i % 2 ? 1.2 : 0.9, QString("Gamma %1").arg(i));
  // The writes must have ended: until then an undo takes the pixels from memory and there would be
  // no read to count.
  os::WorkerPool().waitForDone();
  EXPECT_EQ(o.UndoStepsOnDisk(), 3);
  // Step 4 is undone from memory, and that starts the read of step 3. The wait lets it end, so the
  // next undo finds step 3 ready and starts the read of step 2, and so on: three reads for the
  // three steps on disk.
  while (o.UndoCount() > 0) {
    o.UndoLast();
    os::WorkerPool().waitForDone();  // the user looks at the picture before the next undo
  }
  // The hook refers to the local counters. The last wait in the loop has left no worker running,
  // so it can be cleared here.
  ImageObject::UndoReadHookForTesting = {};
  EXPECT_EQ(o.Picture(), start);
  EXPECT_EQ(reads.load(), 3);
  EXPECT_EQ(readsOnMain.load(), 0) << "an undo read its picture back on the user-interface thread";
}

// An undo that comes before its step is back from disk waits for the worker's read with the
// progress events running on the user-interface thread. Its Cancel keeps the step, and the undo
// that follows takes the pixels of the same read.
TEST(EditingUndo, AnUndoWaitingForItsStepFromDiskRaisesProgressAndCanBeCancelled) {
  testing_support::HeldUndoReads reads;
  const QImage start = Textured(64, 48);
  ImageObject o;
  o.SetUndoMemoryBudget(int64_t(start.sizeInBytes()));
  o.SetUndoLevels(30);
  o.Loader().LoadDecoded(start, QString(), kNoUndo);
  o.Filters().ApplyGamma(1.2, "Gamma 1");
  o.Filters().ApplyGamma(0.9, "Gamma 2");
  // Waits for the write of the first step. It has to come before the undo: afterwards a worker is
  // held at the gate, and this call would not return.
  os::WorkerPool().waitForDone();
  ASSERT_EQ(o.UndoStepsOnDisk(), 1);
  o.UndoLast();  // from memory; the read of the step before it is held at the gate

  struct Event {
    int percent;
    QString task;
    bool onMain;
  };
  std::vector<Event> events;
  // Gets the number of the current event, counting from 1, so a test can act at a chosen point of
  // the wait.
  std::function<bool(int)> cancelAt;
  o.SetProgressHandler([&](int percent, const QString& task, bool& cancel) {
    events.push_back({percent, task, os::OnMainThread()});
    if (cancelAt) cancel = cancelAt(int(events.size()));
  });
  o.SetProgressEvents(true);

  // Cancels at the third event. One more follows, the closing 100, which is why four are expected
  // below.
  cancelAt = [](int n) { return n == 3; };
  try {
    o.UndoLast();
    // Reached only when no error was thrown; without this line a cancel that was ignored would go
    // unnoticed here.
    ADD_FAILURE() << "the cancelled undo went through";
  } catch (const ImagingError& e) {
    EXPECT_EQ(e.Description(), QString(kCancelled));
  }
  EXPECT_EQ(o.UndoCount(), 1) << "the cancel took the step out of the history";
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events.front().percent, 0);
  EXPECT_EQ(events.back().percent, 100);
  for (const Event& e : events) {
    EXPECT_EQ(e.task, "Reading undo data");
    EXPECT_TRUE(e.onMain);
  }

  // Emptied so that the count given to cancelAt starts again from 1.
  events.clear();
  cancelAt = [&](int n) {
    // The read can end only from inside this event, so the undo completes only if it raises events
    // while it waits.
    if (n == 2) reads.Release();  // the read ends while the undo waits
    return false;
  };
  o.UndoLast();
  EXPECT_EQ(o.UndoCount(), 0);
  EXPECT_EQ(o.Picture(), start);
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front().percent, 0);
  EXPECT_EQ(events.back().percent, 100);
  EXPECT_TRUE(std::is_sorted(events.begin(), events.end(),
                             [](const Event& a, const Event& b) { return a.percent < b.percent; }));
  // The cancelled undo left the read running and the second one used its result instead of
  // starting another.
  EXPECT_EQ(reads.Reads(), 1) << "the step was read twice";
}

// The view's reduced copy of a picture goes into its step: an undo, from memory or from disk,
// gives the view the copy it showed before, with no picture to reduce on the user-interface thread.
TEST(EditingUndo, AnUndoGivesBackTheReducedCopyThePictureWasShownWith) {
  const QImage start = Textured(64, 48);
  // A gigabyte keeps the three steps in memory; 0 sends them to disk.
  for (const int64_t budget : {int64_t(1) << 30, int64_t(0)}) {
    ImageObject o;
    // 64x48 becomes 16x12.
    o.SetReducedSizeHandler([](const QSize& picture) { return picture / 4; });
    o.SetUndoMemoryBudget(budget);
    o.SetUndoLevels(30);
    o.Loader().LoadDecoded(start, QString(), kNoUndo);
    std::vector<QImage> shown;
    for (int i = 1; i <= 3; ++i) {
      o.Filters().ApplyGamma(i % 2 ? 1.3 : 0.8, QString("Gamma %1").arg(i));
      // shown[i - 1] is the reduced copy of the picture that step i made.
      shown.push_back(o.MadeReducedCopy());
      ASSERT_EQ(shown.back().size(), QSize(16, 12));
    }
    // Ends the writes first, so that with a budget of 0 the undos below depend on the files and
    // not on pixels still in memory.
    os::WorkerPool().waitForDone();
    EXPECT_EQ(o.UndoStepsOnDisk(), budget == 0 ? 3 : 0);
    // The first undo takes back step 3 and brings up the picture of step 2, which is shown[1]; the
    // second brings up shown[0]. The loaded picture's own copy was not recorded, so the loop stops
    // there.
    for (int i = 1; i >= 0; --i) {
      o.UndoLast();
      const QImage copy = o.MadeReducedCopy();
      EXPECT_FALSE(copy.isNull()) << "budget " << budget << ", step " << i;
      EXPECT_EQ(copy, shown[size_t(i)]) << "budget " << budget << ", step " << i;
    }
    // The undos may have started a read of the next step; it is left to finish before the object
    // goes.
    os::WorkerPool().waitForDone();
  }
}

// The files open on the process's descriptors that have no name left (the undo steps on disk).
int UnlinkedFilesOpen() {
  int n = 0;
  // Each entry is a link named after a descriptor. The System filter is needed because QDir
  // otherwise leaves out links whose target does not exist, and those are the ones counted here.
  for (const QString& fd : QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
    char target[4096];
    // readlink gives a length and writes no terminating zero, so the array below is built from
    // that length. A descriptor that was closed since the listing gives -1 and is skipped.
    const ssize_t size = ::readlink(QFile::encodeName("/proc/self/fd/" + fd).constData(), target, sizeof target);
    // Linux adds this ending to the target when the open file has no name left.
    if (size > 0 && QByteArray(target, int(size)).endsWith(" (deleted)")) ++n;
  }
  return n;
}

// A step's file is closed once the step has gone, however it goes: undone, pushed out of the
// history by newer steps, or with the picture itself. The freeing runs on a worker.
TEST(EditingUndo, AStepsFileIsClosedOnceItsStepHasGone) {
  struct Case {
    const char* how;
    // Takes the owning pointer by reference so that a case can destroy the picture itself.
    std::function<void(std::unique_ptr<ImageObject>&)> go;
  };
  const Case cases[] = {
      {"undone", [](std::unique_ptr<ImageObject>& o) { while (o->UndoCount() > 0) o->UndoLast(); }},
      {"out of the history", [](std::unique_ptr<ImageObject>& o) { o->SetUndoLevels(1); }},
      {"with the picture", [](std::unique_ptr<ImageObject>& o) { o.reset(); }},
  };
  const QImage start = Textured(64, 48);
  for (const Case& c : cases) {
    // Files of the previous case may still be waiting for a worker to close them; counted in the
    // base value, they would spoil the comparison.
    os::WorkerPool().waitForDone();
    const int before = UnlinkedFilesOpen();
    auto o = std::make_unique<ImageObject>();
    o->SetUndoMemoryBudget(0);
    o->SetUndoLevels(30);
    o->Loader().LoadDecoded(start, QString(), kNoUndo);
    for (int i = 1; i <= 3; ++i) o->Filters().ApplyGamma(i % 2 ? 1.2 : 0.9, QString("Gamma %1").arg(i));
    os::WorkerPool().waitForDone();
    ASSERT_EQ(o->UndoStepsOnDisk(), 3) << c.how;
    // One open file for each of the three steps, already without a name while in use.
    EXPECT_EQ(UnlinkedFilesOpen(), before + 3) << c.how;
    c.go(o);
    os::WorkerPool().waitForDone();
    // What should remain differs by case: nothing after undoing, one file after the history was
    // cut to one step, which is still on disk, and nothing when the object has gone and o is null.
    EXPECT_EQ(UnlinkedFilesOpen(), before + (o ? o->UndoStepsOnDisk() : 0)) << c.how;
  }
}

TEST(EditingUndo, CropsComposeFollowUndoAndAreCutAtTheEdge) {
  ImageObject o;
  o.SetUndoLevels(30);
  o.Loader().LoadDecoded(Textured(200, 100), QString());
  EXPECT_EQ(o.SourceCrop(), QRect(0, 0, 200, 100));
  o.Geometry().CropImage(20, 10, 100, 60, "");
  EXPECT_TRUE(o.UndoText(0).toLower().contains("crop"));
  o.Geometry().CropImage(5, 6, 30, 20, "");
  // A crop is given in the coordinates of the current picture, so the offsets add up: 20 + 5 and
  // 10 + 6.
  EXPECT_EQ(o.SourceCrop(), QRect(25, 16, 30, 20));
  EXPECT_EQ(o.Picture(), Textured(200, 100).copy(25, 16, 30, 20));
  o.UndoLast();
  EXPECT_EQ(o.SourceCrop(), QRect(20, 10, 100, 60));
  // One pixel beyond the right and bottom edges: cut at the edge.
  o.Geometry().CropImage(50, 40, 51, 21, "");
  // The picture is 100x60 here, so from (50, 40) only 50x20 are left of the 51x21 asked for. In
  // the source that begins at 20 + 50 and 10 + 40.
  EXPECT_EQ(o.Picture().size(), QSize(50, 20));
  EXPECT_EQ(o.SourceCrop(), QRect(70, 50, 50, 20));
  EXPECT_FALSE(o.EditedBeyondCrops());
}

TEST(EditingUndo, AnEditThatLeftTheHistoryStillCountsAndACropThatLeftItStillCuts) {
  ImageObject o;
  // Room for two steps, so the two crops push the sharpen out.
  o.SetUndoLevels(2);
  o.Loader().LoadDecoded(Textured(200, 100), QString());
  o.Filters().ApplySharpen(5, 3, true, "Sharpen");
  o.Geometry().CropImage(10, 10, 100, 50, "");
  o.Geometry().CropImage(10, 10, 50, 20, "");
  ASSERT_EQ(o.UndoCount(), 2);
  EXPECT_TRUE(o.EditedBeyondCrops()) << "the sharpen left the history but not the picture";

  ImageObject c;
  c.SetUndoLevels(2);
  c.Loader().LoadDecoded(Textured(200, 100), QString());
  c.Geometry().CropImage(10, 10, 150, 80, "");
  c.Geometry().CropImage(10, 10, 100, 50, "");
  c.Geometry().CropImage(10, 10, 50, 20, "");
  // Takes back the third crop. The remaining rectangle is the second inside the first, 10 + 10 in
  // both directions, though the first has no step any more.
  c.UndoLast();
  EXPECT_EQ(c.SourceCrop(), QRect(20, 20, 100, 50)) << "the first crop left the history but still cuts";
  EXPECT_FALSE(c.EditedBeyondCrops());
}

// ---------------------------------------------------------------------------------------------
// The JPEG writer

class EditingFiles : public ::testing::Test {
 protected:
  // A directory for each test, removed with the fixture.
  QTemporaryDir dir;
  QString Path(const QString& name) const { return dir.path() + "/" + name; }
};

// The quantisation tables of a JPEG, as its DQT segments hold them.
QByteArray Tables(const QByteArray& jpeg) {
  QByteArray out;
  // Starts after the two bytes of the start marker and goes from segment to segment: FF, the
  // marker, then a big-endian length of two bytes.
  for (qsizetype i = 2; i + 4 < jpeg.size();) {
    if (uint8_t(jpeg[i]) != 0xFF) break;
    const uint8_t m = uint8_t(jpeg[i + 1]);
    const int len = (uint8_t(jpeg[i + 2]) << 8) | uint8_t(jpeg[i + 3]);
    // The length counts its own two bytes but not the marker. A table segment of length 67 thus
    // has 65 bytes from i + 4 on, and the next one begins 69 bytes further.
    if (m == 0xDB) out += jpeg.mid(i + 4, len - 2);
    // The scan's coded data follows this segment and is not divided into segments with lengths, so
    // the walk has to end here.
    if (m == 0xDA) break;
    i += 2 + len;
  }
  return out;
}

QByteArray IccProfile(const char* space) {
  // A header and an empty tag table.
  QByteArray p(132, '\0');
  // The first four bytes are the profile's size, highest byte first; 132 fits in the last one.
  p[3] = char(132);
  std::memcpy(p.data() + 12, "mntr", 4);
  // Copies four bytes whatever the text, so a short colour space name has to be filled up with a
  // blank, as in "RGB ".
  std::memcpy(p.data() + 16, space, 4);
  std::memcpy(p.data() + 36, "acsp", 4);
  return p;
}

QString ExifTool(const QString& path, const QStringList& tags) {
  QProcess p;
  // -s3 prints the bare values, one to a line, and -n gives numbers in place of words, such as 1
  // for an upright orientation. A tag that the file lacks prints no line.
  QStringList args{"-s3", "-n"};
  for (const QString& t : tags) args << "-" + t;
  p.start("exiftool", args << path);
  p.waitForFinished(20000);
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The ICC profile of a file, as exiftool extracts it.
QByteArray IccOf(const QString& path) {
  QProcess p;
  p.start("exiftool", {"-b", "-ICC_Profile", path});
  p.waitForFinished(20000);
  // Binary, so unlike the text of ExifTool it is not trimmed: a profile may end in bytes that look
  // like blanks.
  return p.readAllStandardOutput();
}

TEST_F(EditingFiles, ASavedJpegHasTheTablesOfItsQualityAndKeepsTheSourcesMetadata) {
  // A source turned by its orientation, with EXIF (and a thumbnail), XMP, a comment and an RGB
  // profile.
  QByteArray src = fixtures::MakeJpeg(64, 48);
  src = fixtures::WithExif(src, [](Exiv2::ExifData& e) {
    e["Exif.Image.Make"] = "Torvane";
    // Orientation 6 is shown turned by a quarter, so the stored 64x48 loads as 48x64.
    e["Exif.Image.Orientation"] = uint16_t(6);
    e["Exif.Photo.PixelXDimension"] = uint32_t(64);
    e["Exif.Photo.PixelYDimension"] = uint32_t(48);
  });
  {
    // Opened from memory: the metadata is changed in a copy that Exiv2 holds, and src gets the
    // result only when it is read back below.
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(src.constData()), long(src.size()));
    image->readMetadata();
    Exiv2::ExifThumb thumb(image->exifData());
    const QByteArray small = fixtures::MakeJpeg(16, 12);
    thumb.setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(small.constData()), long(small.size()));
    image->xmpData()["Xmp.dc.title"] = "Harbour";
    image->xmpData()["Xmp.tiff.Orientation"] = uint16_t(6);
    image->setComment("kept comment");
    image->writeMetadata();
    // After writeMetadata the bytes and their size have changed, so the whole file is read back at
    // its new size.
    Exiv2::BasicIo& io = image->io();
    io.open();
    src = QByteArray(qsizetype(io.size()), 0);
    io.read(reinterpret_cast<Exiv2::byte*>(src.data()), long(src.size()));
    io.close();
  }
  // The prefix has twelve bytes with its zero, then part 1 of 1. The length of 14 is given because
  // a byte array made from the text alone would stop at that zero.
  src = fixtures::InsertSegment(src, 0xE2, QByteArray("ICC_PROFILE\0\x01\x01", 14) + IccProfile("RGB "));
  ASSERT_TRUE(fixtures::WriteBytes(Path("src.jpg"), src));
  // Makes sure the source has a thumbnail; otherwise its absence from the saved file would prove
  // nothing.
  ASSERT_FALSE(ExifTool(Path("src.jpg"), {"ThumbnailLength"}).isEmpty());

  for (const int quality : {75, 40, 100}) {
    ImageObject o;
    o.Loader().LoadFile(Path("src.jpg"));
    ASSERT_EQ(o.Picture().size(), QSize(48, 64));
    o.Geometry().CropImage(0, 0, 40, 60, "");
    o.SetJpegQuality(quality);
    o.SetSaveOptions(0x3FFF);
    Events e;
    Listen(o, e);
    o.Saver().WriteFile(Path("out.jpg"), kFormatJpeg, 0, true);
    EXPECT_EQ(e.percents.front(), 0);
    EXPECT_EQ(e.percents.back(), 100);
    EXPECT_TRUE(e.tasks.front().toLower().contains("writing"));

    const QByteArray out = fixtures::ReadBytes(Path("out.jpg"));
    const std::vector<unsigned char> px(40 * 60 * 3, 90);
    // The tables depend on the quality and not on the pixels, so a flat picture encoded by the
    // library at the same quality serves as the reference.
    EXPECT_EQ(Tables(out), Tables(testing_support::EncodeJpeg(px, 40, 60, TJPF_RGB, TJSAMP_420, quality))) << quality;
    EXPECT_EQ(JpegDamage(out), QString());
    const QString tags = ExifTool(Path("out.jpg"), {"Make", "Orientation", "ExifImageWidth", "ExifImageHeight", "Title",
                                                      "Comment", "ThumbnailLength"});
    // Seven tags are asked for and six lines come back: the thumbnail is not carried over. The
    // orientation is 1 because the pixels were saved upright, and the EXIF size is that of the
    // crop.
    EXPECT_EQ(tags.toStdString(), "Torvane\n1\n40\n60\nHarbour\nkept comment");
    EXPECT_EQ(IccOf(Path("out.jpg")), IccProfile("RGB "));
    // The orientation is stored in XMP as well; a 6 left there would make a viewer that reads it
    // turn the picture once more.
    EXPECT_EQ(ExifTool(Path("out.jpg"), {"XMP-tiff:Orientation"}), "1");
    // As shown: upright, the size of the crop.
    const QImage back = DecodeJpegFile(Path("out.jpg"));
    EXPECT_EQ(back.size(), QSize(40, 60));
  }
}

TEST_F(EditingFiles, AProfileThatIsNotRgbIsLeftOutAndNoOptionsKeepsNothing) {
  // The segment is well formed and differs from the one of the test above only in its colour
  // space.
  QByteArray src = fixtures::InsertSegment(fixtures::MakeJpeg(32, 32), 0xE2, QByteArray("ICC_PROFILE\0\x01\x01", 14) + IccProfile("CMYK"));
  src = fixtures::InsertSegment(src, 0xFE, "a comment");
  ASSERT_TRUE(fixtures::WriteBytes(Path("src.jpg"), src));
  ImageObject o;
  o.Loader().LoadFile(Path("src.jpg"));
  o.Saver().WriteFile(Path("out.jpg"), kFormatJpeg);
  EXPECT_EQ(ExifTool(Path("out.jpg"), {"Comment"}), "a comment");
  EXPECT_TRUE(IccOf(Path("out.jpg")).isEmpty());
  // The second save goes over the first one's file, so the comment that was there has to
  // disappear.
  o.SetSaveOptions(0);
  o.Saver().WriteFile(Path("out.jpg"), kFormatJpeg);
  EXPECT_EQ(ExifTool(Path("out.jpg"), {"Comment"}), "");
}

TEST_F(EditingFiles, ASaveThroughASymbolicLinkWritesTheFileItNames) {
  ASSERT_TRUE(fixtures::WriteBytes(Path("real.jpg"), fixtures::MakeJpeg(32, 32)));
  ASSERT_TRUE(QFile::link(Path("real.jpg"), Path("link.jpg")));
  ImageObject o;
  o.Loader().LoadFile(Path("link.jpg"));
  o.Geometry().CropImage(0, 0, 16, 16, "");
  // Replacing a file by a rename would put a regular file in the link's place, so the link has to
  // be followed first. The checks look at both ends: the link is still a link, and the file behind
  // it is the cropped one.
  o.Saver().WriteFile(Path("link.jpg"), kFormatJpeg);
  EXPECT_TRUE(QFileInfo(Path("link.jpg")).isSymLink());
  EXPECT_EQ(DecodeJpegFile(Path("real.jpg")).size(), QSize(16, 16));
  // Source and target are the same file under two names, so the source has to be read before it is
  // replaced.
  o.Utilities().LosslessCrop(Path("real.jpg"), Path("link.jpg"), 0, 0, 8, 8);
  EXPECT_TRUE(QFileInfo(Path("link.jpg")).isSymLink());
  EXPECT_EQ(DecodeJpegFile(Path("real.jpg")).size(), QSize(8, 8));
}

TEST_F(EditingFiles, AFullDiskLeavesTheOriginalByteForByte) {
  TmpfsMount vol("size=64k");
  REQUIRE_TMPFS(vol);
  const QString path = vol.Path() + "/photo.jpg";
  const QByteArray original = fixtures::MakeJpeg(64, 64, fixtures::Kind::Color420, 50);
  ASSERT_TRUE(fixtures::WriteBytes(path, original));


  ImageObject o;
  // The source path is the small file on the volume, but the pixels are a large textured picture,
  // whose JPEG at quality 100 does not fit in 64 KB.
  o.Loader().LoadDecoded(Textured(600, 600), path);
  o.SetJpegQuality(100);
  EXPECT_FALSE(ErrorOf([&] { o.Saver().WriteFile(path, kFormatJpeg); }).isEmpty());
  EXPECT_EQ(fixtures::ReadBytes(path), original);
  // Hidden files are listed too, so a leftover under a dotted name would be counted.
  EXPECT_EQ(QDir(vol.Path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no staging file left";
}

// ---------------------------------------------------------------------------------------------
// Lossless crop

QByteArray JpegTranCrop(const QString& path, int x, int y, int w, int h) {
  QProcess p;
  // The geometry is WIDTHxHEIGHT+X+Y, and with no output file named the result goes to standard
  // output. If the tool fails, the array is empty, which the caller checks.
  p.start("jpegtran", {"-crop", QString("%1x%2+%3+%4").arg(w).arg(h).arg(x).arg(y), "-copy", "all", path});
  p.waitForFinished(20000);
  return p.readAllStandardOutput();
}

TEST_F(EditingFiles, ALosslessCropDecodesToThePixelsOfJpegtranCrop) {
  struct Case { fixtures::Kind kind; const char* name; };
  const Case kinds[] = {{fixtures::Kind::Color420, "4:2:0"}, {fixtures::Kind::Color444, "4:4:4"},
                        {fixtures::Kind::Progressive, "progressive"}, {fixtures::Kind::Grey, "grey"},
                        {fixtures::Kind::Cmyk, "CMYK"}};
  // Ours, and the rectangle given to jpegtran (which refuses one beyond the picture).
  const std::pair<QRect, QRect> rects[] = {{{64, 48, 320, 240}, {64, 48, 320, 240}},
                                           {{70, 50, 320, 240}, {70, 50, 320, 240}},
                                           {{500, 400, 200, 200}, {500, 400, 140, 80}}};
  // The three rectangles begin on a 16-pixel block corner, off it, and partly outside. Both tools
  // can only cut along blocks, so a start at (70, 50) moves up and left, and the sizes must agree
  // as well. The last one is cut at 640 - 500 = 140 and 480 - 400 = 80.
  for (const Case& k : kinds) {
    ASSERT_TRUE(fixtures::WriteBytes(Path("src.jpg"), fixtures::MakeJpeg(640, 480, k.kind)));
    for (const auto& [r, t] : rects) {
      ImageObject o;
      o.Utilities().LosslessCrop(Path("src.jpg"), Path("out.jpg"), r.x(), r.y(), r.width(), r.height());
      const QByteArray ours = fixtures::ReadBytes(Path("out.jpg"));
      const QByteArray theirs = JpegTranCrop(Path("src.jpg"), t.x(), t.y(), t.width(), t.height());
      ASSERT_FALSE(theirs.isEmpty());
      // The decoded pixels are compared, not the files: the same coefficients may be stored in
      // different bytes.
      const QImage a = DecodeJpeg(ours), b = DecodeJpeg(theirs);
      EXPECT_EQ(a.size(), b.size()) << k.name << " " << r.x();
      EXPECT_TRUE(a == b) << k.name << " at " << r.x() << "," << r.y();
      // Tells that the crop keeps the source's kind of coding.
      EXPECT_EQ(ProbeJpeg(reinterpret_cast<const uint8_t*>(ours.constData()), size_t(ours.size())).progressive,
                k.kind == fixtures::Kind::Progressive);
    }
  }
}

TEST_F(EditingFiles, ALosslessCropCutsThePictureAsShownForEveryOrientation) {
  // Without colour subsampling the blocks are 8x8. The picture's sides and the rectangle are
  // multiples of 8, so the cut falls on block edges from whichever corner an orientation counts.
  const QByteArray plain = fixtures::MakeJpeg(128, 96, fixtures::Kind::Color444);
  for (int orientation = 1; orientation <= 8; ++orientation) {
    const QByteArray src = fixtures::WithExif(plain, [&](Exiv2::ExifData& e) {
      e["Exif.Image.Orientation"] = uint16_t(orientation);
      e["Exif.Photo.PixelXDimension"] = uint32_t(128);
      e["Exif.Photo.PixelYDimension"] = uint32_t(96);
    });
    const QImage shown = DecodeJpeg(src);
    // Given in the picture as shown. It fits both 128x96 and the 96x128 of the orientations that
    // swap the sides.
    const QRect r(16, 8, 48, 40);
    const QByteArray out = LosslessCrop(src, r.x(), r.y(), r.width(), r.height());
    const QImage cut = DecodeJpeg(out);
    ASSERT_EQ(cut.size(), r.size()) << orientation;
    const QImage expected = shown.copy(r);
    int worst = 0;
    for (int y = 0; y < r.height(); ++y)
      for (int x = 0; x < r.width(); ++x) {
        const QRgb p = cut.pixel(x, y), q = expected.pixel(x, y);
        worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
      }
    // A small difference is allowed: turning the coefficients and then decoding does not round
    // exactly as decoding and then turning the pixels.
    EXPECT_LE(worst, 2) << "orientation " << orientation;
    const HeaderInfo h = ProbeJpeg(reinterpret_cast<const uint8_t*>(out.constData()), size_t(out.size()));
    // The crop is stored upright, so a 6 left in its header would turn it a second time.
    EXPECT_EQ(h.orientation, 1) << orientation;
    QTemporaryDir d;
    ASSERT_TRUE(fixtures::WriteBytes(d.path() + "/c.jpg", out));
    EXPECT_EQ(ExifTool(d.path() + "/c.jpg", {"ExifImageWidth", "ExifImageHeight"}), "48\n40") << orientation;
  }
}

TEST_F(EditingFiles, ADamagedOrMissingSourceIsRefusedAndTheTargetLeftAlone) {
  const QByteArray good = fixtures::MakeJpeg(320, 240);
  const QByteArray target = fixtures::MakeJpeg(64, 64);
  struct Case { const char* what; QByteArray source; bool write; };
  const Case cases[] = {{"cut short", good.left(good.size() / 2), true},
                        {"damaged", testing_support::DamageScanData(good), true},
                        {"gone", QByteArray(), false}};
  for (const Case& c : cases) {
    // Removes the source of the previous case; in the last one nothing is written in its place.
    QFile::remove(Path("src.jpg"));
    if (c.write) {
      ASSERT_TRUE(fixtures::WriteBytes(Path("src.jpg"), c.source));
    }
    ASSERT_TRUE(fixtures::WriteBytes(Path("target.jpg"), target));
    ImageObject o;
    EXPECT_FALSE(ErrorOf([&] { o.Utilities().LosslessCrop(Path("src.jpg"), Path("target.jpg"), 0, 0, 64, 64); }).isEmpty())
        << c.what;
    EXPECT_EQ(fixtures::ReadBytes(Path("target.jpg")), target) << c.what;
  }
}

TEST_F(EditingFiles, TheObjectTellsWhenItsSourceWasReplaced) {
  ASSERT_TRUE(fixtures::WriteBytes(Path("a.jpg"), fixtures::MakeJpeg(32, 32)));
  ImageObject o;
  o.Loader().LoadFile(Path("a.jpg"));
  EXPECT_FALSE(o.SourceChangedOnDisk());
  // Same name and same pixel size, but another file: the object must notice the replacement.
  WriteFileAtomically(Path("a.jpg"), fixtures::MakeJpeg(32, 32, fixtures::Kind::Grey));
  EXPECT_TRUE(o.SourceChangedOnDisk());
  // A new load takes the identity of the file as it is now.
  o.Loader().LoadFile(Path("a.jpg"));
  EXPECT_FALSE(o.SourceChangedOnDisk());
  QFile::remove(Path("a.jpg"));
  // A source that has gone counts as changed.
  EXPECT_TRUE(o.SourceChangedOnDisk());
}

}  // namespace

namespace {

TEST_F(EditingFiles, APictureDecodedElsewhereKeepsTheIdentityItsDecoderFound) {
  ASSERT_TRUE(fixtures::WriteBytes(Path("a.jpg"), fixtures::MakeJpeg(32, 32)));
  // Taken before the decode read the file; the file is replaced before the picture is loaded.
  const SourceStamp before = SourceStamp::Of(Path("a.jpg"));
  const QImage picture = DecodeJpegFile(Path("a.jpg"));
  WriteFileAtomically(Path("a.jpg"), fixtures::MakeJpeg(32, 32, fixtures::Kind::Grey));
  ImageObject o;
  o.Loader().LoadDecoded(picture, Path("a.jpg"), kNoUndo, &before);
  EXPECT_TRUE(o.SourceChangedOnDisk()) << "the picture is of the file as it was";
  // Without an identity, it is taken at the load.
  o.Loader().LoadDecoded(picture, Path("a.jpg"), kNoUndo);
  EXPECT_FALSE(o.SourceChangedOnDisk());
  // A file that cannot be found gives a stamp marked as not known, rather than an error.
  EXPECT_FALSE(SourceStamp::Of(Path("gone.jpg")).known);
}

// A picture with a red left half and a blue right half.
QImage Halves(int w, int h) {
  // For an odd width the division rounds down and the blue half is one column wider.
  QImage p(w, h, QImage::Format_RGB32);
  p.fill(qRgb(0, 0, 255));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w / 2; ++x) p.setPixel(x, y, qRgb(255, 0, 0));
  return p;
}

void ExpectColour(QRgb got, QRgb want, const char* what) {
  // Parking gives the pixels back close to what they were, not exactly, so colours are compared
  // with a tolerance of 8 levels.
  EXPECT_NEAR(qRed(got), qRed(want), 8) << what;
  EXPECT_NEAR(qGreen(got), qGreen(want), 8) << what;
  EXPECT_NEAR(qBlue(got), qBlue(want), 8) << what;
}

TEST(ParkedPicture, KeepsEverythingButThePixelsAndGivesThemBackWhenUsed) {
  ImageObject o;
  o.Park();  // nothing to park
  EXPECT_TRUE(o.IsEmpty());
  EXPECT_FALSE(o.IsParked());
  // The path names no file: the picture comes decoded, and only the name in the path is used
  // below.
  o.Loader().LoadDecoded(Halves(96, 64), QStringLiteral("/photos/h.jpg"), kNoUndo);
  o.Park();
  ASSERT_TRUE(o.IsParked());
  EXPECT_FALSE(o.IsEmpty());
  // The size and the file name are answered while the pixels are packed away. A query that
  // unpacked them would undo the saving for a picture that is merely listed.
  EXPECT_EQ(o.PictureSize(), QSize(96, 64));
  EXPECT_EQ(o.ImageInfo().ImageWidth(), 96);
  EXPECT_EQ(o.ImageInfo().ImageHeight(), 64);
  EXPECT_EQ(o.ImageInfo().SourceFileName(), "h.jpg");
  EXPECT_TRUE(o.IsParked()) << "asking the size brings no pixels back";

  // Any use of the pixels brings them back, close to what they were.
  const ColorObject left = o.ImageInfo().GetPixel(10, 30);
  EXPECT_FALSE(o.IsParked());
  EXPECT_NEAR(left.Red, 255, 8);
  EXPECT_NEAR(left.Blue, 0, 8);
  // Column 80 is well inside the blue half, which begins at 48, so blurring at the border does not
  // reach it.
  ExpectColour(o.Picture().pixel(80, 30), qRgb(0, 0, 255), "right half");
}

TEST(ParkedPicture, LoadedPackedItStartsParkedAndShowsExactlyTheUnpackedPicture) {
  const PackedPicture packed = PackedPicture::Pack(Halves(96, 64));
  ASSERT_FALSE(packed.IsEmpty());
  ImageObject o;
  // Another picture is loaded first, to see that the packed one replaces its size and name
  // completely.
  o.Loader().LoadDecoded(Halves(20, 10), QString(), kNoUndo);
  o.Loader().LoadPacked(packed, QStringLiteral("/photos/p.jpg"), kNoUndo);
  ASSERT_TRUE(o.IsParked());
  EXPECT_FALSE(o.IsEmpty());
  EXPECT_EQ(o.PictureSize(), QSize(96, 64));
  EXPECT_EQ(o.ImageInfo().ImageWidth(), 96);
  EXPECT_EQ(o.ImageInfo().SourceFileName(), "p.jpg");
  EXPECT_EQ(o.UndoCount(), 0);
  EXPECT_TRUE(o.IsParked()) << "asking the size brings no pixels back";
  // Its pixels are those the packing gives back, exactly as for a picture parked after loading.
  EXPECT_TRUE(o.Picture() == packed.Unpack());
  EXPECT_FALSE(o.IsParked());
  // An edit of the unpacked picture works as on any other; nothing packed is a load of nothing.
  o.Geometry().RotateImage(90, nullptr, false, QString::fromLatin1(kNoUndo));
  EXPECT_EQ(o.PictureSize(), QSize(64, 96));
  // The refused load must leave the turned picture in place, as the size after it shows.
  EXPECT_THROW(o.Loader().LoadPacked(PackedPicture(), QString(), kNoUndo), ImagingError);
  EXPECT_EQ(o.PictureSize(), QSize(64, 96));
}

TEST(ParkedPicture, TurnedAndCopiedItStaysParkedAndShowsTheTurn) {
  ImageObject o;
  o.Loader().LoadDecoded(Halves(96, 64), QString(), kNoUndo);
  o.Park();
  // The turn is taken on without unpacking: the object is still parked, yet reports the sides
  // swapped.
  o.Geometry().RotateImage(90, nullptr, false, QString::fromLatin1(kNoUndo));
  EXPECT_TRUE(o.IsParked());
  EXPECT_EQ(o.PictureSize(), QSize(64, 96));

  ImageObject copy;
  // Copying a parked picture unpacks neither of the two.
  copy.Loader().LoadFromImage(o, 0, QString::fromLatin1(kNoUndo));
  EXPECT_TRUE(o.IsParked());
  EXPECT_TRUE(copy.IsParked());
  for (ImageObject* p : {&o, &copy}) {
    // Asking for the pixels unpacks them, and here the turn made while parked has to show.
    const QImage shown = p->Picture();
    ASSERT_EQ(shown.size(), QSize(64, 96));
    // A quarter turn clockwise: the red left half is the top.
    ExpectColour(shown.pixel(32, 10), qRgb(255, 0, 0), "top");
    // The left half, columns 0 to 47, has become rows 0 to 47. Rows 10 and 86 lie far from that
    // border.
    ExpectColour(shown.pixel(32, 86), qRgb(0, 0, 255), "bottom");
  }
  // An edit of a parked picture works on its pixels and keeps them.
  o.Park();
  // Unlike the turn, a crop needs the pixels, so the object is no longer parked afterwards. The
  // upper 48 rows are the red half.
  o.Geometry().CropImage(0, 0, 64, 48, QString::fromLatin1(kNoUndo));
  EXPECT_FALSE(o.IsParked());
  EXPECT_EQ(o.PictureSize(), QSize(64, 48));
  ExpectColour(o.Picture().pixel(32, 40), qRgb(255, 0, 0), "kept half");
}

}  // namespace
