// The progress a decode reports follows the work it does. A picture coded in several scans (a
// progressive one) is read whole into its coefficients before its first row comes out, and that
// reading is nearly all of its time: the percentages must rise while the file is read, not wait
// for the rows. What the decoder has read of the file at each report is learnt from the calling
// thread's own read count (the decode runs on it and nothing else reads there meanwhile).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/ImagingFixtures.h"
#include "platform/imaging/Codec.h"

using namespace imaging;

namespace {

// The bytes this thread has read through the system since the counter was made, less what the
// counter itself reads to know it.
class ThreadReads {
 public:
  ThreadReads() { base_ = Raw(); }
  int64_t Now() { return Raw() - base_; }

 private:
  int64_t Raw() {
    const int64_t before = own_;
    char text[512] = {};
    const int fd = ::open("/proc/thread-self/io", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return -1;
    own_ += n;
    const char* rchar = std::strstr(text, "rchar:");
    if (!rchar) return -1;
    // The count shown does not yet hold the read that showed it, only those before.
    return std::strtoll(rchar + 6, nullptr, 10) - before;
  }
  int64_t base_ = 0;
  int64_t own_ = 0;
};

struct Report {
  int percent;
  int64_t read;  // bytes of the file read by then (the file's size once it is read whole)
};

class LoadProgress : public fixtures::FolderTest {};

}  // namespace

// For every coding, each report is higher than the one before, and by the time the decoder
// reads the last block of the file the bar has come most of its way: a progressive picture's
// reading fills the bar as it goes (it used to stop short of half of it, the rows that follow in
// a moment taking the other half), and a sequential picture, whose rows come as it is read,
// reports as it always did.
TEST_F(LoadProgress, TheReportedPercentagesRiseWhileTheFileIsRead) {
  fixtures::LibjpegCoding progressive;
  progressive.progressive = true;
  progressive.quality = 95;
  fixtures::LibjpegCoding scanPerComponent;
  scanPerComponent.scanPerComponent = true;
  scanPerComponent.quality = 95;
  fixtures::LibjpegCoding baseline;
  baseline.quality = 95;
  struct Case {
    const char* what;
    fixtures::LibjpegCoding how;
    int scale;
  } cases[] = {{"progressive", progressive, 1},
               {"progressive reduced", progressive, 4},
               {"one scan per component", scanPerComponent, 1},
               {"baseline", baseline, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QByteArray jpeg = fixtures::LibjpegJpeg(1600, 1200, 48, c.how);
    // Several of the blocks the decoder reads the file in.
    ASSERT_GT(jpeg.size(), 1000 * 1000);
    const QString path = Write("a.jpg", jpeg);
    std::vector<Report> reports;
    ThreadReads reads;
    const QImage picture = DecodeJpegFile(path, c.scale, [&](int percent, bool&) {
      reports.push_back({percent, std::min<int64_t>(reads.Now(), jpeg.size())});
    });
    ASSERT_EQ(picture.width(), 1600 / c.scale);
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports.front().percent, 0);
    EXPECT_EQ(reports.back().percent, 100);
    int before = -1, highestWhileReading = 0, widestStep = 0;
    for (const Report& r : reports) {
      EXPECT_GT(r.percent, before);
      if (before >= 0 && r.percent < 100) widestStep = std::max(widestStep, r.percent - before);
      before = r.percent;
      if (r.read < jpeg.size()) highestWhileReading = std::max(highestWhileReading, r.percent);
    }
    EXPECT_GE(highestWhileReading, 60) << "the bar waited for the rows";
    // No stretch of the work goes by without a report.
    EXPECT_LE(widestStep, 10);
    // The reports came while the file was being read, not all at its end.
    const auto whileReading = std::count_if(reports.begin(), reports.end(),
                                            [&](const Report& r) { return r.read < jpeg.size(); });
    EXPECT_GE(whileReading, 50);
  }
}
