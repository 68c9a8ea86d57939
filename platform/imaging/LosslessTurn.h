#pragma once
// The lossless turn of a JPEG (the quarter turns and mirrors of TurnOp) done on its DCT
// coefficients, for libjpeg's transcoding compressor (jpeg_write_coefficients). The turned
// picture never exists whole: the compressor is given arrays whose block rows are made from the
// source's coefficients each time it reads them, a band of up to 16 block rows per component. A
// turn of a camera picture so holds the source's coefficients (packed, see MappedBlockArrays)
// and a megabyte or so of turned rows, where a turn into arrays of its own holds the
// coefficients whole twice.
//
// The block arithmetic: a block whose picture is transposed has its coefficient of horizontal
// frequency u and vertical frequency v at (v, u); a block mirrored left to right has its
// coefficients of odd horizontal frequency negated, one mirrored top to bottom those of odd
// vertical frequency. Blocks move as the picture does, within whole iMCUs (the blocks of one
// MCU row and column); the partial iMCU at an edge that would have to move to the left or the top
// cannot move losslessly and is trimmed off. A picture less than one iMCU across has nothing to
// trim: its blocks on that axis stay where they are, unmirrored.

// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace imaging {

// Whether baseline Huffman coding can write `blocks` blocks of coefficients as they are: every AC
// coefficient within -1023..1023 and every DC within -1024..1023. Data whose tables decode to
// larger values (a corrupt table; no encoder writes them) decode without a warning, but
// libjpeg would encode them into a damaged file without a word.
bool BlocksEncodable(const JCOEF* coeffs, size_t blocks);

// Sets the EXIF pixel size (PixelXDimension, PixelYDimension) in the TIFF block tiff[0, length)
// to width x height where the block holds them, in place, as TurboJPEG's turn does for a file
// that opens with its EXIF block: each entry becomes one LONG holding the size's low 16 bits. A
// block that cannot be read that far is left alone. Only for a turn that copies the markers as
// they are: where the metadata are brought in line, ExifAfterTurn alone sets the size.
void SetExifPixelSizeInPlace(JOCTET* tiff, size_t length, JDIMENSION width, JDIMENSION height);

// The packed form of blocks (see MappedBlockArrays): each block the mask of its AC coefficients
// that are not zero (and whether they take 16 bits rather than 8), its DC, then those AC
// coefficients in order. Fast: with the processor's vector instructions where it has them
// (FastAvailable), giving the same bytes and blocks as the plain form.
namespace packing {
bool FastAvailable();
// Packs count blocks to out on and clears them; block b's place from start goes to offsets[b].
// *encodable becomes false when a coefficient is one baseline coding cannot write. Where the
// packed blocks end; up to 16 bytes beyond may be written over.
uint8_t* PackRow(JBLOCKROW blocks, JDIMENSION count, uint8_t* start, uint8_t* out, uint32_t* offsets,
                 bool* encodable, bool fast);
// The packed block at from (nullptr: all zero) into to, transposed or not, each coefficient then
// negated where sign (64 masks, in to's order) is all ones. Reads up to 16 bytes beyond the block.
void UnpackBlock(const uint8_t* from, bool transpose, const JCOEF* sign, JCOEF* to, bool fast);
}  // namespace packing

// The decoder's coefficient arrays (what jpeg_read_coefficients fills) in memory mapped for the
// one picture and unmapped with this object, instead of libjpeg's, which come from the heap of
// the thread that decodes. Turned one after another on a worker, pictures of different sizes
// leave that heap with holes that the next picture's arrays do not fit (what the thread holds
// meanwhile sits between them), so it grows to far more than one picture's arrays. Pages are
// mapped as huge pages where the system gives them: few faults to fill.
//
// A sequential picture (each component coded once, its block rows in order) is held packed: the
// decoder fills a strip of one iMCU row per component, and each strip is packed as the decoder
// moves past it, every block as the mask of its AC coefficients that are not zero, its DC, then
// those coefficients, in a byte each where they all fit. Most coefficients of a photograph are
// zero and the rest small, so the picture takes a quarter to a third of what it takes whole, and
// the decoder writes into a strip that stays in the cache. A progressive picture, whose scans
// come back to every block, is held whole.
class MappedBlockArrays {
 public:
  MappedBlockArrays() = default;
  ~MappedBlockArrays();
  MappedBlockArrays(const MappedBlockArrays&) = delete;
  MappedBlockArrays& operator=(const MappedBlockArrays&) = delete;

