/*
 * Decodes a bitmap file held in memory into 32-bit ARGB pixels, or gives a reason for refusing it.
 * Bytes reads little-endian values with bounds checks and throws Refused on any overrun.
 * ReadHeader checks the file header and the info header and fills in a Header. Decoder then reads
 * the palette, walks either the uncompressed rows or the RLE stream into an Image, and finally
 * works out whether any pixel is transparent. Decode is the only entry point, and it turns each
 * Refused into Result::error.
 */
#include "toolkit/BmpDecoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace bmp {
namespace {

// Holds a static string only. It is thrown by Refuse and caught in Decode.
struct Refused {
    const char* why;
};

[[noreturn]] void Refuse(const char* why)
{
    throw Refused{why};
}

// Bounds-checked little-endian reads over the file's bytes.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::size_t size() const { return size_; }
    // The test is written as count <= size_ - at, after checking at <= size_, so at + count is
    // never computed and cannot wrap. For example, with size 10, at 8 and count 3, the test is 3
    // <= 2, which is false.
    bool Has(std::size_t at, std::size_t count) const { return at <= size_ && count <= size_ - at; }
    std::uint8_t U8(std::size_t at) const
    {
        if (!Has(at, 1))
            Refuse("read past the end of the file");
        return data_[at];
    }
    std::uint32_t U16(std::size_t at) const { return U8(at) | std::uint32_t(U8(at + 1)) << 8; }
    // Built from U16 and then U8, so each byte is checked on its own. A value cut off by the end
    // of the file is refused, never partly read.
    std::uint32_t U32(std::size_t at) const { return U16(at) | U16(at + 2) << 16; }
    // Reinterprets the bits as two's complement, so a stored 0xFFFFFFFF reads as -1. A negative
    // height means the rows are stored top-down.
    std::int32_t S32(std::size_t at) const { return static_cast<std::int32_t>(U32(at)); }
    // Unchecked. Callers must first prove the range with Has, as DecodeRows does for every row at
    // once.
    const std::uint8_t* At(std::size_t at) const { return data_ + at; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// Os2Huffman and Os2Rle24 never appear in a file. ReadHeader makes them by adding 100 to an OS/2
// compression of 3 or 4.
enum Compression : std::uint32_t {
    Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, Jpeg = 4, Png = 5, AlphaBitFields = 6,
    // OS/2 2.x gives 3 and 4 other meanings.
    Os2Huffman = 103, Os2Rle24 = 104,
};

// paletteStart is the byte offset just past the info header and any mask block after it.
// paletteEntrySize is 3 (BGR) for the 12-byte header and 4 (BGR plus an unused byte) otherwise.
struct Header {
    std::uint32_t headerSize = 0;
    std::uint32_t offBits = 0;
    long long width = 0, height = 0;
    bool topDown = false;
    std::uint32_t bitCount = 0;
    std::uint32_t compression = Rgb;
    std::uint32_t colorsUsed = 0;
    bool os2 = false;
    std::array<std::uint32_t, 4> masks{}; // red, green, blue, alpha
    bool hasMasks = false;
    std::size_t paletteStart = 0;
    std::size_t paletteEntrySize = 4;
};

// One channel of a bit-field pixel, scaled to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    // The channel's largest value after shifting; for example, 31 for mask 0x7C00.
    std::uint64_t max = 0;

    explicit Channel(std::uint32_t m = 0) : mask(m)
    {
        if (!mask)
            return;
        // This terminates because mask is non-zero.
        while (!((mask >> shift) & 1))
            ++shift;
        const std::uint32_t bits = mask >> shift;
        // bits & (bits + 1) is zero only for 2^n - 1. For 0x1F: 0x1F & 0x20 = 0, accepted. For
        // 0x1D: 0x1D & 0x1E = 0x1C, refused. A full 0xFFFFFFFF wraps to 0 and passes.
        if (bits & (bits + 1)) // ones must be contiguous
            Refuse("bit-field mask with a gap");
        max = bits;
    }
    std::uint32_t Get(std::uint32_t pixel) const
    {
        if (!mask)
            return 0;
        const std::uint64_t v = (pixel & mask) >> shift;
        // Rounds to nearest. For a 5-bit value of 16: (16 * 255 + 15) / 31 = 4095 / 31 = 132. A
        // value of 31 gives 255. The 64-bit product cannot overflow.
        return static_cast<std::uint32_t>((v * 255 + max / 2) / max);
    }
};

Header ReadHeader(const Bytes& b)
{
    // 14 bytes of file header plus the smallest (12-byte) info header.
    if (b.size() < 14 + 12 || b.U8(0) != 'B' || b.U8(1) != 'M')
        Refuse("not a bitmap file");
    Header h;
    h.offBits = b.U32(10);
    h.headerSize = b.U32(14);
    const std::size_t info = 14;
    if (!b.Has(info, h.headerSize))
        Refuse("header past the end of the file");

    std::uint32_t planes;
    // The OS/2 1.x header has unsigned 16-bit sizes, no compression field and 3-byte palette
    // entries.
    if (h.headerSize == 12) {
        h.os2 = true;
        h.width = b.U16(info + 4);
        h.height = b.U16(info + 6);
        planes = b.U16(info + 8);
        h.bitCount = b.U16(info + 10);
        h.paletteEntrySize = 3;
    } else if (h.headerSize == 16 || h.headerSize == 40 || h.headerSize == 52 || h.headerSize == 56
               || h.headerSize == 64 || h.headerSize == 108 || h.headerSize == 124) {
        // Fields beyond the given size keep their defaults. A 16-byte header has no compression
        // (stays Rgb) and no colour count (stays 0).
        h.os2 = h.headerSize == 16 || h.headerSize == 64;
        h.width = b.S32(info + 4);
        h.height = b.S32(info + 8);
        planes = b.U16(info + 12);
        h.bitCount = b.U16(info + 14);
        if (h.headerSize >= 20)
            h.compression = b.U32(info + 16);
        if (h.headerSize >= 36)
            h.colorsUsed = b.U32(info + 32);
        // Moves OS/2's 3 and 4 out of the Windows range so the switch below can tell them apart.
        // 103 (Huffman) then lands in default and is refused.
        if (h.os2 && (h.compression == 3 || h.compression == 4))
            h.compression += 100;
    } else {
        Refuse("unknown header size");
    }
    h.paletteStart = info + h.headerSize;

    if (planes != 1)
        Refuse("planes is not 1");
    // height is a long long, so negating the most negative 32-bit value cannot overflow.
    if (h.height < 0) {
        h.topDown = true;
        h.height = -h.height;
    }
    if (h.width <= 0 || h.height <= 0)
        Refuse("width or height not positive");
    // The product fits in a long long. Since both sizes are at least 1, each is then at most
    // MaxPixels, so Decoder's int conversions hold.
    if (h.width * h.height > MaxPixels)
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
    case Png:
        // Refuse never returns, so nothing falls through to default.
        Refuse("embedded JPEG or PNG");
    default:
        Refuse("unknown compression");
    }
    if (h.topDown && (h.compression == Rle8 || h.compression == Rle4 || h.compression == Os2Rle24))
        Refuse("RLE cannot be top-down");

