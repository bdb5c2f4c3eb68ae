// Streams the files named on the command line into memory that nothing has
// written, and prints a digest of each image. Run under valgrind, the
// digest's branches on every pixel expose any pixel the decoder left
// unwritten.
#include "bmp/Decoder.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

class UnfilledSink final : public bmp::RowSink {
public:
    UnfilledSink(int width, int height)
        : width_(width), pixels_(new std::uint32_t[std::size_t(width) * std::size_t(height)])
    {}
    std::uint32_t* Begin(int y) override
    {
        return pixels_.get() + std::size_t(y) * std::size_t(width_);
    }
    const std::uint32_t* Pixels() const { return pixels_.get(); }

private:
    int width_;
    std::unique_ptr<std::uint32_t[]> pixels_; // deliberately left as it comes
};

} // namespace

int main(int argc, char** argv)
{
    int decoded = 0;
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::vector<std::uint8_t> bytes {std::istreambuf_iterator<char>(in), {}};
        bmp::MemoryInput input(bytes.data(), bytes.size());
        bmp::Info info;
        bmp::Outcome outcome = bmp::Open(input, &info);
        if (outcome.ok && (long long)info.width * info.height > bmp::MaxPixels)
            outcome = {false, "more pixels than we decode", false};
        if (!outcome.ok) {
            std::printf("%s: refused (%s)\n", argv[i], outcome.error.c_str());
            continue;
        }
        UnfilledSink sink(info.width, info.height);
        outcome = bmp::Stream(input, sink);
        if (!outcome.ok) {
            std::printf("%s: refused (%s)\n", argv[i], outcome.error.c_str());
            continue;
        }
        const std::size_t count = std::size_t(info.width) * std::size_t(info.height);
        std::uint64_t digest = 1469598103934665603ull;
        unsigned transparent = 0;
        for (std::size_t p = 0; p < count; ++p) {
            const std::uint32_t pixel = sink.Pixels()[p];
            digest = (digest ^ pixel) * 1099511628211ull;
            if ((pixel >> 24) == 0)
                ++transparent;
        }
        std::printf("%s: %dx%d digest %016llx, %u transparent\n", argv[i], info.width, info.height,
                    static_cast<unsigned long long>(digest), transparent);
        ++decoded;
    }
    return decoded > 0 ? 0 : 1;
}
