/*
 * Tests the font code through its global tables and drawing entry points. BuildFontFrom cuts a
 * sheet of 8 x 8 cells into GlyphBitmaps and GlyphWidths, MeasureText and CopyLine size and split
 * text, and DrawText, DrawTextTinted and DrawTextCentred write into DrawTarget over
 * BackgroundImage. Each fixture copies the globals it changes in SetUp and writes them back in
 * TearDown, so no test leaks glyphs, targets or backgrounds into the next. The drawing fixture
 * points DrawTarget into a buffer with guard bands on both sides and fails if any guard byte
 * changes.
 */
#include "gfx/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "assets/assets.h"
#include "gfx/surface.h"

namespace {

// ---- Cutting the sheet into glyphs ----

using Pixels = std::vector<std::pair<uint32_t, uint32_t>>;  // (column, row) inside the cell

// One cell to place on the sheet: code picks the cell, pixels are lit inside it, and rows and
// width are what BuildFontFrom must store for that code.
struct GlyphCase {
    const char* name;
    uint8_t code;
    Pixels pixels;
    std::array<uint8_t, 8> rows;  // after left alignment
    uint8_t width;
};

// Lets gtest name a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const GlyphCase& c, std::ostream* os) {
    *os << c.name;
}

class BuildFontTest : public ::testing::TestWithParam<GlyphCase> {
  protected:
    // Saves the global tables, since BuildFontFrom overwrites them for every code.
    void SetUp() override {
        std::memcpy(savedBitmaps, GlyphBitmaps, sizeof GlyphBitmaps);
        std::memcpy(savedWidths, GlyphWidths, sizeof GlyphWidths);
    }
    void TearDown() override {
        std::memcpy(GlyphBitmaps, savedBitmaps, sizeof GlyphBitmaps);
        std::memcpy(GlyphWidths, savedWidths, sizeof GlyphWidths);
    }
    // Copies taken before each test and written back in TearDown, which gtest runs even when an
    // expectation fails.
    uint8_t savedBitmaps[256][8];
    uint8_t savedWidths[256];
};

TEST_P(BuildFontTest, CutsAlignsAndMeasuresTheCell) {
    // Static because an Image holds a full screen of pixels; zeroed on each run so an earlier case
    // leaves no ink behind.
    static Image sheet;
    const GlyphCase& c = GetParam();
    std::memset(&sheet, 0, sizeof sheet);
    // Cells start at code 32 and run 40 to a row of 8-pixel cells: code 72 is cell 40, at left 0
    // and top 8; code 191 is cell 159, at left 312 and top 24.
    uint32_t cell = c.code - 32u;
    uint32_t left = 8 * (cell % 40);
    uint32_t top = 8 * (cell / 40);
    // Each lit pixel gets its own value from 23 upward, showing that any non-zero index counts as
    // ink.
    uint8_t value = 23;
    for (auto [column, row] : c.pixels)
        sheet.pixels[(top + row) * kScreenWidth + left + column] = value++;  // any non-zero
    // The neighbouring cells are full, so a cell read one pixel off would show it.
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < kScreenWidth; ++x)
            if (x / 8 != left / 8 || y / 8 != top / 8) sheet.pixels[y * kScreenWidth + x] = 23;

    BuildFontFrom(sheet);

    std::array<uint8_t, 8> rows;
    // Eight row bytes, top row first, with the leftmost column in the top bit.
    std::memcpy(rows.data(), GlyphBitmaps[c.code], 8);
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(GlyphWidths[c.code], c.width);
}

// Width is the rightmost lit column after alignment plus 2: LetterShape reaches column 5 and gets
// 7, LastCellOnePixel column 0 and gets 2, and the blank space gets 4. In ShiftedToTheLeftEdge
// columns 2..4 move to 0..2, so row 1 becomes 0xE0 and the lone pixel at column 3 of row 5 becomes
// column 1, 0x40.
INSTANTIATE_TEST_SUITE_P(
    Glyphs, BuildFontTest,
    ::testing::Values(GlyphCase{"BlankIsFourWide", 32, {}, {0, 0, 0, 0, 0, 0, 0, 0}, 4},
                      GlyphCase{"ShiftedToTheLeftEdge",
                                33,
                                {{2, 1}, {3, 1}, {4, 1}, {3, 5}},
                                {0, 0xE0, 0, 0, 0, 0x40, 0, 0},
                                4},  // rightmost column 2, plus 2
                      GlyphCase{
                          "SecondRowOfCells", 72, {{0, 7}, {7, 7}}, {0, 0, 0, 0, 0, 0, 0, 0x81}, 9},
                      GlyphCase{"LastCellOnePixel", 191, {{7, 0}}, {0x80, 0, 0, 0, 0, 0, 0, 0}, 2},
                      GlyphCase{"LetterShape",
                                65,
                                {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {0, 2}, {5, 2}, {0, 5}, {5, 5}},
                                {0, 0x78, 0x84, 0, 0, 0x84, 0, 0},
                                7}),
    [](const auto& p) { return std::string(p.param.name); });

