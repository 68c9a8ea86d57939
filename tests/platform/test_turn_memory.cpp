// The memory of turns in flight: a picture's coefficient memory read from its header, as libjpeg
// takes it for a lossless turn, and the byte budget that bounds what the workers hold at once.

#include <gtest/gtest.h>

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <jpeglib.h>

#include "ImagingFixtures.h"
#include "platform/imaging/Codec.h"
#include "platform/pipeline/ByteBudget.h"

namespace {

// What libjpeg's transcoding decoder allocates for the coefficients: per component its blocks
// across and down, rounded up to whole sampling units.
long long LibjpegCoefficientBytes(const QByteArray& jpeg) {
  jpeg_decompress_struct d;
  jpeg_error_mgr err;
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(jpeg.constData()), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&d, TRUE);
  (void)jpeg_read_coefficients(&d);
  long long bytes = 0;
  for (int c = 0; c < d.num_components; ++c) {
    const jpeg_component_info& ci = d.comp_info[c];
    const long long h = d.num_components == 1 ? 1 : ci.h_samp_factor, v = d.num_components == 1 ? 1 : ci.v_samp_factor;
    bytes += (ci.width_in_blocks + h - 1) / h * h * ((ci.height_in_blocks + v - 1) / v * v) * long(sizeof(JBLOCK));
  }
  jpeg_destroy_decompress(&d);
  return bytes;
}

struct EstimateCase {
  const char* name;
  int width, height, sampling, format;
};
void PrintTo(const EstimateCase& c, std::ostream* os) { *os << c.name; }

class CoefficientBytes : public ::testing::TestWithParam<EstimateCase> {};

TEST_P(CoefficientBytes, TheHeaderGivesWhatLibjpegTakes) {
  const EstimateCase& c = GetParam();
  const int channels = c.format == TJPF_GRAY ? 1 : c.format == TJPF_CMYK ? 4 : 3;
  const QByteArray jpeg =
      testing_support::EncodeJpeg(fixtures::Pattern(c.width, c.height, channels), c.width, c.height, c.format, c.sampling, 80);
  ASSERT_FALSE(jpeg.isEmpty());
  const imaging::HeaderInfo h = imaging::ProbeJpeg(reinterpret_cast<const uint8_t*>(jpeg.constData()), size_t(jpeg.size()));
  EXPECT_EQ(h.coefficientBytes, LibjpegCoefficientBytes(jpeg));
  EXPECT_GT(h.coefficientBytes, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Samplings, CoefficientBytes,
    ::testing::Values(EstimateCase{"c420_even", 640, 480, TJSAMP_420, TJPF_RGB},
                      EstimateCase{"c420_odd", 1001, 753, TJSAMP_420, TJPF_RGB},
                      EstimateCase{"c422_odd", 1001, 753, TJSAMP_422, TJPF_RGB},
                      EstimateCase{"c440_odd", 999, 751, TJSAMP_440, TJPF_RGB},
                      EstimateCase{"c444_odd", 1001, 753, TJSAMP_444, TJPF_RGB},
                      EstimateCase{"c411_odd", 1001, 753, TJSAMP_411, TJPF_RGB},
                      EstimateCase{"grey_odd", 1001, 753, TJSAMP_GRAY, TJPF_GRAY},
                      EstimateCase{"cmyk_odd", 333, 217, TJSAMP_444, TJPF_CMYK},
                      EstimateCase{"tiny", 1, 1, TJSAMP_420, TJPF_RGB}),
    [](const ::testing::TestParamInfo<EstimateCase>& i) { return std::string(i.param.name); });

// Many workers taking shares of every size: what is held at once never passes the budget,
// except for a share larger than the whole, which is held alone; every share is granted.
TEST(ByteBudget, HoldsNoMoreThanItsBytesAtOnceAndLetsAnOversizedShareRunAlone) {
  pipeline::ByteBudget budget(100);
  std::atomic<long long> held{0};
  std::atomic<long long> most{0};
  std::atomic<int> overBudget{0}, notAlone{0}, granted{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < 12; ++t) {
    workers.emplace_back([&, t] {
      std::mt19937 random{unsigned(t)};
      for (int k = 0; k < 40; ++k) {
        const long long bytes = (t == 3 && k % 10 == 0) ? 150 : 5 + long(random() % 50);
        pipeline::ByteBudget::Share share = budget.Take(bytes);
        ++granted;
        const long long now = held += bytes;
        long long seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        if (bytes > 100 && now != bytes) ++notAlone;
        if (bytes <= 100 && now > 100) ++overBudget;
        std::this_thread::sleep_for(std::chrono::microseconds(200 + random() % 300));
        held -= bytes;
      }
    });
  }
  for (std::thread& w : workers) w.join();
  EXPECT_EQ(granted.load(), 12 * 40);
  EXPECT_EQ(overBudget.load(), 0);
  EXPECT_EQ(notAlone.load(), 0);
  EXPECT_GT(most.load(), 50);  // it did let several run at once
  EXPECT_EQ(budget.Held(), 0);
}

// A worker whose wait is given up leaves holding nothing, and the turn passes on: those after
// it are not held up by it.
TEST(ByteBudget, AWaitGivenUpHoldsNothingAndHoldsNobodyUp) {
  pipeline::ByteBudget budget(100);
  pipeline::ByteBudget::Share first = budget.Take(80);
  std::atomic<bool> stop{false};
  std::atomic<bool> gaveUp{false}, later{false};
  std::thread waiting([&] {
    pipeline::ByteBudget::Share s = budget.Take(50, [&] { return stop.load(); });
    gaveUp = !s.Held();
  });
  // Queued behind the one that waits: a share that fits only once the first is given back.
  std::thread after([&] {
    while (budget.Held() != 80) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let the first waiter queue first
    pipeline::ByteBudget::Share s = budget.Take(30);
    later = s.Held();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  stop = true;
  waiting.join();
  EXPECT_TRUE(gaveUp.load());
  first.Release();
  after.join();
  EXPECT_TRUE(later.load());
  EXPECT_EQ(budget.Held(), 0);
}

}  // namespace
