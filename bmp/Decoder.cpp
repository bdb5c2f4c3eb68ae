#include "bmp/Decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define BMP_SSSE3 1
#endif

namespace bmp {
namespace {

struct Refused {
    const char* why;
};

[[noreturn]] void Refuse(const char* why) { throw Refused {why}; }

struct Cancelled {};

#ifdef BMP_SSSE3
// 24-bit pixels to 0xFFRRGGBB, four a byte shuffle, as far as a 16-byte load
// stays in the row; returns how many it did. The processors Debian builds
// for need not have the shuffle, so it is asked for at run time (bench row
// Fit/built-in 1024 24-bit into 1024: the square at scale 2, half its
// instructions).
__attribute__((target("ssse3"), always_inline)) inline void Expand4(const std::uint8_t* src,
                                                                    std::uint32_t* dst)
{
    const __m128i order = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                     _mm_or_si128(_mm_shuffle_epi8(v, order), _mm_set1_epi32(int(0xFF000000u))));
}

__attribute__((target("ssse3"))) int Expand24(const std::uint8_t* src, std::uint32_t* dst,
                                              int width)
{
    int x = 0;
    for (; x + 10 <= width; x += 8) {
        Expand4(src + 3 * x, dst + x);
        Expand4(src + 3 * x + 12, dst + x + 4);
    }
    for (; x + 6 <= width; x += 4)
        Expand4(src + 3 * x, dst + x);
    return x;
}

std::atomic<bool> shuffleWanted {true};

bool HasSsse3()
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has && shuffleWanted.load(std::memory_order_relaxed);
}
#endif

// A piece of the file read at once: small enough to stay in the cache
// while it is decoded.
constexpr std::size_t ReadAhead = 256 << 10;

// Bounds-checked little-endian reads through the input's window; a pointer
// from At is good until the next read.
class Bytes {
public:
    explicit Bytes(Input& input) : input_(input), size_(input.Size()) {}
    std::uint64_t size() const { return size_; }
    bool Has(std::uint64_t at, std::uint64_t count) const
    {
        return at <= size_ && count <= size_ - at;
    }
    // How much the input may read beyond what is asked: a whole buffer when
    // the reading runs on, nothing when it hops from row to row.
    void SetAhead(std::size_t ahead) { ahead_ = ahead; }

    const std::uint8_t* At(std::uint64_t at, std::size_t count)
    {
        if (at >= start_ && at - start_ <= have_ && count <= have_ - (at - start_))
            return data_ + (at - start_);
        std::size_t got = 0;
        const std::uint8_t* p = input_.Fetch(at, count, std::max(ahead_, count), &got);
        if (!p)
            Refuse("read past the end of the file");
        data_ = p;
        start_ = at;
        have_ = got;
        return p;
    }
    std::uint8_t U8(std::uint64_t at) { return *At(at, 1); }
    std::uint32_t U16(std::uint64_t at)
    {
        const std::uint8_t* p = At(at, 2);
        return p[0] | std::uint32_t(p[1]) << 8;
    }
    std::uint32_t U32(std::uint64_t at)
    {
        const std::uint8_t* p = At(at, 4);
        return p[0] | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
            | std::uint32_t(p[3]) << 24;
    }
    std::int32_t S32(std::uint64_t at) { return static_cast<std::int32_t>(U32(at)); }

private:
    Input& input_;
    std::uint64_t size_;
    const std::uint8_t* data_ = nullptr;
    std::uint64_t start_ = 0;
    std::size_t have_ = 0;
    std::size_t ahead_ = ReadAhead;
};

enum Compression : std::uint32_t {
    Rgb = 0,
    Rle8 = 1,
    Rle4 = 2,
    BitFields = 3,
    Jpeg = 4,
    Png = 5,
    AlphaBitFields = 6,
    // OS/2 2.x gives 3 and 4 other meanings.
    Os2Huffman = 103,
    Os2Rle24 = 104,
};

struct Header {
    std::uint32_t headerSize = 0;
    std::uint32_t offBits = 0;
    long long width = 0, height = 0;
    bool topDown = false;
    std::uint32_t bitCount = 0;
    std::uint32_t compression = Rgb;
    std::uint32_t colorsUsed = 0;
    bool os2 = false;
    std::array<std::uint32_t, 4> masks {}; // red, green, blue, alpha
    bool hasMasks = false;
    std::size_t paletteStart = 0;
    std::size_t paletteEntrySize = 4;
};

