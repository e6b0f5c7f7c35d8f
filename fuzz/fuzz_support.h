// What the fuzz targets share: invariant checks that libFuzzer records as crashes, a reader
// that takes an input apart without ever running off its end, and Surfaces sized exactly, so
// that AddressSanitizer reports the first byte written past one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "gfx/surface.h"

[[noreturn]] inline void FuzzFail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, what);
    std::abort();
}

#define FUZZ_CHECK(condition) \
    ((condition) ? static_cast<void>(0) : FuzzFail(#condition, __FILE__, __LINE__))

// Takes an input apart front to back; past its end every byte reads as 0.
class FuzzInput {
  public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool Empty() const { return position_ >= size_; }

    uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }

    // Two bytes as a signed 16-bit number, sign-extended to 32 bits and taken modulo 2^32, as
    // a position computed left of or above the Surface arrives.
    uint32_t Position() {
        uint16_t low = Byte();
        uint16_t high = Byte();
        return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(low | high << 8)));
    }

    // Up to the next 0 byte (consumed) or `limit` bytes, whichever comes first.
    std::string_view Text(size_t limit = SIZE_MAX) {
        size_t start = position_;
        while (position_ < size_ && data_[position_] != 0 && position_ - start < limit) ++position_;
        std::string_view text(reinterpret_cast<const char*>(data_ + start), position_ - start);
        if (position_ < size_ && data_[position_] == 0) ++position_;
        return text;
    }

    std::string_view Rest() { return Text(); }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

// A NUL-terminated copy in a heap block of exactly its size: a read past the terminator is
// reported by AddressSanitizer.
inline std::unique_ptr<char[]> ExactString(std::string_view text) {
    auto copy = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(copy.get(), text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

// A Surface on the heap with nothing around it but AddressSanitizer's red zones.
inline std::unique_ptr<uint8_t[]> NewSurface(uint8_t fill) {
    auto surface = std::make_unique<uint8_t[]>(kSurfaceBytes);
    std::memset(surface.get(), fill, kSurfaceBytes);
    return surface;
}
