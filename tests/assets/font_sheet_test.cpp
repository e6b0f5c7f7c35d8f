/*
 * Checks LoadFontSheet, which reads a text font of 8 x 8 cells into a 320 x 200 sheet, both on the
 * real assets/font.txt and on generated files. RealFont reads the real font once and shares it
 * with the RealFontTest cases, which check the ink index, each code's width against kFontWidths,
 * the rows each kind of character may use, and that no two glyphs repeat. FontFileTest builds a
 * minimal valid file as lines of text, lets each test spoil some lines, and writes them to a
 * temporary directory through Load. It then checks the pixels or the error message, which must
 * begin with the file path and the 1-based line of the fault.
 */
#include "tools/asset_gen/font_sheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "assets/font_widths.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kSheetWidth = 320;
constexpr int kSheetSize = 320 * 200;
// From 20h through this code the font holds 160 codes, four sheet rows of 40 cells, so its ink
// stays above pixel row 32.
constexpr int kLastCode = 0xBF;

// The message checks look for these two upper-case digits, as in "code 41"; every code up to BFh
// fits the buffer with its terminator.
std::string Hex(int code) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", code);
    return text;
}

// Where the font builder looks for a glyph: cells of 8 x 8, 40 to a sheet row.
bool Ink(const std::vector<uint8_t>& pixels, int code, int x, int y) {
    // For example, code 87h is cell 103, counted from 20h: sheet row 103 / 40 = 2 and column 103 %
    // 40 = 23, so its pixel (x, y) lies at (184 + x, 16 + y).
    int cell = code - kFontFirstCode;
    return pixels[(8 * (cell / 40) + y) * kSheetWidth + 8 * (cell % 40) + x] != 0;
}

// From the leftmost to the rightmost pixel plus one column of spacing; an empty cell is 4.
int MeasuredWidth(const std::vector<uint8_t>& pixels, int code) {
    // left starts past the last column and right before the first, so the first inked pixel
    // replaces both; right still at -1 marks an empty cell. A bar in columns 0..5 measures 5 - 0 +
    // 2 = 7.
    int left = 8;
    int right = -1;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            if (!Ink(pixels, code, x, y)) continue;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    return right < 0 ? 4 : right - left + 2;
}

// Bit r set when row r of the cell has a pixel.
int RowsUsed(const std::vector<uint8_t>& pixels, int code) {
    // The checks read this mask with 1 for row 0, 0x3E for rows 1..5 and 0xC0 for rows 6 and 7.
    int rows = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (Ink(pixels, code, x, y)) rows |= 1 << y;
    return rows;
}

struct LoadedFont {
    // The fill 0xAA is neither 0 nor 23, so any pixel the loader leaves unwritten fails the
    // checks.
    std::vector<uint8_t> pixels = std::vector<uint8_t>(kSheetSize, 0xAA);
    bool loaded = false;
    std::string error;
};

const LoadedFont& RealFont() {
    // The static is built on the first call only, so the file is read once and every RealFontTest
    // case sees the same result.
    static const LoadedFont font = [] {
        LoadedFont result;
        result.loaded =
            LoadFontSheet(MORV_SOURCE_DIR "/assets/font.txt", result.pixels.data(), &result.error);
        return result;
    }();
    return font;
}

// Content faults still leave the art on the sheet, so the checks below can name every bad code.
bool Parsed(const LoadedFont& font) {
    return std::any_of(font.pixels.begin(), font.pixels.end(), [](uint8_t p) { return p != 0; });
}

bool IsBlank(int code) {
    return code == 0x20 || code == 0x7E || code >= 0xAE;
}
bool IsBlock(int code) {
    return (code >= 0x9B && code <= 0x9F) || code == 0xA6 || code == 0xA7 ||
           (code >= 0xA9 && code <= 0xAC);
}
bool IsCedilla(int code) {
    return code == 0x80 || code == 0x87;
}
// Letters drawn with an accent above them (not the ligatures and inverted punctuation).
bool HasAccent(int code) {
    return (code >= 0x81 && code <= 0x9A && code != 0x87 && code != 0x91 && code != 0x92) ||
           (code >= 0xA0 && code <= 0xA5);
}

TEST(RealFontTest, LoadsIntoTheTopFourCellRowsInIndex23) {
    const LoadedFont& font = RealFont();
    ASSERT_TRUE(font.loaded) << font.error;
    EXPECT_EQ(font.error, "");
    int ink = 0;
    for (int i = 0; i < kSheetSize; ++i) {
        // Since the fill was 0xAA, this also shows that the loader wrote every pixel of the sheet.
        ASSERT_TRUE(font.pixels[i] == 0 || font.pixels[i] == 23) << "pixel " << i;
        if (font.pixels[i] != 0) {
            ++ink;
            ASSERT_LT(i / kSheetWidth, 32) << "pixel " << i;
        }
    }
    EXPECT_GT(ink, 0);
}