// One channel of a bit-field pixel, scaled to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint64_t max = 0;

    explicit Channel(std::uint32_t m = 0) : mask(m)
    {
        if (!mask)
            return;
        while (!((mask >> shift) & 1))
            ++shift;
        const std::uint32_t bits = mask >> shift;
        if (bits & (bits + 1)) // ones must be contiguous
            Refuse("bit-field mask with a gap");
        max = bits;
    }
    std::uint32_t Get(std::uint32_t pixel) const
    {
        if (!mask)
            return 0;
        const std::uint64_t v = (pixel & mask) >> shift;
        return static_cast<std::uint32_t>((v * 255 + max / 2) / max);
    }
};

Header ReadHeader(Bytes& b)
{
    if (b.size() < 14 + 12 || b.U8(0) != 'B' || b.U8(1) != 'M')
        Refuse("not a bitmap file");
    Header h;
    h.offBits = b.U32(10);
    h.headerSize = b.U32(14);
    const std::size_t info = 14;
    if (!b.Has(info, h.headerSize))
        Refuse("header past the end of the file");

    std::uint32_t planes;
    if (h.headerSize == 12) {
        h.os2 = true;
        h.width = b.U16(info + 4);
        h.height = b.U16(info + 6);
        planes = b.U16(info + 8);
        h.bitCount = b.U16(info + 10);
        h.paletteEntrySize = 3;
    } else if (h.headerSize == 16 || h.headerSize == 40 || h.headerSize == 52 || h.headerSize == 56
               || h.headerSize == 64 || h.headerSize == 108 || h.headerSize == 124) {
        h.os2 = h.headerSize == 16 || h.headerSize == 64;
        h.width = b.S32(info + 4);
        h.height = b.S32(info + 8);
        planes = b.U16(info + 12);
        h.bitCount = b.U16(info + 14);
        if (h.headerSize >= 20)
            h.compression = b.U32(info + 16);
        if (h.headerSize >= 36)
            h.colorsUsed = b.U32(info + 32);
        if (h.os2 && (h.compression == 3 || h.compression == 4))
            h.compression += 100;
    } else {
        Refuse("unknown header size");
    }
    h.paletteStart = info + h.headerSize;

    if (planes != 1)
        Refuse("planes is not 1");
    if (h.height < 0) {
        h.topDown = true;
        h.height = -h.height;
    }
    if (h.width <= 0 || h.height <= 0)
        Refuse("width or height not positive");
    if (h.width > MaxWidth || h.width * h.height > MaxStreamedPixels)
        Refuse("more pixels than we decode");

    switch (h.compression) {
    case Rgb:
        if (h.bitCount != 1 && h.bitCount != 2 && h.bitCount != 4 && h.bitCount != 8
            && h.bitCount != 16 && h.bitCount != 24 && h.bitCount != 32 && h.bitCount != 64)
            Refuse("bit count");
        break;
    case Rle8:
    case Rle4:
        if (h.bitCount != (h.compression == Rle8 ? 8u : 4u))
            Refuse("RLE with the wrong bit count");
        break;
    case Os2Rle24:
        if (h.bitCount != 24)
            Refuse("RLE24 with the wrong bit count");
        break;
    case BitFields:
    case AlphaBitFields:
        if (h.bitCount != 16 && h.bitCount != 32)
            Refuse("bit fields need 16 or 32 bits");
        break;
    case Jpeg:
    case Png: Refuse("embedded JPEG or PNG");
    default: Refuse("unknown compression");
    }
    if (h.topDown && (h.compression == Rle8 || h.compression == Rle4 || h.compression == Os2Rle24))
        Refuse("RLE cannot be top-down");

    if (h.compression == BitFields || h.compression == AlphaBitFields) {
        h.hasMasks = true;
        const bool alpha = h.compression == AlphaBitFields;
        if (h.headerSize >= 52) {
            for (int i = 0; i < 3; ++i)
                h.masks[i] = b.U32(info + 40 + 4 * i);
            if (h.headerSize >= 56)
                h.masks[3] = b.U32(info + 52);
        } else {
            // A 40-byte header keeps its masks right after itself.
            const int count = alpha ? 4 : 3;
            for (int i = 0; i < count; ++i)
                h.masks[i] = b.U32(h.paletteStart + 4 * i);
            h.paletteStart += 4 * count;
        }
    }
    if (h.offBits < h.paletteStart)
        Refuse("pixel offset inside the headers");
    return h;
}

