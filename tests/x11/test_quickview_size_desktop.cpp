// The quick view's size on a real desktop: the window manager frames and sizes the window as it
// first shows it, and none of that is a size the user chose, so "Quick View" keeps the size it
// had (or none); a resize the user makes with the window manager's frame is written.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <turbojpeg.h>

#include "Fakes.h"
#include "JpegFixtures.h"
#include "RealInput.h"
#include "X11Session.h"
#include "platform/imaging/ImageView.h"
#include "platform/ui/Twips.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "viewedit/frmQuickView.h"

using namespace x11_testing;

namespace {

struct SizeCase {
  const char* name;
  double left, top, width, height;  // stored in "Quick View", in twips; -1 for none
};
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

const SizeCase kSizeCases[] = {
    {"NothingStored", -1, -1, -1, -1},
    // Sizes of no whole number of pixels, which a size written from the window would round.
    {"PlaceAndSizeStored", 3000, 2400, 6007, 4508},
    // Beyond the screen's width: the window comes to the corner, its size kept.
    {"LeftBeyondTheScreen", 30000, 2400, 6007, 4508},
};

class QuickViewSize : public ::testing::TestWithParam<SizeCase> {
 protected:
  void SetUp() override {
    CurrentDirectory = dir_.path() + "/";
    path_ = CurrentDirectory + "quick.jpg";
    std::vector<unsigned char> px(size_t(800) * 600 * 3, 150);
    ASSERT_TRUE(testing_support::WriteFile(path_, testing_support::EncodeJpeg(px, 800, 600, TJPF_RGB, TJSAMP_444, 90)));
    caller_.resize(300, 200);
    caller_.show();
    ASSERT_TRUE(WaitForFramed(&caller_));
  }
  static double Stored(const char* name) { return modRegistry::GetLong("Quick View", name, -1); }

  testing_support::Sandbox sandbox_;
  QTemporaryDir dir_;
  QString path_;
  QWidget caller_;
};

TEST_P(QuickViewSize, TheWindowManagersFramingWritesNoSizeAndTheUsersResizeDoes) {
  const SizeCase& c = GetParam();
  const std::pair<const char*, double> stored[] = {
      {"Left", c.left}, {"Top", c.top}, {"Width", c.width}, {"Height", c.height}};
  for (const auto& [name, value] : stored)
    if (value != -1) modRegistry::SetRegistry("Quick View", name, value);

  bool looked = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    frmQuickView* f = frmQuickView::Form();
    if (!f || !f->isVisible()) return;
    poll.stop();
    looked = true;
    // However this look ends, the window closes, and the modal call returns.
    struct Closer {
      frmQuickView* f;
      ~Closer() {
        if (frmQuickView::Form() == f && f->isVisible()) f->close();
      }
    } closer{f};
    // Framed, still and active: everything the window manager does as it first shows the window
    // has been done.
    ASSERT_TRUE(WaitForFramed(f));
    ASSERT_TRUE(QTest::qWaitFor([f] { return f->isActiveWindow(); }, kPatienceMs));
    ASSERT_TRUE(WaitForFramed(f));
    EXPECT_EQ(Stored("Width"), c.width) << "framed at " << f->frameGeometry().width() << "x"
                                        << f->frameGeometry().height();
    EXPECT_EQ(Stored("Height"), c.height);

    // The user makes the window larger, through the window manager.
    const QRect before = f->frameGeometry();
    AskWindowManagerToResize(f, f->size() + QSize(80, 60));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->frameGeometry().size() != before.size(); }, kPatienceMs))
        << "the window manager did not resize the window";
    ASSERT_TRUE(WaitForFramed(f));
    EXPECT_GT(f->frameGeometry().width(), before.width());
    EXPECT_NEAR(Stored("Width"), ui::PixelsToTwipsX(f->frameGeometry().width()), ui::TwipsPerPixelX());
    EXPECT_NEAR(Stored("Height"), ui::PixelsToTwipsY(f->frameGeometry().height()), ui::TwipsPerPixelY());
    ClickAt(CentreOf(f->imgXQuickView));
  });
  poll.start(0);
  frmQuickView::Entry(path_, &caller_);
  poll.stop();
  EXPECT_TRUE(looked) << "the quick view never showed";
  EXPECT_EQ(frmQuickView::Form(), nullptr);
  EXPECT_TRUE(sandbox_.errors.reports.isEmpty()) << sandbox_.errors.reports.join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Desktop, QuickViewSize, ::testing::ValuesIn(kSizeCases),
                         [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

}  // namespace
