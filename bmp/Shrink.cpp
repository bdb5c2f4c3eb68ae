#include "bmp/Shrink.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <type_traits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace bmp {
namespace {

// The most taps an output pixel may have: a longer span is left to FitSink.
constexpr int MaxPairs = 32;

#ifndef __SSE2__
template<bool fresh, bool weighted>
void AddRow(std::uint16_t* sums, const std::uint8_t* bytes, std::size_t n, std::uint16_t weight)
{
    for (std::size_t i = 0; i < n; ++i) // never called: Takes said no
        sums[i] = std::uint16_t((fresh ? 0 : sums[i]) + bytes[i] * (weighted ? weight : 1));
}
#else
// sums[i] (=, or +=) weight x bytes[i], 32 bytes a step; sums is 16-byte
// aligned.
template<bool fresh, bool weighted>
inline __attribute__((always_inline)) void AddRow(std::uint16_t* sums, const std::uint8_t* bytes,
                                                  std::size_t n, std::uint16_t weight)
{
    const __m128i zero = _mm_setzero_si128(), w = _mm_set1_epi16(short(weight));
    auto add = [&](std::size_t i) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        __m128i lo = _mm_unpacklo_epi8(b, zero), hi = _mm_unpackhi_epi8(b, zero);
        if constexpr (weighted) {
            lo = _mm_mullo_epi16(lo, w);
            hi = _mm_mullo_epi16(hi, w);
        }
        auto* at = reinterpret_cast<__m128i*>(sums + i);
        if constexpr (!fresh) {
            lo = _mm_add_epi16(lo, _mm_load_si128(at));
            hi = _mm_add_epi16(hi, _mm_load_si128(at + 1));
        }
        _mm_store_si128(at, lo);
        _mm_store_si128(at + 1, hi);
    };
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        add(i);
        add(i + 16);
    }
    for (; i + 16 <= n; i += 16)
        add(i);
    for (; i < n; ++i) {
        const std::uint16_t v = std::uint16_t(bytes[i] * weight);
        sums[i] = std::uint16_t(fresh ? v : sums[i] + v);
    }
}

// sums[i] = Σ rows[k][i] x weight, the whole rows summed first and weighted
// once, plus parts[k][i] x its own weight; 16 bytes a step. The usual counts
// are known at compile time (Count, Parts < 0: any).
template<int Count, int Parts>
void SumRows(std::uint16_t* sums, std::size_t n, const std::uint8_t* const* rows, int count,
             std::uint16_t weight, const std::uint8_t* const* parts,
             const std::uint16_t* partWeights, int partCount)
{
    if constexpr (Count >= 0)
        count = Count;
    if constexpr (Parts >= 0)
        partCount = Parts;
    const __m128i zero = _mm_setzero_si128(), w = _mm_set1_epi16(short(weight));
    const __m128i w0 = _mm_set1_epi16(short(partCount > 0 ? partWeights[0] : 0));
    const __m128i w1 = _mm_set1_epi16(short(partCount > 1 ? partWeights[1] : 0));
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i lo = zero, hi = zero;
        for (int k = 0; k < count; ++k) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + i));
            lo = _mm_add_epi16(lo, _mm_unpacklo_epi8(b, zero));
            hi = _mm_add_epi16(hi, _mm_unpackhi_epi8(b, zero));
        }
        lo = _mm_mullo_epi16(lo, w);
        hi = _mm_mullo_epi16(hi, w);
        for (int k = 0; k < partCount; ++k) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(parts[k] + i));
            const __m128i pw = k ? w1 : w0;
            lo = _mm_add_epi16(lo, _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), pw));
            hi = _mm_add_epi16(hi, _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), pw));
        }
        auto* at = reinterpret_cast<__m128i*>(sums + i);
        _mm_store_si128(at, lo);
        _mm_store_si128(at + 1, hi);
    }
    for (; i < n; ++i) {
        unsigned sum = 0;
        for (int k = 0; k < count; ++k)
            sum += rows[k][i];
        sum *= weight;
        for (int k = 0; k < partCount; ++k)
            sum += unsigned(parts[k][i]) * partWeights[k];
        sums[i] = std::uint16_t(sum);
    }
}

