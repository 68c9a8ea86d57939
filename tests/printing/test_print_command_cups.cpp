// The Print command on a real queue of a CUPS scheduler started by the test: one job per page with
// the copies the dialog chose, and a queue that is gone when the pages go out.
//
// The queue is a raw one whose device discards the output; the scheduler keeps each job's
// document in its spool, where the test reads the page that job carried. (The CUPS-PDF backend
// writes into a folder fixed by the system's own configuration, which a test does not touch.)

#include <gtest/gtest.h>

#include <QPrinter>
#include <QPrinterInfo>
#include <cups/cups.h>

#include "CupsServer.h"
#include "PrintCommandFixture.h"

using namespace print_test;

namespace {

std::vector<int> JobsOf(const char* queue) {
  cups_job_t* jobs = nullptr;
  const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue, 0, CUPS_WHICHJOBS_ALL);
  std::vector<int> ids;
  for (int i = 0; i < n; ++i) ids.push_back(jobs[i].id);
  cupsFreeJobs(n, jobs);
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Reads one attribute of a job as the scheduler holds it; `read` is called only when it is there.
template <typename Read>
void ReadJobAttribute(int job, const char* name, Read read) {
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  const QByteArray uri = "ipp://localhost/jobs/" + QByteArray::number(job);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  if (ipp_attribute_t* a = ippFindAttribute(response, name, IPP_TAG_ZERO)) read(a);
  ippDelete(response);
}

// An integer or enum attribute of a job; -1 when it has none.
int JobInteger(int job, const char* name) {
  int value = -1;
  ReadJobAttribute(job, name, [&](ipp_attribute_t* a) { value = ippGetInteger(a, 0); });
  return value;
}

QString JobText(int job, const char* name) {
  QString value;
  ReadJobAttribute(job, name, [&](ipp_attribute_t* a) { value = QString::fromUtf8(ippGetString(a, 0, nullptr)); });
  return value;
}

class PrintCommandOnCups : public PrintCommandTest {
 protected:
  frmPrintImages* OpenOnThree() {
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    QStringList names;
    for (int i = 0; i < 3; ++i) {
      names << QString("c%1.jpg").arg(i + 1);
      Photo(names.last(), colours[i]);
    }
    return OpenOn(names, 4, 3, true, true);
  }
};

TEST_F(PrintCommandOnCups, EachPageIsAJobOfItsOwnAskingForTheCopies) {
  CupsServer cups;
  if (!cups.Available()) GTEST_SKIP() << cups.Why().toStdString();
  ASSERT_TRUE(cups.AddQueue("LumoraPDF"));
  Store("Device", "LumoraPDF");
  frmPrintImages* f = OpenOnThree();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->vspPreview->DeviceName(), "LumoraPDF") << QPrinterInfo::availablePrinterNames().join(",").toStdString()
                                                      << " " << Stored("Device").toStdString();
  f->vspPreview->SetColorMode(1);
  sb.ui.printerDialogs.push_back([](QPrinter& p) {
    p.setCopyCount(3);
    return true;
  });
  f->mnuPrint_Click();
  EXPECT_EQ(Stored("Copies"), "3");
  EXPECT_TRUE(PrintStatuses().contains("Print complete  ")) << PrintStatuses().join("|").toStdString();
  const std::vector<int> jobs = JobsOf("LumoraPDF");
  ASSERT_EQ(jobs.size(), 3u);
  for (int job : jobs) {
    SCOPED_TRACE(job);
    EXPECT_EQ(JobInteger(job, "copies"), 3);
    EXPECT_EQ(JobInteger(job, "orientation-requested"), 3);
    EXPECT_EQ(JobText(job, "print-color-mode"), "monochrome");
    EXPECT_EQ(PdfPages(cups.JobDocument(job)), 1);
  }
  EXPECT_TRUE(sb.ui.messages.empty());
}

TEST_F(PrintCommandOnCups, AQueueGoneWhenThePagesGoOutIsReported) {
  CupsServer cups;
  if (!cups.Available()) GTEST_SKIP() << cups.Why().toStdString();
  ASSERT_TRUE(cups.AddQueue("LumoraPDF"));
  Store("Device", "LumoraPDF");
  frmPrintImages* f = OpenOnThree();
  ASSERT_NE(f, nullptr);
  sb.ui.printerDialogs.push_back([&cups](QPrinter&) { return cups.RemoveQueue("LumoraPDF"); });
  f->mnuPrint_Click();
  ASSERT_EQ(sb.ui.messages.size(), 1u);
  EXPECT_TRUE(sb.ui.messages[0].text.startsWith("Could not print page(s) 1, 2, 3.\r\nDevice unavailable"))
      << sb.ui.messages[0].text.toStdString();
  EXPECT_TRUE(PrintStatuses().contains("Print failed  "));
  EXPECT_EQ(statuses.last(), "Print failed  ");
}

TEST_F(PrintCommandOnCups, AFavoriteNamesItsQueueAndAQueueRemovedSinceIsUnavailable) {
  CupsServer cups;
  if (!cups.Available()) GTEST_SKIP() << cups.Why().toStdString();
  ASSERT_TRUE(cups.AddQueue("LumoraPDF"));
  Store("Device", "LumoraPDF");
  frmPrintImages* f = OpenOnThree();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->vspPreview->DeviceName(), "LumoraPDF");
  f->vspPreview->SetCopyCount(2);
  sb.ui.inputs.push_back("Office");
  f->mnuAddCurrentSettings_Click();
  const QString record = modRegistry::GetString("Favorite Settings - Print", "Office", "");
  EXPECT_EQ(record.split('|').value(12), "LumoraPDF");
  EXPECT_EQ(record.split('|').value(17), "2");
  ASSERT_TRUE(cups.RemoveQueue("LumoraPDF"));
  f->vspPreview->SetCopyCount(1);
  f->mnuFavorites_Click(1);
  ASSERT_EQ(sb.ui.messages.size(), 1u);
  EXPECT_EQ(sb.ui.messages[0].text, "LumoraPDF is unavailable.");
  EXPECT_EQ(f->vspPreview->CopyCount(), 1);
  EXPECT_EQ(f->staStatus->Panel("Status")->Text(), "Favorite Office selected  ");
}

}  // namespace
