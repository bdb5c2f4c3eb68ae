#pragma once
// Hands the decoder exactly what it asks for, each time in a fresh copy:
// every read goes back to the input, and a pointer kept past the next read
// is caught by the sanitizers.
#include "bmp/Input.h"

#include <cstring>
#include <memory>

class TrickleInput final : public bmp::Input {
public:
    TrickleInput(const void* data, std::size_t size)
        : data_(static_cast<const std::uint8_t*>(data)), size_(size)
    {}
    std::uint64_t Size() const override { return size_; }
    const std::uint8_t* Fetch(std::uint64_t at, std::size_t count, std::size_t,
                              std::size_t* got) override
    {
        if (at > size_ || count > size_ - at)
            return nullptr;
        piece_ = std::make_unique<std::uint8_t[]>(count);
        std::memcpy(piece_.get(), data_ + at, count);
        *got = count;
        return piece_.get();
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::unique_ptr<std::uint8_t[]> piece_;
};
