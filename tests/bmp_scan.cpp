// Decodes the files named on the command line and prints a digest of each
// image. Run under valgrind, the digest's branches on every pixel expose any
// pixel the decoder left unwritten.
#include "bmp/Decoder.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv)
{
    int decoded = 0;
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        const bmp::Result r = bmp::Decode(bytes.data(), bytes.size());
        if (!r.ok) {
            std::printf("%s: refused (%s)\n", argv[i], r.error.c_str());
            continue;
        }
        std::uint64_t digest = 1469598103934665603ull;
        for (const std::uint32_t p : r.image.pixels)
            digest = (digest ^ p) * 1099511628211ull;
        unsigned transparent = 0;
        for (const std::uint32_t p : r.image.pixels)
            if ((p >> 24) == 0)
                ++transparent;
        std::printf("%s: %dx%d digest %016llx, %u transparent\n", argv[i], r.image.width,
                    r.image.height, static_cast<unsigned long long>(digest), transparent);
        ++decoded;
    }
    return decoded > 0 ? 0 : 1;
}
