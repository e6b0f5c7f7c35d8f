// Output of the asset generator: the C++ source the program is built with, and PNG previews.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "gfx/image.h"

namespace asset_gen {

// One definition in the generated source: `<type> <name> = {...};`.
struct ImageDefinition {
    const char* type;  // "Image" or "const Image"
    const char* name;
    const Image* image;
};

// Writes a source file that includes "assets/assets.h" and defines every image in order.
bool WriteImageSource(const std::string& path, std::span<const ImageDefinition> images,
                      std::string* error);

// Writes width x height palette indices (rows of `width` bytes) as an indexed-colour PNG,
// the 6-bit palette widened to 8 bits the way the adapter shows it.
bool WritePalettedPng(const std::string& path, const uint8_t* pixels, uint32_t width,
                      uint32_t height, const uint8_t palette[768], std::string* error);

// A 6-bit palette component as an 8-bit one: 0 stays 0 and 63 becomes 255.
constexpr uint8_t Widen6To8(uint8_t v) {
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}

}  // namespace asset_gen
