#include "bmp/Fit.h"

#include <cstring>
#include <type_traits>
#include <utility>

namespace bmp {
namespace {

std::uint32_t Premultiply(std::uint32_t p)
{
    const std::uint32_t a = p >> 24;
    if (a == 255)
        return p;
    // c x a / 255 never lies halfway, so adding 127 rounds it.
    auto scale = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return a << 24 | scale(p >> 16 & 0xFF) << 16 | scale(p >> 8 & 0xFF) << 8 | scale(p & 0xFF);
}

// Two channels a word, in 32-bit lanes: every sum of the general path is
// one add for two (bench row NewGame/N3/4096x4096 RLE8/scaled, whose runs
// are summed so, within 12 x its runs floor).
std::uint64_t RedBlue(std::uint32_t p) { return std::uint64_t(p >> 16 & 0xFF) << 32 | (p & 0xFF); }

std::uint64_t AlphaGreen(std::uint32_t p) { return std::uint64_t(p >> 24) << 32 | (p >> 8 & 0xFF); }

// The high 64 bits of a x b.
std::uint64_t HighWord(std::uint64_t a, std::uint64_t b)
{
#ifdef __SIZEOF_INT128__
    return std::uint64_t((unsigned __int128)a * b >> 64);
#else
    const std::uint64_t al = a & 0xFFFFFFFF, ah = a >> 32, bl = b & 0xFFFFFFFF, bh = b >> 32;
    const std::uint64_t lh = al * bh, hl = ah * bl;
    const std::uint64_t middle = (al * bl >> 32) + (lh & 0xFFFFFFFF) + (hl & 0xFFFFFFFF);
    return ah * bh + (lh >> 32) + (hl >> 32) + (middle >> 32);
#endif
}

// acc[i] = bytes[i], or acc[i] += bytes[i]: the rows held down. Plain: no
// bench row comes here (Shrink takes the opaque pictures they time); of the
// built-in pictures only the pears do, at scale 1 (1026 rows into 512 are
// more than Shrink's lanes hold).
void Widen(std::uint16_t* acc, const std::uint8_t* bytes, std::size_t n, bool first)
{
    if (first)
        std::copy_n(bytes, n, acc);
    else
        for (std::size_t i = 0; i < n; ++i)
            acc[i] = std::uint16_t(acc[i] + bytes[i]);
}

} // namespace

FitSink::Axis::Axis(int source, int target)
    : source_(source), target_(target), grows_(source < target)
{
    if (grows_) {
        total_ = 2 * std::uint64_t(target);
        near_.resize(std::size_t(target));
        fraction_.resize(std::size_t(target));
        for (int o = 0; o < target; ++o) {
            // Output centre (o + 1/2) x source / target - 1/2, in units of 1 / (2 x target).
            const long long at = std::max(0LL, (2LL * o + 1) * source - target);
            near_[std::size_t(o)] = int(at / (2LL * target));
            fraction_[std::size_t(o)] = std::uint32_t(at % (2LL * target));
        }
        return;
    }
    // Source pixel i spans [i x target, (i + 1) x target), output o spans
    // [o x source, (o + 1) x source): no source pixel meets more than two.
    total_ = std::uint64_t(source);
    spans_.resize(std::size_t(target));
    for (int o = 0; o < target; ++o) {
        const long long from = (long long)o * source, to = from + source;
        const long long begin = (from + target - 1) / target, end = to / target;
        spans_[std::size_t(o)] = {int(begin), int(end), std::uint32_t(begin * target - from),
                                  std::uint32_t(to - end * target)};
    }
}

FitSink::FitSink(int sourceWidth, int sourceHeight, bool transparent, int width, int height,
                 std::uint32_t* out, std::ptrdiff_t stride)
    : sourceWidth_(sourceWidth),
      sourceHeight_(sourceHeight),
      transparent_(transparent),
      width_(width),
      height_(height),
      out_(out),
      stride_(stride),
      across_(sourceWidth, width),
      down_(sourceHeight, height),
      direct_(sourceWidth == width && sourceHeight == height)
{
    total_ = across_.Total() * down_.Total();
    reciprocal_ = total_ > 1 ? ~std::uint64_t(0) / total_ + 1 : 0;
    if (direct_)
        return;
    if (!transparent && Shrink::Takes(sourceWidth, sourceHeight, width, height)) {
        shrink_ = std::make_unique<Shrink>(sourceWidth, sourceHeight, width, height, out, stride);
        return;
    }
    rb_.resize(std::size_t(width) + 1);
    ga_.resize(std::size_t(width) + 1);
    sums_.resize(4 * std::size_t(width));
    if (TakesRuns()) {
        // Growing across, a bin for each source column: fewer than the
        // output's.
        for (auto* v : {&stepRb_, &stepGa_, &partRb_, &partGa_, &evenRb_, &evenGa_})
            v->assign(std::size_t(width) + 1, 0);
        perColumn_ = ~std::uint64_t(0) / std::uint64_t(std::max(sourceWidth, 2)) + 1;
        // The even source pixels' share of the row left of each bin.
        evenBefore_.resize(std::size_t(width) + 1);
        for (int o = 0; o <= width && !across_.Grows(); ++o) {
            const std::uint64_t at = std::uint64_t(o) * std::uint64_t(sourceWidth);
            const std::uint64_t pixel = at / std::uint64_t(width), into = at % std::uint64_t(width);
            evenBefore_[std::size_t(o)] =
                std::uint64_t(width) * ((pixel + 1) / 2) + (pixel % 2 ? 0 : into);
        }
    }
    if (down_.Grows()) {
        for (int k = 0; k < 2; ++k) {
            recentRb_[k].resize(std::size_t(width));
            recentGa_[k].resize(std::size_t(width));
        }
        emitted_.assign(std::size_t(height), false);
        firstOut_.assign(std::size_t(sourceHeight) + 2, height);
        for (int o = height - 1; o >= 0; --o)
            firstOut_[std::size_t(down_.Near(o))] = o;
        for (int i = sourceHeight; i >= 0; --i)
            firstOut_[std::size_t(i)] =
                std::min(firstOut_[std::size_t(i)], firstOut_[std::size_t(i) + 1]);
    } else {
        for (auto& slot : slots_)
            slot.resize(4 * std::size_t(width));
        // Summing down first pays once two rows or more lie within an output
        // row. A hold ends before the 16-bit lanes of its rows or the 32-bit
        // lanes of their sums across could carry.
        downFirst_ = sourceHeight / height >= 2;
        maxHeld_ =
            int(std::min<std::uint64_t>(0xFFFF / 255, 0xFFFFFFFFull / (255 * across_.Total())));
    }
}

std::uint32_t* FitSink::Begin(int y)
{
    if (direct_)
        return out_ + stride_ * y;
    if (row_.empty())
        row_.resize(std::size_t(sourceWidth_));
    return row_.data();
}

void FitSink::End(int y)
{
    if (direct_) {
        if (transparent_) {
            std::uint32_t* line = out_ + stride_ * y;
            for (int x = 0; x < width_; ++x)
                line[x] = Premultiply(line[x]);
        }
        return;
    }
    if (shrink_) {
        shrink_->Bytes(y, reinterpret_cast<const std::uint8_t*>(row_.data()), 4);
        return;
    }
    if (transparent_)
        for (auto& p : row_)
            p = Premultiply(p);
    if (HeldDown(y)) {
        HoldDown(y);
        return;
    }
    Release();
    SumAcross(row_.data());
    SumDown(y);
}

void FitSink::Put(int y, const std::uint32_t* row)
{
    if (shrink_) {
        shrink_->Bytes(y, reinterpret_cast<const std::uint8_t*>(row), 4);
        return;
    }
    std::copy_n(row, sourceWidth_, Begin(y));
    End(y);
}

void FitSink::PutAll(const std::uint32_t* pixels, std::ptrdiff_t stride)
{
    if (shrink_) {
        shrink_->Image(pixels, stride);
        return;
    }
    for (int y = 0; y < sourceHeight_; ++y)
        Put(y, pixels + stride * y);
}

void FitSink::EndBytes(int y, const std::uint8_t* bgr)
{
    if (shrink_) {
        shrink_->Bytes(y, bgr, 3);
        return;
    }
    if (HeldDown(y)) {
        HoldDown(y, bgr);
        return;
    }
    Release();
    SumAcrossBy([bgr](std::size_t i) { // opaque: alpha is never read
        return std::pair {std::uint64_t(bgr[3 * i + 2]) << 32 | bgr[3 * i],
                          std::uint64_t(bgr[3 * i + 1])};
    });
    SumDown(y);
}

void FitSink::EndIndices(int y, const std::uint8_t* indices, const std::uint32_t* palette)
{
    if (shrink_) {
        shrink_->Indices(y, indices, palette);
        return;
    }
    if (!HeldDown(y)) {
        for (std::size_t x = 0; x < std::size_t(sourceWidth_); ++x)
            row_[x] = palette[indices[x]];
        End(y);
        return;
    }
    StartHold(y, Held::Indices);
    if (lanesOf_ != palette) {
        for (int i = 0; i < 256; ++i) {
            // As Widen lays out a pixel's bytes.
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(palette + i);
            const std::uint16_t lanes[4] = {bytes[0], bytes[1], bytes[2], bytes[3]};
            std::memcpy(&lanes_[i], lanes, sizeof lanes);
        }
        lanesOf_ = palette;
    }
    // Rows go in by pairs, which halves the stores into held_: the first of
    // a pair waits in pending_.
    if (heldRows_ % 2 == 0) {
        pending_.assign(indices, indices + sourceWidth_);
    } else {
        AddIndices(pending_.data(), indices);
    }
    CountHeld();
}

void FitSink::AddIndices(const std::uint8_t* a, const std::uint8_t* b)
{
    // Lanes never carry: they hold what the 16-bit sums down may. Of the
    // rows held, all but the pending one are in held_.
    std::uint16_t* held = held_.data();
    const std::size_t n = std::size_t(sourceWidth_);
    // One loop for each case, with no test inside.
    auto add = [&](auto pair, auto fresh) {
        for (std::size_t x = 0; x < n; ++x) {
            std::uint64_t sum = lanes_[a[x]];
            if constexpr (pair)
                sum += lanes_[b[x]];
            if constexpr (!fresh) {
                std::uint64_t was;
                std::memcpy(&was, held + 4 * x, 8);
                sum += was;
            }
            std::memcpy(held + 4 * x, &sum, 8);
        }
    };
    using Yes = std::true_type;
    using No = std::false_type;
    if (heldRows_ == 1)
        b ? add(Yes(), Yes()) : add(No(), Yes());
    else
        b ? add(Yes(), No()) : add(No(), No());
}

void FitSink::HoldDown(int y, const std::uint8_t* bgr)
{
    StartHold(y, bgr ? Held::Bytes : Held::Pixels);
    if (bgr)
        Widen(held_.data(), bgr, 3 * std::size_t(sourceWidth_), heldRows_ == 0);
    else
        Widen(held_.data(), reinterpret_cast<const std::uint8_t*>(row_.data()),
              4 * std::size_t(sourceWidth_), heldRows_ == 0);
    CountHeld();
}

void FitSink::StartHold(int y, Held as)
{
    const int bin = down_.Bin(y);
    if (heldBin_ != bin || heldAs_ != as)
        Release();
    heldBin_ = bin;
    heldAs_ = as;
    if (as != Held::Runs && held_.empty())
        held_.resize(4 * std::size_t(sourceWidth_));
}

void FitSink::CountHeld()
{
    ++heldRows_;
    const int k = Slot(heldBin_);
    // A full hold is summed across early: the sums are linear.
    if (heldRows_ == maxHeld_ || slotRows_[k] + heldRows_ == slotNeeds_[k])
        Release();
}

void FitSink::Release()
{
    if (!heldRows_)
        return;
    if (heldAs_ == Held::Indices && heldRows_ % 2 == 1)
        AddIndices(pending_.data(), nullptr);
    const std::uint16_t* held = held_.data();
    if (heldAs_ == Held::Runs) {
        CloseRuns();
    } else if (heldAs_ == Held::Bytes) {
        SumAcrossBy([held](std::size_t i) { // opaque: alpha is never read
            return std::pair {std::uint64_t(held[3 * i + 2]) << 32 | held[3 * i],
                              std::uint64_t(held[3 * i + 1])};
        });
    } else {
        SumAcrossBy([held](std::size_t i) {
            std::uint64_t v; // b | g << 16 | r << 32 | a << 48, whatever the byte order
            std::memcpy(&v, held + 4 * i, sizeof v);
            constexpr std::uint64_t lanes = 0x0000FFFF0000FFFFull;
            return std::pair {v & lanes, v >> 16 & lanes};
        });
    }
    const int bin = heldBin_, rows = heldRows_;
    heldBin_ = -1;
    heldRows_ = 0;
    Accumulate(bin, down_.Target(), rows);
}

void FitSink::EndRuns(int y, const Run* runs, std::size_t count)
{
    if (HeldDown(y)) {
        StartHold(y, Held::Runs);
        AddRuns(runs, count); // summed down in place: the sums are linear
        CountHeld();
        return;
    }
    Release();
    AddRuns(runs, count);
    CloseRuns();
    SumDown(y);
}

void FitSink::EndSkipped(int y, int count)
{
    if (direct_) {
        for (int i = 0; i < count; ++i)
            std::fill_n(out_ + stride_ * (y - i), width_, 0u);
        return;
    }
    if (!downFirst_) { // fewer than two source rows to an output row
        for (int i = 0; i < count; ++i)
            EndRuns(y - i, nullptr, 0);
        return;
    }
    // Upwards from row y, an output row at a time: the rows of bin that
    // lie in the span, and first the one that it shares with bin + 1.
    const int top = y - count + 1;
    for (int r = y; r >= top;) {
        const int bin = down_.Bin(r);
        const int first = int(((long long)bin * sourceHeight_ + height_ - 1) / height_);
        const int from = std::max(top, first);
        if (down_.First(r) != down_.Target() && bin + 1 < height_)
            AddSkipped(bin + 1, 1);
        AddSkipped(bin, r - from + 1);
        r = from - 1;
    }
}

void FitSink::AddSkipped(int bin, int rows)
{
    const int k = Slot(bin);
    if (slotRows_[k] == 0) {
        ++work_;
        std::fill(slots_[k].begin(), slots_[k].end(), 0);
    }
    slotRows_[k] += rows;
    if (heldRows_ && heldBin_ == bin) { // the rows held close it
        if (slotRows_[k] + heldRows_ == slotNeeds_[k])
            Release();
        return;
    }
    if (slotRows_[k] == slotNeeds_[k]) {
        Emit(bin, slots_[k].data());
        slotBin_[k] = -1;
    }
}

void FitSink::AddRuns(const Run* runs, std::size_t count)
{
    // A run gives each bin it meets the length they share, as its pixels
    // would one by one: the whole bin's width to those it covers, a part to
    // the bins its ends lie in. The sums are linear, so they can be built
    // in wrapping arithmetic, lanes and all, from where the value changes
    // along the row (holes are zero): a step in the value that fills whole
    // bins, and a signed part for the bin the change lies in. Both are left
    // zero for the next row, but for the bin past the last: a change at the
    // row's end lands there, and it is never read.
    std::uint64_t leftRb = 0, leftGa = 0; // the value left of the change
    const bool grows = across_.Grows();
    const std::uint64_t sourceWidth = std::uint64_t(sourceWidth_), width = std::uint64_t(width_);
    const std::uint64_t perColumn = perColumn_;
    // Edge x lies at x x width / source width in the output: its bin, and
    // how far into it.
    auto where = [&](std::size_t x) {
        std::uint64_t bin = x, into = 0; // growing across, or as wide
        if (!grows && sourceWidth != width) {
            const std::uint64_t at = x * width;
            bin = HighWord(at, perColumn);
            into = at - bin * sourceWidth;
            if (into >= sourceWidth) { // one too many: into wrapped round
                --bin;
                into += sourceWidth;
            }
        }
        return std::pair {bin, into};
    };
    auto change = [&](std::size_t x, std::uint64_t rb, std::uint64_t ga) {
        const auto [bin, into] = where(x);
        const std::uint64_t stepRb = rb - leftRb, stepGa = ga - leftGa;
        partRb_[bin] -= into * stepRb;
        partGa_[bin] -= into * stepGa;
        stepRb_[bin] += stepRb;
        stepGa_[bin] += stepGa;
        leftRb = rb;
        leftGa = ga;
    };
    // An alternating run is its odd pixels' value all along, and the even
    // pixels' difference from it as steps of their own, which fill only the
    // even pixels' share of a bin: a run costs the same whatever its values.
    auto alternate = [&](std::size_t x, std::uint64_t rb, std::uint64_t ga) {
        const auto [bin, into] = where(x);
        const std::uint64_t before = grows ? 0 : width * ((x + 1) / 2) - evenBefore_[bin];
        partRb_[bin] -= before * rb;
        partGa_[bin] -= before * ga;
        evenRb_[bin] += rb;
        evenGa_[bin] += ga;
    };
    auto premultiplied = [this](std::uint32_t p) { return transparent_ ? Premultiply(p) : p; };
    std::size_t reached = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const Run& run = runs[k];
        const std::uint32_t p = premultiplied(run.argb);
        const std::size_t from = std::size_t(run.from);
        if (from != reached)
            change(reached, 0, 0);
        reached = std::size_t(run.to);
        if (run.next == run.argb) {
            change(from, RedBlue(p), AlphaGreen(p));
            continue;
        }
        const std::uint32_t q = premultiplied(run.next);
        const std::uint32_t even = from % 2 ? q : p, odd = from % 2 ? p : q;
        change(from, RedBlue(odd), AlphaGreen(odd));
        const std::uint64_t moreRb = RedBlue(even) - RedBlue(odd);
        const std::uint64_t moreGa = AlphaGreen(even) - AlphaGreen(odd);
        alternate(from, moreRb, moreGa);
        alternate(reached, 0 - moreRb, 0 - moreGa);
        alternated_ = true;
    }
    change(reached, 0, 0);
}

