// The BackgroundImage as the program is built with it: a full-colour picture that uses its
// whole palette and, once turned into grey levels at start-up, still shows a wide tonal range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "assets/assets.h"

namespace {

constexpr int kPixels = 320 * 200;

// The start-up grey conversion, computed here on a copy: the program converts
// BackgroundImage in place, and the test must not depend on whether that has happened.
std::unique_ptr<uint8_t[]> GreyLevels() {
    auto levels = std::make_unique<uint8_t[]>(kPixels);
    for (int i = 0; i < kPixels; ++i) {
        const uint8_t* rgb = &BackgroundImage.palette[3 * BackgroundImage.pixels[i]];
        const unsigned luminance = rgb[0] * 30u / 100 + rgb[1] * 59u / 100 + rgb[2] * 11u / 100;
        levels[i] = static_cast<uint8_t>(luminance * kBackgroundGreyPercent / 100);
    }
    return levels;
}

TEST(BackgroundImage, IsAFullColourPictureUsingEveryPaletteEntry) {
    EXPECT_EQ(BackgroundImage.width, 320u);
    EXPECT_EQ(BackgroundImage.height, 200u);
    for (int i = 0; i < 768; ++i) {
        ASSERT_LE(BackgroundImage.palette[i], 63) << "component " << i << " is not 6-bit";
    }
    bool used[256] = {};
    for (int i = 0; i < kPixels; ++i) used[BackgroundImage.pixels[i]] = true;
    for (int index = 0; index < 256; ++index) EXPECT_TRUE(used[index]) << "index " << index;

    // Full colour, not a grey picture: some entries differ clearly between components.
    int coloured = 0;
    for (int i = 0; i < 256; ++i) {
        const uint8_t* rgb = &BackgroundImage.palette[3 * i];
        if (rgb[0] + 4 < rgb[2] || rgb[2] + 4 < rgb[0]) ++coloured;
    }
    EXPECT_GE(coloured, 64);
}

// Translucent panels are read against the greyed picture: it must be dark overall, so that
// white text stands out, yet span most of the 23 levels, with highlights near the top.
TEST(BackgroundImage, GreyConversionSpansTheGreyLevels) {
    const auto levels = GreyLevels();
    int count[256] = {};
    for (int i = 0; i < kPixels; ++i) ++count[levels[i]];

    int levelsUsed = 0;
    int darkest = 255;
    int brightest = 0;
    for (int level = 0; level < 256; ++level) {
        if (count[level] == 0) continue;
        ++levelsUsed;
        darkest = std::min(darkest, level);
        brightest = std::max(brightest, level);
    }
    EXPECT_LE(brightest, 22) << "beyond the grey levels that have tint entries";
    EXPECT_GE(levelsUsed, 18);
    EXPECT_LE(darkest, 1);
    EXPECT_GE(brightest, 21);

    int dark = 0;  // levels 0..7, less than a quarter of full brightness
    for (int level = 0; level <= 7; ++level) dark += count[level];
    EXPECT_GT(dark, kPixels * 6 / 10) << "too bright to read panels over";
    EXPECT_LT(count[0], kPixels / 4) << "too much plain black";
}

// FNV-1a over the palette and the pixels.
uint64_t Checksum() {
    uint64_t hash = 14695981039346656037ull;
    auto add = [&hash](const uint8_t* bytes, int count) {
        for (int i = 0; i < count; ++i) {
            hash ^= bytes[i];
            hash *= 1099511628211ull;
        }
    };
    add(BackgroundImage.palette, 768);
    add(BackgroundImage.pixels, kPixels);
    return hash;
}

// The picture is painted by code at build time; it must come out byte for byte the same on
// every build and machine. When the art is changed on purpose (tools/asset_gen/background.cpp),
// look at the new picture (morv_asset_gen --png, see docs/assets.md), then put the checksum
// this test reports in place of the recorded one.
TEST(BackgroundImage, IsTheSameOnEveryBuild) {
    constexpr uint64_t kRecorded = 0xce3fad654480ec41;
    EXPECT_EQ(Checksum(), kRecorded) << "checksum 0x" << std::hex << Checksum();
}

}  // namespace
