#pragma once
// Scales a streamed picture into a rectangle as its rows arrive, holding one
// row of sums: where the picture shrinks, each pixel is the area-weighted
// mean of the source pixels it covers; where it grows, a blend of the two
// nearest source pixels, centres aligned. Either way per direction, so a
// picture may shrink one way and grow the other.
#include "bmp/Decoder.h"
#include "bmp/Shrink.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace bmp {

class FitSink final : public RowSink {
public:
    // out: width x height pixels, row after row `stride` pixels apart, that
    // receive premultiplied 0xAARRGGBB, each channel rounded. transparent:
    // whether the source can have pixels that are not opaque (else alpha is
    // taken for 255 and skipped).
    FitSink(int sourceWidth, int sourceHeight, bool transparent, int width, int height,
            std::uint32_t* out, std::ptrdiff_t stride);

    std::uint32_t* Begin(int y) override;
    void End(int y) override;
    // Row y of pixels the caller holds, as Begin and End take it, not copied
    // where the rows go to a Shrink.
    void Put(int y, const std::uint32_t* row);
    // Every row of such pixels, row y at pixels + y x stride.
    void PutAll(const std::uint32_t* pixels, std::ptrdiff_t stride);
    // The three short cuts below each kept a bench row within its target
    // (without them: about 180 x, 5 x and 12 x their floors). An opaque
    // picture that Shrink takes gets its bytes and indices through them;
    // summed here, they serve only the sizes it leaves (a 4000 x 3000
    // photograph's 375 rows to an output row overflow its lanes), which no
    // bench row times.
    // Runs summed as runs: NewGame/N3/4096x4096 RLE8/scaled (runs), and
    // growing across too, where an RLE row then costs its runs, not its
    // width: NewGame/N9/500x512K RLE4, runs and deltas/scaled. A Shrink has
    // no sums for runs: it takes pixel rows.
    bool TakesRuns() const override { return !direct_ && !shrink_; }
    void EndRuns(int y, const Run* runs, std::size_t count) override;
    // Rows an RLE stream skips are counted into their output rows a span at
    // a time: NewGame/N9/1x268M RLE8, end of bitmap.
    bool TakesSkipped() const override { return !shrink_; }
    void EndSkipped(int y, int count) override;
    // Rows of the output's width gone through (sums across built, added
    // down or emitted): the work beyond the rows given, for tests.
    std::uint64_t Work() const { return work_; }

    // Opaque rows summed from the file's own bytes, never expanded:
    // NewGame/N3/4096x4096 24-bit/scaled and 6000x4000 24-bit/scaled.
    bool TakesBytes() const override { return shrink_ || (downFirst_ && !transparent_); }
    void EndBytes(int y, const std::uint8_t* bgr) override;
    // Palette rows held down add each colour's lanes in one word:
    // NewGame/N3/4096x4096 8-bit/scaled.
    bool TakesIndices() const override { return shrink_ || (downFirst_ && !transparent_); }
    void EndIndices(int y, const std::uint8_t* indices, const std::uint32_t* palette) override;

    // The weights along one direction, summing to Total() for every output
    // pixel.
    class Axis {
    public:
        Axis(int source, int target);
        bool Grows() const { return grows_; }
        std::uint64_t Total() const { return total_; }
        // Shrinking: source pixel i gives First(i) to output Bin(i) and the
        // rest of Target() to Bin(i) + 1.
        int Bin(int i) const { return int((long long)i * target_ / source_); }
        std::uint32_t First(int i) const
        {
            const long long start = (long long)i * target_;
            return std::uint32_t(std::min(start + target_, (Bin(i) + 1LL) * source_) - start);
        }
        std::uint32_t Target() const { return std::uint32_t(target_); }
        // Shrinking, the other way round: output o takes source pixels
        // begin to end - 1 whole, `left` of pixel begin - 1 and `right` of
        // pixel end.
        struct Span {
            int begin, end;
            std::uint32_t left, right;
        };
        const Span& SpanOf(int o) const { return spans_[std::size_t(o)]; }
        // Growing: output o is (Total() - Fraction(o)) x Near(o) +
        // Fraction(o) x Far(o).
        int Near(int o) const { return near_[std::size_t(o)]; }
        int Far(int o) const { return std::min(near_[std::size_t(o)] + 1, source_ - 1); }
        std::uint32_t Fraction(int o) const { return fraction_[std::size_t(o)]; }