void SumRowsOf(std::uint16_t* sums, std::size_t n, const std::uint8_t* const* rows, int count,
               std::uint16_t weight, const std::uint8_t* const* parts,
               const std::uint16_t* partWeights, int partCount)
{
    auto with = [&](auto c, auto p) {
        SumRows<decltype(c)::value, decltype(p)::value>(sums, n, rows, count, weight, parts,
                                                        partWeights, partCount);
    };
    using Any = std::integral_constant<int, -1>;
    auto byCount = [&](auto p) {
        if (count == 1)
            return with(std::integral_constant<int, 1>(), p);
        if (count == 2)
            return with(std::integral_constant<int, 2>(), p);
        return with(Any(), p);
    };
    if (partCount == 2)
        return byCount(std::integral_constant<int, 2>());
    if (partCount == 1)
        return byCount(std::integral_constant<int, 1>());
    if (count == 2)
        return with(std::integral_constant<int, 2>(), std::integral_constant<int, 0>());
    return with(Any(), Any());
}

// The output pixels of one row from the sums down.
struct Across {
    const std::uint16_t* sums;
    const std::uint32_t* first; // in lanes
    const __m128i* weights;
    int pairs;
    __m128i offset, multiplier, shift;
};

// One output pixel's four 32-bit lanes, divided. The layout, the number of
// pairs (0: any) and the kind of division are known at compile time, so the
// loops over a row carry no tests.
template<int Lanes, int Pairs, bool PowerOfTwo>
inline __attribute__((always_inline)) __m128i Sum(const Across& a, int x)
{
    const int pairs = Pairs ? Pairs : a.pairs;
    const std::uint16_t* p = a.sums + a.first[x];
    const __m128i* w = a.weights + std::size_t(x) * std::size_t(pairs);
    __m128i acc = _mm_setzero_si128();
    for (int j = 0; j < pairs; ++j, p += 2 * Lanes) {
        // Two pixels' lanes side by side for the multiply-add; with three
        // lanes a pixel the fourth is the next one's, never kept.
        const __m128i left = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        const __m128i right = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + Lanes));
        acc = _mm_add_epi32(acc,
                            _mm_madd_epi16(_mm_unpacklo_epi16(left, right), _mm_load_si128(w + j)));
    }
    const __m128i n = _mm_add_epi32(acc, a.offset);
    if constexpr (PowerOfTwo)
        return _mm_srl_epi32(n, a.shift);
    const __m128i even = _mm_srl_epi64(_mm_mul_epu32(n, a.multiplier), a.shift);
    const __m128i odd = _mm_srl_epi64(_mm_mul_epu32(_mm_srli_epi64(n, 32), a.multiplier), a.shift);
    return _mm_or_si128(even, _mm_slli_epi64(odd, 32));
}

template<int Lanes, int Pairs, bool PowerOfTwo>
void Row(const Across& a, int width, std::uint32_t* line)
{
    // Whatever the fourth lane holds, the pixel is opaque.
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    int x = 0;
    for (; x + 2 <= width; x += 2) {
        __m128i n = _mm_packs_epi32(Sum<Lanes, Pairs, PowerOfTwo>(a, x),
                                    Sum<Lanes, Pairs, PowerOfTwo>(a, x + 1));
        n = _mm_or_si128(_mm_packus_epi16(n, n), opaque);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(line + x), n);
    }
    if (x < width) {
        const __m128i one = Sum<Lanes, Pairs, PowerOfTwo>(a, x);
        __m128i n = _mm_packs_epi32(one, one);
        n = _mm_or_si128(_mm_packus_epi16(n, n), opaque);
        line[x] = std::uint32_t(_mm_cvtsi128_si32(n));
    }
}

// Two rows' bytes into one row of 2 x 2 means, each output pixel summed in
// registers from its source bytes, with no sums down stored and read back: a
// quarter fewer instructions (bench row Fit/built-in 1024 24-bit into 512,
// the start-up's square at scale 1).
template<int Lanes>
inline __attribute__((always_inline)) __m128i SumOfFour(const std::uint8_t* a,
                                                        const std::uint8_t* b)
{
    // Eight bytes of each row: two pixels (and, of three bytes, a part of a
    // third) summed down; then a pixel's lanes and the next one's.
    const __m128i zero = _mm_setzero_si128();
    const __m128i down = _mm_add_epi16(
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)), zero),
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)), zero));
    return _mm_add_epi16(down, _mm_srli_si128(down, 2 * Lanes));
}