    if (h.compression == BitFields || h.compression == AlphaBitFields) {
        h.hasMasks = true;
        const bool alpha = h.compression == AlphaBitFields;
        // Headers of 52 bytes or more hold red, green and blue at offset 40, and headers of 56 or
        // more also hold alpha at 52. For a 52-byte header, alpha stays 0.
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
    return h;
}

// Returns a table of exactly 2^bitCount entries for paletted files, so the row and RLE loops can
// index it with any bitCount-bit value unchecked. Files above 8 bits get an empty table.
std::vector<std::uint32_t> ReadPalette(const Bytes& b, const Header& h)
{
    std::vector<std::uint32_t> palette;
    if (h.bitCount > 8)
        return palette; // true-colour files may carry one; it is only advice
    const std::size_t full = std::size_t(1) << h.bitCount;
    std::size_t count = h.colorsUsed ? h.colorsUsed : full;
    if (h.os2 && h.headerSize == 12)
        count = full;
    // Checked before count is multiplied by the entry size below.
    if (h.colorsUsed > 65536)
        Refuse("absurd palette size");
    // A palette never reaches into the pixels: short ones are seen in the wild.
    if (h.offBits > h.paletteStart)
        count = std::min(count, (h.offBits - h.paletteStart) / h.paletteEntrySize);
    if (!b.Has(h.paletteStart, count * h.paletteEntrySize))
        Refuse("palette past the end of the file");
    // Reached when the pixels start right at paletteStart, or when the header claims zero entries
    // in a way that survives the clamp.
    if (count == 0)
        Refuse("no palette");
    // Entries beyond 2^bitCount are checked above but never used.
    count = std::min(count, full);
    palette.resize(full, 0xFF000000u); // indexes beyond the palette: black
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = h.paletteStart + i * h.paletteEntrySize;
        // The stored order is blue, green, red; the fourth byte of a 4-byte entry is ignored.
        palette[i] = 0xFF000000u | b.U8(at + 2) << 16 | b.U8(at + 1) << 8 | b.U8(at);
    }
    return palette;
}

