#include "platform/imaging/LosslessTurn.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <cstdint>
#include <mutex>
#include <sys/mman.h>
#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif

#include <jerror.h>

#include "platform/imaging/Orientation.h"
#include "platform/os/Memory.h"

namespace imaging {

namespace {

// Whether baseline coding can write value as coefficient k of a block: AC within -1023..1023,
// DC within -1024..1023.
inline bool Encodable(JCOEF value, int k) { return unsigned(value + (k ? 1023 : 1024)) <= (k ? 2046u : 2047u); }

}  // namespace

bool BlocksEncodable(const JCOEF* coeffs, size_t blocks) {
  const size_t count = blocks * DCTSIZE2;
  // Nearly always every coefficient lies within -1023..1023, which one pass over them all shows;
  // the compiler does it many coefficients at a time. Only otherwise the blocks are looked at one
  // by one, for a DC of -1024 (the one value allowed beyond).
  JCOEF lo = 0, hi = 0;
  for (size_t i = 0; i < count; ++i) {
    lo = std::min(lo, coeffs[i]);
    hi = std::max(hi, coeffs[i]);
  }
  if (lo >= -1023 && hi <= 1023) return true;
  for (size_t b = 0; b < count; b += DCTSIZE2)
    for (int k = 0; k < DCTSIZE2; ++k)
      if (!Encodable(coeffs[b + size_t(k)], k)) return false;
  return true;
}

void SetExifPixelSizeInPlace(JOCTET* tiff, size_t length, JDIMENSION width, JDIMENSION height) {
  if (length < 12) return;
  bool bigEndian;
  if (tiff[0] == 'I' && tiff[1] == 'I') bigEndian = false;
  else if (tiff[0] == 'M' && tiff[1] == 'M') bigEndian = true;
  else return;
  // The 16-bit value at i, in the block's byte order.
  auto u16 = [&](size_t i) { return bigEndian ? size_t(tiff[i]) << 8 | tiff[i + 1] : size_t(tiff[i + 1]) << 8 | tiff[i]; };
  auto zero16 = [&](size_t i) { return tiff[i] == 0 && tiff[i + 1] == 0; };
  if (u16(2) != 0x2A) return;
  // Offsets beyond 16 bits are not followed.
  if (!zero16(bigEndian ? 4 : 6)) return;
  size_t at = u16(bigEndian ? 6 : 4);
  if (at > length - 2) return;
  size_t entries = u16(at);
  if (entries == 0) return;
  at += 2;
  // The EXIF directory's entry in the first directory.
  for (;;) {
    if (at > length - 12) return;
    if (u16(at) == 0x8769) break;
    if (--entries == 0) return;
    at += 12;
  }
  if (!zero16(at + (bigEndian ? 8 : 10))) return;
  at = u16(at + (bigEndian ? 10 : 8));
  if (at > length - 2) return;
  entries = u16(at);
  if (entries < 2) return;
  at += 2;
  do {
    if (at > length - 12) return;
    const size_t tag = u16(at);
    if (tag == 0xA002 || tag == 0xA003) {
      const JDIMENSION value = tag == 0xA002 ? width : height;
      const JOCTET entry[2][10] = {
          {4, 0, 1, 0, 0, 0, JOCTET(value & 0xFF), JOCTET((value >> 8) & 0xFF), 0, 0},  // type LONG, count 1
          {0, 4, 0, 0, 0, 1, 0, 0, JOCTET((value >> 8) & 0xFF), JOCTET(value & 0xFF)},
      };
      std::copy(entry[bigEndian], entry[bigEndian] + 10, tiff + at + 2);
    }
    at += 12;
  } while (--entries);
}

namespace {

// The arrays a thread's decoder is served from (libjpeg's hooks have no room for a pointer of
// their own: the decoder's client data belongs to its caller).
thread_local MappedBlockArrays* tServing = nullptr;

constexpr size_t kHugePage = size_t(2) << 20;
// The packed rows go into chunks of this size, which batch work keeps a few of between turns:
// mapped afresh for every picture, their pages would be faulted in and cleared again each time,
// which costs a turn much of its time where page faults are dear.
constexpr size_t kChunk = size_t(8) << 20;
constexpr size_t kCachedChunks = 3;

// bytes (a multiple of huge pages) of fresh memory starting on a huge page; nullptr when none is
// given.
uint8_t* MapAligned(size_t bytes) {
  void* map = ::mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) return nullptr;
  auto* start = static_cast<uint8_t*>(map);
  auto* base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(map) + kHugePage - 1) & ~(kHugePage - 1));
  if (base > start) ::munmap(start, size_t(base - start));
  if (start + kHugePage > base) ::munmap(base + bytes, size_t(start + kHugePage - base));
  ::madvise(base, bytes, MADV_HUGEPAGE);
  return base;
}

// The chunks kept for the next turn while batch work runs; given back with the rest of its
// memory.
class ChunkCache {
 public:
  static ChunkCache& Get() {
    static ChunkCache* cache = [] {
      auto* c = new ChunkCache;  // used by workers to the program's very end
      os::AddBatchCache([] { Get().Drain(); });
      return c;
    }();
    return *cache;
  }
  // A chunk, and whether it was used before (its bytes are then not zero).
  uint8_t* Take(bool* used) {
    {
      std::lock_guard<std::mutex> lock(m_);
      if (!free_.empty()) {
        uint8_t* chunk = free_.back();
        free_.pop_back();
        *used = true;
        return chunk;
      }
    }
    *used = false;
    return MapAligned(kChunk);
  }
  void Give(uint8_t* chunk) {
    if (os::BatchWorkRunning()) {
      std::lock_guard<std::mutex> lock(m_);
      if (free_.size() < kCachedChunks) {
        free_.push_back(chunk);
        return;
      }
    }
    ::munmap(chunk, kChunk);
  }
  void Drain() {
    std::vector<uint8_t*> chunks;
    {
      std::lock_guard<std::mutex> lock(m_);
      chunks.swap(free_);
    }
    for (uint8_t* chunk : chunks) ::munmap(chunk, kChunk);
  }

