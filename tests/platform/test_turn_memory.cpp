// The memory of turns in flight: a picture's coefficient memory read from its header, as libjpeg
// takes it for a lossless turn, and the byte budget that bounds what the workers hold at once.

#include <gtest/gtest.h>

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <ostream>
#include <algorithm>
#include <array>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <jpeglib.h>

#include "ImagingFixtures.h"
#include "platform/imaging/Codec.h"
#include "platform/imaging/LosslessTurn.h"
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

// The coefficients of a sequential picture, held packed, read back exactly as libjpeg decodes
// them, and take no more than the share its turn takes from the budget; a progressive picture is
// held whole.
struct PackCase {
  const char* name;
  int width, height, noise;
  fixtures::LibjpegCoding how;
  int cutTo = 0;  // the file cut to this many bytes (0: whole)
};
void PrintTo(const PackCase& c, std::ostream* os) { *os << c.name; }

// A decoder of jpeg with its header read, its warnings (a file cut short) kept quiet.
void OpenQuietly(jpeg_decompress_struct* d, jpeg_error_mgr* err, const QByteArray& jpeg) {
  d->err = jpeg_std_error(err);
  err->emit_message = [](j_common_ptr, int) {};
  jpeg_create_decompress(d);
  jpeg_mem_src(d, reinterpret_cast<const unsigned char*>(jpeg.constData()), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(d, TRUE);
}

// The coefficients libjpeg decodes, per component block after block over its whole array.
std::vector<std::vector<JCOEF>> LibjpegCoefficients(const QByteArray& jpeg) {
  jpeg_decompress_struct d;
  jpeg_error_mgr err;
  OpenQuietly(&d, &err, jpeg);
  jvirt_barray_ptr* arrays = jpeg_read_coefficients(&d);
  std::vector<std::vector<JCOEF>> out;
  for (int ci = 0; ci < d.num_components; ++ci) {
    const jpeg_component_info& c = d.comp_info[ci];
    const JDIMENSION h = d.num_components == 1 ? 1 : JDIMENSION(c.h_samp_factor), v = d.num_components == 1 ? 1 : JDIMENSION(c.v_samp_factor);
    const JDIMENSION across = (c.width_in_blocks + h - 1) / h * h, down = (c.height_in_blocks + v - 1) / v * v;
    std::vector<JCOEF> blocks;
    for (JDIMENSION r = 0; r < down; ++r) {
      JBLOCKROW row = d.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&d), arrays[ci], r, 1, FALSE)[0];
      for (JDIMENSION b = 0; b < across; ++b) blocks.insert(blocks.end(), row[b], row[b] + DCTSIZE2);
    }
    out.push_back(std::move(blocks));
  }
  jpeg_destroy_decompress(&d);
  return out;
}

// A packed block as the turn reads it, in place and unnegated (the plain form: the fast one is
// checked against it below).
std::vector<JCOEF> Unpacked(const uint8_t* packed) {
  std::vector<JCOEF> block(DCTSIZE2, 0);
  const std::vector<JCOEF> none(DCTSIZE2, 0);
  imaging::packing::UnpackBlock(packed, false, none.data(), block.data(), false);
  return block;
}

class PackedCoefficients : public ::testing::TestWithParam<PackCase> {};