std::vector<std::uint32_t> ReadPalette(Bytes& b, const Header& h)
{
    std::vector<std::uint32_t> palette;
    if (h.bitCount > 8)
        return palette; // true-colour files may carry one; it is only advice
    const std::size_t full = std::size_t(1) << h.bitCount;
    std::size_t count = h.colorsUsed ? h.colorsUsed : full;
    if (h.os2 && h.headerSize == 12)
        count = full;
    if (h.colorsUsed > 65536)
        Refuse("absurd palette size");
    // A palette never reaches into the pixels: short ones are seen in the
    // wild, and one cut to nothing leaves every index beyond it.
    count = std::min(count, (h.offBits - h.paletteStart) / h.paletteEntrySize);
    if (!b.Has(h.paletteStart, count * h.paletteEntrySize))
        Refuse("palette past the end of the file");
    count = std::min(count, full);
    palette.resize(full, 0xFF000000u); // indexes beyond the palette: black
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = b.At(h.paletteStart + i * h.paletteEntrySize, 3);
        palette[i] = 0xFF000000u | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    }
    return palette;
}

bool IsRle(const Header& h)
{
    return h.compression == Rle8 || h.compression == Rle4 || h.compression == Os2Rle24;
}

std::size_t Stride(const Header& h) { return (std::size_t(h.width) * h.bitCount + 31) / 32 * 4; }

// The last row's padding may be missing.
void CheckPixelsInFile(const Bytes& b, const Header& h)
{
    if (IsRle(h)) {
        if (h.offBits >= b.size())
            Refuse("pixels past the end of the file");
        return;
    }
    const std::size_t lastRow = (std::size_t(h.width) * h.bitCount + 7) / 8;
    if (!b.Has(h.offBits, std::uint64_t(Stride(h)) * std::uint64_t(h.height - 1) + lastRow))
        Refuse("pixels past the end of the file");
}

bool CarriesAlpha(const Header& h)
{
    return !IsRle(h) && (h.bitCount == 64 || (h.hasMasks && h.masks[3] != 0));
}

// The 64-bit format holds linear light as s2.13 fixed point; colours go
// through the sRGB curve, alpha stays linear.
std::uint32_t FromLinear16(std::int16_t value, bool colour)
{
    double v = std::clamp(value / 8192.0, 0.0, 1.0);
    if (colour)
        v = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    return static_cast<std::uint32_t>(std::lround(v * 255));
}

class Decoder {
public:
    Decoder(Bytes& b, const Header& h, RowSink& sink, const Window& window,
            const std::atomic<bool>* cancel, std::uint64_t& steps)
        : b_(b),
          h_(h),
          sink_(sink),
          cancel_(cancel),
          steps_(steps),
          w_(int(h.width)),
          rows_(int(h.height))
    {
        left_ = std::clamp(window.left, 0, w_);
        top_ = std::clamp(window.top, 0, rows_);
        width_ = window.width < 0 ? w_ - left_ : std::min(window.width, w_ - left_);
        height_ = window.height < 0 ? rows_ - top_ : std::min(window.height, rows_ - top_);
    }

    bool Run()
    {
        palette_ = ReadPalette(b_, h_);
        CheckPixelsInFile(b_, h_);
        if (width_ <= 0 || height_ <= 0)
            return false;
        if (IsRle(h_))
            DecodeRle();
        else
            DecodeRows();
        return transparent_;
    }

private:
    // Image row of file row r (0 = first stored).
    int ImageRow(int r) const { return h_.topDown ? r : rows_ - 1 - r; }
    bool Wanted(int y) const { return y >= top_ && y < top_ + height_; }

    void CheckCancel() const
    {
        if (cancel_ && cancel_->load(std::memory_order_relaxed))
            throw Cancelled();
    }