// The 64-bit format holds linear light as s2.13 fixed point; colours go
// through the sRGB curve, alpha stays linear.
std::uint32_t FromLinear16(std::int16_t value, bool colour)
{
    // 8192 stands for 1.0; negatives and values over 1 are clamped. For example, 4096 gives 0.5,
    // which the sRGB curve turns into 0.735, so 188. As alpha, 4096 gives 128 (lround of 127.5).
    double v = std::clamp(value / 8192.0, 0.0, 1.0);
    if (colour)
        v = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    return static_cast<std::uint32_t>(std::lround(v * 255));
}

class Decoder {
public:
    // Keeps references to b and h, which must outlive the Decoder; in Decode both are locals that
    // do.
    Decoder(const Bytes& b, const Header& h) : b_(b), h_(h), w_(int(h.width)), rows_(int(h.height))
    {
        image_.width = w_;
        image_.height = rows_;
    }

    Image Run()
    {
        // The palette comes first because both decoding paths index it. FinishAlpha comes last
        // because it needs every pixel and useAlpha_, which only DecodeRows sets.
        palette_ = ReadPalette(b_, h_);
        if (h_.compression == Rle8 || h_.compression == Rle4 || h_.compression == Os2Rle24)
            DecodeRle();
        else
            DecodeRows();
        FinishAlpha();
        return std::move(image_);
    }

private:
    // Row r of the file (0 = first stored) is image row y.
    std::uint32_t* Row(int r)
    {
        // Bottom-up is the default. With rows_ 3, stored row 0 lands in image row 2.
        const int y = h_.topDown ? r : rows_ - 1 - r;
        return image_.pixels.data() + std::size_t(y) * std::size_t(w_);
    }

    void DecodeRows()
    {
        const std::size_t bpp = h_.bitCount;
        // Rows are padded to 32-bit words. For width 3 at 24 bits: 72 bits become 3 words, so a
        // stride of 12 bytes, while lastRow needs only 9.
        const std::size_t stride = (std::size_t(w_) * bpp + 31) / 32 * 4;
        const std::size_t lastRow = (std::size_t(w_) * bpp + 7) / 8; // its padding may be missing
        // One check covers every row, which is why the loops below read through At and raw
        // pointers. rows_ is at least 1, so rows_ - 1 cannot wrap.
        if (h_.offBits < h_.paletteStart
            || !b_.Has(h_.offBits, stride * std::size_t(rows_ - 1) + lastRow))
            Refuse("pixels past the end of the file");
        image_.pixels.assign(std::size_t(w_) * std::size_t(rows_), 0);

        std::array<std::uint32_t, 4> masks = h_.masks;
        if (!h_.hasMasks) {
            // The defaults are 5-5-5 for 16 bits and x8r8g8b8 for 32 bits. Both have alpha mask 0,
            // so such files never set useAlpha_.
            if (bpp == 16)
                masks = {0x7C00, 0x03E0, 0x001F, 0};
            else
                masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0}; // the fourth byte is unused
        }
        const Channel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
        useAlpha_ = alpha.mask != 0 || bpp == 64;

