// The fuzz entry point for the bitmap decoder: under libFuzzer (`make fuzz`)
// and in the replay test (replay.cpp). Besides surviving any bytes, the
// decoder must agree with itself: a refusal says why, the whole image has the
// size it claims, a window of the stream is the same part of the whole image
// with every pixel written, and scaling receives every row it needs and
// gives the same pixels whichever of its sums it takes.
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
    // A few bytes can claim a huge picture, and each claimed pixel costs
    // time: past a few megapixels the fuzzer would crawl (the tests cover
    // large claims).
    bmp::MemoryInput headers(data, size);
    bmp::Info info;
    if (bmp::Open(headers, &info).ok && (long long)info.width * info.height > (1LL << 22))
        return 0;
    const bmp::Result r = bmp::Decode(data, size);
    if (!r.ok) {
        Check(!r.error.empty());
        return 0;
    }
    const bmp::Image& image = r.image;
    Check(image.width > 0 && image.height > 0
          && image.pixels.size() == std::size_t(image.width) * std::size_t(image.height));

    // A window from a third of the way in, streamed twice over two patterns.
    const bmp::Window window {image.width / 3, image.height / 3, image.width / 2 + 1,
                              image.height / 2 + 1};
    const int width = std::min(window.width, image.width - window.left);
    const int height = std::min(window.height, image.height - window.top);
    bmp::MemoryInput input(data, size);
    PatternSink first(width, window.top, height, 0x12345678u),
        second(width, window.top, height, 0xEDCBA987u);
    Check(bmp::Stream(input, first, window).ok && bmp::Stream(input, second, window).ok);
    Check(first.EveryRowOnce() && first.Pixels() == second.Pixels());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            Check(first.Pixels()[std::size_t(y) * std::size_t(width) + std::size_t(x)]
                  == image.pixels[std::size_t(window.top + y) * std::size_t(image.width)
                                  + std::size_t(window.left + x)]);

    // Shrunk or grown either way, every output pixel is written and
    // premultiplied (the fill is neither).
    std::vector<std::uint32_t> fitted(7 * 5, 0x00FFFFFFu);
    bmp::FitSink fit(image.width, image.height, true, 7, 5, fitted.data(), 7);
    Check(bmp::Stream(input, fit).ok);
    for (const std::uint32_t p : fitted)
        Check((p >> 24) >= (p >> 16 & 0xFF) && (p >> 24) >= (p >> 8 & 0xFF)
              && (p >> 24) >= (p & 0xFF));
    // Told what the headers promise, as the game does, the scaler takes its
    // short cuts for opaque files (the file's own bytes or indices): same
    // pixels.
    std::vector<std::uint32_t> promised(7 * 5, 0x00FFFFFFu);
    bmp::FitSink told(image.width, image.height, info.mayBeTransparent, 7, 5, promised.data(), 7);
    Check(bmp::Stream(input, told).ok && promised == fitted);
    // And at half the size, where an opaque file's rows are summed apart.
    const int halfWidth = (image.width + 1) / 2, halfHeight = (image.height + 1) / 2;
    std::vector<std::uint32_t> general(std::size_t(halfWidth) * std::size_t(halfHeight)),
        apart(general.size());
    bmp::FitSink generally(image.width, image.height, true, halfWidth, halfHeight, general.data(),
                           halfWidth);
    bmp::FitSink asTold(image.width, image.height, info.mayBeTransparent, halfWidth, halfHeight,
                        apart.data(), halfWidth);
    Check(bmp::Stream(input, generally).ok && bmp::Stream(input, asTold).ok && general == apart);
    return 0;
}
