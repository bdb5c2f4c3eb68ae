// libFuzzer entry point for the bitmap decoder. Built with clang and
// AddressSanitizer + UndefinedBehaviorSanitizer by `make fuzz`.
#include "toolkit/BmpDecoder.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const bmp::Result r = bmp::Decode(data, size);
    if (!r.ok)
        return r.error.empty() ? (std::abort(), 0) : 0; // a refusal always says why
    const bmp::Image& image = r.image;
    if (image.width <= 0 || image.height <= 0
        || image.pixels.size() != std::size_t(image.width) * std::size_t(image.height))
        std::abort();
    // Read every pixel, so that a sanitizer sees any that was never written.
    std::uint32_t all = 0;
    for (const std::uint32_t p : image.pixels)
        all ^= p;
    volatile std::uint32_t sink = all;
    (void)sink;
    return 0;
}