void FitSink::CloseRuns()
{
    ++work_;
    if (across_.Grows()) {
        // Each source column's sums down, then spread across as a row's
        // pixels are.
        std::uint64_t fillRb = 0, fillGa = 0, evenRb = 0, evenGa = 0;
        for (std::size_t x = 0; x < std::size_t(sourceWidth_); ++x) {
            fillRb += stepRb_[x];
            fillGa += stepGa_[x];
            evenRb += evenRb_[x];
            evenGa += evenGa_[x];
            stepRb_[x] = fillRb + (x % 2 ? 0 : evenRb);
            stepGa_[x] = fillGa + (x % 2 ? 0 : evenGa);
        }
        SumAcrossBy([this](std::size_t i) { return std::pair {stepRb_[i], stepGa_[i]}; });
        for (auto* v : {&stepRb_, &stepGa_, &evenRb_, &evenGa_})
            std::fill_n(v->begin(), sourceWidth_, 0);
        alternated_ = false;
        return;
    }
    const std::uint64_t whole = std::uint64_t(sourceWidth_);
    std::uint64_t fillRb = 0, fillGa = 0;
    for (std::size_t o = 0; o < std::size_t(width_); ++o) {
        fillRb += stepRb_[o];
        fillGa += stepGa_[o];
        rb_[o] = partRb_[o] + whole * fillRb;
        ga_[o] = partGa_[o] + whole * fillGa;
        stepRb_[o] = stepGa_[o] = partRb_[o] = partGa_[o] = 0;
    }
    if (!alternated_)
        return;
    std::uint64_t evenRb = 0, evenGa = 0;
    for (std::size_t o = 0; o < std::size_t(width_); ++o) {
        evenRb += evenRb_[o];
        evenGa += evenGa_[o];
        const std::uint64_t share = evenBefore_[o + 1] - evenBefore_[o];
        rb_[o] += share * evenRb;
        ga_[o] += share * evenGa;
        evenRb_[o] = evenGa_[o] = 0;
    }
    alternated_ = false;
}

