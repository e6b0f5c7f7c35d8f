/*
 * Writes the VGA screen as an 8-bit palette PNG through libpng. ShotTake snapshots the 320 x 200
 * pixels and the 768-byte DAC and builds the path from the directory set by ShotSetDirectory.
 * WriteIndexedPng then writes the rows with each DAC entry widened to 8-bit colour.
 */
#include "platform/host/shots.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/pc/vga.h"

namespace {

std::string shotDirectory = ".";

// Widens a 6-bit component by repeating its top bits: 63 gives 252 | 3 = 255, 32 gives 128 | 2 =
// 130, and 0 stays 0.
uint8_t Expand(uint8_t v) {
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}

}  // namespace

bool WriteIndexedPng(const std::string& path, const uint8_t* pixels, uint32_t width,
                     uint32_t height, const uint8_t* dac) {
    // The unique_ptr closes the file on every return path, including after a libpng error.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by a longjmp back to this point. The write structs are then destroyed
    // and false is returned.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    // dac holds 256 RGB triples, 768 bytes in all.
    for (int i = 0; i < 256; ++i)
        palette[i] = {Expand(dac[i * 3]), Expand(dac[i * 3 + 1]), Expand(dac[i * 3 + 2])};
    png_set_PLTE(png, info, palette, 256);
    png_write_info(png, info);
    for (uint32_t row = 0; row < height; ++row)
        png_write_row(png, const_cast<png_bytep>(pixels + row * width));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // fflush reports a write error that stdio still held in its buffer.
    return std::fflush(file.get()) == 0;
}

void ShotSetDirectory(const std::string& dir) {
    shotDirectory = dir;
}

bool ShotTake(const std::string& name) {
    // 64000 = 320 x 200 bytes, one palette index for each pixel.
    std::vector<uint8_t> pixels(64000);
    uint8_t dac[768];
    VgaSnapshot(pixels.data(), dac);
    std::string path = shotDirectory + "/" + name + ".png";
    if (WriteIndexedPng(path, pixels.data(), 320, 200, dac)) return true;
    std::fprintf(stderr, "morvante-install: cannot write %s\n", path.c_str());
    return false;
}
