// The UiSheet as the program is built with it: the interface palette, and each sprite's art at
// its place in the sheet. Also the reader of the English flag's art.
#include "tools/asset_gen/ui_sheet.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "assets/assets.h"

namespace {

constexpr int kSheetWidth = 320;

// The sheet is stored row by row, 320 bytes to a row, each byte a palette index.
uint8_t SheetPixel(int x, int y) {
    return UiSheet.pixels[y * kSheetWidth + x];
}

struct Rgb {
    int r;
    int g;
    int b;
};

// Each entry takes three consecutive bytes: red, green, then blue.
Rgb PaletteEntry(int i) {
    return {UiSheet.palette[3 * i], UiSheet.palette[3 * i + 1], UiSheet.palette[3 * i + 2]};
}

// Where each sprite lies in the sheet: left, top, width, height.
struct Rect {
    int left;
    int top;
    int width;
    int height;

    // Half-open on both axes: the column left + width and the row top + height are already
    // outside.
    bool Contains(int x, int y) const {
        return x >= left && x < left + width && y >= top && y < top + height;
    }
};

// Scroll buttons are 9 x 9 at 16-pixel steps along the top, the pointer a 16 x 16 cell after them,
// and each flag 60 x 30.
constexpr Rect kScrollUp = {0, 0, 9, 9};
constexpr Rect kScrollDown = {16, 0, 9, 9};
constexpr Rect kScrollUpPressed = {32, 0, 9, 9};
constexpr Rect kScrollDownPressed = {48, 0, 9, 9};
constexpr Rect kPointer = {64, 0, 16, 16};
constexpr Rect kFlagEnglish = {3, 52, 60, 30};
constexpr Rect kFlagGerman = {3, 86, 60, 30};
constexpr Rect kFlagSpanish = {3, 120, 60, 30};
constexpr Rect kFlagFrench = {3, 154, 60, 30};
constexpr Rect kFlagItalian = {74, 154, 60, 30};

constexpr Rect kAllSprites[] = {kScrollUp,   kScrollDown,  kScrollUpPressed, kScrollDownPressed,
                                kPointer,    kFlagEnglish, kFlagGerman,      kFlagSpanish,
                                kFlagFrench, kFlagItalian};

TEST(UiPalette, HoldsTheGreysWhiteTheBaseColoursAndPlaceholders) {
    EXPECT_EQ(UiSheet.width, 320u);
    EXPECT_EQ(UiSheet.height, 200u);

    // Greys 0..22 climb by 1 or 2 from 0 to 30 and stop well short of full brightness. By the
    // entries below, 23 and 29 are both full white and 24..27 are blues from dark to light, the
    // shades of the button bevel.
    constexpr int kGreys[23] = {0,  1,  2,  3,  4,  6,  7,  9,  10, 11, 13, 14,
                                16, 17, 18, 20, 21, 23, 24, 25, 27, 28, 30};
    for (int level = 0; level < 23; ++level) {
        const Rgb entry = PaletteEntry(level);
        EXPECT_EQ(entry.r, kGreys[level]) << "grey level " << level;
        EXPECT_EQ(entry.g, kGreys[level]) << "grey level " << level;
        EXPECT_EQ(entry.b, kGreys[level]) << "grey level " << level;
    }

    constexpr Rgb kColours[10] = {
        {63, 63, 63},                                                     // 23 solid white
        {0, 0, 23},   {0, 0, 36},   {2, 2, 49}, {6, 6, 63},               // 24..27 the blues
        {63, 0, 0},   {63, 63, 63}, {0, 57, 0}, {0, 0, 0},  {63, 63, 0},  // 28..32
    };
    for (int i = 0; i < 10; ++i) {
        const Rgb entry = PaletteEntry(23 + i);
        EXPECT_EQ(entry.r, kColours[i].r) << "entry " << 23 + i;
        EXPECT_EQ(entry.g, kColours[i].g) << "entry " << 23 + i;
        EXPECT_EQ(entry.b, kColours[i].b) << "entry " << 23 + i;
    }

    // Every entry from 33 up holds the same grey, 47 in each component.
    for (int i = 33; i < 256; ++i) {
        const Rgb entry = PaletteEntry(i);
        EXPECT_TRUE(entry.r == 47 && entry.g == 47 && entry.b == 47) << "entry " << i;
    }
}

// The bevel of a scroll button, written from its description: released buttons are light at
// the top and left, pressed ones at the bottom and right; the inside is shade 1 (Tint 25).
uint8_t ButtonFrame(int x, int y, bool pressed) {
    // The corners (8, 0) and (0, 8) lie on both edges, so they are settled first and stay 25 in
    // either state. Released, (0, 0) gets the lightest blue 27 and the bottom and right get 24.
    // Pressed, the sides swap and the lightest point moves to (8, 8); for example, (0, 0) is 27
    // released and 24 pressed.
    const bool topOrLeft = (y == 0 && x <= 7) || (x == 0 && y <= 7);
    const bool bottomOrRight = (x == 8 && y >= 1) || (y == 8 && x >= 1);
    if ((x == 8 && y == 0) || (x == 0 && y == 8)) return 25;
    if (!pressed) {
        if (x == 0 && y == 0) return 27;
        if (topOrLeft) return 26;
        if (bottomOrRight) return 24;
    } else {
        if (topOrLeft) return 24;
        if (x == 8 && y == 8) return 27;
        if (bottomOrRight) return 26;
    }
    return 25;
}

using Points = std::vector<std::array<int, 2>>;

// Points are {x, y} within the 9 x 9 button. The up arrow has its tip at (4, 2), five pixels
// across row 4 and a stem below it; the down arrow is the same turned over, tip at (4, 6).
const Points kUpArrow = {{4, 2}, {3, 3}, {4, 3}, {5, 3}, {2, 4}, {3, 4},
                         {4, 4}, {5, 4}, {6, 4}, {4, 5}, {4, 6}};
const Points kDownArrow = {{4, 2}, {4, 3}, {2, 4}, {3, 4}, {4, 4}, {5, 4},
                           {6, 4}, {3, 5}, {4, 5}, {5, 5}, {4, 6}};

TEST(UiSheet, ScrollButtonsHaveTheirBevelAndArrow) {
    struct Case {
        const char* name;
        Rect place;
        bool pressed;
        const Points* arrow;
    };
    const Case cases[] = {
        {"up", kScrollUp, false, &kUpArrow},
        {"down", kScrollDown, false, &kDownArrow},
        {"up pressed", kScrollUpPressed, true, &kUpArrow},
        {"down pressed", kScrollDownPressed, true, &kDownArrow},
    };
    for (const Case& c : cases) {
        for (int y = 0; y < 9; ++y) {
            for (int x = 0; x < 9; ++x) {
                // Each pixel starts as the frame's shade and becomes 29 where the arrow covers it.
                uint8_t expected = ButtonFrame(x, y, c.pressed);
                for (const auto& p : *c.arrow) {
                    if (p[0] == x && p[1] == y) expected = 29;
                }
                EXPECT_EQ(SheetPixel(c.place.left + x, c.place.top + y), expected)
                    << c.name << " at (" << x << ", " << y << ")";
            }
        }
    }
}

TEST(UiSheet, PointerIsAWhiteArrowWithItsTipAtOneOne) {
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Rows 1..6 widen by one pixel a row, so row 3 covers columns 1..3; rows 7 and 8
            // narrow to 4 and 2 columns, and rows 0 and 9..15 stay empty.
            int lastColumn = 0;  // columns 1..lastColumn are white
            if (y >= 1 && y <= 6) lastColumn = y;
            if (y == 7) lastColumn = 4;
            if (y == 8) lastColumn = 2;
            const uint8_t expected = (x >= 1 && x <= lastColumn) ? 29 : 0;
            EXPECT_EQ(SheetPixel(kPointer.left + x, kPointer.top + y), expected)
                << "(" << x << ", " << y << ")";
        }
    }
}