void FitSink::SumDown(int y)
{
    ++work_;
    if (!down_.Grows()) {
        const int o = down_.Bin(y);
        const std::uint64_t w[2] = {down_.First(y), down_.Target() - down_.First(y)};
        for (int k = 0; k < 2; ++k) {
            if (w[k] && o + k < height_)
                Accumulate(o + k, w[k], 1);
        }
        return;
    }

    // The newest two source rows, summed across.
    std::swap(recentRb_[0], recentRb_[1]);
    std::swap(recentGa_[0], recentGa_[1]);
    recentY_[0] = recentY_[1];
    recentY_[1] = y;
    std::copy(rb_.begin(), rb_.begin() + width_, recentRb_[1].begin());
    std::copy(ga_.begin(), ga_.begin() + width_, recentGa_[1].begin());
    auto recent = [this](int sy) { return recentY_[0] == sy ? 0 : recentY_[1] == sy ? 1 : -1; };
    const int from = firstOut_[std::size_t(std::max(0, y - 1))];
    const int to = firstOut_[std::size_t(y + 1)];
    for (int o = from; o < to; ++o) {
        const int a = recent(down_.Near(o)), b = recent(down_.Far(o));
        if (emitted_[std::size_t(o)] || a < 0 || b < 0)
            continue;
        const std::uint64_t f = down_.Fraction(o), near = down_.Total() - f;
        for (int x = 0; x < width_; ++x) {
            const std::uint64_t rb0 = recentRb_[a][std::size_t(x)],
                                rb1 = recentRb_[b][std::size_t(x)];
            const std::uint64_t ga0 = recentGa_[a][std::size_t(x)],
                                ga1 = recentGa_[b][std::size_t(x)];
            sums_[4 * std::size_t(x)] = near * (rb0 & 0xFFFFFFFF) + f * (rb1 & 0xFFFFFFFF);
            sums_[4 * std::size_t(x) + 1] = near * (ga0 & 0xFFFFFFFF) + f * (ga1 & 0xFFFFFFFF);
            sums_[4 * std::size_t(x) + 2] = near * (rb0 >> 32) + f * (rb1 >> 32);
            sums_[4 * std::size_t(x) + 3] = near * (ga0 >> 32) + f * (ga1 >> 32);
        }
        Emit(o, sums_.data());
        emitted_[std::size_t(o)] = true;
    }
}