 private:
  std::mutex m_;
  std::vector<uint8_t*> free_;
};
// A packed block: a mask with a bit per coefficient, set for each AC coefficient that is not
// zero and, in the place of the DC, for a block whose AC coefficients are written in 16 bits
// (wide) rather than 8; then the DC in 16 bits; then those AC coefficients in order. Most AC
// coefficients of a photograph are small: a block of them takes a byte each.
constexpr uint64_t kWide = 1;
constexpr size_t kPackedHead = sizeof(uint64_t) + sizeof(JCOEF);
// At most: every AC coefficient wide.
constexpr size_t kMostPackedBlock = kPackedHead + (DCTSIZE2 - 1) * sizeof(JCOEF);

// Packed blocks are read and written 16 bytes at a time: a mapping keeps this much room after
// the last block.
constexpr size_t kSlack = 16;

// Whether an AC coefficient is written in 8 bits in a block that is not wide.
inline bool Narrow(JCOEF value) { return value >= -128 && value <= 127; }

// Packs a row of blocks from `out` on and clears them; each block's place from `start` goes to
// offsets. False in *encodable once a coefficient baseline coding cannot write was seen. Where
// the row ends.
uint8_t* PackRowPlain(JBLOCKROW blocks, JDIMENSION count, uint8_t* start, uint8_t* out, uint32_t* offsets,
                      bool* encodable) {
  for (JDIMENSION b = 0; b < count; ++b) {
    JCOEF* block = blocks[b];
    offsets[b] = uint32_t(out - start);
    uint64_t mask = 0;
    bool wide = false;
    for (int k = 0; k < DCTSIZE2; ++k) {
      if (!Encodable(block[k], k)) *encodable = false;
      if (k == 0 || block[k] == 0) continue;
      mask |= uint64_t(1) << k;
      if (!Narrow(block[k])) wide = true;
    }
    if (wide) mask |= kWide;
    std::memcpy(out, &mask, sizeof mask);
    std::memcpy(out + sizeof mask, block, sizeof(JCOEF));
    out += kPackedHead;
    for (uint64_t ac = mask & ~kWide; ac; ac &= ac - 1) {
      const int k = std::countr_zero(ac);
      if (wide) {
        std::memcpy(out, block + k, sizeof(JCOEF));
        out += sizeof(JCOEF);
      } else {
        *out++ = uint8_t(int8_t(block[k]));
      }
    }
    std::memset(block, 0, sizeof(JBLOCK));
  }
  return out;
}

// Unpacks the block at from into to (zero where from is nullptr), each coefficient k put at
// place[k] and negated where sign[place[k]] is all ones.
void UnpackBlockPlain(const uint8_t* from, const uint8_t* place, const JCOEF* sign, JCOEF* to) {
  std::memset(to, 0, sizeof(JBLOCK));
  if (!from) return;
  uint64_t mask;
  std::memcpy(&mask, from, sizeof mask);
  JCOEF dc;
  std::memcpy(&dc, from + sizeof mask, sizeof dc);
  to[place[0]] = JCOEF((dc ^ sign[place[0]]) - sign[place[0]]);
  from += kPackedHead;
  const bool wide = mask & kWide;
  for (uint64_t ac = mask & ~kWide; ac; ac &= ac - 1) {
    const int k = std::countr_zero(ac);
    JCOEF value;
    if (wide) {
      std::memcpy(&value, from, sizeof value);
      from += sizeof value;
    } else {
      value = JCOEF(int8_t(*from++));
    }
    const int t = place[k];
    to[t] = JCOEF((value ^ sign[t]) - sign[t]);
  }
}

#if defined(__x86_64__) || defined(__i386__)
#define LUMORA_PACK_SSSE3 1

// Byte shuffles for a row of eight coefficients by its mask of those that are not zero, packed
// in `bytes` bytes each (2: as they are; 1: a byte each, the row first narrowed to bytes):
// compress gathers them to the front, expand puts each back in the top bytes of its place, for
// a byte to be shifted down with its sign (0x80: a zero).
struct RowShuffles {
  uint8_t compress[256][16];
  uint8_t expand[256][16];
};

constexpr RowShuffles MakeRowShuffles(int bytes) {
  RowShuffles t{};
  for (int m = 0; m < 256; ++m) {
    for (int i = 0; i < 16; ++i) t.compress[m][i] = t.expand[m][i] = 0x80;
    int n = 0;
    for (int j = 0; j < 8; ++j) {
      if (!(m & (1 << j))) continue;
      for (int b = 0; b < bytes; ++b) {
        t.compress[m][bytes * n + b] = uint8_t(bytes * j + b);
        t.expand[m][2 * j + 2 - bytes + b] = uint8_t(bytes * n + b);
      }
      ++n;
    }
  }
  return t;
}

alignas(64) constexpr RowShuffles kRowShuffles = MakeRowShuffles(2);
alignas(64) constexpr RowShuffles kByteShuffles = MakeRowShuffles(1);

