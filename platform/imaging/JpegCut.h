#pragma once
// The quick way to cut a rectangle out of a baseline JPEG without re-encoding it: the entropy-coded
// data of the blocks inside the cut are copied bit for bit, and only the first DC difference of
// each component on each row of blocks is coded again (its predecessor changes). The whole scan
// is still walked symbol by symbol, so that data a decoder would find damaged anywhere in the
// picture are not taken: a decoder that has lost step often reads on without meeting a code it
// does not know, and only the end of the data shows that they do not fit the picture. The walk
// runs on all cores, in stretches of the data joined where they fall into step. Internal to
// the imaging component.

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace imaging {

// Cuts x, y, width x height out of the stored picture of the JPEG in data (which ends at or
// before its end-of-image marker's end). x and y lie on the block grid of the picture's MCUs and
// the rectangle lies inside the picture. The result holds every segment of the source up to
// its scan (the frame header carrying the new size) and the cut picture; the caller brings the
// metadata in line.
//
// Returns nothing whenever the data are not of the one kind this handles, or anything about
// them is unusual: not a single sequential Huffman scan holding every component, restart
// markers, a table missing or malformed, a code the tables do not know, a block running past
// its 64 coefficients, a value beyond what baseline coding holds, data ending early or followed
// by anything but the end marker, a new DC difference the source's table cannot code. The caller
// then takes the general path through libjpeg, which judges such data as it always does.
std::optional<QByteArray> CutSequentialJpeg(const uint8_t* data, size_t size, int x, int y, int width, int height);

}  // namespace imaging