template<int Lanes>
void PairRows(const std::uint8_t* a, const std::uint8_t* b, int width, std::uint32_t* line)
{
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u)), two = _mm_set1_epi16(2);
    auto mean = [&](__m128i n) { // of four pixels, rounded; whatever the fourth lane holds, opaque
        n = _mm_srli_epi16(_mm_add_epi16(n, two), 2);
        return _mm_or_si128(_mm_packus_epi16(n, n), opaque);
    };
    // A load takes eight bytes: at three a pixel, the last two source
    // pixels' are read from a copy, as the row may end with them.
    const int loaded = Lanes == 4 ? width : width - 1;
    constexpr std::size_t step = 2 * Lanes;
    int x = 0;
    for (; x + 2 <= loaded; x += 2, a += 2 * step, b += 2 * step)
        _mm_storel_epi64(
            reinterpret_cast<__m128i*>(line + x),
            mean(_mm_unpacklo_epi64(SumOfFour<Lanes>(a, b), SumOfFour<Lanes>(a + step, b + step))));
    for (; x < width; ++x, a += step, b += step) {
        std::uint8_t lastA[8] = {}, lastB[8] = {};
        const bool copy = x >= loaded;
        if (copy) {
            std::memcpy(lastA, a, step);
            std::memcpy(lastB, b, step);
        }
        line[x] = std::uint32_t(_mm_cvtsi128_si32(
            mean(copy ? SumOfFour<Lanes>(lastA, lastB) : SumOfFour<Lanes>(a, b))));
    }
}

template<int Lanes, bool PowerOfTwo>
void RowOfPairs(const Across& a, int width, std::uint32_t* line)
{
    switch (a.pairs) { // the usual spans, unrolled
    case 1: return Row<Lanes, 1, PowerOfTwo>(a, width, line);
    case 2: return Row<Lanes, 2, PowerOfTwo>(a, width, line);
    case 3: return Row<Lanes, 3, PowerOfTwo>(a, width, line);
    default: return Row<Lanes, 0, PowerOfTwo>(a, width, line);
    }
}
#endif

// Four 16-bit lanes a colour, as AddRow lays out a pixel's bytes.
std::uint64_t Lanes(std::uint32_t colour)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&colour);
    const std::uint16_t lanes[4] = {bytes[0], bytes[1], bytes[2], bytes[3]};
    std::uint64_t v;
    std::memcpy(&v, lanes, sizeof v);
    return v;
}

// The weight source pixel i (spanning [i x weight, + weight)) gives output
// pixel o (spanning [o x span, + span)).
std::uint32_t Overlap(long long i, long long weight, long long o, long long span)
{
    const long long overlap =
        std::min((i + 1) * weight, (o + 1) * span) - std::max(i * weight, o * span);
    return std::uint32_t(std::max(0LL, overlap));
}

} // namespace

bool Shrink::Takes(int sourceWidth, int sourceHeight, int width, int height)
{
#ifdef __SSE2__
    if (width <= 0 || height <= 0 || sourceWidth < width || sourceHeight < height
        || (sourceWidth == width && sourceHeight == height))
        return false;
    const long long spanX = sourceWidth / std::gcd(sourceWidth, width);
    const long long spanY = sourceHeight / std::gcd(sourceHeight, height);
    const long long weightX = width / std::gcd(sourceWidth, width);
    // Sums down and weights across fit the signed multiply-add's 16 bits,
    // two products its 32; a pixel's sum fits 31 bits.
    return 255 * spanY <= 0x7FFF && weightX <= 0x7FFF && (255 + 1) * spanX * spanY < (1LL << 31)
        && (sourceWidth + width - 1) / width + 1 <= 2 * MaxPairs;
#else
    (void)sourceWidth;
    (void)sourceHeight;
    (void)width;
    (void)height;
    return false;
#endif
}

