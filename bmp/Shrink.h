#pragma once
// The area means of an opaque picture that shrinks both ways (or keeps one
// size), for FitSink: the same pixels as its general sums, for a few
// instructions a source pixel (bench rows Fit/..., puzzle_bench --exact).
// Each output row's source rows are summed down, weighted, in 16-bit lanes at
// the source's width; then each output pixel is its source pixels' lanes
// summed across, weighted, two at a time, and divided once. Weights are in
// the smallest units the sizes allow, which is what keeps the sums in their
// lanes: where they could carry, Takes says no and FitSink sums as ever.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bmp {

class Shrink {
public:
    static bool Takes(int sourceWidth, int sourceHeight, int width, int height);
    // out: as FitSink's.
    Shrink(int sourceWidth, int sourceHeight, int width, int height, std::uint32_t* out,
           std::ptrdiff_t stride);

    // Source row y: three bytes a pixel (blue, green, red), or four (a
    // 0xAARRGGBB pixel as it lies in memory; alpha is not read).
    void Bytes(int y, const std::uint8_t* row, int perPixel);
    // Source row y as indices into 256 opaque colours.
    void Indices(int y, const std::uint8_t* indices, const std::uint32_t* palette);
    // Every row at once, 0xAARRGGBB pixels in memory, row y at pixels + y x
    // stride: an output row's source rows are summed in one pass, the whole
    // ones before they are weighted (bench row Fit/square 1024 into preview
    // 400, the start-up's preview at scale 2).
    void Image(const std::uint32_t* pixels, std::ptrdiff_t stride);

private:
    // Adds source row y to the output rows it meets: add(weight, fresh)
    // adds weight x the row into sums_ (fresh: sums_ holds nothing yet).
    template<class Add>
    void Down(int y, Add add);
    // The first row tells how many lanes a pixel takes; the taps across
    // are laid out then, for the sums that need them.
    void Start(int lanes);
    void Emit(int o);
    std::uint16_t* Sums() { return sums_.front().lanes; }

    // Eight lanes, aligned for whole-register loads.
    struct alignas(16) Block {
        std::uint16_t lanes[8];
    };

    int sourceWidth_, width_, height_;
    std::uint32_t* out_;
    std::ptrdiff_t stride_;
    // Down: source row y spans [y x rowWeight_, + rowWeight_), output row o
    // spans [o x rowSpan_, + rowSpan_).
    std::uint32_t rowWeight_, rowSpan_;
    int bin_ = -1, rowsLeft_ = 0; // the output row being summed, and its rows not yet in
    bool fresh_ = true;
    // The sums down: 16-bit lanes, three or four (lanes_) a source pixel,
    // then zeros for the taps past the right edge.
    std::vector<Block> sums_;
    int lanes_ = 0;
    // Across: output pixel x takes pairs_ pairs of taps from source pixel
    // first_[x] on (from lane first_[x], once started), with weights
    // weights_ (a block a pair, as the multiply-add wants them).
    int pairs_ = 0;
    std::vector<std::uint32_t> first_;
    std::vector<Block> weights_;
    std::uint32_t offset_;             // half the total, to round
    std::uint32_t shift_, multiplier_; // dividing by the total: times multiplier_, >> shift_
    bool powerOfTwo_;
    // Exactly 2 x 2 source pixels an output pixel: Bytes holds the first of
    // two rows, the second brings them out (PairRows).
    bool twoByTwo_;
    std::vector<std::uint8_t> held_;
    int heldFor_ = -1;
    // Palette colours as four 16-bit lanes, and the same times the weight of
    // a whole row.
    const std::uint32_t* paletteOf_ = nullptr;
    std::uint64_t colours_[256], wholeColours_[256];
};

} // namespace bmp
