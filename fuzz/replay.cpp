// Runs files through the fuzz entry point, as libFuzzer would: every file
// named, and every file under every folder named. A finding that comes back
// aborts, and the test with it.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void Replay(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes {std::istreambuf_iterator<char>(in), {}};
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

} // namespace

int main(int argc, char** argv)
{
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path(argv[i]);
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
                if (entry.is_regular_file()) {
                    Replay(entry.path());
                    ++files;
                }
        } else if (std::filesystem::is_regular_file(path)) {
            Replay(path);
            ++files;
        } else {
            std::printf("not there, skipped: %s\n", argv[i]);
        }
    }
    std::printf("%d files replayed\n", files);
    return files > 0 ? 0 : 1;
}