// With an all-zero sheet, codes outside 32..191, which have no cell on it, still get width 8, and
// codes from 192 up get solid 0xFF rows.
TEST_F(BuildFontTest, CodesWithoutArtGetFixedWidthsAndBlocks) {
    static Image sheet;
    std::memset(&sheet, 0, sizeof sheet);
    BuildFontFrom(sheet);
    for (int code : {0, 9, 10, 31, 192, 200, 255}) EXPECT_EQ(GlyphWidths[code], 8) << code;
    for (int code : {192, 200, 255})
        for (int row = 0; row < 8; ++row) EXPECT_EQ(GlyphBitmaps[code][row], 0xFF) << code;
}

// ---- Measuring and splitting ----

// Widths and glyphs of a few codes, set directly; restored afterwards.
class TextTest : public ::testing::Test {
  protected:
    // Replaces the font with a small known one: every code blank and 8 wide, codes 192..255 solid
    // blocks, space 4 wide, A to D 7 wide with one pixel each, and S shaped so a glyph pixel falls
    // on its own shadow. Every expected position below follows from these numbers.
    void SetUp() override {
        std::memcpy(savedBitmaps, GlyphBitmaps, sizeof GlyphBitmaps);
        std::memcpy(savedWidths, GlyphWidths, sizeof GlyphWidths);
        std::memset(GlyphBitmaps, 0, sizeof GlyphBitmaps);
        std::memset(GlyphWidths, 8, sizeof GlyphWidths);
        for (int code = 192; code < 256; ++code) std::memset(GlyphBitmaps[code], 0xFF, 8);
        GlyphWidths[' '] = 4;
        for (uint8_t code : {'A', 'B', 'C', 'D'}) {
            GlyphWidths[code] = 7;
            GlyphBitmaps[code][0] = 0x80;  // one pixel at the cell's top-left
        }
        GlyphBitmaps['S'][0] = 0xC0;  // two pixels and one below: shows the shadow rule
        GlyphBitmaps['S'][1] = 0x40;
    }
    void TearDown() override {
        std::memcpy(GlyphBitmaps, savedBitmaps, sizeof GlyphBitmaps);
        std::memcpy(GlyphWidths, savedWidths, sizeof GlyphWidths);
    }
    uint8_t savedBitmaps[256][8];
    uint8_t savedWidths[256];
};

struct MeasureCase {
    const char* text;
    uint32_t width;
    uint32_t height;
};

class MeasureTextTest : public TextTest, public ::testing::WithParamInterface<MeasureCase> {};

TEST_P(MeasureTextTest, WidestLineAndSixRowsALine) {
    const MeasureCase& c = GetParam();
    // Both start at 99 so a case that leaves either unwritten fails.
    uint32_t width = 99;
    uint32_t height = 99;
    MeasureText(c.text, &width, &height);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
}

// Height is 6 per line, counting the empty line after a trailing break, so two breaks give three
// lines, 18 rows. Width is the widest line: A, space, A is 7 + 4 + 7 = 18. Control codes add
// nothing although their table width is 8, and null text measures as one empty line.
INSTANTIATE_TEST_SUITE_P(Cases, MeasureTextTest,
                         ::testing::Values(MeasureCase{"A", 7, 6},        //
                                           MeasureCase{"A\nAA", 14, 12},  //
                                           MeasureCase{"AB\nA", 14, 12},  // first line wider
                                           MeasureCase{"", 0, 6},         //
                                           MeasureCase{"A\n", 7, 12},     // trailing break
                                           MeasureCase{"\n\n", 0, 18},    //
                                           MeasureCase{"\x01"
                                                       "A\t\x1F",
                                                       7, 6},          // control codes
                                           MeasureCase{"A A", 18, 6},  //
                                           MeasureCase{"\xC8", 8, 6},  // a block
                                           MeasureCase{nullptr, 0, 6}));

