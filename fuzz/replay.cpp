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
    namespace fs = std::filesystem;
    int files = 0;
    bool unreadable = false;
    // A path that cannot be read (a loop of links, no permission) fails the
    // run with its reason, rather than ending it in an uncaught exception.
    const auto cannotRead = [&](const fs::path& path, const std::error_code& error) {
        std::printf("cannot read %s: %s\n", path.c_str(), error.message().c_str());
        unreadable = true;
    };
    for (int i = 1; i < argc; ++i) {
        const fs::path path(argv[i]);
        std::error_code error;
        const fs::file_status status = fs::status(path, error);
        if (fs::is_directory(status)) {
            fs::recursive_directory_iterator entry(path, error);
            for (; !error && entry != fs::recursive_directory_iterator(); entry.increment(error))
                if (entry->is_regular_file(error)) {
                    Replay(entry->path());
                    ++files;
                }
            if (error)
                cannotRead(path, error);
        } else if (fs::is_regular_file(status)) {
            Replay(path);
            ++files;
        } else if (status.type() == fs::file_type::not_found) {
            std::printf("not there, skipped: %s\n", argv[i]);
        } else {
            cannotRead(path, error);
        }
    }
    std::printf("%d files replayed\n", files);
    return files > 0 && !unreadable ? 0 : 1;
}