// Per row of a block (byte i of the result), the coefficients that are not zero in it and the
// rows before it, from the block's mask: every row's place at once (the sums shifted up a row),
// so that the rows are packed and unpacked side by side rather than each waiting for the count
// of the one before.
inline uint64_t RowSums(uint64_t mask) {
  uint64_t c = mask - ((mask >> 1) & 0x5555555555555555u);
  c = (c & 0x3333333333333333u) + ((c >> 2) & 0x3333333333333333u);
  c = (c + (c >> 4)) & 0x0F0F0F0F0F0F0F0Fu;  // per row its count
  return c * 0x0101010101010101u;
}

bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

__attribute__((target("ssse3"))) uint8_t* PackRowSsse3(JBLOCKROW blocks, JDIMENSION count, uint8_t* start,
                                                        uint8_t* out, uint32_t* offsets, bool* encodable) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i acOnly = _mm_setr_epi16(0, -1, -1, -1, -1, -1, -1, -1);
  const __m128i narrowHigh = _mm_set1_epi16(127), narrowLow = _mm_set1_epi16(-128);
  const __m128i high = _mm_set1_epi16(1023), low = _mm_set1_epi16(-1023);
  __m128i bad = zero;
  bool badDc = false;
  for (JDIMENSION b = 0; b < count; ++b) {
    JCOEF* block = blocks[b];
    offsets[b] = uint32_t(out - start);
    const JCOEF dc = block[0];
    badDc |= !Encodable(dc, 0);
    __m128i row[8];
    uint64_t mask = 0;
    __m128i most = zero, least = zero;  // of the AC coefficients
    for (int i = 0; i < 8; i += 2) {
      row[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 * i));
      row[i + 1] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 * i + 8));
      const __m128i first = i == 0 ? _mm_and_si128(row[0], acOnly) : row[i];
      const __m128i zeros = _mm_packs_epi16(_mm_cmpeq_epi16(first, zero), _mm_cmpeq_epi16(row[i + 1], zero));
      mask |= uint64_t(~unsigned(_mm_movemask_epi8(zeros)) & 0xFFFFu) << (8 * i);
      most = _mm_max_epi16(most, _mm_max_epi16(first, row[i + 1]));
      least = _mm_min_epi16(least, _mm_min_epi16(first, row[i + 1]));
    }
    bad = _mm_or_si128(bad, _mm_or_si128(_mm_cmpgt_epi16(most, high), _mm_cmplt_epi16(least, low)));
    const bool wide =
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpgt_epi16(most, narrowHigh), _mm_cmplt_epi16(least, narrowLow))) != 0;
    const uint64_t head = mask | (wide ? kWide : 0);
    std::memcpy(out, &head, sizeof head);
    std::memcpy(out + sizeof head, &dc, sizeof dc);
    out += kPackedHead;
    if (mask) {
      const RowShuffles& shuffles = wide ? kRowShuffles : kByteShuffles;
      const size_t width = wide ? 2 : 1;
      const uint64_t sums = RowSums(mask), starts = sums << 8;
      for (int i = 0; i < 8; ++i) {
        const unsigned m = unsigned(mask >> (8 * i)) & 0xFFu;
        const __m128i values = wide ? row[i] : _mm_packs_epi16(row[i], row[i]);
        const __m128i packed =
            _mm_shuffle_epi8(values, _mm_load_si128(reinterpret_cast<const __m128i*>(shuffles.compress[m])));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + width * ((starts >> (8 * i)) & 0xFFu)), packed);
      }
      out += width * (sums >> 56);
    }
    if (mask || dc)
      for (int i = 0; i < 8; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(block + 8 * i), zero);
  }
  if (badDc || _mm_movemask_epi8(bad)) *encodable = false;
  return out;
}

__attribute__((target("ssse3"))) inline void Transpose8x8(__m128i& r0, __m128i& r1, __m128i& r2, __m128i& r3,
                                                          __m128i& r4, __m128i& r5, __m128i& r6, __m128i& r7) {
  const __m128i a0 = _mm_unpacklo_epi16(r0, r1), a1 = _mm_unpackhi_epi16(r0, r1);
  const __m128i a2 = _mm_unpacklo_epi16(r2, r3), a3 = _mm_unpackhi_epi16(r2, r3);
  const __m128i a4 = _mm_unpacklo_epi16(r4, r5), a5 = _mm_unpackhi_epi16(r4, r5);
  const __m128i a6 = _mm_unpacklo_epi16(r6, r7), a7 = _mm_unpackhi_epi16(r6, r7);
  const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
  const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
  const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
  const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
  r0 = _mm_unpacklo_epi64(b0, b4);
  r1 = _mm_unpackhi_epi64(b0, b4);
  r2 = _mm_unpacklo_epi64(b1, b5);
  r3 = _mm_unpackhi_epi64(b1, b5);
  r4 = _mm_unpacklo_epi64(b2, b6);
  r5 = _mm_unpackhi_epi64(b2, b6);
  r6 = _mm_unpacklo_epi64(b3, b7);
  r7 = _mm_unpackhi_epi64(b3, b7);
}

// Row i of a packed block's AC coefficients (those at from), each in its place: a byte lands in
// the high byte of its coefficient and is shifted down with its sign (shift 8; 0 for 16 bits).
__attribute__((target("ssse3"))) inline __m128i ExpandRow(const uint8_t* from, uint64_t mask, uint64_t starts, int i,
                                                          const RowShuffles& shuffles, size_t width, __m128i shift) {
  const unsigned m = unsigned(mask >> (8 * i)) & 0xFFu;
  const __m128i values = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + width * ((starts >> (8 * i)) & 0xFFu)));
  return _mm_sra_epi16(_mm_shuffle_epi8(values, _mm_load_si128(reinterpret_cast<const __m128i*>(shuffles.expand[m]))),
                       shift);
}

