// Compares two 8-bit indexed PNG pictures of the screen exactly: size, palette and every
// pixel's index. On a difference it says what differs and, when asked, writes a picture for
// review: the expected picture, the actual one, and the differing pixels in red, side by side.
//
//   png_diff EXPECTED.png ACTUAL.png [DIFF.png]
//
// Exit status: 0 identical, 1 different, 2 unreadable.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tools/png_read/indexed_png.h"

namespace {

// The colour of an entry, black past the end of the file's palette.
png_color Entry(const IndexedPicture& image, size_t index) {
    // Entry does not check the index: callers pass below 256 so it stays inside the 768-byte
    // palette, and entries past the file's palette read as the zeros the reader filled in.
    const uint8_t* rgb = &image.palette[index * 3];
    return png_color{rgb[0], rgb[1], rgb[2]};
}

// A pixel's colour; one whose index is past the end of the palette shows magenta.
png_color ColourOf(const IndexedPicture& image, size_t i) {
    uint8_t index = image.pixels[i];
    return index < image.colours ? Entry(image, index) : png_color{255, 0, 255};
}

bool WriteReview(const std::string& path, const IndexedPicture& expected,
                 const IndexedPicture& actual) {
    uint32_t w = expected.width, h = expected.height;
    // The review picture is three panels wide, in RGB at three bytes a pixel; a 320x200 screen
    // gives a 960x200 picture of 576,000 bytes.
    std::vector<uint8_t> rgb(size_t{w} * 3 * h * 3);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            size_t i = size_t{y} * w + x;
            png_color e = ColourOf(expected, i), a = ColourOf(actual, i);
            // A pixel counts as the same here only if both its index and its colour match. So an
            // equal index whose palette entry differs shows red in the review, even though main's
            // pixel count leaves it out.
            bool same = expected.pixels[i] == actual.pixels[i] && e.red == a.red &&
                        e.green == a.green && e.blue == a.blue;
            png_color panels[3] = {e, a, same ? png_color{0, 0, 0} : png_color{255, 0, 0}};
            for (int p = 0; p < 3; ++p) {
                // Row y holds 3w pixels, and panel p starts at pixel p*w. With w = 320, the
                // differences panel (p = 2) at x = 5 is pixel 645 of the row.
                uint8_t* out = &rgb[(size_t{y} * w * 3 + p * w + x) * 3];
                out[0] = panels[p].red;
                out[1] = panels[p].green;
                out[2] = panels[p].blue;
            }
        }
    }
    // The file is closed on every return, including the failing ones after setjmp.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng jumps back here on any error while writing, and the structs are freed before
    // reporting failure.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, w * 3, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Each row is 3w pixels of 3 bytes, written from the buffer built above.
    for (uint32_t y = 0; y < h; ++y) png_write_row(png, &rgb[size_t{y} * w * 3 * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: png_diff EXPECTED.png ACTUAL.png [DIFF.png]\n");
        return 2;
    }
    IndexedPicture expected, actual;
    if (!ReadIndexedPng(argv[1], &expected) || !ReadIndexedPng(argv[2], &actual)) {
        std::fprintf(stderr, "png_diff: %s or %s is not an 8-bit indexed PNG\n", argv[1], argv[2]);
        return 2;
    }
    // The sizes must match before anything else is compared, since otherwise pixel indices would
    // not line up; no review picture is written in this case.
    if (expected.width != actual.width || expected.height != actual.height) {
        std::printf("size differs: %ux%u expected, %ux%u actual\n", expected.width, expected.height,
                    actual.width, actual.height);
        return 1;
    }
    int paletteDiffs = 0;
    // All 256 entries are compared, and unused ones read as zero. A shorter palette therefore
    // matches a longer one only if the extra entries are black.
    for (size_t i = 0; i < 256; ++i) {
        png_color e = Entry(expected, i), a = Entry(actual, i);
        if (e.red != a.red || e.green != a.green || e.blue != a.blue) {
            // Every difference is counted, but only the first five are printed.
            if (paletteDiffs++ < 5)
                std::printf("palette entry %zu: (%u,%u,%u) expected, (%u,%u,%u) actual\n", i, e.red,
                            e.green, e.blue, a.red, a.green, a.blue);
        }
    }
    size_t pixelDiffs = 0;
    // The bounds start inverted, so the first differing pixel sets all four; they are printed only
    // when some pixel differs.
    uint32_t left = expected.width, top = expected.height, right = 0, bottom = 0;
    for (uint32_t y = 0; y < expected.height; ++y) {
        for (uint32_t x = 0; x < expected.width; ++x) {
            size_t i = size_t{y} * expected.width + x;
            // Only indices are compared here; palette changes are reported separately above.
            if (expected.pixels[i] == actual.pixels[i]) continue;
            ++pixelDiffs;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (paletteDiffs == 0 && pixelDiffs == 0) return 0;
    if (paletteDiffs) std::printf("%d palette entries differ\n", paletteDiffs);
    if (pixelDiffs)
        std::printf("%zu pixels differ, within (%u,%u)-(%u,%u)\n", pixelDiffs, left, top, right,
                    bottom);
    // The review picture is written only when something differs. Failing to write it still leaves
    // the exit status at 1.
    if (argc == 4) {
        if (WriteReview(argv[3], expected, actual))
            std::printf("review picture: %s (expected | actual | differences)\n", argv[3]);
        else
            std::fprintf(stderr, "png_diff: cannot write %s\n", argv[3]);
    }
    return 1;
}