    private:
        int source_, target_;
        bool grows_;
        std::uint64_t total_;
        std::vector<int> near_;
        std::vector<std::uint32_t> fraction_;
        std::vector<Span> spans_;
    };

private:
    // What the rows held are (see held_ below).
    enum class Held { Pixels, Bytes, Indices, Runs };
    // Sums across into rb_ and ga_: two 32-bit lanes a word (red | blue,
    // alpha | green) for each output column; pixel(i) gives source column
    // i's two words.
    template<class Pixel>
    void SumAcrossBy(Pixel pixel);
    // One source row summed across.
    void SumAcross(const std::uint32_t* row);
    // Adds this row's sums across into the output rows they meet.
    void SumDown(int y);
    // Adds weight x the sums across of `rows` source rows into output row
    // bin, and emits it once all its source rows are in.
    void Accumulate(int bin, std::uint64_t weight, int rows);
    // Whether source row y lies within one output row, and is held back to
    // be summed down first.
    bool HeldDown(int y) const { return downFirst_ && down_.First(y) == down_.Target(); }
    // Adds row_ (or the file's bytes, three a pixel) to the rows held.
    void HoldDown(int y, const std::uint8_t* bgr = nullptr);
    // Adds palette rows a and b (if any) to the rows held.
    void AddIndices(const std::uint8_t* a, const std::uint8_t* b);
    void AddRuns(const Run* runs, std::size_t count);
    void CloseRuns();
    // Adds `rows` source rows of nothing to output row bin.
    void AddSkipped(int bin, int rows);
    // Before and after a row is added to the rows held: a hold of another
    // output row or kind is released first; a full or finished one after.
    void StartHold(int y, Held as);
    void CountHeld();
    // The rows held back, summed across into their output row.
    void Release();
    void Emit(int o, const std::uint64_t* sums);
    int Slot(int bin);

    // The modes, fixed by the constructor from the sizes and whether the
    // source may be transparent; each group of members below is one's.
    // 1. direct_: the same size both ways; rows go straight to out_.
    // 2. shrink_: opaque, shrinking (or keeping) both ways, within Shrink's
    //    lanes; every row goes to it, and nothing below is used.
    // 3. Otherwise the general sums: each source row summed across into
    //    rb_ and ga_ (across_ grows: a blend of two columns; it shrinks:
    //    area spans), then down, one of:
    //    4. down_ shrinks: weighted into the two output rows in progress;
    //    5. and with two source rows or more to an output row (downFirst_),
    //       the rows within one output row held at the source's width first
    //       and summed across once;
    //    6. down_ grows: a blend of the two nearest source rows.
    //    RLE rows come as runs in any of these, summed as runs.

    int sourceWidth_, sourceHeight_;
    bool transparent_;
    int width_, height_;
    std::uint32_t* out_;
    std::ptrdiff_t stride_;
    Axis across_, down_;
    std::uint64_t total_;      // every output pixel's sum of weights
    std::uint64_t reciprocal_; // of total_, to divide by it
    std::uint64_t work_ = 0;

    // 1.
    bool direct_;

    // 2.
    std::unique_ptr<Shrink> shrink_;

    // 3. This row's sums across, two 32-bit lanes a word, and the row they
    // are made from (made on the first Begin: runs need none).
    std::vector<std::uint32_t> row_;
    std::vector<std::uint64_t> rb_, ga_;
    std::vector<std::uint64_t> sums_; // an output row's four channels, to emit
    // Summing runs: where the value filling whole bins changes, and the
    // parts of bins that runs end in. Growing across, a bin is a source
    // column. A column edge's bin comes from a multiply by the reciprocal of
    // the source's width, not a table as wide as the source.
    std::vector<std::uint64_t> stepRb_, stepGa_, partRb_, partGa_;
    std::uint64_t perColumn_ = 0;
    // Runs that alternate between two values (RLE4's): steps in what the
    // even source pixels add, which fill their share of a bin, evenBefore_
    // for each bin edge.
    std::vector<std::uint64_t> evenRb_, evenGa_, evenBefore_;
    bool alternated_ = false;

    // 4. The two output rows in progress (4 channels each).
    std::vector<std::uint64_t> slots_[2];
    int slotBin_[2] = {-1, -1};
    int slotRows_[2] = {0, 0}, slotNeeds_[2] = {0, 0};

    // 5. held_ has a 16-bit lane for each byte of a source pixel as it lies
    // in memory (four for a pixel of row_, three for a file's), or, for
    // runs, they stay in the step and part sums. The per-pixel work is then
    // one widening add.
    bool downFirst_ = false;
    std::vector<std::uint16_t> held_;
    std::uint64_t lanes_[256]; // each palette colour, a 16-bit lane a byte
    const std::uint32_t* lanesOf_ = nullptr;
    int heldBin_ = -1, heldRows_ = 0, maxHeld_ = 0;
    Held heldAs_ = Held::Pixels;
    std::vector<std::uint8_t> pending_; // indices: the first of a pair of rows

    // 6. The rows across of the last two source rows to arrive.
    std::vector<std::uint64_t> recentRb_[2], recentGa_[2];
    int recentY_[2] = {-1, -1};
    std::vector<bool> emitted_;
    std::vector<int> firstOut_; // the first output row whose near source row is i or later
};

} // namespace bmp