__attribute__((target("ssse3"))) inline void StoreSigned(JCOEF* to, const JCOEF* sign, int i, __m128i row) {
  const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sign + 8 * i));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 8 * i), _mm_sub_epi16(_mm_xor_si128(row, s), s));
}

// UnpackBlockPlain for a block turned whole (transposed or not), eight coefficients at a time,
// the rows held in registers throughout.
template <bool kTranspose>
__attribute__((target("ssse3"))) inline void UnpackBlockSsse3(const uint8_t* from, const JCOEF* sign, JCOEF* to) {
  uint64_t head = 0;
  JCOEF dc = 0;
  if (from) {
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&dc, from + sizeof head, sizeof dc);
    from += kPackedHead;
  }
  const uint64_t mask = head & ~kWide;
  __m128i r0 = _mm_setzero_si128(), r1 = r0, r2 = r0, r3 = r0, r4 = r0, r5 = r0, r6 = r0, r7 = r0;
  if (mask) {
    const bool wide = head & kWide;
    const RowShuffles& shuffles = wide ? kRowShuffles : kByteShuffles;
    const size_t width = wide ? 2 : 1;
    const __m128i shift = _mm_cvtsi32_si128(wide ? 0 : 8);
    const uint64_t starts = RowSums(mask) << 8;
    r0 = ExpandRow(from, mask, starts, 0, shuffles, width, shift);
    r1 = ExpandRow(from, mask, starts, 1, shuffles, width, shift);
    r2 = ExpandRow(from, mask, starts, 2, shuffles, width, shift);
    r3 = ExpandRow(from, mask, starts, 3, shuffles, width, shift);
    r4 = ExpandRow(from, mask, starts, 4, shuffles, width, shift);
    r5 = ExpandRow(from, mask, starts, 5, shuffles, width, shift);
    r6 = ExpandRow(from, mask, starts, 6, shuffles, width, shift);
    r7 = ExpandRow(from, mask, starts, 7, shuffles, width, shift);
  }
  r0 = _mm_insert_epi16(r0, dc, 0);
  if constexpr (kTranspose) Transpose8x8(r0, r1, r2, r3, r4, r5, r6, r7);
  StoreSigned(to, sign, 0, r0);
  StoreSigned(to, sign, 1, r1);
  StoreSigned(to, sign, 2, r2);
  StoreSigned(to, sign, 3, r3);
  StoreSigned(to, sign, 4, r4);
  StoreSigned(to, sign, 5, r5);
  StoreSigned(to, sign, 6, r6);
  StoreSigned(to, sign, 7, r7);
}

#endif

// Where a source block's coefficient k goes in the turned block: [transposed].
constexpr std::array<std::array<uint8_t, DCTSIZE2>, 2> kPlaces = [] {
  std::array<std::array<uint8_t, DCTSIZE2>, 2> p{};
  for (int k = 0; k < DCTSIZE2; ++k) {
    p[0][size_t(k)] = uint8_t(k);
    p[1][size_t(k)] = uint8_t(k % DCTSIZE * DCTSIZE + k / DCTSIZE);
  }
  return p;
}();

// Unpackers of a block turned whole (transposed or not): Block(from, sign, to).
struct PlainUnpack {
  template <bool kTranspose>
  static void Block(const uint8_t* from, const JCOEF* sign, JCOEF* to) {
    UnpackBlockPlain(from, kPlaces[kTranspose].data(), sign, to);
  }
};

#ifdef LUMORA_PACK_SSSE3
struct FastUnpack {
  template <bool kTranspose>
  __attribute__((target("ssse3"))) static void Block(const uint8_t* from, const JCOEF* sign, JCOEF* to) {
    UnpackBlockSsse3<kTranspose>(from, sign, to);
  }
};
#endif

}  // namespace

namespace packing {

bool FastAvailable() {
#ifdef LUMORA_PACK_SSSE3
  return HasSsse3();
#else
  return false;
#endif
}

uint8_t* PackRow(JBLOCKROW blocks, JDIMENSION count, uint8_t* start, uint8_t* out, uint32_t* offsets,
                 bool* encodable, bool fast) {
#ifdef LUMORA_PACK_SSSE3
  if (fast && HasSsse3()) return PackRowSsse3(blocks, count, start, out, offsets, encodable);
#else
  (void)fast;
#endif
  return PackRowPlain(blocks, count, start, out, offsets, encodable);
}

void UnpackBlock(const uint8_t* from, bool transpose, const JCOEF* sign, JCOEF* to, bool fast) {
#ifdef LUMORA_PACK_SSSE3
  if (fast && HasSsse3()) {
    transpose ? FastUnpack::Block<true>(from, sign, to) : FastUnpack::Block<false>(from, sign, to);
    return;
  }
#else
  (void)fast;
#endif
  transpose ? PlainUnpack::Block<true>(from, sign, to) : PlainUnpack::Block<false>(from, sign, to);
}

}  // namespace packing

MappedBlockArrays::~MappedBlockArrays() {
  if (tServing == this) tServing = nullptr;
  for (const Mapping& m : maps_) {
    if (m.chunk) ChunkCache::Get().Give(m.base);
    else ::munmap(m.base, m.size);
  }
}

void MappedBlockArrays::Serve(j_decompress_ptr src) {
  tServing = this;
  inheritedRequest_ = src->mem->request_virt_barray;
  inheritedRealize_ = src->mem->realize_virt_arrays;
  inheritedAccess_ = src->mem->access_virt_barray;
  src->mem->request_virt_barray = Request;
  src->mem->realize_virt_arrays = Realize;
  src->mem->access_virt_barray = Access;
}