TEST(UiSheet, StripedFlagsHaveTheirBands) {
    struct Band {
        int first;
        int last;
        uint8_t tint;
    };
    struct Case {
        const char* name;
        Rect place;
        bool vertical;
        std::array<Band, 3> bands;
    };
    // Bands are inclusive and between them cover every row (0..29) or every column (0..59), so no
    // flag pixel keeps the 0 default. The Spanish middle band is 15 rows, between bands of 8 and
    // 7.
    const Case cases[] = {
        {"German", kFlagGerman, false, {{{0, 10, 31}, {11, 20, 28}, {21, 29, 32}}}},
        {"Spanish", kFlagSpanish, false, {{{0, 7, 28}, {8, 22, 32}, {23, 29, 28}}}},
        {"French", kFlagFrench, true, {{{0, 19, 27}, {20, 39, 29}, {40, 59, 28}}}},
        {"Italian", kFlagItalian, true, {{{0, 19, 30}, {20, 39, 29}, {40, 59, 28}}}},
    };
    for (const Case& c : cases) {
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 60; ++x) {
                const int position = c.vertical ? x : y;
                uint8_t expected = 0;
                for (const Band& band : c.bands) {
                    if (position >= band.first && position <= band.last) expected = band.tint;
                }
                // ASSERT ends the test at the first wrong pixel rather than reporting up to 1800
                // per flag.
                ASSERT_EQ(SheetPixel(c.place.left + x, c.place.top + y), expected)
                    << c.name << " at (" << x << ", " << y << ")";
            }
        }
    }
}

uint8_t EnglishFlag(int x, int y) {
    return SheetPixel(kFlagEnglish.left + x, kFlagEnglish.top + y);
}

TEST(UiSheet, EnglishFlagIsDrawnInBlueRedAndWhiteOnly) {
    int count[256] = {};
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 60; ++x) ++count[EnglishFlag(x, y)];
    }
    EXPECT_GT(count[27], 0);
    EXPECT_GT(count[28], 0);
    EXPECT_GT(count[29], 0);
    // The three counts must add up to all 60 * 30 pixels.
    EXPECT_EQ(count[27] + count[28] + count[29], 60 * 30) << "a pixel outside tints 27..29";
}

