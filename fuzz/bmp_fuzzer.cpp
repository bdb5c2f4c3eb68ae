// The fuzz entry point for the bitmap decoder: under libFuzzer (`make fuzz`)
// and in the replay test (replay.cpp). Besides surviving any bytes, the
// decoder must agree with itself: a refusal says why, the whole image has the
// size it claims, a window of the stream is the same part of the whole image
// with every pixel written, scaling receives every row it needs and gives
// the same pixels whichever of its sums it takes, and the work stays within
// the file's size and the pixels delivered, whatever the claim.
#include "bmp/Decoder.h"
#include "bmp/Fit.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Rows into a buffer that starts as a pattern no decoder writes by chance.
class PatternSink final : public bmp::RowSink {
public:
    PatternSink(int width, int top, int height, std::uint32_t pattern)
        : width_(width),
          top_(top),
          pixels_(std::size_t(width) * std::size_t(height), pattern),
          rows_(std::size_t(height), 0)
    {}
    std::uint32_t* Begin(int y) override
    {
        Check(y >= top_ && y - top_ < int(rows_.size()));
        ++rows_[std::size_t(y - top_)];
        return pixels_.data() + std::size_t(y - top_) * std::size_t(width_);
    }
    const std::vector<std::uint32_t>& Pixels() const { return pixels_; }
    bool EveryRowOnce() const
    {
        for (const int r : rows_)
            if (r != 1)
                return false;
        return true;
    }

private:
    int width_, top_;
    std::vector<std::uint32_t> pixels_;
    std::vector<int> rows_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The whole image costs every pixel it claims: past a megapixel (the
    // built-in pictures' size) only the stream and the scaler are checked,
    // at any claim up to the decoder's limit, their work held to the file's
    // size and what they deliver (a step is a code read, a row gone through
    // or a span of rows skipped, each at least two bytes of the file).
    bmp::MemoryInput input(data, size);
    bmp::Info info;
    const bool opened = bmp::Open(input, &info).ok;
    const bool whole = !opened || (long long)info.width * info.height <= (1LL << 20);
    const std::uint64_t bytes = std::uint64_t(size);
    bmp::Image image;
    if (whole) {
        const bmp::Result r = bmp::Decode(data, size);
        Check(r.ok || !r.error.empty());
        if (!r.ok)
            return 0;
        image = r.image;
        Check(image.width > 0 && image.height > 0
              && image.pixels.size() == std::size_t(image.width) * std::size_t(image.height));
    }

    // A window from a third of the way in, streamed twice over two patterns:
    // the same pixels, every row once, and for a picture held whole, its part.
    const int claimedWidth = info.width, claimedHeight = info.height;
    const bmp::Window window {claimedWidth / 3, claimedHeight / 3,
                              whole ? claimedWidth / 2 + 1 : 16,
                              whole ? claimedHeight / 2 + 1 : 16};
    const int width = std::min(window.width, claimedWidth - window.left);
    const int height = std::min(window.height, claimedHeight - window.top);
    PatternSink first(width, window.top, height, 0x12345678u),
        second(width, window.top, height, 0xEDCBA987u);
    const bmp::Outcome streamed = bmp::Stream(input, first, window);
    Check(!whole || streamed.ok); // the whole image was decoded from the same bytes
    if (!streamed.ok)
        return 0;
    Check(streamed.steps <= 2 * bytes + std::uint64_t(height) + 16);
    Check(bmp::Stream(input, second, window).ok);
    Check(first.EveryRowOnce() && first.Pixels() == second.Pixels());
    if (whole)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                Check(first.Pixels()[std::size_t(y) * std::size_t(width) + std::size_t(x)]
                      == image.pixels[std::size_t(window.top + y) * std::size_t(claimedWidth)
                                      + std::size_t(window.left + x)]);

    // Shrunk or grown either way, every output pixel is written and
    // premultiplied (the fill is neither).
    std::vector<std::uint32_t> fitted(7 * 5, 0x00FFFFFFu);
    bmp::FitSink fit(claimedWidth, claimedHeight, true, 7, 5, fitted.data(), 7);
    const bmp::Outcome scaled = bmp::Stream(input, fit);
    Check(!whole || scaled.ok); // a window may stop before the stream goes wrong
    if (!scaled.ok)
        return 0;
    Check(scaled.steps <= 2 * bytes + 16 && fit.Work() <= 4 * bytes + 64);
    for (const std::uint32_t p : fitted)
        Check((p >> 24) >= (p >> 16 & 0xFF) && (p >> 24) >= (p >> 8 & 0xFF)
              && (p >> 24) >= (p & 0xFF));
    // Told what the headers promise, as the game does, the scaler takes its
    // short cuts for opaque files (the file's own bytes or indices): same
    // pixels.
    std::vector<std::uint32_t> promised(7 * 5, 0x00FFFFFFu);
    bmp::FitSink told(claimedWidth, claimedHeight, info.mayBeTransparent, 7, 5, promised.data(), 7);
    Check(bmp::Stream(input, told).ok && promised == fitted);
    // And at half the size, where an opaque file's rows are summed apart.
    // Half a larger claim is held only for an opaque file, whose bytes hold
    // every pixel it claims.
    if (!whole && info.mayBeTransparent)
        return 0;
    const int halfWidth = (claimedWidth + 1) / 2, halfHeight = (claimedHeight + 1) / 2;
    std::vector<std::uint32_t> general(std::size_t(halfWidth) * std::size_t(halfHeight)),
        apart(general.size());
    bmp::FitSink generally(claimedWidth, claimedHeight, true, halfWidth, halfHeight, general.data(),
                           halfWidth);
    bmp::FitSink asTold(claimedWidth, claimedHeight, info.mayBeTransparent, halfWidth, halfHeight,
                        apart.data(), halfWidth);
    Check(bmp::Stream(input, generally).ok && bmp::Stream(input, asTold).ok && general == apart);
    return 0;
}