MappedBlockArrays::Array* MappedBlockArrays::Find(jvirt_barray_ptr array) {
  for (int i = 0; i < count_; ++i)
    if (reinterpret_cast<jvirt_barray_ptr>(&arrays_[i]) == array) return &arrays_[i];
  return nullptr;
}

const MappedBlockArrays::PackedRows* MappedBlockArrays::Packed(jvirt_barray_ptr array) const {
  for (int i = 0; i < count_; ++i)
    if (static_cast<const void*>(&arrays_[i]) == static_cast<const void*>(array))
      return arrays_[i].packed ? &arrays_[i].view : nullptr;
  return nullptr;
}

uint8_t* MappedBlockArrays::Map(size_t bytes, bool zeroed, size_t* mapped) {
  if (bytes <= kChunk) {
    bool used = false;
    uint8_t* chunk = ChunkCache::Get().Take(&used);
    if (!chunk) return nullptr;
    maps_.push_back({chunk, kChunk, true});
    if (used && zeroed) std::memset(chunk, 0, bytes);
    if (mapped) *mapped = kChunk;
    return chunk;
  }
  bytes = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  // Asked of the system first (the mapping is granted on credit, and paid for as it is written).
  if (int64_t(bytes) > os::AvailableBytes()) return nullptr;
  uint8_t* base = MapAligned(bytes);
  if (!base) return nullptr;
  maps_.push_back({base, bytes, false});
  if (mapped) *mapped = bytes;
  return base;
}

jvirt_barray_ptr MappedBlockArrays::Request(j_common_ptr cinfo, int pool, boolean preZero, JDIMENSION blocksPerRow,
                                            JDIMENSION rows, JDIMENSION maxAccess) {
  MappedBlockArrays* self = tServing;
  // Only the picture's arrays, asked for before any is made, are served here.
  if (!self || self->realized_ || pool != JPOOL_IMAGE || self->count_ == MAX_COMPONENTS)
    return self ? self->inheritedRequest_(cinfo, pool, preZero, blocksPerRow, rows, maxAccess) : nullptr;
  Array& a = self->arrays_[self->count_++];
  a.blocksPerRow = blocksPerRow;
  a.rows = rows;
  a.maxAccess = std::max<JDIMENSION>(1, std::min(maxAccess, rows));
  return reinterpret_cast<jvirt_barray_ptr>(&a);
}

void MappedBlockArrays::Realize(j_common_ptr cinfo) {
  MappedBlockArrays* self = tServing;
  self->inheritedRealize_(cinfo);
  if (self->realized_ || self->count_ == 0) return;
  self->realized_ = true;
  // Packed where each block is filled once, in order of rows.
  const bool packed = cinfo->is_decompressor && !reinterpret_cast<j_decompress_ptr>(cinfo)->progressive_mode;
  // Whole: the row pointers, then the blocks. Packed: the strips' row pointers, the strips, then
  // per row its packed bytes and per block its place in them. All in one mapping.
  size_t pointers = 0, blocks = 0, rowData = 0, offsets = 0;
  for (int i = 0; i < self->count_; ++i) {
    const Array& a = self->arrays_[i];
    const JDIMENSION rows = packed ? a.maxAccess : a.rows;
    pointers += rows;
    blocks += size_t(rows) * a.blocksPerRow;
    if (packed) {
      rowData += a.rows;
      offsets += size_t(a.rows) * a.blocksPerRow;
    }
  }
  auto round = [](size_t bytes) { return (bytes + sizeof(JBLOCK) - 1) / sizeof(JBLOCK) * sizeof(JBLOCK); };
  const size_t pointerBytes = round(pointers * sizeof(JBLOCKROW)), blockBytes = blocks * sizeof(JBLOCK),
               rowDataBytes = round(rowData * sizeof(const uint8_t*));
  // Zero but for the places of the packed blocks, each written before it is read.
  const size_t bytes = pointerBytes + blockBytes + rowDataBytes + offsets * sizeof(uint32_t);
  size_t mapped = 0;
  uint8_t* base = self->Map(bytes, !packed, &mapped);
  if (!base) ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
  if (packed) {
    std::memset(base, 0, pointerBytes + blockBytes + rowDataBytes);
    // The packed rows begin in the rest of the mapping.
    self->packAt_ = base + bytes;
    self->packRoom_ = mapped - bytes;
  }
  self->used_ += bytes;
  auto* rowPointer = reinterpret_cast<JBLOCKROW*>(base);
  auto* block = reinterpret_cast<JBLOCKROW>(base + pointerBytes);
  auto* rowAt = reinterpret_cast<const uint8_t**>(base + pointerBytes + blockBytes);
  auto* offsetAt = reinterpret_cast<uint32_t*>(base + pointerBytes + blockBytes + rowDataBytes);
  for (int i = 0; i < self->count_; ++i) {
    Array& a = self->arrays_[i];
    a.packed = packed;
    a.rowPointers = rowPointer;
    const JDIMENSION rows = packed ? a.maxAccess : a.rows;
    for (JDIMENSION r = 0; r < rows; ++r, block += a.blocksPerRow) *rowPointer++ = block;
    if (packed) {
      a.rowData = rowAt;
      a.offsets = offsetAt;
      a.view = {a.blocksPerRow, a.rows, rowAt, offsetAt, true};
      rowAt += a.rows;
      offsetAt += size_t(a.rows) * a.blocksPerRow;
    }
  }
}

