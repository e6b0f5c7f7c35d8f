// Output of the asset generator: the C++ source the program is built with, and PNG previews.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "assets/image_format.h"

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

// `size` x `size` RGB pixels (3 bytes each) encoded as a PNG file's bytes.
bool EncodeRgbPng(const std::vector<uint8_t>& rgb, uint32_t size, std::vector<uint8_t>* png,
                  std::string* error);

// Writes `bytes` to `path` whole (through a temporary file and a rename).
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);

// One encoded icon in the generated icon source.
struct IconDefinition {
    uint32_t size;  // pixels a side
    const std::vector<uint8_t>* png;
};

// Writes a source file that includes "assets/icons.h" and defines GameIcons and GameIconCount.
bool WriteIconSource(const std::string& path, std::span<const IconDefinition> icons,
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