TEST(RealFontTest, EveryCodeHasTheWidthOfTheTable) {
    const LoadedFont& font = RealFont();
    ASSERT_TRUE(Parsed(font)) << font.error;
    for (int code = kFontFirstCode; code <= kLastCode; ++code) {
        // The table widths include the spacing column, as MeasuredWidth does, so every blank's
        // entry must be 4.
        EXPECT_EQ(MeasuredWidth(font.pixels, code), int{kFontWidths[code - kFontFirstCode]})
            << "code " << Hex(code);
    }
}

TEST(RealFontTest, GlyphsKeepToTheRowsOfTheirKind) {
    const LoadedFont& font = RealFont();
    ASSERT_TRUE(Parsed(font)) << font.error;
    for (int code = kFontFirstCode; code <= kLastCode; ++code) {
        SCOPED_TRACE("code " + Hex(code));
        int rows = RowsUsed(font.pixels, code);
        // The order of the branches matters: blanks come first because AEh..BFh also lie above
        // 80h, and blocks before the code >= 0x80 case because they fall in 9Bh..ACh.
        if (IsBlank(code)) {
            EXPECT_EQ(rows, 0);
        } else if (IsBlock(code)) {
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) EXPECT_EQ(Ink(font.pixels, code, x, y), x < 7);
        } else if (IsCedilla(code)) {
            EXPECT_NE(rows & 0x3E, 0) << "the letter";
            EXPECT_NE(rows & 0xC0, 0) << "the cedilla below it";
        } else if (code >= 0x80) {
            EXPECT_NE(rows & 0x3E, 0) << "the letter";
            EXPECT_EQ(rows & 0xC0, 0) << "nothing below row 5";
            // Row 0 must be inked exactly for the accented letters.
            EXPECT_EQ((rows & 1) != 0, HasAccent(code)) << "an accent in row 0";
        } else {
            EXPECT_NE(rows, 0);
            EXPECT_EQ(rows & ~0x3E, 0) << "rows 1..5 only";
        }
    }
}

// A glyph pasted into two cells is an easy mistake to make and to miss.
TEST(RealFontTest, NoTwoCharactersShareTheirArt) {
    const LoadedFont& font = RealFont();
    ASSERT_TRUE(Parsed(font)) << font.error;
    // Each cell as a 64-character string of # and ., so equal strings mean identical art.
    auto art = [&](int code) {
        std::string bits;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) bits += Ink(font.pixels, code, x, y) ? '#' : '.';
        return bits;
    };
    for (int a = kFontFirstCode; a <= kLastCode; ++a) {
        // Blanks and blocks are skipped because their rules make them all alike.
        if (IsBlank(a) || IsBlock(a)) continue;
        for (int b = a + 1; b <= kLastCode; ++b) {
            if (IsBlank(b) || IsBlock(b)) continue;
            EXPECT_NE(art(a), art(b)) << "codes " << Hex(a) << " and " << Hex(b);
        }
    }
}

// The smallest font that passes every check: a bar in row 3 of each glyph's table width.
class FontFileTest : public testing::Test {
  protected:
    FontFileTest() {
        lines_.push_back("; every glyph a bar");
        for (int code = kFontFirstCode; code <= kLastCode; ++code) {
            lines_.push_back("code " + Hex(code));
            for (int y = 0; y < 8; ++y) {
                std::string row(8, '.');
                // Every row of a block gets the solid pattern. Each other non-blank code gets
                // width - 1 '#' from column 0 in row 3, which MeasuredWidth reads back as (width -
                // 2) + 2 = width; a width of 7 gives "######..".
                if (IsBlock(code)) {
                    row = "#######.";
                } else if (y == 3 && !IsBlank(code)) {
                    row.replace(0, kFontWidths[code - kFontFirstCode] - 1,
                                kFontWidths[code - kFontFirstCode] - 1, '#');
                }
                lines_.push_back(row);
            }
        }
    }

    // 1-based line numbers of a cell's header and rows in the unchanged file.
    static int HeaderLine(int code) { return 2 + 9 * (code - kFontFirstCode); }
    static int RowLine(int code, int row) { return HeaderLine(code) + 1 + row; }
    static std::string& Row(std::vector<std::string>& lines, int code, int row) {
        return lines[RowLine(code, row) - 1];
    }
    std::string& Row(int code, int row) { return Row(lines_, code, row); }