TEST_P(PackedCoefficients, ReadBackAsLibjpegDecodesThemWithinTheTurnsShare) {
  const PackCase& c = GetParam();
  QByteArray jpeg = fixtures::LibjpegJpeg(c.width, c.height, c.noise, c.how);
  if (c.cutTo) jpeg.truncate(c.cutTo);
  const std::vector<std::vector<JCOEF>> expected = LibjpegCoefficients(jpeg);
  const imaging::HeaderInfo info = imaging::ProbeJpeg(reinterpret_cast<const uint8_t*>(jpeg.constData()), size_t(jpeg.size()), false);
  imaging::MappedBlockArrays memory;  // outlives the decoder
  jpeg_decompress_struct d;
  jpeg_error_mgr err;
  OpenQuietly(&d, &err, jpeg);
  memory.Serve(&d);
  jvirt_barray_ptr* arrays = jpeg_read_coefficients(&d);
  memory.PackLastStrips(&d);
  ASSERT_EQ(size_t(d.num_components), expected.size());
  for (int ci = 0; ci < d.num_components; ++ci) {
    const imaging::MappedBlockArrays::PackedRows* packed = memory.Packed(arrays[ci]);
    if (c.how.progressive) {
      EXPECT_EQ(packed, nullptr);
      continue;
    }
    ASSERT_NE(packed, nullptr);
    ASSERT_EQ(size_t(packed->rows) * packed->blocksPerRow * DCTSIZE2, expected[size_t(ci)].size());
    size_t mismatches = 0;
    for (JDIMENSION r = 0; r < packed->rows; ++r)
      for (JDIMENSION b = 0; b < packed->blocksPerRow; ++b) {
        const JCOEF* want = &expected[size_t(ci)][(size_t(r) * packed->blocksPerRow + b) * DCTSIZE2];
        if (Unpacked(packed->Block(r, b)) != std::vector<JCOEF>(want, want + DCTSIZE2)) ++mismatches;
      }
    EXPECT_EQ(mismatches, 0u) << "component " << ci;
  }
  if (!c.how.progressive) {
    EXPECT_LE(int64_t(memory.BytesUsed()), imaging::TurnMemoryBytes(info, jpeg.size()));
    EXPECT_LT(int64_t(memory.BytesUsed()), info.coefficientBytes + 4 * (int64_t(1) << 20));
  }
  jpeg_destroy_decompress(&d);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, PackedCoefficients,
    ::testing::Values(
        PackCase{"noisy_420", 1203, 805, 16, {95, 2, 2}},
        PackCase{"loud_noise_444_quality_100", 403, 301, 256, {100, 1, 1}},
        PackCase{"faint_noise_optimised_quality_100", 803, 605, 4, {100, 2, 2, false, true}},
        PackCase{"flat_quality_50", 640, 480, 0, {50, 2, 2}},
        PackCase{"grey_odd", 333, 251, 32, {90, 1, 1, true}},
        PackCase{"422_scan_per_component", 517, 389, 16, {90, 2, 1, false, false, true}},
        PackCase{"cut_short", 640, 480, 16, {90, 2, 2}, 30000},
        PackCase{"progressive", 320, 240, 16, {90, 2, 2, false, false, false, true}}),
    [](const ::testing::TestParamInfo<PackCase>& i) { return std::string(i.param.name); });

// Rows of blocks of every density, with coefficients baseline coding cannot write among them:
// the plain and the fast packing give the same bytes and places, clear the blocks, tell the same
// blocks unwritable, and every block unpacks in both forms to the source block moved and negated
// as a turn asks.
TEST(BlockPacking, ThePlainAndTheFastFormAgreeAndUnpackToTheTurnedBlock) {
  if (!imaging::packing::FastAvailable()) GTEST_SKIP() << "no vector instructions for packing here";
  std::mt19937 random{7};
  struct RowCase {
    const char* name;
    int nonZero;  // coefficients that are not zero per block
    int wide;     // of them, how many lie beyond what can be written (-1: a DC of -1024, which can)
    int most = 1023;  // the largest magnitude of the others
    int edge = 0;     // a value every block holds (0: none)
    int dc = 0;       // the DC of every block (0: as drawn)
  };
  // Small AC coefficients take a byte each, from -128 to 127; a block with one beyond takes two
  // bytes for each. The DC always takes two.
  const RowCase cases[] = {{"all zero", 0, 0},
                           {"one coefficient", 1, 0},
                           {"sparse", 5, 0},
                           {"dense", 40, 0},
                           {"full", 64, 0},
                           {"a DC of -1024", 3, -1},
                           {"a wide AC", 10, 1},
                           {"many wide", 64, 20},
                           {"small, down to -128", 20, 0, 127, -128, 1000},
                           {"small, full, up to 127", 64, 0, 127, 127, -1024},
                           {"small but one of 128", 20, 0, 127, 128, 300},
                           {"small but one of -129", 20, 0, 127, -129},
                           {"a DC alone", 0, 0, 1, 0, 5}};
  constexpr JDIMENSION kBlocks = 37;
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.name);
    using Block = std::array<JCOEF, DCTSIZE2>;
    std::vector<Block> source(kBlocks);
    for (Block& block : source) {
      block.fill(JCOEF(0));
      std::vector<int> places(DCTSIZE2);
      std::iota(places.begin(), places.end(), 0);
      std::shuffle(places.begin(), places.end(), random);
      if (c.edge && places[0] == 0) std::swap(places[0], places[1]);  // the edge is an AC coefficient
      for (int i = 0; i < c.nonZero; ++i) {
        JCOEF value = JCOEF(int(random() % unsigned(2 * c.most + 1)) - c.most);
        if (i == 0 && c.edge) value = JCOEF(c.edge);
        if (value == 0) value = 1;
        if (i < c.wide) value = JCOEF(random() % 2 ? 1024 + int(random() % 900) : -1024 - int(random() % 900));
        block[size_t(places[size_t(i)])] = value;
      }
      if (c.wide < 0) block[0] = -1024;
      if (c.dc) block[0] = JCOEF(c.dc);
    }
    bool expectEncodable = true;
    for (const Block& block : source)
      for (size_t k = 0; k < block.size(); ++k)
        if (block[k] > 1023 || block[k] < (k ? -1023 : -1024)) expectEncodable = false;

    std::vector<uint8_t> packed[2];
    std::vector<uint32_t> offsets[2];
    for (const bool fast : {false, true}) {
      std::vector<Block> blocks = source;
      std::vector<uint8_t>& out = packed[fast];
      out.assign(kBlocks * (sizeof(uint64_t) + sizeof(JBLOCK)) + 16, 0xCD);
      offsets[fast].assign(size_t(kBlocks), 0xFFFFFFFFu);
      bool encodable = true;
      uint8_t* end = imaging::packing::PackRow(reinterpret_cast<JBLOCKROW>(blocks.data()), kBlocks, out.data(), out.data(), offsets[fast].data(),
                                               &encodable, fast);
      out.resize(size_t(end - out.data()));
      EXPECT_EQ(encodable, expectEncodable) << (fast ? "fast" : "plain");
      for (const Block& block : blocks) EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](JCOEF v) { return v == 0; }));
      out.resize(out.size() + 16, 0);  // what the unpacking may read beyond the last block
    }
    EXPECT_EQ(packed[0], packed[1]);
    EXPECT_EQ(offsets[0], offsets[1]);

    for (const bool transpose : {false, true}) {
      for (const int signs : {0, 1, 2}) {
        // No negation, odd columns negated, every other coefficient negated.
        std::array<JCOEF, DCTSIZE2> sign{};
        for (int t = 0; t < DCTSIZE2; ++t) sign[size_t(t)] = JCOEF(signs == 1 ? -(t % 2) : signs == 2 ? -((t / 3) % 2) : 0);
        for (JDIMENSION b = 0; b < kBlocks; ++b) {
          std::array<JCOEF, DCTSIZE2> expected{};
          for (int k = 0; k < DCTSIZE2; ++k) {
            const int t = transpose ? k % DCTSIZE * DCTSIZE + k / DCTSIZE : k;
            expected[size_t(t)] = sign[size_t(t)] ? JCOEF(-source[b][size_t(k)]) : source[b][size_t(k)];
          }
          for (const bool fast : {false, true}) {
            std::array<JCOEF, DCTSIZE2> to;
            to.fill(JCOEF(77));
            imaging::packing::UnpackBlock(packed[0].data() + offsets[0][b], transpose, sign.data(), to.data(),
                                          fast);
            EXPECT_EQ(to, expected) << "block " << b << (transpose ? " transposed" : "") << " signs " << signs
                                    << (fast ? " fast" : " plain");
          }
        }
      }
    }
  }
}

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