  // Takes over the block arrays src asks for from here on (call it after the header is read and
  // before jpeg_read_coefficients). The decoder is to be used on this thread only, and one at a
  // time on it, while this object lives.
  void Serve(j_decompress_ptr src);

  // Packs the strips the decoder filled last: call it once jpeg_read_coefficients has returned.
  void PackLastStrips(j_decompress_ptr src);

  // A component held packed: per block row its packed blocks (nullptr: a row the decoder never
  // filled, all zero) and per block where it starts in its row's bytes.
  struct PackedRows {
    JDIMENSION blocksPerRow = 0, rows = 0;
    const uint8_t* const* row = nullptr;
    // [row * blocksPerRow + column]: a turn that transposes reads a run of a row's places per
    // turned column, one row after the next, a stride the processor fetches ahead.
    const uint32_t* offset = nullptr;
    bool encodable = true;  // every coefficient one that baseline coding can write
    // The block at (row, column) in its packed form, or nullptr when it is all zero.
    const uint8_t* Block(JDIMENSION r, JDIMENSION column) const {
      if (!row[r]) return nullptr;
      return row[r] + offset[size_t(r) * blocksPerRow + column];
    }
  };
  // The packed rows of an array the decoder was given, or nullptr when it is held whole.
  const PackedRows* Packed(jvirt_barray_ptr array) const;

  // The bytes the arrays take so far: the whole arrays, or the strips, the places and the packed
  // blocks (for tests).
  size_t BytesUsed() const { return used_; }

 private:
  struct Array {
    JDIMENSION blocksPerRow = 0, rows = 0, maxAccess = 0;
    JBLOCKARRAY rowPointers = nullptr;  // held whole: every row; packed: the strip's rows
    bool packed = false;
    JDIMENSION stripStart = 0, stripRows = 0;  // the rows the strip holds now (packed)
    PackedRows view;
    const uint8_t** rowData = nullptr;
    uint32_t* offsets = nullptr;
  };
  struct Mapping {
    uint8_t* base = nullptr;
    size_t size = 0;
    bool chunk = false;  // one of the chunks batch work keeps
  };
  static jvirt_barray_ptr Request(j_common_ptr cinfo, int pool, boolean preZero, JDIMENSION blocksPerRow,
                                  JDIMENSION rows, JDIMENSION maxAccess);
  static void Realize(j_common_ptr cinfo);
  static JBLOCKARRAY Access(j_common_ptr cinfo, jvirt_barray_ptr array, JDIMENSION startRow, JDIMENSION numRows,
                            boolean writable);
  Array* Find(jvirt_barray_ptr array);
  // Memory of at least bytes (zero where zeroed), starting on a huge page, held until this object
  // goes; its size in *mapped. nullptr when none is given.
  uint8_t* Map(size_t bytes, bool zeroed, size_t* mapped = nullptr);
  // Packs the strip's rows of a and clears them for the rows that follow.
  void PackStrip(j_common_ptr cinfo, Array& a);

  Array arrays_[MAX_COMPONENTS];
  int count_ = 0;
  bool realized_ = false;
  size_t used_ = 0;
  std::vector<Mapping> maps_;
  uint8_t* packAt_ = nullptr;  // where the next packed row goes in the last mapping
  size_t packRoom_ = 0;        // the bytes left there
  jvirt_barray_ptr (*inheritedRequest_)(j_common_ptr, int, boolean, JDIMENSION, JDIMENSION, JDIMENSION) = nullptr;
  void (*inheritedRealize_)(j_common_ptr) = nullptr;
  JBLOCKARRAY (*inheritedAccess_)(j_common_ptr, jvirt_barray_ptr, JDIMENSION, JDIMENSION, boolean) = nullptr;
};