Shrink::Shrink(int sourceWidth, int sourceHeight, int width, int height, std::uint32_t* out,
               std::ptrdiff_t stride)
    : sourceWidth_(sourceWidth), width_(width), height_(height), out_(out), stride_(stride)
{
    const int gx = std::gcd(sourceWidth, width), gy = std::gcd(sourceHeight, height);
    const long long spanX = sourceWidth / gx, weightX = width / gx;
    rowSpan_ = std::uint32_t(sourceHeight / gy);
    rowWeight_ = std::uint32_t(height / gy);

    // Every pixel's sum shares one total; half of it rounds.
    const std::uint64_t total = std::uint64_t(spanX) * rowSpan_;
    offset_ = std::uint32_t(total / 2);
    powerOfTwo_ = (total & (total - 1)) == 0;
    int bits = 0;
    while ((1ull << bits) < total)
        ++bits;
    // floor(n x multiplier / 2^shift) = floor(n / total) for every n below
    // 2^31: the multiplier overshoots 2^shift / total by less than 2^bits /
    // 2^shift.
    shift_ = std::uint32_t(powerOfTwo_ ? bits : 31 + bits);
    multiplier_ = powerOfTwo_ ? 1 : std::uint32_t(((1ull << shift_) + total - 1) / total);
    twoByTwo_ = spanX == 2 && weightX == 1 && rowSpan_ == 2 && rowWeight_ == 1;
}

template<class Add>
void Shrink::Down(int y, Add add)
{
    const std::uint64_t start = std::uint64_t(y) * rowWeight_;
    const int bin = int(start / rowSpan_);
    const std::uint32_t first =
        std::uint32_t(std::min<std::uint64_t>(start + rowWeight_, (bin + 1ull) * rowSpan_) - start);
    const std::uint32_t rest = rowWeight_ - first;
    auto put = [&](int o, std::uint32_t weight) {
        if (!weight || o >= height_)
            return;
        if (o != bin_) {
            bin_ = o;
            // The source rows that meet output row o.
            const std::uint64_t from = std::uint64_t(o) * rowSpan_ / rowWeight_;
            const std::uint64_t to = ((o + 1ull) * rowSpan_ - 1) / rowWeight_;
            rowsLeft_ = int(to - from + 1);
            fresh_ = true;
        }
        add(std::uint16_t(weight), fresh_);
        fresh_ = false;
        if (--rowsLeft_ == 0) {
            Emit(o);
            bin_ = -1;
        }
    };
    // Rows come top down or bottom up: the output row in progress first.
    if (rest && bin_ == bin + 1) {
        put(bin + 1, rest);
        put(bin, first);
    } else {
        put(bin, first);
        put(bin + 1, rest);
    }
}

void Shrink::Start(int lanes)
{
    lanes_ = lanes;
    // Across: the taps of each output pixel, a pair at a time.
    const int gx = std::gcd(sourceWidth_, width_);
    const long long spanX = sourceWidth_ / gx, weightX = width_ / gx;
    int taps = 0;
    first_.resize(std::size_t(width_));
    for (int o = 0; o < width_; ++o) {
        const long long first = o * spanX / weightX, last = ((o + 1) * spanX - 1) / weightX;
        first_[std::size_t(o)] = std::uint32_t(first);
        taps = std::max(taps, int(last - first + 1));
    }
    pairs_ = (taps + 1) / 2;
    weights_.assign(std::size_t(width_) * std::size_t(pairs_), Block {});
    for (int o = 0; o < width_; ++o)
        for (int j = 0; j < 2 * pairs_; ++j) {
            const std::uint16_t w =
                std::uint16_t(Overlap(first_[std::size_t(o)] + j, weightX, o, spanX));
            Block& pair = weights_[std::size_t(o) * std::size_t(pairs_) + std::size_t(j / 2)];
            for (int k = 0; k < 4; ++k)
                pair.lanes[2 * k + j % 2] = w;
        }
    // Past the row, zero lanes for the taps that weigh nothing.
    sums_.assign((std::size_t(lanes) * std::size_t(sourceWidth_ + 2 * pairs_ + 2) + 7) / 8,
                 Block {});
    for (auto& first : first_)
        first *= std::uint32_t(lanes);
}