// One source string, the line CopyLine should copy from it, and where the returned pointer should
// land.
struct CopyLineCase {
    const char* source;
    const char* copied;
    int next;  // offset of the result in the source, -1 for null
};

class CopyLineTest : public ::testing::TestWithParam<CopyLineCase> {};

TEST_P(CopyLineTest, CopiesOneLineAndPointsAtTheNext) {
    const CopyLineCase& c = GetParam();
    char destination[16];
    // The '#' fill lets the check after the terminator show that only the line and its terminator
    // were written.
    std::memset(destination, '#', sizeof destination);
    const char* next = CopyLine(c.source, destination);
    EXPECT_EQ(next == nullptr ? -1 : static_cast<int>(next - c.source), c.next);
    EXPECT_STREQ(destination, c.copied);
    EXPECT_EQ(destination[std::strlen(c.copied) + 1], '#');  // nothing beyond the terminator
}

// The result points just past the line break, or is null when the source ends without one; a break
// at the very end still gives a non-null pointer, at offset 2, the terminator.
INSTANTIATE_TEST_SUITE_P(Cases, CopyLineTest,
                         ::testing::Values(CopyLineCase{"ab\ncd", "ab", 3},  //
                                           CopyLineCase{"cd", "cd", -1},     //
                                           CopyLineCase{"", "", -1},         //
                                           CopyLineCase{"\nx", "", 1},       //
                                           CopyLineCase{"a\n", "a", 2}));    // next is the end

