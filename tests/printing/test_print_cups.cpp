// The print window on real printer queues of a CUPS scheduler started by the test.

#include <gtest/gtest.h>

#include <QPrinter>
#include <QPrinterInfo>

#include "CupsServer.h"
#include "PrintWindowFixture.h"
#include "platform/error/RuntimeError.h"
#include "platform/print/VSPrinter.h"
#include "platform/ui/StatusBar.h"

using namespace print_test;

namespace {

TEST_F(PrintWindowTest, QueuesAreListedSelectedRemovedAndMadeDefault) {
  CupsServer cups;
  if (!cups.Available()) GTEST_SKIP() << cups.Why().toStdString();
  ASSERT_TRUE(cups.AddQueue("alpha"));
  ASSERT_TRUE(cups.AddQueue("beta"));
  const QStringList names = QPrinterInfo::availablePrinterNames();
  EXPECT_TRUE(names.contains("alpha")) << names.join(",").toStdString();
  EXPECT_TRUE(names.contains("beta"));

  // A stored queue is selected; the panel names it.
  Store("Device", "alpha");
  Store("Orientation", "1");
  frmPrintImages* f = Open();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->vspPreview->DeviceName(), QString("alpha"));
  EXPECT_FALSE(f->vspPreview->PrintsToFile());
  EXPECT_EQ(f->vspPreview->MakePrinter()->printerName(), QString("alpha"));
  EXPECT_EQ(f->staStatus->Panel("Printer")->Text(), QString("alpha  "));
  EXPECT_EQ(f->vspPreview->PageOrientation(), 1);
  f->close();

  // A stopped queue (its device unplugged) still exists and stays selected.
  ASSERT_TRUE(cups.Admin({"-p", "alpha", "-v", "usb://Nobody/Unplugged"}));
  frmPrintImages::Entry();
  EXPECT_EQ(f->vspPreview->DeviceName(), QString("alpha"));
  f->close();

  // The queue removed, with beta the system's default: the window opens on the default queue and
  // stores what the control reports in place of the stored values.
  ASSERT_TRUE(cups.RemoveQueue("alpha"));
  ASSERT_TRUE(cups.MakeDefault("beta"));
  frmPrintImages::Entry();
  EXPECT_EQ(f->vspPreview->DeviceName(), QString("beta"));
  EXPECT_EQ(Stored("Device"), QString("beta"));
  EXPECT_EQ(Stored("Orientation"), QString("1")) << "the control kept its orientation from the first opening";
  EXPECT_TRUE(sb.errors.reports.isEmpty()) << sb.errors.reports.join("\n").toStdString();
  EXPECT_TRUE(sb.ui.messages.empty());

  // A name the scheduler does not list is refused.
  print::VSPrinter v;
  EXPECT_EQ(v.DeviceName(), QString("beta"));
  EXPECT_THROW(v.SetDeviceName("alpha"), RuntimeError);
  EXPECT_EQ(v.DeviceName(), QString("beta"));
}

}  // namespace
