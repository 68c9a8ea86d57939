// The memory a window is painted into, put in place before the window is first shown: it is the
// store of the window's size that its first paint then uses, put in place piece by piece without
// a byte of it changed; a window already shown has its store in use and nothing is done to it.
#include <gtest/gtest.h>

#include <QBackingStore>
#include <QByteArray>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <functional>

#include "platform/ui/PaintMemory.h"
#include "support/Patience.h"

namespace {

const QImage* StoreImage(QWidget& w) {
  QBackingStore* store = w.backingStore();
  QPaintDevice* device = store ? store->paintDevice() : nullptr;
  return device && device->devType() == QInternal::Image ? static_cast<const QImage*>(device) : nullptr;
}

TEST(PaintMemory, TheStorePutInPlaceIsTheOneTheFirstPaintUsesAndKeepsItsBytes) {
  QWidget w;
  w.resize(640, 480);
  ui::PaintMemory memory(&w);
  const QImage* image = StoreImage(w);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->size(), w.size() * w.devicePixelRatio());
  const uchar* bits = image->constBits();
  const QByteArray before(reinterpret_cast<const char*>(bits), qsizetype(image->sizeInBytes()));
  const qsizetype piece = 64 * 1024;
  qsizetype left = memory.Left();
  EXPECT_GT(left, image->sizeInBytes() - 2 * 4096);
  int pieces = 0;
  while (memory.Prepare(piece)) {
    EXPECT_EQ(memory.Left(), left - piece) << "a piece at a time";
    left = memory.Left();
    ++pieces;
  }
  EXPECT_EQ(memory.Left(), 0);
  EXPECT_GT(pieces, 10);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(image->constBits()), qsizetype(image->sizeInBytes())), before);

  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  w.repaint();
  const QImage* painted = StoreImage(w);
  ASSERT_NE(painted, nullptr);
  EXPECT_EQ(painted->constBits(), bits) << "the first paint made a store of its own";
}

// A window shown already has its store in use; one to be shown maximised or minimised gets its
// size from the window system. Nothing is made or put in place for them.
TEST(PaintMemory, AWindowShownAlreadyOrNotAtItsOwnSizeHasNothingPutInPlace) {
  struct Case {
    const char* name;
    std::function<void(QWidget&)> set;
  };
  const Case cases[] = {
      {"shown", [](QWidget& w) {
         w.show();
         ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
       }},
      {"maximised", [](QWidget& w) { w.setWindowState(Qt::WindowMaximized); }},
      {"minimised", [](QWidget& w) { w.setWindowState(Qt::WindowMinimized); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget w;
    w.resize(320, 200);
    c.set(w);
    ui::PaintMemory memory(&w);
    EXPECT_EQ(memory.Left(), 0);
    EXPECT_FALSE(memory.Prepare(4096));
  }
}

// Shown between two pieces, the window's store is in use: nothing more is put in place.
TEST(PaintMemory, AWindowShownMeanwhileHasNoMorePutInPlace) {
  QWidget w;
  w.resize(640, 480);
  ui::PaintMemory memory(&w);
  ASSERT_TRUE(memory.Prepare(4096));
  w.show();
  EXPECT_FALSE(memory.Prepare(4096));
  EXPECT_EQ(memory.Left(), 0);
}

}  // namespace