void FitSink::Accumulate(int bin, std::uint64_t weight, int rows)
{
    ++work_;
    const int k = Slot(bin);
    std::uint64_t* acc = slots_[k].data();
    if (slotRows_[k] == 0) { // a fresh slot is not cleared first
        for (std::size_t x = 0; x < std::size_t(width_); ++x) {
            acc[4 * x] = weight * (rb_[x] & 0xFFFFFFFF);
            acc[4 * x + 1] = weight * (ga_[x] & 0xFFFFFFFF);
            acc[4 * x + 2] = weight * (rb_[x] >> 32);
            acc[4 * x + 3] = weight * (ga_[x] >> 32);
        }
    } else {
        for (std::size_t x = 0; x < std::size_t(width_); ++x) {
            acc[4 * x] += weight * (rb_[x] & 0xFFFFFFFF);
            acc[4 * x + 1] += weight * (ga_[x] & 0xFFFFFFFF);
            acc[4 * x + 2] += weight * (rb_[x] >> 32);
            acc[4 * x + 3] += weight * (ga_[x] >> 32);
        }
    }
    slotRows_[k] += rows;
    if (slotRows_[k] == slotNeeds_[k]) {
        Emit(bin, acc);
        slotBin_[k] = -1;
    }
}

void FitSink::SumAcross(const std::uint32_t* row)
{
    SumAcrossBy([row](std::size_t i) { return std::pair {RedBlue(row[i]), AlphaGreen(row[i])}; });
}