        // A 32-bit file with masks goes to the generic loop instead.
        const bool plain32 = bpp == 32 && !h_.hasMasks;
        for (int r = 0; r < rows_; ++r) {
            const std::uint8_t* src = b_.At(h_.offBits + stride * std::size_t(r));
            std::uint32_t* dst = Row(r);
            // One loop per layout: the common ones stay free of per-pixel tests.
            if (bpp == 8) {
                for (int x = 0; x < w_; ++x)
                    dst[x] = palette_[src[x]];
            } else if (bpp < 8) {
                // The leftmost pixel sits in the high bits. For 4 bits at x 1: bit 4, shift 8 - 4
                // - 4 = 0, the low nibble. For 1 bit at x 3: shift 8 - 1 - 3 = 4.
                const unsigned mask = (1u << bpp) - 1;
                for (int x = 0; x < w_; ++x) {
                    const std::size_t bit = std::size_t(x) * bpp;
                    dst[x] = palette_[(src[bit / 8] >> (8 - bpp - bit % 8)) & mask];
                }
            } else if (bpp == 24) {
                for (int x = 0; x < w_; ++x, src += 3)
                    dst[x] = 0xFF000000u | std::uint32_t(src[2]) << 16 | std::uint32_t(src[1]) << 8 | src[0];
            } else if (plain32) {
                for (int x = 0; x < w_; ++x, src += 4) // the fourth byte is unused
                    dst[x] = 0xFF000000u | std::uint32_t(src[2]) << 16 | std::uint32_t(src[1]) << 8 | src[0];
            } else if (bpp == 64) {
                for (int x = 0; x < w_; ++x, src += 8) {
                    auto s16 = [src](int i) { return std::int16_t(src[2 * i] | src[2 * i + 1] << 8); };
                    // The 16-bit words are stored blue, green, red, alpha.
                    dst[x] = FromLinear16(s16(3), false) << 24 | FromLinear16(s16(2), true) << 16
                        | FromLinear16(s16(1), true) << 8 | FromLinear16(s16(0), true);
                }
            } else {
                // Serves 16-bit files (masks or 5-5-5) and 32-bit bit fields, reading 2 or 4 bytes
                // little-endian. A channel with mask 0 reads as 0.
                const std::size_t step = bpp / 8;
                for (int x = 0; x < w_; ++x, src += step) {
                    std::uint32_t v = src[0] | std::uint32_t(src[1]) << 8;
                    if (step == 4)
                        v |= std::uint32_t(src[2]) << 16 | std::uint32_t(src[3]) << 24;
                    const std::uint32_t a = alpha.mask ? alpha.Get(v) : 255;
                    dst[x] = a << 24 | red.Get(v) << 16 | green.Get(v) << 8 | blue.Get(v);
                }
            }
        }
    }

    void Put(int x, int r, std::uint32_t argb)
    {
        // x and r only ever grow, so only the upper bounds need a check. Row needs r < rows_.
        if (x >= w_ || r >= rows_)
            Refuse("RLE stream runs past the image");
        Row(r)[x] = argb;
    }

    std::uint32_t Pixel24(std::size_t at) const
    {
        return 0xFF000000u | std::uint32_t(b_.U8(at + 2)) << 16 | std::uint32_t(b_.U8(at + 1)) << 8
            | b_.U8(at);
    }

    void DecodeRle()
    {
        // Only the start is checked here. Each later read goes through U8, so a stream that runs
        // off the end is refused there.
        if (h_.offBits < h_.paletteStart || h_.offBits >= b_.size())
            Refuse("pixels past the end of the file");
        // Pixels the stream never writes stay 0, which is transparent black.
        image_.pixels.assign(std::size_t(w_) * std::size_t(rows_), 0); // skipped: transparent
        const bool four = h_.compression == Rle4;
        const bool rgb = h_.compression == Os2Rle24;
        std::size_t at = h_.offBits;
        int x = 0, r = 0;
        for (;;) {
            const unsigned count = b_.U8(at);
            const unsigned code = b_.U8(at + 1);
            at += 2;
            // In RLE4 the pixels alternate high nibble, then low. For example, count 3 with code
            // 0x12 gives 1, 2, 1.
            if (count > 0) { // a run of one value (two alternating ones for RLE4)
                if (rgb) { // count, then blue, green, red
                    // code was the blue byte, so the colour starts at at - 1 and two more bytes
                    // follow.
                    const std::uint32_t c = Pixel24(at - 1);
                    at += 2;
                    for (unsigned i = 0; i < count; ++i)
                        Put(x++, r, c);
                    continue;
                }
                for (unsigned i = 0; i < count; ++i) {
                    const unsigned index = four ? (i % 2 ? code & 0x0F : code >> 4) : code;
                    Put(x++, r, palette_[index]);
                }
                continue;
            }
            if (code == 0) { // end of line
                x = 0;
                // r may now equal rows_; any Put after that refuses.
                ++r;
            } else if (code == 1) { // end of bitmap
                return;
            } else if (code == 2) { // delta
                x += b_.U8(at);
                r += b_.U8(at + 1);
                at += 2;
                // Allows landing exactly at the end (r == rows_, x 0) or at x == w_. A Put from
                // either refuses.
                if (x > w_ || r > rows_ || (r == rows_ && x > 0))
                    Refuse("RLE delta past the image");
            } else { // absolute run of `code` pixels, padded to a whole word
                std::size_t bytes;
                for (unsigned i = 0; i < code; ++i) {
                    std::uint32_t c;
                    if (rgb)
                        c = Pixel24(at + 3 * i);
                    else if (four)
                        c = palette_[i % 2 ? b_.U8(at + i / 2) & 0x0F : b_.U8(at + i / 2) >> 4];
                    else
                        c = palette_[b_.U8(at + i)];
                    Put(x++, r, c);
                }
                // Pads to an even byte count. For RLE4, code 5 is 3 bytes and advances 4. For
                // RLE24, code 3 is 9 bytes and advances 10.
                bytes = rgb ? 3 * code : four ? (code + 1) / 2 : code;
                at += (bytes + 1) & ~std::size_t(1);
            }
            // The loop ends only at an end-of-bitmap code or a refusal. r == rows_ is let through
            // so that a last end of line before the end of the bitmap is accepted.
            if (r > rows_)
                Refuse("RLE stream runs past the image");
        }
    }

    void FinishAlpha()
    {
        bool anyTranslucent = false, anyVisible = false;
        for (const std::uint32_t p : image_.pixels) {
            const std::uint32_t a = p >> 24;
            anyTranslucent |= a != 255;
            anyVisible |= a != 0;
        }
        // Only files with an alpha channel qualify. RLE gaps stay transparent even when every
        // pixel is a gap.
        if (useAlpha_ && !anyVisible) {
            // An alpha channel that is zero everywhere was never meant.
            for (std::uint32_t& p : image_.pixels)
                p |= 0xFF000000u;
            anyTranslucent = false;
        }
        // True as soon as any pixel has alpha other than 255, including partly transparent ones.
        image_.hasAlpha = anyTranslucent;
    }

    const Bytes& b_;
    const Header& h_;
    int w_, rows_;
    std::vector<std::uint32_t> palette_;
    bool useAlpha_ = false;
    Image image_;
};

} // namespace

Result Decode(const std::uint8_t* data, std::size_t size)
{
    Result result;
    try {
        const Bytes bytes(data, size);
        const Header header = ReadHeader(bytes);
        // image is assigned only after Run returns, so a refused file leaves a 0 x 0 image with ok
        // false.
        result.image = Decoder(bytes, header).Run();
        result.ok = true;
    } catch (const Refused& r) {
        result.error = r.why;
    }
    return result;
}

} // namespace bmp
