// The golden title picture checked against what the title must show, independently of how it
// was taken: the backdrop palette, the three text lines in solid white where their measured
// widths centre them, and the pointer at the centre of the screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "app/messages.h"
#include "assets/assets.h"
#include "assets/font_widths.h"
#include "gfx/font.h"
#include "gfx/palette.h"
#include "tools/png_read/indexed_png.h"

namespace {

constexpr uint8_t kSolidWhite = 23;

uint8_t Expand(uint8_t v) {
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}

class TitlePicture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(ReadIndexedPng(MORV_SOURCE_DIR "/tests/e2e/golden/title.png", &picture_));
        ASSERT_EQ(picture_.width, 320u);
        ASSERT_EQ(picture_.height, 200u);
        TranslateMessages();
        BuildFont();
    }

    // The white pixels of rows [top, bottom) span exactly the text's measured width, centred.
    void ExpectCentredLine(const char* text, uint32_t top, uint32_t bottom) {
        uint32_t width, height;
        MeasureText(text, &width, &height);
        uint32_t left = 160 - width / 2;
        uint32_t minX = 320, maxX = 0;
        for (uint32_t y = top; y < bottom; ++y) {
            for (uint32_t x = 0; x < 320; ++x) {
                if (picture_.At(x, y) != kSolidWhite) continue;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
        }
        EXPECT_EQ(minX, left) << text;
        EXPECT_EQ(maxX, left + width - 2) << text;  // the advance includes one column of space
    }

    IndexedPicture picture_;
};

TEST_F(TitlePicture, ShowsTheBackdropPalette) {
    std::memcpy(PanelPalette, UiSheet.palette, sizeof PanelPalette);
    BuildTintPalettes();
    for (int i = 0; i < 768; ++i)
        ASSERT_EQ(picture_.palette[i], Expand(BackdropPalette[i])) << "component " << i;
}

TEST_F(TitlePicture, TextsAreSolidWhiteAndCentred) {
    char title[128];
    std::snprintf(title, sizeof title, "Morvante %s", MessageIn(kMsgTitle, kEnglish));
    ExpectCentredLine(title, 0, 10);
    ExpectCentredLine(MessageIn(kMsgCopyright, kEnglish), 186, 193);
    ExpectCentredLine(MessageIn(kMsgRightsReserved, kEnglish), 193, 200);
    for (uint32_t y = 10; y < 186; ++y)
        for (uint32_t x = 0; x < 320; ++x)
            ASSERT_NE(picture_.At(x, y), kSolidWhite) << x << "," << y;  // nothing else is white
}

TEST_F(TitlePicture, ThePointerIsAtTheCentre) {
    EXPECT_EQ(picture_.At(161, 101), 29);  // the arrow's tip, one pixel in from (160, 100)
    EXPECT_EQ(picture_.At(161, 107), 29);
}

}  // namespace

namespace {

// The font the program carries gives every code the width the layout of every screen assumes.
TEST(BuiltInFont, WidthsOfAllCodes) {
    BuildFont();
    for (int code = 0; code < 256; ++code) {
        uint8_t wanted = code >= kFontFirstCode && code < kFontFirstCode + kFontCodeCount
                             ? kFontWidths[code - kFontFirstCode]
                             : 8;
        EXPECT_EQ(GlyphWidths[code], wanted) << "code " << code;
    }
}

}  // namespace