void MappedBlockArrays::PackStrip(j_common_ptr cinfo, Array& a) {
  const size_t most = size_t(a.blocksPerRow) * kMostPackedBlock + kSlack;
  for (JDIMENSION i = 0; i < a.stripRows; ++i) {
    if (packRoom_ < most) {
      packAt_ = Map(most, false, &packRoom_);
      if (!packAt_) ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
    }
    const JDIMENSION row = a.stripStart + i;
    uint8_t* const start = packAt_;
    uint8_t* const end = packing::PackRow(a.rowPointers[i], a.blocksPerRow, start, start,
                                          a.offsets + size_t(row) * a.blocksPerRow, &a.view.encodable, true);
    a.rowData[row] = start;
    used_ += size_t(end - start);
    packRoom_ -= size_t(end - start);
    packAt_ = end;
  }
  a.stripRows = 0;
}

void MappedBlockArrays::PackLastStrips(j_decompress_ptr src) {
  for (int i = 0; i < count_; ++i)
    if (arrays_[i].packed) PackStrip(reinterpret_cast<j_common_ptr>(src), arrays_[i]);
}

JBLOCKARRAY MappedBlockArrays::Access(j_common_ptr cinfo, jvirt_barray_ptr array, JDIMENSION startRow,
                                      JDIMENSION numRows, boolean writable) {
  MappedBlockArrays* self = tServing;
  Array* a = self->Find(array);
  if (!a) return self->inheritedAccess_(cinfo, array, startRow, numRows, writable);
  if (!a->rowPointers || startRow > a->rows || numRows > a->rows - startRow) ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
  if (!a->packed) return a->rowPointers + startRow;
  // Packed: the decoder fills the strip an iMCU row at a time, going down; the strip it leaves is
  // packed.
  if (!writable || numRows > a->maxAccess) ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
  if (startRow != a->stripStart || a->stripRows == 0) {
    if (startRow < a->stripStart + a->stripRows) ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
    self->PackStrip(cinfo, *a);
    a->stripStart = startRow;
  }
  a->stripRows = std::max(a->stripRows, numRows);
  return a->rowPointers;
}

namespace {

// Per coefficient of a turned block (row = vertical frequency, column = horizontal), all ones
// where the mirror negates it: index [mirrored left to right][mirrored top to bottom].
using SignMasks = std::array<std::array<std::array<JCOEF, DCTSIZE2>, 2>, 2>;

constexpr SignMasks MakeSignMasks() {
  SignMasks m{};
  for (int mx = 0; mx < 2; ++mx)
    for (int my = 0; my < 2; ++my)
      for (int v = 0; v < DCTSIZE; ++v)
        for (int u = 0; u < DCTSIZE; ++u) {
          const bool negate = (mx && (u & 1)) != (my && (v & 1));
          m[size_t(mx)][size_t(my)][size_t(v * DCTSIZE + u)] = negate ? JCOEF(-1) : JCOEF(0);
        }
  return m;
}

constexpr SignMasks kSignMasks = MakeSignMasks();

// How many columns ahead a transposed band fetches the packed blocks it reads.
constexpr JDIMENSION kFetchAhead = 4;
// The turned rows are made in bands of up to this many rows, of up to this many bytes.
constexpr size_t kBandRows = 16;
constexpr size_t kBandBytes = size_t(1) << 20;

// Where v of a turned row or column comes from: mirrored within the first `span` (0: none).
inline JDIMENSION Mirrored(JDIMENSION v, JDIMENSION span) { return v < span ? span - 1 - v : v; }

// x negated where the mask is all ones, as (x ^ m) - m; the same value -x gives, -32768 included.
inline JCOEF Signed(JCOEF x, JCOEF m) { return JCOEF((x ^ m) - m); }

}  // namespace

