#include "toolkit/ImagePool.h"

#include <cstdint>
#include <map>
#include <mutex>

#include <sys/mman.h>

#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#else
#define VALGRIND_MAKE_MEM_UNDEFINED(at, bytes) ((void)(at), (void)(bytes))
#endif

namespace {

// A game's pictures at their largest: the square being replaced and the new
// one, the old tiles and the preview (about 3.3 MiB), and the piece of the
// file being read; two huge pages.
constexpr std::size_t RegionBytes = 4 << 20;
constexpr std::size_t HugePage = 2 << 20;
constexpr std::size_t Alignment = 64;

class Region {
public:
    // Null when no free range holds it: the caller takes the heap. Pictures
    // are taken from the region's start, passing buffers from its end, so
    // that a buffer never splits the room the next square needs.
    uchar* Take(std::size_t bytes, bool fromEnd = false)
    {
        if (bytes > RegionBytes)
            return nullptr;
        bytes = (bytes + Alignment - 1) & ~(Alignment - 1);
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!Map())
            return nullptr;
        if (fromEnd) {
            for (auto it = free_.rbegin(); it != free_.rend(); ++it)
                if (it->second >= bytes) {
                    const std::size_t start = it->first, size = it->second;
                    free_.erase(std::next(it).base());
                    return Claim(start, size, start + size - bytes, bytes);
                }
            return nullptr;
        }
        for (auto it = free_.begin(); it != free_.end(); ++it)
            if (it->second >= bytes) {
                const std::size_t start = it->first, size = it->second;
                free_.erase(it);
                return Claim(start, size, start, bytes);
            }
        return nullptr;
    }

    void GiveBack(uchar* pixels)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto taken = taken_.find(std::size_t(pixels - base_));
        if (taken == taken_.end())
            return;
        std::size_t at = taken->first, bytes = taken->second;
        taken_.erase(taken);
        // Joined with the free ranges on either side.
        auto next = free_.lower_bound(at);
        if (next != free_.end() && next->first == at + bytes) {
            bytes += next->second;
            next = free_.erase(next);
        }
        if (next != free_.begin()) {
            const auto before = std::prev(next);
            if (before->first + before->second == at) {
                at = before->first;
                bytes += before->second;
                free_.erase(before);
            }
        }
        free_.emplace(at, bytes);
    }

private:
    // [at, at + bytes) out of the free range [start, start + size), which
    // is already off the free list; what is left of it goes back on.
    uchar* Claim(std::size_t start, std::size_t size, std::size_t at, std::size_t bytes)
    {
        if (at > start)
            free_.emplace(start, at - start);
        if (start + size > at + bytes)
            free_.emplace(at + bytes, start + size - (at + bytes));
        taken_.emplace(at, bytes);
        // Reused pixels read as unwritten to memcheck, as the heap's do.
        VALGRIND_MAKE_MEM_UNDEFINED(base_ + at, bytes);
        return base_ + at;
    }

    bool Map()
    {
        if (base_)
            return true;
        if (failed_)
            return false;
        // Reserved with room to start on a huge page's boundary.
        void* raw = mmap(nullptr, RegionBytes + HugePage, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) {
            failed_ = true;
            return false;
        }
        const auto start = reinterpret_cast<std::uintptr_t>(raw);
        base_ = reinterpret_cast<uchar*>((start + HugePage - 1) & ~std::uintptr_t(HugePage - 1));
        madvise(base_, RegionBytes, MADV_HUGEPAGE); // a hint: small pages do too
        free_.emplace(0, RegionBytes);
        return true;
    }

    std::mutex mutex_;
    uchar* base_ = nullptr;
    bool failed_ = false;
    std::map<std::size_t, std::size_t> free_, taken_; // offset -> bytes
};

// Never unmapped: an image may give its pixels back during static
// destruction, and the system takes the region back at exit.
Region& TheRegion()
{
    static Region* region = new Region;
    return *region;
}

void GiveBack(void* pixels) { TheRegion().GiveBack(static_cast<uchar*>(pixels)); }

} // namespace

QImage PooledImage(int width, int height, QImage::Format format)
{
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer guards heap blocks only.
    return QImage(width, height, format);
#endif
    if (width <= 0 || height <= 0)
        return QImage(width, height, format);
    const int bits = QImage::toPixelFormat(format).bitsPerPixel();
    const qsizetype bytesPerLine = ((qsizetype(width) * bits + 31) / 32) * 4;
    const qsizetype bytes = bytesPerLine * height;
    uchar* pixels = bytes > 0 ? TheRegion().Take(std::size_t(bytes)) : nullptr;
    if (!pixels)
        return QImage(width, height, format);
    return QImage(pixels, width, height, bytesPerLine, format, GiveBack, pixels);
}

PooledBytes::PooledBytes(std::size_t bytes) : data_(nullptr)
{
#if defined(__SANITIZE_ADDRESS__)
    (void)bytes; // the heap, where the sanitizer sees over-reads
#else
    if (bytes)
        data_ = TheRegion().Take(bytes, true);
#endif
}

PooledBytes::~PooledBytes()
{
    if (data_)
        TheRegion().GiveBack(data_);
}