TEST(UiSheet, EnglishFlagLooksLikeTheUnionFlag) {
    // The red cross of St George through the middle, six pixels wide.
    for (int i = 0; i < 60; ++i) {
        // Rows 12..17 and columns 27..32 are the middle six of 30 and of 60.
        for (int band = 12; band <= 17; ++band) EXPECT_EQ(EnglishFlag(i, band), 28);
    }
    for (int i = 0; i < 30; ++i) {
        for (int band = 27; band <= 32; ++band) EXPECT_EQ(EnglishFlag(band, i), 28);
    }
    // Blue fields between the arms, away from the diagonals.
    EXPECT_EQ(EnglishFlag(18, 2), 27);
    EXPECT_EQ(EnglishFlag(41, 2), 27);
    EXPECT_EQ(EnglishFlag(18, 27), 27);
    EXPECT_EQ(EnglishFlag(41, 27), 27);
    // The counterchanged saltire: the flag reads the same turned half a circle, but not
    // mirrored (that is the flag flown wrongly).
    bool mirrored = true;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 60; ++x) {
            // (59 - x, 29 - y) is the half-turn partner of (x, y), and (59 - x, y) its left-right
            // mirror; one difference from the mirror clears mirrored.
            EXPECT_EQ(EnglishFlag(x, y), EnglishFlag(59 - x, 29 - y))
                << "(" << x << ", " << y << ")";
            if (EnglishFlag(x, y) != EnglishFlag(59 - x, y)) mirrored = false;
        }
    }
    EXPECT_FALSE(mirrored);
}

TEST(UiSheet, EnglishFlagIsTheArtOfUnionFlagTxt) {
    std::ifstream file(std::string(MORV_SOURCE_DIR) + "/assets/union_flag.txt");
    ASSERT_TRUE(file) << "assets/union_flag.txt";
    std::string row;
    for (int y = 0; y < 30; ++y) {
        ASSERT_TRUE(std::getline(file, row));
        ASSERT_EQ(row.size(), 60u);
        for (int x = 0; x < 60; ++x) {
            // B is 27 and R is 28; this reading takes any other character as 29.
            const uint8_t expected = row[x] == 'B' ? 27 : row[x] == 'R' ? 28 : 29;
            EXPECT_EQ(EnglishFlag(x, y), expected) << "(" << x << ", " << y << ")";
        }
    }
}

TEST(UiSheet, EverythingOutsideTheSpritesIsZero) {
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < kSheetWidth; ++x) {
            bool inSprite = false;
            // A pixel inside any sprite rectangle is left out of the check.
            for (const Rect& sprite : kAllSprites) inSprite = inSprite || sprite.Contains(x, y);
            if (!inSprite) {
                ASSERT_EQ(SheetPixel(x, y), 0) << "(" << x << ", " << y << ")";
            }
        }
    }
}

// --- Reading the flag's art

std::string FlagText(int rows, const std::string& row) {
    std::string text;
    for (int i = 0; i < rows; ++i) text += row + "\n";
    return text;
}

// A valid row: 60 letters, all blue.
const std::string kBlueRow(60, 'B');

TEST(ParseUnionFlag, ReadsTheLettersAsTints) {
    std::string text = FlagText(29, kBlueRow);
    // The last row ends in CR LF, so the parser must accept DOS line ends; its three thirds are
    // red, white and blue.
    text += std::string(20, 'R') + std::string(20, 'W') + std::string(20, 'B') + "\r\n";
    uint8_t flag[60 * 30] = {};
    std::string error;
    ASSERT_TRUE(asset_gen::ParseUnionFlag(text, "flag.txt", flag, &error)) << error;
    EXPECT_EQ(flag[0], 27);
    // The flag is row-major with 60 to a row, so row 29 starts at index 1740.
    EXPECT_EQ(flag[29 * 60 + 0], 28);
    EXPECT_EQ(flag[29 * 60 + 20], 29);
    EXPECT_EQ(flag[29 * 60 + 59], 27);
}

TEST(ParseUnionFlag, ReportsTheFileAndLineOfAFault) {
    struct Case {
        const char* what;
        std::string text;
        const char* error;
    };
    std::string badLetter = FlagText(30, kBlueRow);
    badLetter[4 * 61 + 7] = 'G';
    const Case cases[] = {
        {"a letter other than B, R, W", badLetter, "f.txt:5: column 8: 'G' is not B, R or W"},
        {"a short line", FlagText(2, kBlueRow) + "BBB\n",
         "f.txt:3: expected 60 characters, found 3"},
        {"too few lines", FlagText(29, kBlueRow), "f.txt:30: expected 30 lines, found 29"},
        {"too many lines", FlagText(31, kBlueRow), "f.txt:31: more than 30 lines"},
        {"an empty file", "", "f.txt:1: expected 30 lines, found 0"},
    };
    for (const Case& c : cases) {
        // Only the return value and the message are checked, so the flag is not initialised.
        uint8_t flag[60 * 30];
        std::string error;
        EXPECT_FALSE(asset_gen::ParseUnionFlag(c.text, "f.txt", flag, &error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

}  // namespace