    bool Load(const std::string& line_end = "\n") {
        std::string text;
        // Joining with line_end lets a test save the same art with DOS line ends.
        for (const std::string& line : lines_) text += line + line_end;
        dir_.Write("font.txt", text);
        // The refill keeps pixels of an earlier Load from passing for this one's.
        pixels_.assign(kSheetSize, 0xAA);
        return LoadFontSheet(path(), pixels_.data(), &error_);
    }
    std::string path() const { return dir_ / "font.txt"; }

    TempDir dir_;
    std::vector<std::string> lines_;
    std::vector<uint8_t> pixels_;
    std::string error_;
};

TEST_F(FontFileTest, AcceptsTheDocumentedExceptionsToTheRowRules) {
    // The base file has no ink in row 0 of 82h or row 7 of 87h, so these rows put ink where only
    // the exceptions allow it.
    Row(0x82, 0) = "...#....";  // an accent above the letter
    Row(0x87, 7) = "..#.....";  // a cedilla below it
    ASSERT_TRUE(Load()) << error_;
    EXPECT_TRUE(Ink(pixels_, 0x82, 3, 0));
    EXPECT_TRUE(Ink(pixels_, 0x87, 2, 7));
    // The same lines with CR LF ends must load as well, so the loader has to drop the CR before
    // reading a row.
    ASSERT_TRUE(Load("\r\n")) << "files saved with DOS line ends: " << error_;
}

TEST_F(FontFileTest, PlacesEachCodeInItsCell) {
    Row(0x87, 7) = "...#....";
    ASSERT_TRUE(Load()) << error_;
    auto at = [&](int x, int y) { return pixels_[y * kSheetWidth + x]; };
    // Each bar lies in row 3 of its cell, as wide as the code's width less one.
    // 20h and 21h, the first cells of the first sheet row: the space is empty, ! two wide.
    EXPECT_EQ(at(7, 3), 0);
    // (7, 3) is the last column of the space's cell and (8, 3) the first of 21h's; a bar in x = 8
    // and 9 means a table width of 3.
    EXPECT_EQ(at(8, 3), 23);
    EXPECT_EQ(at(9, 3), 23);
    EXPECT_EQ(at(10, 3), 0);
    // 48h opens the second sheet row: H six wide.
    EXPECT_EQ(at(5, 11), 23);
    EXPECT_EQ(at(6, 11), 0);
    // 87h is cell 23 of the third row; ADh, two wide, cell 21 of the fourth.
    EXPECT_EQ(at(8 * 23 + 3, 16 + 7), 23);
    // ADh is cell 141, sheet row 3 and column 21, so its row 3 is pixel row 27 and its two-column
    // bar covers x = 168 and 169.
    EXPECT_EQ(at(8 * 21 + 1, 24 + 3), 23);
    EXPECT_EQ(at(8 * 21 + 2, 24 + 3), 0);
    // Below the four cell rows the loader must leave zeros in place of the 0xAA fill.
    for (int i = 32 * kSheetWidth; i < kSheetSize; ++i) ASSERT_EQ(pixels_[i], 0) << i;
}

