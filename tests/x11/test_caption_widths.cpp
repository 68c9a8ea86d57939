// The captions of the EXIF list window and of the print window on a real desktop at the default
// font: every check box, label, button and frame title is as wide as its text needs, and the
// screenshot shows no caption cut at its box's right edge. The screenshots go to LUMORA_TEST_SHOTS.
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "X11Session.h"
#include "exiflist/frmList.h"
#include "maskedit/test_control_support.h"
#include "platform/ImagingFixtures.h"
#include "printing/frmPrintImages.h"
#include "shell/modGlobals.h"
#include "support/Fakes.h"

using namespace x11_testing;

namespace {

struct Caption {
  QString text;
  QWidget* widget;
  QRect box;  // where the caption may be drawn, in the widget's coordinates
  int needed;  // the width its text needs there
};

// Every caption inside `frame`, the frame's own title among them.
std::vector<Caption> CaptionsIn(QGroupBox* frame) {
  std::vector<Caption> out;
  {
    QStyleOptionGroupBox opt;
    opt.initFrom(frame);
    opt.text = frame->title();
    opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    const QRect label = frame->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, frame);
    out.push_back({frame->title(), frame, QRect(label.left(), label.top(), frame->width() - label.left(), label.height()),
                   frame->fontMetrics().horizontalAdvance(frame->title())});
  }
  for (QWidget* w : frame->findChildren<QWidget*>()) {
    if (!w->isVisible()) continue;
    if (auto* b = qobject_cast<QPushButton*>(w)) {
      const int margin = w->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, w) +
                         2 * w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w);
      out.push_back({b->text(), w, w->rect(), b->fontMetrics().horizontalAdvance(b->text()) + margin});
    } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
      out.push_back({c->text(), w, w->rect(), c->sizeHint().width()});
    } else if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty() && !l->wordWrap()) {
      out.push_back({l->text(), w, w->rect(), l->sizeHint().width()});
    }
  }
  return out;
}

// Checks the captions of `frame` against their boxes, and against the screen: a caption cut at
// its box's right edge leaves dark text pixels in the box's last column.
void ExpectWhole(QGroupBox* frame, const QString& shotName, size_t atLeast) {
  const std::vector<Caption> captions = CaptionsIn(frame);
  EXPECT_GE(captions.size(), atLeast);
  // The screen is read once it shows the frame as the window paints it. A single read at any
  // moment may catch a part of it still under a window the window manager has yet to take away,
  // or uncovered after the window last painted: on a loaded machine the window manager takes
  // its turn late, and the window repaints that part only in a later pass of events.
  const QImage painted = frame->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRect onScreen(frame->mapToGlobal(QPoint(0, 0)), frame->size());
  QImage shot;
  const bool shown = WaitForScreen([&](const QImage& screen) { return screen.copy(onScreen) == painted; }, kPatienceMs, &shot);
  SaveShot(shot, shotName);
  EXPECT_TRUE(shown) << "the screen never showed the frame as the window paints it";
  for (const Caption& c : captions) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_LE(c.needed, c.box.width());
    // Still inside the frame, so that the frame does not cut it either.
    const QRect inFrame(c.widget->mapTo(frame->window(), c.box.topLeft()), c.box.size());
    const QRect frameRect(frame->mapTo(frame->window(), QPoint(0, 0)), frame->size());
    EXPECT_LE(inFrame.right(), frameRect.right());
    const QPoint edge = c.widget->mapToGlobal(QPoint(c.box.right(), c.box.top()));
    EXPECT_EQ(CountDark(shot, QRect(edge, QSize(1, c.box.height()))), 0);
  }
}

class CaptionWidths : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(velmira_test::ComponentRegistry::Register(velmira_test::LibraryPath()), component::S_OK);
    qputenv("CUPS_SERVER", QFile::encodeName(cups.path() + "/no-server.sock"));
    CurrentDirectory = album.path() + "/";
    SelectedFiles = {SelectedFile{}};
    for (int i = 0; i < 2; ++i) {
      const QString name = QStringLiteral("photo %1.jpg").arg(i + 1);
      ASSERT_TRUE(fixtures::WriteBytes(album.path() + "/" + name, fixtures::MakeJpeg(64, 48)));
      SelectedFiles.push_back(SelectedFile{name, int16_t(i + 1)});
    }
  }
  void TearDown() override {
    frmList::Unload();
    frmPrintImages::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SelectedFiles.clear();
  }
  testing_support::Sandbox sb;
  velmira_test::ComponentRegistry components;
  testing_support::FakeMainWindow main;
  QTemporaryDir cups;
  QTemporaryDir album;
};

// Opens a tool window on the desktop and gives its settings frame once it is shown and active.
template <class Window>
QGroupBox* OpenShown() {
  Window::Entry();
  Window* f = Window::Form();
  // Settled where the window manager put it, so that the captions are where they are drawn.
  if (!f || !WaitForFramed(f) || !QTest::qWaitFor([&] { return f->bActivated; }, kPatienceMs))
    return nullptr;
  return f->famSettings;
}

TEST_F(CaptionWidths, TheListWindowsColumnSwitchesShowWhole) {
  QGroupBox* frame = OpenShown<frmList>();
  ASSERT_NE(frame, nullptr);
  // The sixteen switches, the Preview button and the frame's title.
  ExpectWhole(frame, "list-window-captions", 18);
  EXPECT_TRUE(sb.errors.reports.isEmpty()) << sb.errors.reports.join("\n").toStdString();
}

TEST_F(CaptionWidths, ThePrintWindowsSettingsShowWhole) {
  QGroupBox* frame = OpenShown<frmPrintImages>();
  ASSERT_NE(frame, nullptr);
  // Six switches, seven labels, the Preview button and the frame's title.
  ExpectWhole(frame, "print-window-captions", 15);
  EXPECT_TRUE(sb.errors.reports.isEmpty()) << sb.errors.reports.join("\n").toStdString();
}

}  // namespace
