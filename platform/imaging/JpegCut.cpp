#include "platform/imaging/JpegCut.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/os/ThreadPriority.h"

namespace imaging {
namespace {

// ---------------------------------------------------------------------------------------------
// Huffman tables, for walking the data and for coding a DC difference again.

struct HuffTable {
  bool defined = false;
  // Codes of up to kLook bits are found in one look-up: (length << 8) | symbol, 0 when longer.
  static constexpr int kLook = 9;
  uint16_t fast[1 << kLook] = {};
  // Longer codes the canonical way: the largest code of each length (-1 when none) and where the
  // symbols of that length start, less the first code of that length.
  int32_t maxcode[18] = {};
  int32_t valoffset[18] = {};
  uint8_t values[256] = {};
  // The code of each symbol, for writing (size 0 when the table has none for it).
  uint16_t code[256] = {};
  uint8_t size[256] = {};
  // For AC tables: a coefficient or the end of the block whose code and value fit in kJoin
  // bits, in one look-up: the bits taken (low 5 bits) and how far the coefficient index moves
  // (kEndOfBlock for the end); 0 for everything else, which takes the long way.
  static constexpr int kJoin = 12;
  static constexpr int kEndOfBlock = 127;
  uint16_t joined[1 << kJoin] = {};
};

// Builds a table from its DHT counts and values the way decoders do, refusing what they refuse.
bool BuildTable(HuffTable& t, const uint8_t counts[16], const uint8_t* values, int total, bool dc) {
  t = HuffTable();
  std::memcpy(t.values, values, size_t(total));
  int k = 0;
  uint32_t code = 0;
  for (int len = 1; len <= 16; ++len) {
    const int n = counts[len - 1];
    t.valoffset[len] = k - int(code);
    for (int i = 0; i < n; ++i, ++k, ++code) {
      if (code >= (1u << len)) return false;  // more codes than the length has room for
      const uint8_t sym = values[k];
      if (dc && sym > 15) return false;
      if (t.size[sym] == 0) {
        t.code[sym] = uint16_t(code);
        t.size[sym] = uint8_t(len);
      }
      if (len <= HuffTable::kLook) {
        const int shift = HuffTable::kLook - len;
        for (uint32_t f = 0; f < (1u << shift); ++f) t.fast[(code << shift) | f] = uint16_t((len << 8) | sym);
      }
    }
    t.maxcode[len] = n ? int32_t(code) - 1 : -1;
    // Canonical codes stay below the all-ones code of their length; a table whose codes do not
    // is malformed (decoders refuse it).
    if (code >= (1u << len)) return false;
    code <<= 1;
  }
  t.maxcode[17] = 0x7FFFFFFF;  // a sentinel: no code is longer
  if (!dc) {
    k = 0;
    code = 0;
    for (int len = 1; len <= HuffTable::kJoin; ++len) {
      for (int i = 0; i < counts[len - 1]; ++i, ++k, ++code) {
        const uint8_t sym = values[k];
        const int r = sym >> 4, sz = sym & 15;
        int move;
        if (sym == 0) move = HuffTable::kEndOfBlock;
        else if (sz == 0 || sz > 10) continue;  // a run of zeros or a value too large: the long way
        else move = r + 1;
        const int taken = len + sz;
        if (taken > HuffTable::kJoin) continue;
        // Every completion of the code's remaining bits: the value bits follow the code.
        const int shift = HuffTable::kJoin - len;
        for (uint32_t f = 0; f < (1u << shift); ++f) {
          uint16_t& e = t.joined[(code << shift) | f];
          if (e == 0) e = uint16_t(taken | (move << 5));
        }
      }
      code <<= 1;
    }
  }
  t.defined = true;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Bits of the unstuffed entropy data, read at any position (the buffer has padding after it).

inline uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return __builtin_bswap64(v);
}

// At least 57 bits from bit position pos, left-aligned.
inline uint64_t Peek(const uint8_t* buf, size_t pos) { return Load64(buf + (pos >> 3)) << (pos & 7); }

// Decodes one symbol at pos: its code length in len, the symbol returned; -1 for a code the
// table does not hold.
inline int Decode(const HuffTable& t, uint64_t bits, int& len) {
  const uint16_t e = t.fast[bits >> (64 - HuffTable::kLook)];
  if (e) {
    len = e >> 8;
    return e & 0xFF;
  }
  for (int l = HuffTable::kLook + 1; l <= 16; ++l) {
    const int32_t code = int32_t(bits >> (64 - l));
    if (code <= t.maxcode[l]) {
      len = l;
      return t.values[t.valoffset[l] + code];
    }
  }
  return -1;
}

// ---------------------------------------------------------------------------------------------
// Writing stuffed entropy data.

class BitWriter {
 public:
  explicit BitWriter(uint8_t* out) : out_(out), begin_(out) {}
  // n bits (1..32) of v, v below 2^n.
  void Put(uint32_t v, int n) {
    acc_ = (acc_ << n) | v;
    bits_ += n;
    if (bits_ >= 32) Drain();
  }
  // Copies the bits [from, to) of an unstuffed buffer.
  void Copy(const uint8_t* buf, size_t from, size_t to) {
    while (to - from >= 32) {
      Put(uint32_t(Peek(buf, from) >> 32), 32);
      from += 32;
    }
    if (to > from) {
      const int n = int(to - from);
      Put(uint32_t(Peek(buf, from) >> (64 - n)), n);
    }
  }
  // Pads the last byte with one bits, as the format asks; returns the bytes written.
  size_t Finish() {
    if (bits_ % 8) Put((1u << (8 - bits_ % 8)) - 1, 8 - bits_ % 8);
    Drain();
    return size_t(out_ - begin_);
  }

