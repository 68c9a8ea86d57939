// The publish window on a real desktop, over a folder of photos: with "Create Web Pages"
// unticked and ticked. The web-page controls take their place in the settings frame only while
// the box is ticked, and the list shows every photo. Screenshots go to LUMORA_TEST_SHOTS.
#include <QCheckBox>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "X11Session.h"
#include "platform/ImagingFixtures.h"
#include "platform/grid/SGGrid.h"
#include "platform/ui/ColorPicker.h"
#include "publish/frmPublish.h"
#include "shell/modGlobals.h"
#include "support/Fakes.h"

using namespace x11_testing;

TEST(PublishDesktop, TheWindowWithAndWithoutTheWebPageControls) {
  testing_support::Sandbox sb;
  testing_support::FakeMainWindow main;
  QTemporaryDir tmp;
  // The sample album when one is named, else a few photos made here.
  QString album = qEnvironmentVariable("LUMORA_SAMPLE_ALBUM");
  if (album.isEmpty() || !QDir(album).exists()) {
    album = tmp.path();
    for (int i = 0; i < 6; ++i)
      ASSERT_TRUE(fixtures::WriteBytes(album + QStringLiteral("/photo %1.jpg").arg(i + 1),
                                       fixtures::MakeJpeg(640 + 160 * (i % 3), 480, fixtures::Kind::Color420)));
  }
  CurrentDirectory = album + "/";
  SelectedFiles = {SelectedFile{}};
  for (const QString& n : QDir(album).entryList({"*.jpg", "*.JPG"}, QDir::Files, QDir::Name))
    SelectedFiles.push_back(SelectedFile{n, int16_t(SelectedFiles.size())});
  frmPublish::Entry();
  frmPublish* f = frmPublish::Form();
  ASSERT_NE(f, nullptr);
  f->showNormal();
  f->resize(1000, 720);
  ASSERT_TRUE(WaitForFramed(f));
  EXPECT_EQ(f->sggPublish->RowCount(), int(SelectedFiles.size()) - 1);
  EXPECT_FALSE(f->cpkText->isVisible());
  SaveShot(GrabScreen(), "publish-window");
  f->chkCreateWebPages->setChecked(true);
  EXPECT_TRUE(QTest::qWaitFor([&] { return f->cpkText->isVisible(); }, kPatienceMs));
  const QRect picker(f->cpkBackground->mapToGlobal(QPoint(0, 0)), f->cpkBackground->size());
  QImage shot;
  EXPECT_TRUE(WaitForScreen([&](const QImage& s) { return CountNear(s, picker.adjusted(4, 4, -4, -4), Qt::white, 8) > 0; },
                            kPatienceMs, &shot))
      << "the white background colour shows";
  SaveShot(shot, "publish-window-web-pages");
  frmPublish::Unload();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  SelectedFiles.clear();
}