template<class Pixel>
void FitSink::SumAcrossBy(Pixel pixel)
{
    // Each 32-bit lane holds at most 255 x the total across x the rows
    // summed down: no carry.
    if (across_.Grows()) {
        const std::uint64_t total = across_.Total();
        for (int o = 0; o < width_; ++o) {
            const auto [nearRb, nearGa] = pixel(std::size_t(across_.Near(o)));
            const auto [farRb, farGa] = pixel(std::size_t(across_.Far(o)));
            const std::uint64_t f = across_.Fraction(o);
            rb_[std::size_t(o)] = (total - f) * nearRb + f * farRb;
            ga_[std::size_t(o)] = (total - f) * nearGa + f * farGa;
        }
        return;
    }
    const std::uint64_t target = across_.Target();
    for (int o = 0; o < width_; ++o) {
        const Axis::Span& span = across_.SpanOf(o);
        std::uint64_t rb = 0, ga = 0;
        for (std::size_t i = std::size_t(span.begin); i < std::size_t(span.end); ++i) {
            const auto [pixelRb, pixelGa] = pixel(i);
            rb += pixelRb;
            ga += pixelGa;
        }
        rb *= target;
        ga *= target;
        if (span.left) {
            const auto [pixelRb, pixelGa] = pixel(std::size_t(span.begin) - 1);
            rb += span.left * pixelRb;
            ga += span.left * pixelGa;
        }
        if (span.right) {
            const auto [pixelRb, pixelGa] = pixel(std::size_t(span.end));
            rb += span.right * pixelRb;
            ga += span.right * pixelGa;
        }
        rb_[std::size_t(o)] = rb;
        ga_[std::size_t(o)] = ga;
    }
}