TEST(CopyLine, NullSourceWritesNothing) {
    char destination[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(CopyLine(nullptr, destination), nullptr);
    EXPECT_EQ(destination[0], '#');
}

// ---- Drawing ----

constexpr uint8_t kUntouched = 250;
// Bytes on each side of the Surface that must still hold kUntouched after drawing.
constexpr uint32_t kGuard = 4096;
// The colour index glyphs are drawn in; Picture shows it as G.
constexpr uint8_t kWhite = 23;

// A grey level in 0..22 that varies with x and y, so a tinted result can be checked against the
// grey under that exact pixel.
uint8_t GreyAt(uint32_t x, uint32_t y) {
    return static_cast<uint8_t>((x * 5 + y * 11) % 23);
}

class DrawTextTest : public TextTest {
  protected:
    // Points drawing at the guarded buffer and fills BackgroundImage with the GreyAt pattern; the
    // old background is copied to the heap because it holds a full screen.
    void SetUp() override {
        TextTest::SetUp();
        memory.assign(kSurfaceBytes + 2 * kGuard, kUntouched);
        savedTarget = DrawTarget;
        DrawTarget = Surface();
        savedBackground = new Image(BackgroundImage);
        for (uint32_t y = 0; y < kScreenHeight; ++y)
            for (uint32_t x = 0; x < kScreenWidth; ++x)
                BackgroundImage.pixels[y * kScreenWidth + x] = GreyAt(x, y);
    }
    // Checks both guard bands before restoring the globals; the ASSERT stops at the first changed
    // byte.
    void TearDown() override {
        for (uint32_t i = 0; i < kGuard; ++i) {
            ASSERT_EQ(memory[i], kUntouched) << "before the Surface";
            ASSERT_EQ(memory[kGuard + kSurfaceBytes + i], kUntouched) << "after the Surface";
        }
        DrawTarget = savedTarget;
        BackgroundImage = *savedBackground;
        delete savedBackground;
        TextTest::TearDown();
    }

    uint8_t* Surface() { return memory.data() + kGuard; }
    uint8_t At(uint32_t x, uint32_t y) { return Surface()[y * kScreenWidth + x]; }

    // A rectangle as text: 'G' glyph colour, 's' shadow (index 0), '.' untouched.
    std::vector<std::string> Picture(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
        std::vector<std::string> rows;
        for (uint32_t r = 0; r < height; ++r) {
            std::string row;
            for (uint32_t c = 0; c < width; ++c) {
                uint8_t pixel = At(x + c, y + r);
                row += pixel == kUntouched ? '.' : pixel == kWhite ? 'G' : pixel == 0 ? 's' : '?';
            }
            rows.push_back(row);
        }
        return rows;
    }

    // Where the pixels that are not kUntouched lie.
    Pixels Changed() {
        // Positions come out row by row, left to right, so expected lists are written sorted by
        // row and then column.
        Pixels changed;
        for (uint32_t i = 0; i < kSurfaceBytes; ++i)
            if (Surface()[i] != kUntouched)
                changed.emplace_back(i % kScreenWidth, i / kScreenWidth);
        return changed;
    }

    std::vector<uint8_t> memory;
    uint8_t* savedTarget = nullptr;
    Image* savedBackground = nullptr;
};

TEST_F(DrawTextTest, GlyphPixelsWinOverTheirOwnShadowAndNothingElseChanges) {
    // S lights (10, 20), (11, 20) and (11, 21); each glyph pixel casts a shadow at +1, +1, giving
    // (11, 21), (12, 21) and (12, 22). The glyph wins at (11, 21), leaving 5 changed pixels.
    DrawText(10, 20, "S", kWhite);
    EXPECT_EQ(Picture(9, 19, 5, 5), (std::vector<std::string>{".....",  //
                                                              ".GG..",  //
                                                              "..Gs.",  //
                                                              "...s.",  //
                                                              "....."}));
    EXPECT_EQ(Changed().size(), 5u);
}

TEST_F(DrawTextTest, TintedTextTakesTheGreyUnderEachPixel) {
    DrawTextTinted(10, 20, "S", 28);
    // Strips 33 plus nine times the grey under the pixel; with tint 28 the glyph gets shade 4 and
    // its shadow shade 7, and (11, 21) again takes the glyph.
    auto shade = [&](uint32_t x, uint32_t y) { return At(x, y) - 33 - 9 * GreyAt(x, y); };
    EXPECT_EQ(shade(10, 20), 4);
    EXPECT_EQ(shade(11, 20), 4);
    EXPECT_EQ(shade(11, 21), 4);  // glyph over its own shadow
    EXPECT_EQ(shade(12, 21), 7);
    EXPECT_EQ(shade(12, 22), 7);
    EXPECT_EQ(Changed().size(), 5u);
}

TEST_F(DrawTextTest, ABlockCodeIsSolidEightByEightAndAdvancesEight) {
    // The block fills columns 50..57 and rows 60..67; its shadow shows only at column 58, rows
    // 61..67, and row 68, columns 51..58, 15 pixels. The block advances 8, so A starts at 58 and
    // adds its pixel and its shadow: 64 + 15 + 2.
    DrawText(50, 60,
             "\xC8"
             "A",
             kWhite);
    EXPECT_EQ(Picture(50, 60, 10, 10), (std::vector<std::string>{"GGGGGGGGG.",  // A at x = 58
                                                                 "GGGGGGGGss",  //
                                                                 "GGGGGGGGs.",  //
                                                                 "GGGGGGGGs.",  //
                                                                 "GGGGGGGGs.",  //
                                                                 "GGGGGGGGs.",  //
                                                                 "GGGGGGGGs.",  //
                                                                 "GGGGGGGGs.",  //
                                                                 ".ssssssss.",  //
                                                                 ".........."}));
    EXPECT_EQ(Changed().size(), 64u + 15 + 2);
}

TEST_F(DrawTextTest, ControlCodesDrawNothingAndDoNotMoveThePen) {
    DrawText(10, 20,
             "\x01\t\x1F"
             "A"
             "\x0D"
             "B",
             kWhite);
    // A lands at 10 and B at 17, 7 further, so 0x01, tab, 0x1F and 0x0D neither draw nor move the
    // pen.
    EXPECT_EQ(Changed(), (Pixels{{10, 20}, {17, 20}, {11, 21}, {18, 21}}));
}

TEST_F(DrawTextTest, LineBreakReturnsToTheStartSixRowsLower) {
    DrawText(10, 20, "AB\nC", kWhite);
    // C goes back to x = 10 at y = 26, one line of 6 rows lower.
    EXPECT_EQ(Changed(), (Pixels{{10, 20}, {17, 20}, {11, 21}, {18, 21}, {10, 26}, {11, 27}}));
}

TEST_F(DrawTextTest, NullTextDrawsNothing) {
    DrawText(10, 20, nullptr, kWhite);
    DrawTextTinted(10, 20, nullptr, 28);
    DrawTextCentred(10, 20, nullptr, kWhite);
    EXPECT_TRUE(Changed().empty());
}

struct CentredCase {
    const char* text;
    Pixels glyphs;  // the glyph pixel of each one-pixel letter, shadows implied
};

class DrawTextCentredTest : public DrawTextTest,
                            public ::testing::WithParamInterface<CentredCase> {};

TEST_P(DrawTextCentredTest, EachLineCentredOnItsOwnSixRowsApart) {
    const CentredCase& c = GetParam();
    DrawTextCentred(100, 50, c.text, kWhite);
    Pixels expected;
    // Every letter here is one pixel, so each expected glyph brings its shadow at +1, +1.
    for (auto [x, y] : c.glyphs) {
        expected.emplace_back(x, y);
        expected.emplace_back(x + 1, y + 1);
    }
    std::sort(expected.begin(), expected.end(), [](auto a, auto b) {
        return std::pair(a.second, a.first) < std::pair(b.second, b.first);
    });
    EXPECT_EQ(Changed(), expected);
}

// Each line is centred on its own width, its left edge at 100 minus half the width rounded down:
// BCD is 21 wide and starts at 90. The first line's top is 50 - 3 = 47 whatever the line count,
// and each later line is 6 lower, so the empty middle line puts CD at 59.
INSTANTIATE_TEST_SUITE_P(
    Cases, DrawTextCentredTest,
    ::testing::Values(CentredCase{"A", {{97, 47}}},                // 7 wide: 100 - 3
                      CentredCase{"AB", {{93, 47}, {100, 47}}},    //
                      CentredCase{"AB\n", {{93, 47}, {100, 47}}},  // one line only
                      CentredCase{"AB\n\nCD", {{93, 47}, {100, 47}, {93, 59}, {100, 59}}},
                      CentredCase{"A\nBCD", {{97, 47}, {90, 53}, {97, 53}, {104, 53}}},
                      CentredCase{"", {}}));

TEST_F(DrawTextTest, TextPastTheRightEdgeIsCutThere) {
    // The first block fills columns 316..319, rows 100..107, 32 pixels, and its shadow adds
    // columns 317..319 of row 108; the second block, at 324, is wholly off screen: 35 in all.
    DrawText(316, 100, "\xC8\xC8", kWhite);
    EXPECT_EQ(Picture(314, 99, 6, 10), (std::vector<std::string>{"......",  //
                                                                 "..GGGG",  //
                                                                 "..GGGG",  //
                                                                 "..GGGG",  //
                                                                 "..GGGG",  //
                                                                 "..GGGG",  //
                                                                 "..GGGG",  //
                                                                 "..GGGG",  //
                                                                 "..GGGG",  //
                                                                 "...sss"}));
    // Nothing spills into the start of the next rows.
    for (uint32_t y = 100; y < 110; ++y) EXPECT_EQ(At(0, y), kUntouched) << y;
    EXPECT_EQ(Changed().size(), 4u * 8 + 3);
}

TEST_F(DrawTextTest, TextPastTheBottomIsCutThere) {
    DrawTextCentred(160, 196, "\xC8", kWhite);  // as low as the installer's last title line
    // Centring the 8 x 6 block on (160, 196) puts its top-left at (156, 193), so its shadow column
    // is 164.
    EXPECT_EQ(At(156, 199), kWhite);
    EXPECT_EQ(At(164, 199), 0);
    EXPECT_EQ(Changed().size(), 7u * 8 + 6);  // rows 193..199 of the block, 194..199 of its shadow
}

TEST_F(DrawTextTest, ALineTooLongForTheLineBufferIsCut) {
    std::string text(600, 'A');  // no space: the wrap leaves it one line
    DrawTextCentred(160, 100, text.c_str(), kWhite);
    // The line is cut to kTextLineBytes - 1 letters plus the terminator in TextLineBuffer.
    EXPECT_EQ(std::strlen(TextLineBuffer), kTextLineBytes - 1);
    // 511 letters, 7 pixels apart, centred on 160: the first starts 1628 pixels left of the
    // edge, so one lands on column 3 (with all 600 none would).
    EXPECT_EQ(At(3, 97), kWhite);
    EXPECT_EQ(At(2, 97), kUntouched);
}

TEST_F(DrawTextTest, TextStartingLeftOfTheSurfaceShowsItsVisiblePart) {
    // 0xFFFFFFFE is two columns left of 0 in unsigned arithmetic; (319, 9) and (319, 10) show the
    // hidden columns do not wrap onto the end of a row.
    DrawText(0xFFFFFFFEu, 10, "\xC8", kWhite);  // two columns left of the edge
    EXPECT_EQ(At(0, 10), kWhite);
    EXPECT_EQ(At(5, 10), kWhite);
    EXPECT_EQ(At(6, 11), 0);
    EXPECT_EQ(At(319, 9), kUntouched);
    EXPECT_EQ(At(319, 10), kUntouched);
}

}  // namespace
