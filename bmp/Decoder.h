#pragma once
// A strict decoder for Windows and OS/2 bitmap files: bytes in, rows of
// pixels or a reason out. Plain C++ with no Qt, so that a fuzzer can drive it
// alone.
//
// Reads: OS/2 1.x (12-byte header) and 2.x (16 to 64 bytes), Windows 40, 52,
// 56, 108 and 124-byte headers; bottom-up and top-down rows; 1, 2, 4 and 8-bit
// palettes; 16, 24, 32 and 64 bits per pixel; uncompressed, RLE8, RLE4,
// OS/2 RLE24, and bit fields (with or without alpha) of any widths, each
// channel scaled to 8 bits exactly (value x 255 / channel maximum, rounded).
// Refuses embedded JPEG and PNG, OS/2 Huffman 1D, and anything malformed.
//
// Rows are streamed into a sink in the order the file stores them, one row
// held at a time, so that memory does not grow with the picture. Every pixel
// delivered is defined:
// - pixels that an RLE stream skips (a delta, an early end of line or of the
//   bitmap, or a stream that stops after an end of line) are transparent
//   (alpha 0);
// - a palette index beyond the palette (or a palette the pixel offset cuts
//   short) is opaque black.
// An alpha channel that is zero everywhere is taken for an unused one.
#include "bmp/Input.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bmp {

// The most pixels a whole-image decode may claim: it holds them all, so this
// bounds its memory (256 MB of pixels at most).
constexpr long long MaxPixels = 64LL * 1024 * 1024;
// The most a streamed picture may claim: the scaler's 64-bit sums need a
// bound. Neither memory nor time grows with the claim: what an RLE stream
// skips costs what the pixels delivered in its place cost.
constexpr long long MaxStreamedPixels = 1LL << 28;
// One row is held at a time; this bounds it (16 MB).
constexpr long long MaxWidth = 1LL << 22;

// What the headers promise.
struct Info {
    int width = 0;
    int height = 0;
    bool topDown = false;
    bool mayBeTransparent = false; // RLE holes or an alpha channel are possible
};

// The part of the image to deliver, in image coordinates (row 0 on top).
struct Window {
    int left = 0, top = 0;
    int width = -1, height = -1; // -1: to the image's edge
};

// Pixels from..to - 1 of a row (in the window's columns): argb, or where
// the run alternates between two values (as RLE4's do), argb at from and
// every second pixel after it and next at the others.
struct Run {
    int from, to;
    std::uint32_t argb, next; // next == argb: one value
};

class RowSink {
public:
    virtual ~RowSink() = default;
    // Where image row y (0 = top) goes: the window's width in 0xAARRGGBB, not
    // premultiplied. The decoder writes every pixel of it before End.
    virtual std::uint32_t* Begin(int y) = 0;
    virtual void End(int y) { (void)y; }
    // A sink that can sum an RLE row without its pixels says so: it then gets
    // the row's runs, left to right, in EndRuns instead of Begin and End.
    // Columns that no run covers are transparent.
    virtual bool TakesRuns() const { return false; }
    virtual void EndRuns(int y, const Run* runs, std::size_t count)
    {
        (void)runs;
        (void)count;
        End(y);
    }
    // And rows that an RLE stream skips whole, as one span: image rows y,
    // y - 1, ..., y - count + 1 (RLE files are stored bottom-up), all
    // transparent, in EndSkipped instead of a Begin and End for each.
    virtual bool TakesSkipped() const { return false; }
    virtual void EndSkipped(int y, int count)
    {
        (void)y;
        (void)count;
    }
    // Likewise a sink that can sum plain 24-bit rows from the file's own
    // bytes: it gets the window's part of each such row (blue, green, red a
    // pixel) in EndBytes instead of End, with nothing written into Begin's
    // row.
    virtual bool TakesBytes() const { return false; }
    virtual void EndBytes(int y, const std::uint8_t* bgr)
    {
        (void)bgr;
        End(y);
    }
    // And 8-bit palette rows as the file's indices, with the 256 opaque
    // colours they index (the same array for the whole decode).
    virtual bool TakesIndices() const { return false; }
    virtual void EndIndices(int y, const std::uint8_t* indices, const std::uint32_t* palette)
    {
        (void)indices;
        (void)palette;
        End(y);
    }
};

struct Outcome {
    bool ok = false;
    std::string error;        // why it was refused, for tests and the curious
    bool transparent = false; // some delivered pixel is not fully opaque
    bool cancelled = false;   // stopped by its cancel flag (and not ok)
    // The stream's steps: codes read, rows gone through one at a time and
    // spans of rows skipped at once. Each costs about a row's bookkeeping,
    // so tests can bound the work by the file's size and the rows delivered.
    std::uint64_t steps = 0;
};

// Checks the headers, the palette and where the pixels lie (for uncompressed
// files, that every row is there), without decoding.
Outcome Open(Input& input, Info* info);

// Decodes the window's rows into the sink, in file order. A failure can come
// after some rows were delivered. With cancel set (from any thread), it
// stops before the next row.
Outcome Stream(Input& input, RowSink& sink, const Window& window = {},
               const std::atomic<bool>* cancel = nullptr);

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // 0xAARRGGBB, not premultiplied, top row first
    bool hasAlpha = false;             // some pixel is not fully opaque
};

struct Result {
    bool ok = false;
    Image image;
    std::string error;
};

// The whole image at once: Stream with a sink that keeps every row. Refuses
// more than MaxPixels.
Result Decode(const std::uint8_t* data, std::size_t size);

// Whether 24-bit rows may be widened by the processor's byte shuffle, where
// it has one (the default). Off, the plain loop does them, as on a processor
// without it: so tests reach both.
void UseByteShuffle(bool on);

} // namespace bmp