int FitSink::Slot(int bin)
{
    for (int k = 0; k < 2; ++k)
        if (slotBin_[k] == bin)
            return k;
    const int k = slotBin_[0] < 0 ? 0 : 1;
    slotBin_[k] = bin;
    slotRows_[k] = 0;
    // The source rows that meet output row bin.
    const long long first = (long long)bin * sourceHeight_ / height_;
    const long long last = ((long long)(bin + 1) * sourceHeight_ - 1) / height_;
    slotNeeds_[k] = int(last - first + 1);
    return k;
}

void FitSink::Emit(int o, const std::uint64_t* sums)
{
    // Rounded division by the one total every pixel shares, as a multiply
    // (bench row NewGame/N3/4096x4096 RLE8/scaled at scale 2: 11 x its runs
    // floor, 23 x with a plain division): with the reciprocal
    // floor(2^64 / total) + 1 (just above 2^64 / total), the product's high
    // word is the quotient, or one more where sum x total reaches 2^64,
    // which no picture this small makes; the test mends that. (A total of 1
    // is a picture of one pixel kept as it is, never emitted.)
    ++work_;
    const std::uint64_t total = total_, reciprocal = reciprocal_;
    auto divide = [total, reciprocal](std::uint64_t sum) {
        const std::uint64_t n = sum + total / 2;
        std::uint64_t q = HighWord(n, reciprocal);
        if (q * total > n)
            --q;
        return std::uint32_t(q);
    };
    std::uint32_t* line = out_ + stride_ * o;
    for (int x = 0; x < width_; ++x) {
        const std::uint64_t* s = sums + 4 * std::size_t(x);
        const std::uint32_t a = transparent_ ? divide(s[3]) : 255;
        line[x] = a << 24 | divide(s[2]) << 16 | divide(s[1]) << 8 | divide(s[0]);
    }
}

} // namespace bmp
