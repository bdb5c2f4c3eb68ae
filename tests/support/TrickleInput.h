#pragma once
// Hands the decoder exactly what it asks for, or a few bytes more where it
// lets the input read ahead, each time in a fresh copy: every read that
// goes past the last piece goes back to the input, and a pointer kept past
// the next read is caught by the sanitizers.
#include "bmp/Input.h"

#include <algorithm>
#include <cstring>
#include <memory>

class TrickleInput final : public bmp::Input {
public:
    TrickleInput(const void* data, std::size_t size, std::size_t extra = 0)
        : data_(static_cast<const std::uint8_t*>(data)), size_(size), extra_(extra)
    {}
    std::uint64_t Size() const override { return size_; }
    const std::uint8_t* Fetch(std::uint64_t at, std::size_t count, std::size_t ahead,
                              std::size_t* got) override
    {
        if (at > size_ || count > size_ - at)
            return nullptr;
        const std::size_t more =
            ahead > count ? std::min({extra_, ahead - count, size_ - std::size_t(at) - count}) : 0;
        piece_ = std::make_unique<std::uint8_t[]>(count + more);
        std::memcpy(piece_.get(), data_ + at, count + more);
        *got = count + more;
        return piece_.get();
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t extra_;
    std::unique_ptr<std::uint8_t[]> piece_;
};