// A share that turns out to need less gives the rest back at once: a worker waiting for it goes
// on while the share is still held.
TEST(ByteBudget, AShareShrunkLetsTheNextOneIn) {
  pipeline::ByteBudget budget(100);
  pipeline::ByteBudget::Share first = budget.Take(80);
  std::atomic<bool> granted{false};
  std::thread waiting([&] {
    pipeline::ByteBudget::Share s = budget.Take(60);
    granted = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(granted.load());
  first.ShrinkTo(30);
  waiting.join();  // granted while first is held
  EXPECT_TRUE(granted.load());
  first.ShrinkTo(50);  // a share never grows
  EXPECT_EQ(budget.Held(), 30);
  first.Release();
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

// Work the system must have the memory for: a share that fits the budget but not, beside what
// the others hold, in the memory the system gives waits for them to go (their work may not have
// taken its memory yet); one that does not fit in that memory even alone is refused at once.
TEST(ByteBudget, AShareTheMemoryCannotHoldBesideTheOthersWaitsAndOneItCannotHoldAloneIsRefused) {
  pipeline::ByteBudget budget(1000);
  const auto available = [] { return int64_t(100); };
  bool tooLarge = true;
  pipeline::ByteBudget::Share first = budget.TakeAvailable(60, available, &tooLarge);
  EXPECT_TRUE(first.Held());
  EXPECT_FALSE(tooLarge);
  std::atomic<int> asked{0};
  std::atomic<bool> granted{false};
  std::thread second([&] {
    bool large = true;
    pipeline::ByteBudget::Share s = budget.TakeAvailable(60, available, &large, [&] {
      ++asked;
      return false;
    });
    granted = s.Held() && !large;
  });
  while (asked.load() == 0) std::this_thread::yield();  // it is waiting
  EXPECT_FALSE(granted.load());
  first.Release();
  second.join();
  EXPECT_TRUE(granted.load());
  pipeline::ByteBudget::Share alone = budget.TakeAvailable(150, available, &tooLarge);
  EXPECT_FALSE(alone.Held());
  EXPECT_TRUE(tooLarge);
  EXPECT_EQ(budget.Held(), 0);
}

}  // namespace
