// Reads an 8-bit indexed PNG (the pictures the installer takes of its screen): for the tests
// that look at those pictures and for png_diff, which compares them.
#pragma once

#include <png.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

struct IndexedPicture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> palette;  // 256 x (red, green, blue), 8 bits each; unused entries 0
    int colours = 0;               // entries the file's palette holds
    std::vector<uint8_t> pixels;
    uint8_t At(uint32_t x, uint32_t y) const { return pixels[size_t{y} * width + x]; }
};

inline bool ReadIndexedPng(const std::string& path, IndexedPicture* picture) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    bool indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE &&
                   png_get_bit_depth(png, info) == 8;
    if (indexed) {
        picture->width = png_get_image_width(png, info);
        picture->height = png_get_image_height(png, info);
        png_colorp colours = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &colours, &count);
        picture->colours = count;
        picture->palette.assign(768, 0);
        for (int i = 0; i < count && i < 256; ++i) {
            picture->palette[i * 3] = colours[i].red;
            picture->palette[i * 3 + 1] = colours[i].green;
            picture->palette[i * 3 + 2] = colours[i].blue;
        }
        picture->pixels.resize(size_t{picture->width} * picture->height);
        for (uint32_t row = 0; row < picture->height; ++row)
            png_read_row(png, picture->pixels.data() + size_t{row} * picture->width, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return indexed;
}
