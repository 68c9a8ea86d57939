#pragma once
// The memory of a grid's cells: every row's cells side by side in a few large blocks owned by the
// grid, rather than one allocation per row. A list of ten thousand rows of twenty columns made one
// small allocation per row, each on fresh memory; here a row count known up front is one block,
// and a large block asks the system for huge pages, so that filling it costs a handful of page
// faults instead of thousands.
//
// A slab is the cells of one row (the stride). Slabs never move while they are held, so a row may
// keep a pointer to its own; a slab given back is reused by the next row taken.
//
// The largest block of a store that goes (a window closed) is kept for the next store needing
// about as much (the window opened again): its pages are in place already, where fresh memory
// costs a page fault and the zeroing of every page on its first touch.

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace grid {

template <class Cell>
class CellStore {
 public:
  explicit CellStore(int stride = 0) : stride_(std::max(0, stride)) {}
  ~CellStore() {
    // Held slabs are the owner's to give back (it knows which rows are alive); only the memory
    // goes here.
    Release();
  }
  CellStore(const CellStore&) = delete;
  CellStore& operator=(const CellStore&) = delete;
  CellStore(CellStore&& other) noexcept { *this = std::move(other); }
  CellStore& operator=(CellStore&& other) noexcept {
    if (this != &other) {
      Release();
      blocks_ = std::exchange(other.blocks_, {});
      free_ = std::exchange(other.free_, {});
      stride_ = other.stride_;
      held_ = std::exchange(other.held_, 0);
    }
    return *this;
  }

  int Stride() const { return stride_; }
  // How many slabs are held (taken and not given back).
  std::size_t Held() const { return held_; }

  // Room for `slabs` more slabs in at most one new block, so that rows added in one go share it.
  void Reserve(std::size_t slabs) {
    if (stride_ == 0 || slabs <= free_.size()) return;
    AddBlock(slabs - free_.size());
  }

  // A slab of `Stride()` default cells; nullptr when the stride is 0.
  Cell* Take() {
    if (stride_ == 0) return nullptr;
    // Rows added one at a time grow the store geometrically: blocks of half what is held.
    if (free_.empty()) AddBlock(std::max<std::size_t>(64, held_ / 2));
    Cell* slab = free_.back();
    free_.pop_back();
    std::uninitialized_value_construct_n(slab, stride_);
    ++held_;
    return slab;
  }

  // Gives a slab back: its cells are destroyed and the slab is the next one taken.
  void Give(Cell* slab) {
    if (!slab) return;
    std::destroy_n(slab, stride_);
    free_.push_back(slab);
    --held_;
  }

 private:
  static constexpr std::size_t kHugePage = std::size_t(2) << 20;
  // The largest block kept after its store has gone: a list of some hundred thousand rows does
  // not hold its memory for the rest of the run.
  static constexpr std::size_t kKeptMost = std::size_t(64) << 20;

  struct Block {
    void* memory = nullptr;
    std::size_t bytes = 0;  // as allocated
  };

  // The one block kept between stores (see above), shared by every store of this cell type.
  struct Spare {
    std::mutex lock;
    Block block;
  };
  static Spare& Kept() {
    // Never destroyed: a store may go after the program's statics.
    static Spare* kept = new Spare;
    return *kept;
  }

  // The kept block when it is large enough for `bytes` and not more than twice that (a small
  // store does not hold on to a large block); an empty block otherwise.
  static Block TakeKept(std::size_t bytes) {
    Spare& spare = Kept();
    std::lock_guard<std::mutex> guard(spare.lock);
    if (!spare.block.memory || spare.block.bytes < bytes || spare.block.bytes / 2 > bytes) return Block{};
    return std::exchange(spare.block, Block{});
  }

  // Frees the blocks but the largest of huge pages (up to kKeptMost), which is kept in place of a
  // smaller one kept before.
  void Release() {
    auto largest = blocks_.end();
    for (auto b = blocks_.begin(); b != blocks_.end(); ++b)
      if (b->bytes >= 2 * kHugePage && b->bytes <= kKeptMost &&
          (largest == blocks_.end() || b->bytes > largest->bytes))
        largest = b;
    Block keep;
    if (largest != blocks_.end()) keep = std::exchange(*largest, Block{});
    for (const Block& b : blocks_) std::free(b.memory);
    blocks_.clear();
    if (!keep.memory) return;
    {
      Spare& spare = Kept();
      std::lock_guard<std::mutex> guard(spare.lock);
      if (keep.bytes > spare.block.bytes) std::swap(keep, spare.block);
    }
    std::free(keep.memory);
  }

  void AddBlock(std::size_t slabs) {
    const std::size_t bytes = slabs * std::size_t(stride_) * sizeof(Cell);
    void* memory = nullptr;
    std::size_t allocated = bytes;
    if (bytes >= 2 * kHugePage) {
      // A block of several huge pages is placed on their bounds and advised as such; the system
      // may still give small pages, which changes only the cost.
      allocated = (bytes + kHugePage - 1) / kHugePage * kHugePage;
      const Block kept = TakeKept(allocated);
      if (kept.memory) {
        memory = kept.memory;
        allocated = kept.bytes;
      } else {
        memory = std::aligned_alloc(kHugePage, allocated);
        if (memory) (void)::madvise(memory, allocated, MADV_HUGEPAGE);
      }
    } else {
      memory = std::aligned_alloc(alignof(Cell) > alignof(std::max_align_t) ? alignof(Cell) : alignof(std::max_align_t),
                                  (bytes + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
                                      alignof(std::max_align_t));
    }
    if (!memory) throw std::bad_alloc();
    blocks_.push_back(Block{memory, allocated});
    Cell* cells = static_cast<Cell*>(memory);
    // Taken from the back: the first slab of the block is taken first, so rows fill it in order.
    free_.reserve(free_.size() + slabs);
    for (std::size_t s = slabs; s-- > 0;) free_.push_back(cells + s * std::size_t(stride_));
  }

  std::vector<Block> blocks_;
  std::vector<Cell*> free_;
  int stride_ = 0;
  std::size_t held_ = 0;
};

}  // namespace grid
