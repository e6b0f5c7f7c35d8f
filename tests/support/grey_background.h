// The background picture replaced, while a fixture lives, by a pattern of all 23 grey levels:
// a tinted pixel then reads back as its shade (pixel - 33 - 9 x GreyAt) wherever it lies.
#pragma once

#include <cstdint>
#include <memory>

#include "assets/assets.h"
#include "gfx/surface.h"

inline uint8_t GreyAt(uint32_t x, uint32_t y) {
    return static_cast<uint8_t>((x * 7 + y * 3) % 23);
}

class GreyBackground {
  public:
    GreyBackground() : saved_(std::make_unique<Image>(BackgroundImage)) {
        for (uint32_t y = 0; y < kScreenHeight; ++y)
            for (uint32_t x = 0; x < kScreenWidth; ++x)
                BackgroundImage.pixels[y * kScreenWidth + x] = GreyAt(x, y);
    }
    ~GreyBackground() { BackgroundImage = *saved_; }
    GreyBackground(const GreyBackground&) = delete;
    GreyBackground& operator=(const GreyBackground&) = delete;

  private:
    std::unique_ptr<Image> saved_;
};
