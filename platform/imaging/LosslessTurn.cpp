#include "platform/imaging/LosslessTurn.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <sys/mman.h>

#include <jerror.h>

#include "platform/imaging/Orientation.h"

namespace imaging {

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
  for (size_t b = 0; b < count; b += DCTSIZE2) {
    const JCOEF* block = coeffs + b;
    unsigned bad = unsigned(block[0] + 1024) > 2047u;  // DC within -1024..1023
    for (int k = 1; k < DCTSIZE2; ++k) bad |= unsigned(block[k] + 1023) > 2046u;  // AC within -1023..1023
    if (bad) return false;
  }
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

}  // namespace

MappedBlockArrays::~MappedBlockArrays() {
  if (tServing == this) tServing = nullptr;
  if (map_) ::munmap(map_, mapSize_);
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

jvirt_barray_ptr MappedBlockArrays::Request(j_common_ptr cinfo, int pool, boolean preZero, JDIMENSION blocksPerRow,
                                            JDIMENSION rows, JDIMENSION maxAccess) {
  MappedBlockArrays* self = tServing;
  // Only the picture's arrays, asked for before any is made, are served here.
  if (!self || self->map_ || pool != JPOOL_IMAGE || self->count_ == MAX_COMPONENTS)
    return self ? self->inheritedRequest_(cinfo, pool, preZero, blocksPerRow, rows, maxAccess) : nullptr;
  Array& a = self->arrays_[self->count_++];
  a.blocksPerRow = blocksPerRow;
  a.rows = rows;
  return reinterpret_cast<jvirt_barray_ptr>(&a);
}

void MappedBlockArrays::Realize(j_common_ptr cinfo) {
  MappedBlockArrays* self = tServing;
  self->inheritedRealize_(cinfo);
  if (self->map_ || self->count_ == 0) return;
  // The row pointers first, then the blocks, all in one mapping.
  size_t pointers = 0, blocks = 0;
  for (int i = 0; i < self->count_; ++i) {
    const Array& a = self->arrays_[i];
    pointers += size_t(a.rows);
    blocks += size_t(a.rows) * a.blocksPerRow;
  }
  const size_t pointerBytes = (pointers * sizeof(JBLOCKROW) + sizeof(JBLOCK) - 1) / sizeof(JBLOCK) * sizeof(JBLOCK);
  const size_t bytes = pointerBytes + blocks * sizeof(JBLOCK);
  // Mapped a huge page larger, to start on a huge page boundary.
  void* map = ::mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
  self->map_ = map;
  self->mapSize_ = bytes + kHugePage;
  auto* base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(map) + kHugePage - 1) & ~(kHugePage - 1));
  ::madvise(base, bytes, MADV_HUGEPAGE);
  auto* rowPointer = reinterpret_cast<JBLOCKROW*>(base);
  auto* block = reinterpret_cast<JBLOCKROW>(base + pointerBytes);
  for (int i = 0; i < self->count_; ++i) {
    Array& a = self->arrays_[i];
    a.rowPointers = rowPointer;
    for (JDIMENSION r = 0; r < a.rows; ++r, block += a.blocksPerRow) *rowPointer++ = block;
  }
}

JBLOCKARRAY MappedBlockArrays::Access(j_common_ptr cinfo, jvirt_barray_ptr array, JDIMENSION startRow,
                                      JDIMENSION numRows, boolean writable) {
  MappedBlockArrays* self = tServing;
  Array* a = self->Find(array);
  if (!a) return self->inheritedAccess_(cinfo, array, startRow, numRows, writable);
  if (!a->rowPointers || startRow > a->rows || numRows > a->rows - startRow) ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
  return a->rowPointers + startRow;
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

// x negated where the mask is all ones, as (x ^ m) - m; the same value -x gives, -32768 included.
inline JCOEF Signed(JCOEF x, JCOEF m) { return JCOEF((x ^ m) - m); }

}  // namespace

void TurnedCoefficients::SetUp(j_decompress_ptr src, jvirt_barray_ptr* srcArrays, j_compress_ptr dst, int op) {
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
    c.source.resize(sourceRows);
    c.strip.resize(size_t(d.v_samp_factor) * c.width * DCTSIZE2);
    c.stripRows.resize(size_t(d.v_samp_factor));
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
    if (needRows > c.source.size() || needCols > sourceCols) ERREXIT(dst, JERR_BAD_VIRTUAL_ACCESS);
    for (JDIMENSION r = 0; r < JDIMENSION(c.source.size()); ++r)
      c.source[r] = (*src->mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(src), srcArrays[ci], r, 1, FALSE)[0];
  }
  dst->client_data = this;
  inherited_ = dst->mem->access_virt_barray;
  dst->mem->access_virt_barray = Access;
}

void TurnedCoefficients::MakeRow(const Component& c, JDIMENSION row, JBLOCKROW out) const {
  const bool mirrorY = row < c.mirrorHeight;
  const JDIMENSION y = mirrorY ? c.mirrorHeight - 1 - row : row;
  for (JDIMENSION col = 0; col < c.width; ++col) {
    const bool mirrorX = col < c.mirrorWidth;
    const JDIMENSION x = mirrorX ? c.mirrorWidth - 1 - col : col;
    const JCOEF* mask = kSignMasks[mirrorX][mirrorY].data();
    JCOEF* to = out[col];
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
  if (d->width_in_blocks != c->width || numRows > c->stripRows.size() || startRow > c->rows ||
      numRows > c->rows - startRow)
    ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
  for (JDIMENSION i = 0; i < numRows; ++i) {
    const JDIMENSION row = startRow + i;
    self->MakeRow(*c, row, c->stripRows[i]);
    // Each row is checked once, the first time it is made (the first pass asks for them in order).
    if (row == c->checked) {
      if (!BlocksEncodable(c->stripRows[i][0], c->width)) {
        self->unencodable_ = true;
        ERREXIT(cinfo, JERR_BAD_DCT_COEF);
      }
      ++c->checked;
    }
  }
  return c->stripRows.data();
}

bool TurnedCoefficients::CheckRowsNotMade() {
  for (Component& c : components_) {
    for (; !unencodable_ && c.checked < c.rows; ++c.checked) {
      MakeRow(c, c.checked, c.stripRows[0]);
      if (!BlocksEncodable(c.stripRows[0][0], c.width)) unencodable_ = true;
    }
  }
  return !unencodable_;
}

}  // namespace imaging
