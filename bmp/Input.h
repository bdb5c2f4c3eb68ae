#pragma once
// Where the decoder's bytes come from: memory, or a file read piece by piece
// through a buffer of its own.
#include <cstddef>
#include <cstdint>

namespace bmp {

class Input {
public:
    virtual ~Input() = default;
    virtual std::uint64_t Size() const = 0;
    // At least count bytes from at, and as many more up to ahead as are at
    // hand, valid until the next call; *got says how many. Null when the
    // input ends before at + count or cannot be read.
    virtual const std::uint8_t* Fetch(std::uint64_t at, std::size_t count, std::size_t ahead,
                                      std::size_t* got) = 0;
};

class MemoryInput final : public Input {
public:
    MemoryInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint64_t Size() const override { return size_; }
    const std::uint8_t* Fetch(std::uint64_t at, std::size_t count, std::size_t,
                              std::size_t* got) override
    {
        if (at > size_ || count > size_ - at)
            return nullptr;
        *got = size_ - std::size_t(at);
        return data_ + at;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

} // namespace bmp
