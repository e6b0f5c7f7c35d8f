// The form of the program's pictures, as the build writes them (tools/asset_gen) and the
// drawing code reads them (gfx/).
#pragma once

#include <cstdint>

// A picture as the program holds it: width, height, a 6-bit palette, pixels row after row.
// All three of the program's pictures are 320 x 200 (64,776 bytes, little-endian fields).
struct Image {
    uint32_t width;
    uint32_t height;
    uint8_t palette[768];
    uint8_t pixels[320 * 200];
};
static_assert(sizeof(Image) == 64776);