 private:
  void Drain() {
    while (bits_ >= 8) {
      bits_ -= 8;
      const uint8_t b = uint8_t(acc_ >> bits_);
      *out_++ = b;
      if (b == 0xFF) *out_++ = 0;
    }
  }
  uint64_t acc_ = 0;
  int bits_ = 0;
  uint8_t* out_;
  uint8_t* begin_;
};

// ---------------------------------------------------------------------------------------------

inline int Be16(const uint8_t* p) { return (p[0] << 8) | p[1]; }

struct Component {
  int id = 0, h = 1, v = 1, tq = 0, dc = 0, ac = 0;
};

// What the walk needs to know of the picture: the data and the tables of each block of an MCU.
struct Plan {
  const uint8_t* buf = nullptr;
  size_t totalBits = 0;
  int blocks = 0;
  uint8_t comp[10] = {};
  bool firstOfComp[10] = {};
  const HuffTable* dc[10] = {};
  const HuffTable* ac[10] = {};
};

// One MCU as the walk saw it: where it starts, and per component the DC difference of its first
// block and the sum of the differences of all its blocks.
struct McuRecord {
  uint64_t pos;
  int16_t first[4];
  int16_t sum[4];
};

// Walks the MCU starting at bit `at`, leaving `at` after it (or where it found something wrong,
// then returning false). With starts and dcEnds, tells where each component's first block
// begins and where its DC difference ends.
bool WalkMcu(const Plan& p, size_t& at, McuRecord& rec, size_t* starts = nullptr, size_t* dcEnds = nullptr) {
  int32_t first[4] = {}, sum[4] = {};
  for (int b = 0; b < p.blocks; ++b) {
    const int ci = p.comp[b];
    if (starts && p.firstOfComp[b]) starts[ci] = at;
    uint64_t w = Peek(p.buf, at);
    int used = 0, clen = 0;
    const int s = Decode(*p.dc[b], w, clen);
    if (s < 0 || s > 11) return false;
    w <<= clen;
    used += clen;
    int32_t diff = 0;
    if (s) {
      const int32_t v = int32_t(w >> (64 - s));
      diff = v < (1 << (s - 1)) ? v - (1 << s) + 1 : v;
      w <<= s;
      used += s;
    }
    if (p.firstOfComp[b]) first[ci] = diff;
    sum[ci] += diff;
    if (dcEnds && p.firstOfComp[b]) dcEnds[ci] = at + size_t(used);
    const HuffTable& ac = *p.ac[b];
    for (int k = 1;;) {
      if (used > 30) {
        at += size_t(used);
        used = 0;
        w = Peek(p.buf, at);
      }
      const uint16_t e = ac.joined[w >> (64 - HuffTable::kJoin)];
      if (e) {
        const int n = e & 31, move = e >> 5;
        w <<= n;
        used += n;
        if (move == HuffTable::kEndOfBlock) break;
        k += move;
        if (k >= 64) {
          if (k > 64) return false;  // a run past the block's last coefficient
          break;
        }
        continue;
      }
      const int sym = Decode(ac, w, clen);
      if (sym < 0) return false;
      const int r = sym >> 4, sz = sym & 15;
      w <<= clen;
      used += clen;
      if (sz) {
        if (sz > 10) return false;
        k += r + 1;
        if (k > 64) return false;
        w <<= sz;
        used += sz;
        if (k == 64) break;
      } else if (r == 15) {
        k += 16;
        if (k > 63) return false;  // a run of zeros to the end is coded as the end
      } else if (sym == 0) {
        break;
      } else {
        return false;
      }
    }
    at += size_t(used);
    if (at > p.totalBits) return false;
  }
  rec.pos = 0;
  for (int i = 0; i < 4; ++i) rec.first[i] = int16_t(first[i]), rec.sum[i] = int16_t(sum[i]);
  return true;
}

// A stretch of the data walked on its own, from a bit that need not be where an MCU starts:
// Huffman codes fall back into step with the true sequence of blocks within a few blocks, so
// most of what such a walk records is what a walk from the start records at the same bits.
struct Stretch {
  size_t begin = 0, limit = 0;
  std::vector<McuRecord> records;  // MCUs walked one after another, the last ending at `after`
  size_t after = 0;
};

void WalkStretch(const Plan& p, Stretch& st, size_t expected) {
  st.records.clear();
  st.records.reserve(expected);
  size_t at = st.begin;
  while (at < st.limit) {
    McuRecord r;
    size_t next = at;
    if (!WalkMcu(p, next, r)) {
      // Not in step (or the data are damaged here, which the walk from the start will find):
      // what was recorded leads here and is of no use; start again past the point of failure.
      st.records.clear();
      at = std::max(next, at) + 1;
      continue;
    }
    r.pos = at;
    st.records.push_back(r);
    at = next;
  }
  st.after = at;
}

QThreadPool& WalkPool() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool();
    p->setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
    p->setExpiryTimeout(30000);
    return p;
  }();
  return *pool;
}