void TurnedCoefficients::SetUp(j_decompress_ptr src, jvirt_barray_ptr* srcArrays, j_compress_ptr dst, int op,
                               const MappedBlockArrays* memory) {
  transpose_ = OpSwapsAxes(op);
  const bool mirrorX = op == kOpHFlip || op == kOpTransverse || op == kOpRot90 || op == kOpRot180;
  const bool mirrorY = op == kOpVFlip || op == kOpTransverse || op == kOpRot180 || op == kOpRot270;
  const int count = dst->num_components;

  // Sampling and quantisation as the turned picture stores them: a transposed block has its
  // frequencies exchanged, so its table is transposed too.
  if (count == 1) {
    dst->comp_info[0].h_samp_factor = 1;
    dst->comp_info[0].v_samp_factor = 1;
  }
  if (transpose_) {
    for (int ci = 0; ci < count; ++ci) std::swap(dst->comp_info[ci].h_samp_factor, dst->comp_info[ci].v_samp_factor);
    for (JQUANT_TBL* table : dst->quant_tbl_ptrs) {
      if (!table) continue;
      for (int v = 0; v < DCTSIZE; ++v)
        for (int u = 0; u < v; ++u) std::swap(table->quantval[v * DCTSIZE + u], table->quantval[u * DCTSIZE + v]);
    }
  }
  int maxH = 1, maxV = 1;
  for (int ci = 0; ci < count; ++ci) {
    maxH = std::max(maxH, dst->comp_info[ci].h_samp_factor);
    maxV = std::max(maxV, dst->comp_info[ci].v_samp_factor);
  }

  // The size: the source's, across and down as the turned picture lies, without the partial
  // iMCU that a mirror would have to move to the left or the top.
  const JDIMENSION across = transpose_ ? src->image_height : src->image_width;
  const JDIMENSION down = transpose_ ? src->image_width : src->image_height;
  const JDIMENSION iMcuCols = across / JDIMENSION(maxH * DCTSIZE), iMcuRows = down / JDIMENSION(maxV * DCTSIZE);
  dst->image_width = mirrorX && iMcuCols > 0 ? iMcuCols * JDIMENSION(maxH * DCTSIZE) : across;
  dst->image_height = mirrorY && iMcuRows > 0 ? iMcuRows * JDIMENSION(maxV * DCTSIZE) : down;

  components_.clear();
  components_.resize(size_t(count));
  arrays_.clear();
  for (int ci = 0; ci < count; ++ci) {
    const jpeg_component_info& d = dst->comp_info[ci];
    const jpeg_component_info& s = src->comp_info[ci];
    Component& c = components_[size_t(ci)];
    // As the compressor works them out.
    c.width = JDIMENSION((long(dst->image_width) * d.h_samp_factor + maxH * DCTSIZE - 1) / (maxH * DCTSIZE));
    const JDIMENSION height =
        JDIMENSION((long(dst->image_height) * d.v_samp_factor + maxV * DCTSIZE - 1) / (maxV * DCTSIZE));
    c.rows = (height + JDIMENSION(d.v_samp_factor) - 1) / JDIMENSION(d.v_samp_factor) * JDIMENSION(d.v_samp_factor);
    c.mirrorWidth = mirrorX ? iMcuCols * JDIMENSION(d.h_samp_factor) : 0;
    c.mirrorHeight = mirrorY ? iMcuRows * JDIMENSION(d.v_samp_factor) : 0;
    // The rows of the source's array: whole iMCU rows of its own sampling.
    const JDIMENSION sourceRows =
        (s.height_in_blocks + JDIMENSION(s.v_samp_factor) - 1) / JDIMENSION(s.v_samp_factor) * JDIMENSION(s.v_samp_factor);
    c.packed = memory ? memory->Packed(srcArrays[ci]) : nullptr;
    // Every coefficient of the source can be written, and so every turned one (a turn only moves
    // them and negates AC coefficients).
    c.knownEncodable = c.packed && c.packed->encodable;
    c.source.resize(c.packed ? 0 : sourceRows);
    c.sourceRows = sourceRows;
    // A band of rows at a time, up to kBandRows of them within kBandBytes, so that a transposed
    // band reads a run of adjacent blocks from each source row.
    c.maxAccess = JDIMENSION(d.v_samp_factor);
    const size_t rowBytes = std::max<size_t>(1, size_t(c.width) * sizeof(JBLOCK));
    const JDIMENSION band = JDIMENSION(std::clamp<size_t>(kBandBytes / rowBytes, 1, kBandRows));
    c.strip.resize(size_t(std::max(band, c.maxAccess)) * c.width * DCTSIZE2);
    c.stripRows.resize(size_t(std::max(band, c.maxAccess)));
    for (size_t r = 0; r < c.stripRows.size(); ++r)
      c.stripRows[r] = reinterpret_cast<JBLOCKROW>(c.strip.data() + r * c.width * DCTSIZE2);
    // The compressor knows these arrays only by their address.
    arrays_.push_back(reinterpret_cast<jvirt_barray_ptr>(&c));
  }

  // From here libjpeg may raise its errors.
  for (int ci = 0; ci < count; ++ci) {
    Component& c = components_[size_t(ci)];
    // Every block a turned row reads lies in the source's array: the turned picture is no larger
    // than the source across either axis, and its arrays round to iMCUs as the source's do.
    const jpeg_component_info& s = src->comp_info[ci];
    const JDIMENSION sourceCols =
        (s.width_in_blocks + JDIMENSION(s.h_samp_factor) - 1) / JDIMENSION(s.h_samp_factor) * JDIMENSION(s.h_samp_factor);
    const JDIMENSION needRows = transpose_ ? c.width : c.rows, needCols = transpose_ ? c.rows : c.width;
    if (needRows > c.sourceRows || needCols > sourceCols ||
        (c.packed && (c.packed->rows < c.sourceRows || c.packed->blocksPerRow < sourceCols)))
      ERREXIT(dst, JERR_BAD_VIRTUAL_ACCESS);
    for (JDIMENSION r = 0; r < JDIMENSION(c.source.size()); ++r)
      c.source[r] = (*src->mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(src), srcArrays[ci], r, 1, FALSE)[0];
  }
  dst->client_data = this;
  inherited_ = dst->mem->access_virt_barray;
  dst->mem->access_virt_barray = Access;
}

inline void TurnedCoefficients::MakeBlock(const Component& c, JDIMENSION row, JDIMENSION col, JCOEF* to) const {
  const JDIMENSION y = Mirrored(row, c.mirrorHeight), x = Mirrored(col, c.mirrorWidth);
  const JCOEF* mask = kSignMasks[col < c.mirrorWidth][row < c.mirrorHeight].data();
  if (transpose_) {
    // The source block's column x of rows is the turned picture's row: block (x, y) in it.
    const JCOEF* from = c.source[x][y];
    for (int v = 0; v < DCTSIZE; ++v)
      for (int u = 0; u < DCTSIZE; ++u) to[v * DCTSIZE + u] = Signed(from[u * DCTSIZE + v], mask[v * DCTSIZE + u]);
  } else {
    const JCOEF* from = c.source[y][x];
    for (int k = 0; k < DCTSIZE2; ++k) to[k] = Signed(from[k], mask[k]);
  }
}