TEST_F(FontFileTest, NamesTheLineOfEachFault) {
    // line is the 1-based line the message must start with, in the file after spoil has run;
    // mentions must all appear in the message.
    struct Case {
        const char* fault;
        void (*spoil)(std::vector<std::string>& lines);
        int line;
        std::vector<std::string> mentions;
    };
    const Case cases[] = {
        {"glyph one column too wide",
         [](std::vector<std::string>& lines) { Row(lines, 0x41, 3) = "#######."; },
         HeaderLine(0x41),
         {"code 41", "width 8", "needs 7"}},
        {"missing code",
         [](std::vector<std::string>& lines) {
             // With 42h's nine lines gone, 43h's header moves up to 42h's line, which the message
             // must name.
             auto first = lines.begin() + HeaderLine(0x42) - 1;
             lines.erase(first, first + 9);
         },
         HeaderLine(0x42),
         {"found code 43", "code 42 is expected"}},
        {"duplicate code",
         [](std::vector<std::string>& lines) {
             auto first = lines.begin() + HeaderLine(0x41) - 1;
             std::vector<std::string> cell(first, first + 9);
             lines.insert(first + 9, cell.begin(), cell.end());
         },
         HeaderLine(0x42),
         {"code 41", "second time", "line " + std::to_string(HeaderLine(0x41))}},
        {"seven-character row",
         [](std::vector<std::string>& lines) { Row(lines, 0x30, 2).pop_back(); },
         RowLine(0x30, 2),
         {"row 2 of code 30", "7 characters"}},
        {"unknown character",
         [](std::vector<std::string>& lines) { Row(lines, 0x61, 3)[1] = 'x'; },
         RowLine(0x61, 3),
         {"row 3 of code 61", "'x'", "column 1"}},
        {"not a header",
         [](std::vector<std::string>& lines) { lines[HeaderLine(0x50) - 1] = "cod 50"; },
         HeaderLine(0x50),
         {"header", "cod 50"}},
        {"code outside the font",
         [](std::vector<std::string>& lines) { lines[0] = "code C0"; },
         1,
         {"\"C0\"", "20..BF"}},
        {"file ends early",
         [](std::vector<std::string>& lines) { lines.resize(HeaderLine(0xBE) - 1 + 9); },
         HeaderLine(0xBE) + 8,
         {"after code BE", "BF"}},
        {"lower case reaching below the line",
         [](std::vector<std::string>& lines) { Row(lines, 0x67, 6)[0] = '#'; },
         HeaderLine(0x67),
         {"code 67", "row 6", "rows 1..5"}},
        {"letter drawn in the accent row",
         [](std::vector<std::string>& lines) { Row(lines, 0x41, 0)[0] = '#'; },
         HeaderLine(0x41),
         {"code 41", "row 0"}},
        {"accented letter below the line",
         [](std::vector<std::string>& lines) { Row(lines, 0x82, 7)[0] = '#'; },
         HeaderLine(0x82),
         {"code 82", "row 7"}},
        {"blank code drawn",
         [](std::vector<std::string>& lines) { Row(lines, 0x7E, 2)[0] = '#'; },
         HeaderLine(0x7E),
         {"code 7E", "empty"}},
        // Its table width is the width of a blank, so only the emptiness check can see it.
        {"apostrophe left empty",
         [](std::vector<std::string>& lines) { Row(lines, 0x27, 3) = "........"; },
         HeaderLine(0x27),
         {"code 27", "is empty"}},
        {"block with a gap",
         [](std::vector<std::string>& lines) { Row(lines, 0x9B, 5)[6] = '.'; },
         HeaderLine(0x9B),
         {"code 9B", "solid block"}},
    };
    const std::vector<std::string> valid = lines_;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // Each case starts again from the valid text, so no edit carries over to the next case.
        lines_ = valid;
        c.spoil(lines_);
        ASSERT_FALSE(Load());
        EXPECT_EQ(error_.find('\n'), std::string::npos) << "one fault, one message: " << error_;
        std::string where = path() + ":" + std::to_string(c.line) + ": ";
        // rfind from position 0 can only match at the start, so this checks that the message
        // begins with path:line: .
        EXPECT_EQ(error_.rfind(where, 0), 0u) << error_;
        for (const std::string& mention : c.mentions)
            EXPECT_NE(error_.find(mention), std::string::npos) << mention << " in " << error_;
    }
}

TEST_F(FontFileTest, ReportsEveryBadGlyphAtOnce) {
    // Three faults in file order: 41h's bar is one column short, so it measures 6; 7Ah is inked in
    // row 7; and 9Fh's block loses row 0.
    Row(0x41, 3) = "#####...";
    Row(0x7A, 7)[0] = '#';
    Row(0x9F, 0) = "........";
    ASSERT_FALSE(Load());
    std::string expected_lines[] = {std::to_string(HeaderLine(0x41)),
                                    std::to_string(HeaderLine(0x7A)),
                                    std::to_string(HeaderLine(0x9F))};
    // Each search starts one past the previous match, so the single error must report the three
    // faults in this order.
    size_t from = 0;
    for (const std::string& line : expected_lines) {
        size_t at = error_.find(path() + ":" + line + ": ", from);
        ASSERT_NE(at, std::string::npos) << "line " << line << " in order in " << error_;
        from = at + 1;
    }
    EXPECT_NE(error_.find("width 6"), std::string::npos) << error_;
}

TEST_F(FontFileTest, MissingFileIsAnError) {
    // The temporary vector lives to the end of the full expression, so its data stays valid
    // through the call.
    EXPECT_FALSE(
        LoadFontSheet(dir_ / "none.txt", std::vector<uint8_t>(kSheetSize).data(), &error_));
    EXPECT_NE(error_.find(dir_ / "none.txt"), std::string::npos) << error_;
}

}  // namespace