    std::uint32_t* Begin(int y)
    {
        CheckCancel();
        return sink_.Begin(y);
    }

    // Whether the alpha channel is there at all, and whether any pixel is
    // not opaque: the whole image decides, whatever part is delivered.
    void ScanAlpha(const Channel& alpha, std::size_t stride)
    {
        bool visible = false, translucent = false;
        const std::size_t rowBytes = std::size_t(w_) * h_.bitCount / 8;
        for (int r = 0; r < rows_ && !(visible && translucent); ++r) {
            const std::uint8_t* src = b_.At(h_.offBits + stride * std::size_t(r), rowBytes);
            for (int x = 0; x < w_; ++x) {
                std::uint32_t a;
                if (h_.bitCount == 64) {
                    a = FromLinear16(std::int16_t(src[8 * x + 6] | src[8 * x + 7] << 8), false);
                } else {
                    const std::uint8_t* p = src + std::size_t(x) * (h_.bitCount / 8);
                    std::uint32_t v = p[0] | std::uint32_t(p[1]) << 8;
                    if (h_.bitCount == 32)
                        v |= std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
                    a = alpha.Get(v);
                }
                visible |= a != 0;
                translucent |= a != 255;
            }
        }
        // An alpha channel that is zero everywhere was never meant.
        ignoreAlpha_ = !visible;
        transparent_ = visible && translucent;
    }

    void DecodeRows()
    {
        const std::size_t bpp = h_.bitCount;
        const std::size_t stride = Stride(h_);
        std::array<std::uint32_t, 4> masks = h_.masks;
        if (!h_.hasMasks) {
            if (bpp == 16)
                masks = {0x7C00, 0x03E0, 0x001F, 0};
            else
                masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0}; // the fourth byte is unused
        }
        const Channel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
        if (CarriesAlpha(h_))
            ScanAlpha(alpha, stride);
        const std::uint32_t forceOpaque = ignoreAlpha_ ? 0xFF000000u : 0;