template <bool kTranspose, class Unpack>
inline void TurnedCoefficients::MakePackedRows(Component& c, JDIMENSION first, JDIMENSION count) const {
  const MappedBlockArrays::PackedRows& packed = *c.packed;
  // n blocks of the band from the turned block (row, col) on, along the row (transposed: down the
  // column): a run of adjacent blocks in one source row, each put where the turn takes it.
  const auto run = [&](JDIMENSION row, JDIMENSION col, JDIMENSION n) {
    const JDIMENSION sourceRow = kTranspose ? Mirrored(col, c.mirrorWidth) : Mirrored(row, c.mirrorHeight);
    const uint8_t* source = packed.row[sourceRow];
    const uint32_t* places = packed.offset + size_t(sourceRow) * packed.blocksPerRow;
    for (JDIMENSION k = 0; k < n; ++k, kTranspose ? ++row : ++col) {
      const JDIMENSION column = kTranspose ? Mirrored(row, c.mirrorHeight) : Mirrored(col, c.mirrorWidth);
      Unpack::template Block<kTranspose>(source ? source + places[column] : nullptr,
                                         kSignMasks[col < c.mirrorWidth][row < c.mirrorHeight].data(),
                                         c.stripRows[row - first][col]);
    }
  };
  if constexpr (!kTranspose) {
    for (JDIMENSION i = 0; i < count; ++i) run(first + i, 0, c.width);
  } else {
    // A turned column of the band is a run of adjacent blocks in one source row: made column by
    // column, the source is read run after run. The rows come at places no prefetcher foresees,
    // so the run a few columns on is fetched ahead.
    const JDIMENSION y0 = Mirrored(first, c.mirrorHeight), y1 = Mirrored(first + count - 1, c.mirrorHeight);
    for (JDIMENSION col = 0; col < c.width; ++col) {
      if (col + kFetchAhead < c.width) {
        const JDIMENSION x = Mirrored(col + kFetchAhead, c.mirrorWidth);
        const uint8_t* from = packed.Block(x, std::min(y0, y1));
        const uint8_t* to = packed.Block(x, std::max(y0, y1));
        if (from && to)
          for (const uint8_t* p = from; p <= to + 64; p += 64) __builtin_prefetch(p);
      }
      run(first, col, count);
    }
  }
}

#ifdef LUMORA_PACK_SSSE3
// With the unpacking inlined, which needs the vector instructions where it runs.
template <bool kTranspose>
__attribute__((target("ssse3"), flatten)) void TurnedCoefficients::MakePackedRowsFast(Component& c, JDIMENSION first,
                                                                                      JDIMENSION count) const {
  MakePackedRows<kTranspose, FastUnpack>(c, first, count);
}
#endif

void TurnedCoefficients::MakeRows(Component& c, JDIMENSION first, JDIMENSION count) const {
#ifdef LUMORA_PACK_SSSE3
  if (c.packed && HasSsse3()) {
    transpose_ ? MakePackedRowsFast<true>(c, first, count) : MakePackedRowsFast<false>(c, first, count);
  } else
#endif
  if (c.packed) {
    transpose_ ? MakePackedRows<true, PlainUnpack>(c, first, count) : MakePackedRows<false, PlainUnpack>(c, first, count);
  } else if (!transpose_) {
    for (JDIMENSION i = 0; i < count; ++i)
      for (JDIMENSION col = 0; col < c.width; ++col) MakeBlock(c, first + i, col, c.stripRows[i][col]);
  } else {
    // Column by column: a turned column is a run of adjacent blocks in one source row.
    for (JDIMENSION col = 0; col < c.width; ++col)
      for (JDIMENSION i = 0; i < count; ++i) MakeBlock(c, first + i, col, c.stripRows[i][col]);
  }
  c.bandStart = first;
  c.bandRows = count;
}

JBLOCKARRAY TurnedCoefficients::Access(j_common_ptr cinfo, jvirt_barray_ptr array, JDIMENSION startRow,
                                       JDIMENSION numRows, boolean writable) {
  auto* self = static_cast<TurnedCoefficients*>(cinfo->client_data);
  Component* c = nullptr;
  for (size_t ci = 0; ci < self->arrays_.size(); ++ci)
    if (self->arrays_[ci] == array) c = &self->components_[ci];
  if (!c) return self->inherited_(cinfo, array, startRow, numRows, writable);
  const auto* d = reinterpret_cast<j_compress_ptr>(cinfo)->comp_info + (c - self->components_.data());
  // The compressor works out the same size; rows beyond the array or more than one iMCU row at
  // once are no access it makes.
  if (d->width_in_blocks != c->width || numRows > c->maxAccess || startRow > c->rows || numRows > c->rows - startRow)
    ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
  if (startRow < c->bandStart || startRow + numRows > c->bandStart + c->bandRows) {
    const JDIMENSION count = std::min(JDIMENSION(c->stripRows.size()), c->rows - startRow);
    self->MakeRows(*c, startRow, count);
    // Each row is checked once, the first time it is made (the first pass asks for them in order).
    for (JDIMENSION i = 0; i < count; ++i) {
      if (startRow + i != c->checked) continue;
      if (!c->knownEncodable && !BlocksEncodable(c->stripRows[i][0], c->width)) {
        self->unencodable_ = true;
        ERREXIT(cinfo, JERR_BAD_DCT_COEF);
      }
      ++c->checked;
    }
  }
  return c->stripRows.data() + (startRow - c->bandStart);
}

bool TurnedCoefficients::CheckRowsNotMade() {
  for (Component& c : components_) {
    if (c.knownEncodable) continue;
    for (; !unencodable_ && c.checked < c.rows; ++c.checked) {
      MakeRows(c, c.checked, 1);
      if (!BlocksEncodable(c.stripRows[0][0], c.width)) unencodable_ = true;
    }
  }
  return !unencodable_;
}

}  // namespace imaging
