#pragma once
// A strict decoder for Windows and OS/2 bitmap files: bytes in, pixels or a
// reason out. Plain C++ with no Qt, so that a fuzzer can drive it alone.
//
// Reads: OS/2 1.x (12-byte header) and 2.x (16 to 64 bytes), Windows 40, 52,
// 56, 108 and 124-byte headers; bottom-up and top-down rows; 1, 2, 4 and 8-bit
// palettes; 16, 24, 32 and 64 bits per pixel; uncompressed, RLE8, RLE4,
// OS/2 RLE24, and bit fields (with or without alpha) of any widths, each
// channel scaled to 8 bits exactly (value x 255 / channel maximum, rounded).
// Refuses embedded JPEG and PNG, OS/2 Huffman 1D, and anything malformed.
//
// Every pixel of a decoded image is defined:
// - pixels that an RLE stream skips (a delta, an early end of line or of the
//   bitmap) are transparent (alpha 0);
// - a palette index beyond the palette is opaque black.
// An alpha channel that is zero everywhere is taken for an unused one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bmp {

// The most pixels a header may claim: far more than a 512 x 512 puzzle
// needs, far less than would exhaust memory (256 MB of pixels at most).
constexpr long long MaxPixels = 64LL * 1024 * 1024;

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // 0xAARRGGBB, not premultiplied, top row first
    bool hasAlpha = false;             // some pixel is not fully opaque
};

struct Result {
    bool ok = false;
    Image image;
    std::string error; // why it was refused, for tests and the curious
};

Result Decode(const std::uint8_t* data, std::size_t size);

} // namespace bmp