        // Only the bytes up to the window's right edge; a cut much narrower
        // than the rows reads each row on its own.
        const std::size_t needed = (std::size_t(left_ + width_) * bpp + 7) / 8;
        b_.SetAhead(2 * needed < stride ? 0 : ReadAhead);
        const int first = h_.topDown ? top_ : rows_ - top_ - height_;
        const bool plain32 = bpp == 32 && !h_.hasMasks;
        const bool bytes = bpp == 24 && sink_.TakesBytes();
        const bool indices = bpp == 8 && sink_.TakesIndices();
        const int left = left_, width = width_;
        for (int r = first; r < first + height_; ++r) {
            ++steps_;
            const std::uint8_t* row = b_.At(h_.offBits + stride * std::size_t(r), needed);
            const int y = ImageRow(r);
            std::uint32_t* dst = Begin(y);
            const std::uint8_t* src = row + std::size_t(left) * bpp / 8;
            if (bytes) {
                sink_.EndBytes(y, src);
                continue;
            }
            if (indices) {
                sink_.EndIndices(y, src, palette_.data());
                continue;
            }
            // One loop per layout: the common ones stay free of per-pixel tests.
            if (bpp == 8) {
                for (int x = 0; x < width; ++x)
                    dst[x] = palette_[src[x]];
            } else if (bpp < 8) {
                const unsigned mask = (1u << bpp) - 1;
                for (int x = 0; x < width; ++x) {
                    const std::size_t bit = std::size_t(left + x) * bpp;
                    dst[x] = palette_[(row[bit / 8] >> (8 - bpp - bit % 8)) & mask];
                }
            } else if (bpp == 24) {
                // Each pixel's three bytes and the next one's first in one load,
                // whose top byte alpha covers; the last alone.
                int x = 0;
#ifdef BMP_SSSE3
                if (HasSsse3()) {
                    x = Expand24(src, dst, width);
                    src += 3 * std::size_t(x);
                }
#endif
                if constexpr (std::endian::native == std::endian::little)
                    for (; x + 1 < width; ++x, src += 3) {
                        std::uint32_t v;
                        std::memcpy(&v, src, sizeof v);
                        dst[x] = 0xFF000000u | (v & 0xFFFFFFu);
                    }
                for (; x + 1 < width; ++x, src += 3)
                    dst[x] = 0xFF000000u | std::uint32_t(src[2]) << 16 | std::uint32_t(src[1]) << 8
                        | src[0];
                dst[width - 1] =
                    0xFF000000u | std::uint32_t(src[2]) << 16 | std::uint32_t(src[1]) << 8 | src[0];
            } else if (plain32) {
                for (int x = 0; x < width; ++x, src += 4) // the fourth byte is unused
                    dst[x] = 0xFF000000u | std::uint32_t(src[2]) << 16 | std::uint32_t(src[1]) << 8
                        | src[0];
            } else if (bpp == 64) {
                for (int x = 0; x < width; ++x, src += 8) {
                    auto s16 = [src](int i) {
                        return std::int16_t(src[2 * i] | src[2 * i + 1] << 8);
                    };
                    dst[x] = (FromLinear16(s16(3), false) << 24 | forceOpaque)
                        | FromLinear16(s16(2), true) << 16 | FromLinear16(s16(1), true) << 8
                        | FromLinear16(s16(0), true);
                }
            } else {
                const std::size_t step = bpp / 8;
                for (int x = 0; x < width; ++x, src += step) {
                    std::uint32_t v = src[0] | std::uint32_t(src[1]) << 8;
                    if (step == 4)
                        v |= std::uint32_t(src[2]) << 16 | std::uint32_t(src[3]) << 24;
                    const std::uint32_t a =
                        alpha.mask ? alpha.Get(v) << 24 | forceOpaque : 0xFF000000u;
                    dst[x] = a | red.Get(v) << 16 | green.Get(v) << 8 | blue.Get(v);
                }
            }
            sink_.End(y);
        }
    }

    // RLE rows are built as the stream goes, each starting transparent. A
    // row is begun only once a pixel lands in the window's part of it; the
    // rows the stream leaves untouched are held back and delivered as one
    // span, so that what a delta, an end or a short file skips costs no more
    // than the rows delivered.
    void OpenRow()
    {
        x_ = 0;
        written_ = 0;
        row_ = nullptr;
        begun_ = false;
        runs_.clear();
        wanted_ = r_ < rows_ && Wanted(ImageRow(r_));
    }

    void BeginRow()
    {
        if (begun_)
            return;
        DeliverSkipped();
        begun_ = true;
        if (byRuns_) {
            CheckCancel();
            return;
        }
        row_ = Begin(ImageRow(r_));
        std::fill_n(row_, width_, 0u);
    }

    void CloseRow()
    {
        ++steps_;
        if (begun_) {
            transparent_ |= written_ < width_;
            if (byRuns_)
                sink_.EndRuns(ImageRow(r_), runs_.data(), runs_.size());
            else
                sink_.End(ImageRow(r_));
        } else {
            Skip(r_, 1);
        }
        ++r_;
    }

    // File rows from to from + count - 1, untouched: the window's part of
    // them joins the span held back (the window's rows follow each other).
    void Skip(int from, int count)
    {
        const int first = h_.topDown ? top_ : rows_ - top_ - height_;
        const int begin = std::max(from, first), end = std::min(from + count, first + height_);
        if (begin >= end)
            return;
        if (!skipped_)
            skipFrom_ = begin;
        skipped_ += end - begin;
    }

    void DeliverSkipped()
    {
        if (!skipped_)
            return;
        const int from = skipFrom_, count = skipped_;
        skipped_ = 0;
        transparent_ = true;
        ++steps_;
        if (sink_.TakesSkipped()) {
            CheckCancel();
            sink_.EndSkipped(ImageRow(from), count);
            return;
        }
        steps_ += std::uint64_t(count);
        for (int r = from; r < from + count; ++r) {
            if (byRuns_) {
                CheckCancel();
                sink_.EndRuns(ImageRow(r), nullptr, 0);
                continue;
            }
            std::fill_n(Begin(ImageRow(r)), width_, 0u);
            sink_.End(ImageRow(r));
        }
    }

    // Closes this row and goes count rows on, the rows between untouched.
    void NextRows(int count)
    {
        count = std::min(count, rows_ - r_);
        CloseRow();
        Skip(r_, count - 1);
        r_ += count - 1;
        OpenRow();
    }

    // Past the row's end a run is cut off.
    void Put(std::uint32_t argb)
    {
        const int x = x_++;
        if (wanted_ && x >= left_ && x < left_ + width_) {
            BeginRow();
            ++written_;
            if (byRuns_)
                AddRun(x - left_, x - left_ + 1, argb);
            else
                row_[x - left_] = argb;
        }
    }

    // One value's run, for a sink that takes runs. Like PutRun, only for a
    // row the window wants: the stream skips the others itself.
    void AddRunOf(unsigned count, std::uint32_t argb)
    {
        const int x0 = x_;
        const int end = std::min(w_, x0 + int(count));
        x_ = end;
        const int from = std::max(x0, left_), to = std::min(end, left_ + width_);
        if (from >= to)
            return;
        BeginRow();
        written_ += to - from;
        AddRun(from - left_, to - left_, argb);
    }

    void AddRun(int from, int to, std::uint32_t argb)
    {
        if (!runs_.empty() && runs_.back().to == from && runs_.back().argb == argb
            && runs_.back().next == argb)
            runs_.back().to = to;
        else
            runs_.push_back({from, to, argb, argb});
    }

    // count pixels alternating between two values, from where the stream is.
    void PutRun(unsigned count, std::uint32_t even, std::uint32_t odd)
    {
        const int x0 = x_;
        const int end = std::min(w_, x0 + int(count));
        x_ = end;
        const int from = std::max(x0, left_), to = std::min(end, left_ + width_);
        if (from >= to)
            return;
        BeginRow();
        written_ += to - from;
        if (byRuns_) {
            const bool shifted = (from - x0) % 2; // the window cuts the run at an odd pixel
            if (even == odd || to - from == 1)
                AddRun(from - left_, to - left_, shifted ? odd : even);
            else
                runs_.push_back(
                    {from - left_, to - left_, shifted ? odd : even, shifted ? even : odd});
            return;
        }
        std::uint32_t* dst = row_ - left_;
        if (even == odd) {
            std::fill(dst + from, dst + to, even);
            return;
        }
        for (int x = from; x < to; ++x)
            dst[x] = (x - x0) % 2 ? odd : even;
    }

    std::uint32_t Pixel24(const std::uint8_t* p) const
    {
        return 0xFF000000u | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    }

    void DecodeRle()
    {
        const bool four = h_.compression == Rle4;
        const bool rgb = h_.compression == Os2Rle24;
        // Rows above the window are never needed: the stream stops there.
        const int lastRow = h_.topDown ? top_ + height_ : rows_ - top_;
        std::uint64_t at = h_.offBits;
        bool afterEndOfLine = false;
        byRuns_ = sink_.TakesRuns();
        r_ = 0;
        OpenRow();
        while (r_ < lastRow) {
            // Files in the wild stop after their last end of line.
            if (afterEndOfLine && at >= b_.size())
                break;
            const std::uint8_t* op = b_.At(at, 2);
            const unsigned count = op[0], code = op[1];
            at += 2;
            ++steps_;
            afterEndOfLine = false;
            if (count > 0) {    // a run of one value (two alternating ones for RLE4)
                if (!wanted_) { // a row outside the window: only where it ends matters
                    x_ = std::min(w_, x_ + int(count));
                    at += rgb ? 2 : 0;
                    continue;
                }
                if (rgb) { // count, then blue, green, red
                    const std::uint32_t c = Pixel24(b_.At(at - 1, 3));
                    at += 2;
                    if (byRuns_)
                        AddRunOf(count, c);
                    else
                        PutRun(count, c, c);
                    continue;
                }
                if (byRuns_ && !four) {
                    AddRunOf(count, palette_[code]);
                    continue;
                }
                const std::uint32_t even = palette_[four ? code >> 4 : code];
                const std::uint32_t odd = palette_[four ? code & 0x0F : code];
                PutRun(count, even, odd);
                continue;
            }
            if (code == 0) { // end of line
                CloseRow();
                OpenRow();
                afterEndOfLine = true;
            } else if (code == 1) { // end of bitmap
                break;
            } else if (code == 2) { // delta
                const std::uint8_t* d = b_.At(at, 2);
                const int dx = d[0], dy = d[1];
                at += 2;
                const int x = x_ + dx;
                if (dy > 0)
                    NextRows(dy);
                if (x > w_ || r_ >= rows_)
                    break; // it leaves the image: nothing more lands in it
                x_ = x;
            } else { // absolute run of `code` pixels, padded to a whole word
                const std::size_t bytes = rgb ? 3 * code : four ? (code + 1) / 2 : code;
                const std::uint8_t* p = b_.At(at, bytes);
                if (!wanted_)
                    x_ = std::min(w_, x_ + int(code));
                for (unsigned i = 0; i < code && x_ < w_ && wanted_; ++i) {
                    if (rgb)
                        Put(Pixel24(p + 3 * i));
                    else if (four)
                        Put(palette_[i % 2 ? p[i / 2] & 0x0F : p[i / 2] >> 4]);
                    else
                        Put(palette_[p[i]]);
                }
                at += (bytes + 1) & ~std::size_t(1);
            }
        }
        // What the stream never reached stays transparent.
        if (r_ < lastRow)
            NextRows(lastRow - r_);
        DeliverSkipped();
    }

    Bytes& b_;
    const Header& h_;
    RowSink& sink_;
    const std::atomic<bool>* cancel_;
    std::uint64_t& steps_;
    int w_, rows_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    std::vector<std::uint32_t> palette_;
    bool ignoreAlpha_ = false;
    bool transparent_ = false;
    // The RLE stream's place.
    int r_ = 0, x_ = 0, written_ = 0;
    bool wanted_ = false, begun_ = false; // row r_ is in the window; a pixel landed in it
    std::uint32_t* row_ = nullptr;
    int skipFrom_ = 0, skipped_ = 0; // the file rows held back, untouched
    bool byRuns_ = false;
    std::vector<bmp::Run> runs_; // this row's, when the sink takes runs
};