void Shrink::Bytes(int y, const std::uint8_t* row, int perPixel)
{
#ifdef __SSE2__
    if (twoByTwo_) { // the first of an output row's two rows held until the second comes
        const int o = y / 2;
        const std::size_t n = std::size_t(perPixel) * std::size_t(sourceWidth_);
        if (heldFor_ != o) {
            held_.assign(row, row + n);
            heldFor_ = o;
            return;
        }
        heldFor_ = -1;
        const int width = sourceWidth_ / 2;
        std::uint32_t* line = out_ + stride_ * o;
        return perPixel == 3 ? PairRows<3>(held_.data(), row, width, line)
                             : PairRows<4>(held_.data(), row, width, line);
    }
#endif
    if (!lanes_)
        Start(perPixel);
    const std::size_t n = std::size_t(perPixel) * std::size_t(sourceWidth_);
    std::uint16_t* sums = Sums();
    Down(y, [&](std::uint16_t weight, bool fresh) {
        if (fresh)
            weight != 1 ? AddRow<true, true>(sums, row, n, weight)
                        : AddRow<true, false>(sums, row, n, weight);
        else
            weight != 1 ? AddRow<false, true>(sums, row, n, weight)
                        : AddRow<false, false>(sums, row, n, weight);
    });
}

void Shrink::Indices(int y, const std::uint8_t* indices, const std::uint32_t* palette)
{
    if (!lanes_)
        Start(4);
    if (paletteOf_ != palette) {
        // Lanes never carry: a colour's byte times a row's weight is at most
        // what a sum down may hold.
        for (int i = 0; i < 256; ++i) {
            colours_[i] = Lanes(palette[i]);
            wholeColours_[i] = colours_[i] * rowWeight_;
        }
        paletteOf_ = palette;
    }
    std::uint16_t* sums = Sums();
    const std::size_t n = std::size_t(sourceWidth_);
    Down(y, [&](std::uint16_t weight, bool fresh) {
        // A colour's four lanes added in one word.
        auto add = [&](const std::uint64_t* colours, std::uint64_t times, auto fresh) {
#pragma GCC unroll 4
            for (std::size_t x = 0; x < n; ++x) {
                std::uint64_t v = colours[indices[x]] * times;
                if constexpr (!decltype(fresh)::value) {
                    std::uint64_t was;
                    std::memcpy(&was, sums + 4 * x, sizeof was);
                    v += was;
                }
                std::memcpy(sums + 4 * x, &v, sizeof v);
            }
        };
        const bool whole = weight == rowWeight_;
        if (fresh)
            whole ? add(wholeColours_, 1, std::true_type())
                  : add(colours_, weight, std::true_type());
        else
            whole ? add(wholeColours_, 1, std::false_type())
                  : add(colours_, weight, std::false_type());
    });
}

void Shrink::Image(const std::uint32_t* pixels, std::ptrdiff_t stride)
{
#ifdef __SSE2__
    if (!lanes_)
        Start(4);
    const std::size_t n = 4 * std::size_t(sourceWidth_);
    std::vector<const std::uint8_t*> rows, parts;
    std::uint16_t partWeights[2];
    for (int o = 0; o < height_; ++o) {
        const long long from = (long long)o * rowSpan_ / rowWeight_;
        const long long to = ((o + 1LL) * rowSpan_ - 1) / rowWeight_;
        rows.clear();
        parts.clear();
        for (long long y = from; y <= to; ++y) {
            const auto* row = reinterpret_cast<const std::uint8_t*>(pixels + stride * y);
            const std::uint32_t w = Overlap(y, rowWeight_, o, rowSpan_);
            if (w == rowWeight_) {
                rows.push_back(row);
            } else {
                partWeights[parts.size()] = std::uint16_t(w);
                parts.push_back(row);
            }
        }
        SumRowsOf(Sums(), n, rows.data(), int(rows.size()), std::uint16_t(rowWeight_), parts.data(),
                  partWeights, int(parts.size()));
        Emit(o);
    }
#else
    (void)pixels;
    (void)stride;
#endif
}

void Shrink::Emit(int o)
{
#ifdef __SSE2__
    const Across a {Sums(),
                    first_.data(),
                    reinterpret_cast<const __m128i*>(weights_.data()),
                    pairs_,
                    _mm_set1_epi32(int(offset_)),
                    _mm_set1_epi32(int(multiplier_)),
                    _mm_cvtsi32_si128(int(shift_))};
    std::uint32_t* line = out_ + stride_ * o;
    const int width = width_;
    if (lanes_ == 3)
        powerOfTwo_ ? RowOfPairs<3, true>(a, width, line) : RowOfPairs<3, false>(a, width, line);
    else
        powerOfTwo_ ? RowOfPairs<4, true>(a, width, line) : RowOfPairs<4, false>(a, width, line);
#else
    (void)o;
#endif
}

} // namespace bmp