class TurnedCoefficients {
 public:
  TurnedCoefficients() = default;
  TurnedCoefficients(const TurnedCoefficients&) = delete;
  TurnedCoefficients& operator=(const TurnedCoefficients&) = delete;

  // src has read its coefficients (srcArrays, held in memory); dst holds what
  // jpeg_copy_critical_parameters copied from src. Sets dst's size, sampling factors and
  // quantisation tables for the picture turned by op (a TurnOp), trimmed as above, and takes over
  // dst's access to virtual block arrays. A single component gets 1 x 1 sampling. May raise a
  // libjpeg error (through dst's or src's error manager) but allocates nothing after one can.
  // Arrays the decoder was served from memory (a packed one among them) are read from there.
  void SetUp(j_decompress_ptr src, jvirt_barray_ptr* srcArrays, j_compress_ptr dst, int op,
             const MappedBlockArrays* memory = nullptr);

  // The arrays for jpeg_write_coefficients(dst, ...): dst's memory manager makes their rows when
  // it is asked for them, for any rows and any number of times (what is written into them is not
  // kept). A row that holds a coefficient baseline coding cannot write raises a libjpeg error.
  jvirt_barray_ptr* Arrays() { return arrays_.data(); }

  // Makes and checks the rows the compressor never asked for (it asks for every one); false when
  // one of them, or of those it asked for, cannot be written.
  bool CheckRowsNotMade();
  // True once a row was found that baseline coding cannot write.
  bool Unencodable() const { return unencodable_; }

 private:
  struct Component {
    JDIMENSION width = 0;   // the turned component's blocks across (the compressor's width_in_blocks)
    JDIMENSION rows = 0;    // its block rows, whole iMCU rows: what the compressor may ask for
    JDIMENSION mirrorWidth = 0, mirrorHeight = 0;  // the blocks that move mirrored (0: none)
    JDIMENSION checked = 0;  // rows 0 .. checked - 1 were checked for coefficients out of range
    std::vector<JBLOCKROW> source;  // the source component's block rows, held whole
    const MappedBlockArrays::PackedRows* packed = nullptr;  // or held packed
    JDIMENSION sourceRows = 0;      // the source's block rows, whole iMCU rows
    bool knownEncodable = false;    // every row it makes can be written: no need to check them
    JDIMENSION maxAccess = 0;       // the most rows the compressor asks for at once
    std::vector<JCOEF> strip;       // the band of rows last made, block after block
    std::vector<JBLOCKROW> stripRows;
    JDIMENSION bandStart = 0, bandRows = 0;  // the rows the band holds
  };

  static JBLOCKARRAY Access(j_common_ptr cinfo, jvirt_barray_ptr array, JDIMENSION startRow, JDIMENSION numRows,
                            boolean writable);
  // The turned block at (row, col) of c, held whole.
  void MakeBlock(const Component& c, JDIMENSION row, JDIMENSION col, JCOEF* to) const;
  // Makes rows first .. first + count - 1 of c into its band.
  void MakeRows(Component& c, JDIMENSION first, JDIMENSION count) const;
  // MakeRows for c held packed, each block unpacked by Unpack::Block<kTranspose>.
  template <bool kTranspose, class Unpack>
  void MakePackedRows(Component& c, JDIMENSION first, JDIMENSION count) const;
  // MakePackedRows with the processor's vector instructions, where it has them.
  template <bool kTranspose>
  void MakePackedRowsFast(Component& c, JDIMENSION first, JDIMENSION count) const;

  bool transpose_ = false;
  std::vector<Component> components_;
  std::vector<jvirt_barray_ptr> arrays_;
  JBLOCKARRAY (*inherited_)(j_common_ptr, jvirt_barray_ptr, JDIMENSION, JDIMENSION, boolean) = nullptr;
  bool unencodable_ = false;
};

}  // namespace imaging