class StoreSink final : public RowSink {
public:
    explicit StoreSink(Image& image) : image_(image) {}
    std::uint32_t* Begin(int y) override
    {
        return image_.pixels.data() + std::size_t(y) * std::size_t(image_.width);
    }

private:
    Image& image_;
};

} // namespace

Outcome Open(Input& input, Info* info)
{
    Outcome outcome;
    try {
        Bytes bytes(input);
        const Header h = ReadHeader(bytes);
        ReadPalette(bytes, h);
        CheckPixelsInFile(bytes, h);
        if (info) {
            info->width = int(h.width);
            info->height = int(h.height);
            info->topDown = h.topDown;
            info->mayBeTransparent = IsRle(h) || CarriesAlpha(h);
        }
        outcome.ok = true;
    } catch (const Refused& r) {
        outcome.error = r.why;
    }
    return outcome;
}

Outcome Stream(Input& input, RowSink& sink, const Window& window, const std::atomic<bool>* cancel)
{
    Outcome outcome;
    try {
        Bytes bytes(input);
        const Header header = ReadHeader(bytes);
        outcome.transparent = Decoder(bytes, header, sink, window, cancel, outcome.steps).Run();
        outcome.ok = true;
    } catch (const Refused& r) {
        outcome.error = r.why;
    } catch (const Cancelled&) {
        outcome.error = "cancelled";
        outcome.cancelled = true;
    }
    return outcome;
}

Result Decode(const std::uint8_t* data, std::size_t size)
{
    Result result;
    MemoryInput input(data, size);
    Info info;
    Outcome outcome = Open(input, &info);
    if (outcome.ok && (long long)info.width * info.height > MaxPixels) {
        outcome.ok = false;
        outcome.error = "more pixels than we decode";
    }
    if (outcome.ok) {
        result.image.width = info.width;
        result.image.height = info.height;
        result.image.pixels.resize(std::size_t(info.width) * std::size_t(info.height));
        StoreSink sink(result.image);
        outcome = Stream(input, sink);
    }
    result.ok = outcome.ok;
    result.error = outcome.error;
    if (result.ok)
        result.image.hasAlpha = outcome.transparent;
    else
        result.image = Image();
    return result;
}

void UseByteShuffle(bool on)
{
#ifdef BMP_SSSE3
    shuffleWanted.store(on, std::memory_order_relaxed);
#else
    (void)on;
#endif
}

} // namespace bmp
