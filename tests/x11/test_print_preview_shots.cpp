// The print window on a real desktop previewing a folder of photos with their file names: the
// pages in view are drawn at opening, each picture in its cell with its name below it. The
// screenshot goes to LUMORA_TEST_SHOTS.
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "X11Session.h"
#include "maskedit/test_control_support.h"
#include "platform/ImagingFixtures.h"
#include "platform/print/VSPrinter.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/StatusBar.h"
#include "printing/frmPrintImages.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "support/Fakes.h"

using namespace x11_testing;

namespace {

TEST(PrintPreviewDesktop, TheSampleAlbumPreviewedWithFileNames) {
  testing_support::Sandbox sb;
  velmira_test::ComponentRegistry components;
  ASSERT_EQ(velmira_test::ComponentRegistry::Register(velmira_test::LibraryPath()), component::S_OK);
  ASSERT_TRUE(WaitForWindowManager(kPatienceMs));
  QTemporaryDir cups;
  qputenv("CUPS_SERVER", QFile::encodeName(cups.path() + "/no-server.sock"));
  testing_support::FakeMainWindow main;
  QTemporaryDir tmp;
  // The sample album when one is named, else a few photos made here.
  QString album = qEnvironmentVariable("LUMORA_SAMPLE_ALBUM");
  if (album.isEmpty() || !QDir(album).exists()) {
    album = tmp.path();
    for (int i = 0; i < 4; ++i)
      ASSERT_TRUE(fixtures::WriteBytes(album + QStringLiteral("/photo %1.jpg").arg(i + 1),
                                       fixtures::MakeJpeg(640 + 160 * (i % 3), 480, fixtures::Kind::Color420)));
  }
  CurrentDirectory = album + "/";
  SelectedFiles = {SelectedFile{}};
  for (const QString& n : QDir(album).entryList({"*.jpg", "*.JPG"}, QDir::Files, QDir::Name))
    SelectedFiles.push_back(SelectedFile{n, int16_t(SelectedFiles.size())});
  modRegistry::SetRegistry("Print Images", "Show Filename", 1);

  frmPrintImages::Entry();
  frmPrintImages* f = frmPrintImages::Form();
  ASSERT_NE(f, nullptr);
  f->showNormal();
  f->resize(1100, 800);
  ASSERT_TRUE(WaitForFramed(f));
  EXPECT_EQ(f->chkShowFilename->Value(), 1);
  EXPECT_EQ(f->staStatus->Panel("Status")->Text(), "Template complete  ");
  EXPECT_GT(f->vspPreview->PageCount(), 0);
  EXPECT_EQ(f->lblPagesGenerated->text(), "Page(s) Generated: " + QString::number(f->vspPreview->PageCount()));
  // The count is shown whole, also when it grows to four digits, and stays clear of the Preview button.
  const QFontMetrics fm(f->lblPagesGenerated->font());
  EXPECT_LE(fm.horizontalAdvance("Page(s) Generated: 1000"), f->lblPagesGenerated->width());
  EXPECT_LE(f->lblPagesGenerated->geometry().right(), f->cmdPreview->geometry().left());
  // The page in view holds pictures and names: much of it is neither white paper nor grey pane.
  const QRect pane(f->vspPreview->mapToGlobal(QPoint(0, 0)), f->vspPreview->size());
  QImage shot;
  EXPECT_TRUE(WaitForScreen([&](const QImage& s) { return CountDark(s, pane.adjusted(4, 4, -4, -4)) > 200; }, kPatienceMs, &shot))
      << "no picture or name drawn";
  SaveShot(shot, "print-preview-file-names");
  EXPECT_TRUE(sb.errors.reports.isEmpty()) << sb.errors.reports.join("\n").toStdString();
  frmPrintImages::Unload();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  SelectedFiles.clear();
}

}  // namespace