// Every MCU of the picture in order, found by walks of stretches of the data on all cores that
// are then joined where they fall into step: a walk from the start takes over a stretch's
// records from the first MCU start they share (the same bit and the start of an MCU give the
// same walk from there on), and walks itself wherever no stretch is in step. The position after
// the last MCU goes in end. False when the walk from the start meets anything unusual.
bool WalkAll(const Plan& p, size_t mcus, std::vector<McuRecord>& all, size_t& end) {
  // Small pictures are walked in one stretch; the last stretch stops short of the end, which
  // the walk from the start reaches on its own (so that no stretch mistakes the padding of the
  // last byte for a failure to be skipped).
  constexpr size_t kBitsPerStretch = size_t(256) * 1024 * 8;
  const size_t tail = 64;
  const size_t usable = p.totalBits > tail ? p.totalBits - tail : 0;
  const int threads = WalkPool().maxThreadCount() + 1;
  const int count = int(std::clamp<size_t>(usable / kBitsPerStretch, 1, size_t(threads)));
  std::vector<Stretch> stretches(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    stretches[size_t(i)].begin = usable * size_t(i) / size_t(count);
    stretches[size_t(i)].limit = usable * size_t(i + 1) / size_t(count);
  }
  const size_t expected = mcus / size_t(count) + mcus / 8 + 16;
  // This thread walks every stretch no helper has begun.
  os::WorkTogether(WalkPool(), count - 1, count,
                   [&](int i) { WalkStretch(p, stretches[size_t(i)], expected); });

  all.clear();
  all.reserve(mcus);
  size_t at = 0, j = 0;
  size_t next = 0;  // the first stretch that may still fall into step
  while (all.size() < mcus) {
    while (next < stretches.size() &&
           (stretches[next].records.empty() || stretches[next].records.back().pos < at)) {
      ++next;
      j = 0;
    }
    if (next < stretches.size()) {
      const std::vector<McuRecord>& r = stretches[next].records;
      while (j < r.size() && r[j].pos < at) ++j;
      if (j < r.size() && r[j].pos == at) {
        const size_t take = std::min(r.size() - j, mcus - all.size());
        all.insert(all.end(), r.begin() + ptrdiff_t(j), r.begin() + ptrdiff_t(j + take));
        at = j + take < r.size() ? size_t(r[j + take].pos) : stretches[next].after;
        ++next;
        j = 0;
        continue;
      }
    }
    McuRecord rec;
    size_t after = at;
    if (!WalkMcu(p, after, rec)) return false;
    rec.pos = at;
    all.push_back(rec);
    at = after;
  }
  end = at;
  return true;
}

// What the cut takes of one row of MCUs inside it.
struct CutRow {
  size_t start[4];    // where the first block of each component in the first MCU begins
  size_t dcEnd[4];    // where its DC difference ends
  int64_t dc[4];      // its DC value
  size_t end;         // where the last MCU of the cut ends
  int64_t lastDc[4];  // the DC value of each component's last block there
};

// Bytes of padding after the unstuffed data: more than one block can read past the data before
// the walk checks where it stands.
constexpr size_t kPadding = 4096;

}  // namespace

std::optional<QByteArray> CutSequentialJpeg(const uint8_t* data, size_t size, int x, int y, int width, int height) {
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return std::nullopt;
  auto dcTables = std::make_unique<HuffTable[]>(4);
  auto acTables = std::make_unique<HuffTable[]>(4);
  bool quantDefined[4] = {};
  Component comps[4];
  int nc = 0, picW = 0, picH = 0;
  size_t sofAt = 0;  // where the frame header's segment starts (its marker)
  size_t headerEnd = 0, scanStart = 0;

  // The segments up to the scan, strictly one after another.
  size_t pos = 2;
  for (int segments = 0;; ++segments) {
    if (segments > 10000 || pos + 4 > size || data[pos] != 0xFF) return std::nullopt;
    while (pos + 4 <= size && data[pos + 1] == 0xFF) ++pos;  // fill bytes
    if (pos + 4 > size) return std::nullopt;
    const uint8_t marker = data[pos + 1];
    const size_t len = size_t(Be16(data + pos + 2));
    const size_t at = pos + 4, segEnd = pos + 2 + len;
    if (len < 2 || segEnd > size) return std::nullopt;
    const uint8_t* s = data + at;
    const size_t n = len - 2;
    if (marker == 0xC0 || marker == 0xC1) {
      if (sofAt || n < 6) return std::nullopt;
      sofAt = pos;
      if (s[0] != 8) return std::nullopt;
      picH = Be16(s + 1);
      picW = Be16(s + 3);
      nc = s[5];
      if (picW <= 0 || picH <= 0 || !(nc == 1 || nc == 3 || nc == 4) || n != 6 + 3 * size_t(nc)) return std::nullopt;
      for (int i = 0; i < nc; ++i) {
        Component& c = comps[i];
        c.id = s[6 + 3 * i];
        c.h = s[7 + 3 * i] >> 4;
        c.v = s[7 + 3 * i] & 15;
        c.tq = s[8 + 3 * i];
        if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4 || c.tq > 3) return std::nullopt;
        for (int j = 0; j < i; ++j)
          if (comps[j].id == c.id) return std::nullopt;
      }
    } else if (marker == 0xC4) {
      size_t p = 0;
      while (p < n) {
        if (p + 17 > n) return std::nullopt;
        const int tc = s[p] >> 4, th = s[p] & 15;
        if (tc > 1 || th > 3) return std::nullopt;
        int total = 0;
        for (int i = 0; i < 16; ++i) total += s[p + 1 + i];
        if (total > 256 || p + 17 + size_t(total) > n) return std::nullopt;
        HuffTable& t = tc == 0 ? dcTables[th] : acTables[th];
        if (!BuildTable(t, s + p + 1, s + p + 17, total, tc == 0)) return std::nullopt;
        p += 17 + size_t(total);
      }
    } else if (marker == 0xDB) {
      size_t p = 0;
      while (p < n) {
        const int pq = s[p] >> 4, tq = s[p] & 15;
        if (pq > 1 || tq > 3) return std::nullopt;
        const size_t bytes = 1 + 64 * size_t(pq + 1);
        if (p + bytes > n) return std::nullopt;
        quantDefined[tq] = true;
        p += bytes;
      }
    } else if (marker == 0xDD) {
      // Restart intervals change how the data are laid out; that is the general path's business.
      if (n != 2 || Be16(s) != 0) return std::nullopt;
    } else if (marker == 0xDA) {
      if (!sofAt || n < 1) return std::nullopt;
      const int ns = s[0];
      if (ns != nc || n != 1 + 2 * size_t(ns) + 3) return std::nullopt;
      for (int i = 0; i < ns; ++i) {
        // The scan holds every component, in the frame's order.
        if (s[1 + 2 * i] != comps[i].id) return std::nullopt;
        comps[i].dc = s[2 + 2 * i] >> 4;
        comps[i].ac = s[2 + 2 * i] & 15;
        if (comps[i].dc > 3 || comps[i].ac > 3) return std::nullopt;
        if (!dcTables[comps[i].dc].defined || !acTables[comps[i].ac].defined || !quantDefined[comps[i].tq])
          return std::nullopt;
      }
      const uint8_t* tail = s + 1 + 2 * ns;
      if (tail[0] != 0 || tail[1] != 63 || tail[2] != 0) return std::nullopt;
      headerEnd = segEnd;
      scanStart = segEnd;
      break;
    } else if (!((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE)) {
      // Anything else (another kind of frame, arithmetic coding, a second image) goes the
      // general way.
      return std::nullopt;
    }
    pos = segEnd;
  }

  // The MCUs: one block each for a single component, else every component's blocks in turn.
  int hmax = 1, vmax = 1;
  for (int i = 0; i < nc; ++i) hmax = std::max(hmax, comps[i].h), vmax = std::max(vmax, comps[i].v);
  const int mcuW = nc == 1 ? 8 : 8 * hmax, mcuH = nc == 1 ? 8 : 8 * vmax;
  uint8_t blockComp[10];
  bool blockFirst[10];
  int blocks = 0;
  for (int i = 0; i < nc; ++i) {
    const int count = nc == 1 ? 1 : comps[i].h * comps[i].v;
    for (int b = 0; b < count; ++b) {
      if (blocks == 10) return std::nullopt;
      blockComp[blocks] = uint8_t(i);
      blockFirst[blocks] = b == 0;
      ++blocks;
    }
  }
  const int cols = (picW + mcuW - 1) / mcuW, rows = (picH + mcuH - 1) / mcuH;
  if (width <= 0 || height <= 0 || x < 0 || y < 0 || x % mcuW || y % mcuH || int64_t(x) + width > picW ||
      int64_t(y) + height > picH)
    return std::nullopt;
  const int col0 = x / mcuW, row0 = y / mcuH;
  const int cutCols = (width + mcuW - 1) / mcuW, cutRows = (height + mcuH - 1) / mcuH;
  const int colLast = col0 + cutCols - 1;

  // The entropy-coded data without their stuffed zero bytes, up to the marker that ends them,
  // which must be the end of the picture.
  const size_t maxLen = size - scanStart;
  std::unique_ptr<uint8_t[]> bits(new uint8_t[maxLen + kPadding]);
  size_t len = 0;
  {
    const uint8_t* p = data + scanStart;
    const uint8_t* const end = data + size;
    uint8_t endMarker = 0;
    while (p < end) {
      const uint8_t* ff = static_cast<const uint8_t*>(std::memchr(p, 0xFF, size_t(end - p)));
      if (!ff) return std::nullopt;  // no marker ends the data
      std::memcpy(bits.get() + len, p, size_t(ff - p));
      len += size_t(ff - p);
      p = ff + 1;
      while (p < end && *p == 0xFF) ++p;
      if (p >= end) return std::nullopt;
      if (*p == 0x00) {
        bits[len++] = 0xFF;
        ++p;
        continue;
      }
      endMarker = *p;
      break;
    }
    if (endMarker != 0xD9) return std::nullopt;
  }
  std::memset(bits.get() + len, 0, kPadding);
  const size_t totalBits = len * 8;

  // Every MCU of the picture, then what the cut needs of each of its rows.
  Plan plan;
  plan.buf = bits.get();
  plan.totalBits = totalBits;
  plan.blocks = blocks;
  for (int b = 0; b < blocks; ++b) {
    plan.comp[b] = blockComp[b];
    plan.firstOfComp[b] = blockFirst[b];
    plan.dc[b] = &dcTables[comps[blockComp[b]].dc];
    plan.ac[b] = &acTables[comps[blockComp[b]].ac];
  }
  const size_t mcus = size_t(cols) * size_t(rows);
  std::vector<McuRecord> all;
  size_t at = 0;
  if (!WalkAll(plan, mcus, all, at)) return std::nullopt;
  // The data must end where the picture does: no whole byte left over before the end marker.
  if ((at + 7) / 8 != len) return std::nullopt;
  std::vector<CutRow> cut(static_cast<size_t>(cutRows));
  {
    int64_t pred[4] = {};  // wide: damaged data could add up beyond any DC value
    size_t g = 0;
    for (int row = 0; row < rows; ++row) {
      const bool rowIn = row >= row0 && row < row0 + cutRows;
      if (!rowIn) {
        for (int col = 0; col < cols; ++col, ++g)
          for (int i = 0; i < nc; ++i) pred[i] += all[g].sum[i];
        continue;
      }
      CutRow& rec = cut[size_t(row - row0)];
      for (int col = 0; col < cols; ++col, ++g) {
        const McuRecord& m = all[g];
        if (col == col0) {
          for (int i = 0; i < nc; ++i) rec.dc[i] = pred[i] + m.first[i];
          size_t a = size_t(m.pos);
          McuRecord again;
          if (!WalkMcu(plan, a, again, rec.start, rec.dcEnd)) return std::nullopt;
        }
        for (int i = 0; i < nc; ++i) pred[i] += m.sum[i];
        if (col == colLast) {
          rec.end = g + 1 < mcus ? size_t(all[g + 1].pos) : at;
          for (int i = 0; i < nc; ++i) rec.lastDc[i] = pred[i];
        }
      }
    }
  }
  const uint8_t* const buf = bits.get();

  // The new file: the segments as they were (the frame header with the new size), the cut data
  // and the end marker.
  QByteArray out;
  const size_t worst = headerEnd + 2 * (len + size_t(cutRows) * 4 * 8) + 16;
  out.resize(qsizetype(worst));
  uint8_t* o = reinterpret_cast<uint8_t*>(out.data());
  std::memcpy(o, data, headerEnd);
  o[sofAt + 5] = uint8_t(height >> 8);
  o[sofAt + 6] = uint8_t(height);
  o[sofAt + 7] = uint8_t(width >> 8);
  o[sofAt + 8] = uint8_t(width);
  BitWriter writer(o + headerEnd);
  int64_t outPred[4] = {};
  for (const CutRow& r : cut) {
    for (int i = 0; i < nc; ++i) {
      const HuffTable& t = dcTables[comps[i].dc];
      const int64_t wide = r.dc[i] - outPred[i];
      if (wide < -2047 || wide > 2047) return std::nullopt;  // beyond what baseline DC coding holds
      const int32_t diff = int32_t(wide);
      const uint32_t mag = uint32_t(diff < 0 ? -diff : diff);
      const int s = mag ? 32 - __builtin_clz(mag) : 0;
      if (t.size[s] == 0) return std::nullopt;
      writer.Put(t.code[s], t.size[s]);
      if (s) writer.Put(uint32_t(diff < 0 ? diff - 1 : diff) & ((1u << s) - 1), s);
      writer.Copy(buf, r.dcEnd[i], i + 1 < nc ? r.start[i + 1] : r.end);
    }
    std::memcpy(outPred, r.lastDc, sizeof outPred);
  }
  size_t n = headerEnd + writer.Finish();
  o[n++] = 0xFF;
  o[n++] = 0xD9;
  out.truncate(qsizetype(n));
  return out;
}

}  // namespace imaging
