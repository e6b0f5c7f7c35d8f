#include "gfx/wrap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gfx/font.h"

namespace {

// Every code 10 pixels wide except 'i' (1), so widths are easy to count.
class WrapTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memcpy(savedWidths, GlyphWidths, sizeof GlyphWidths);
        std::memset(GlyphWidths, 10, sizeof GlyphWidths);
        GlyphWidths['i'] = 1;
    }
    void TearDown() override { std::memcpy(GlyphWidths, savedWidths, sizeof GlyphWidths); }
    uint8_t savedWidths[256];
};

std::string A(size_t n) {
    return std::string(n, 'a');
}

struct WrapCase {
    const char* name;
    std::string text;
    std::string wrapped;  // empty: the text comes back itself
};

void PrintTo(const WrapCase& c, std::ostream* os) {
    *os << c.name;
}

class WrapTextTest : public WrapTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(WrapTextTest, BreaksAtSpacesWithinHalfTheWidth) {
    const WrapCase& c = GetParam();
    const char* result = WrapText(c.text.c_str());
    if (c.wrapped.empty()) {
        EXPECT_EQ(result, c.text.c_str());
    } else {
        EXPECT_EQ(result, WrapBuffer);
        EXPECT_EQ(std::string(result), c.wrapped);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WrapTextTest,
    ::testing::Values(
        WrapCase{"Exactly300IsUnchanged", A(9) + " " + A(9) + " " + A(10), ""},
        // L = 150; the space that passes it becomes the break.
        WrapCase{"At301WrapsAt150", "aaaaaaa aaaaaaa aaaaaaa aaaaaai",
                 "aaaaaaa aaaaaaa\naaaaaaa aaaaaai"},
        WrapCase{"At400WrapsAt200", A(9) + " " + A(10) + " " + A(9) + " " + A(9),
                 A(9) + " " + A(10) + "\n" + A(9) + " " + A(9)},
        // Half would be 350, which would keep "aaa" on the first line.
        WrapCase{"At700WrapsAt300", A(14) + " " + A(15) + " aaa " + A(17) + " " + A(17),
                 A(14) + " " + A(15) + "\naaa " + A(17) + "\n" + A(17)},
        // L = 160: the words after the last space that fits begin the next line.
        WrapCase{"BreaksAtTheLastSpaceThatFits", "aaa aaa aaa aaaaa aaa aaa aaa aa",
                 "aaa aaa aaa\naaaaa aaa aaa\naaa aa"},
        // Each explicit line feed stays and restarts the count (widest line 410: L = 205).
        WrapCase{"ExplicitLineFeeds", "aaa\n" + A(20) + " " + A(20) + "\na a",
                 "aaa\n" + A(20) + "\n" + A(20) + "\na a"},
        WrapCase{"TwoSpacesAtABreak", "aaaaaaa aaaaaaa  aaaaaa aaaaaai",
                 "aaaaaaa aaaaaaa\n aaaaaa aaaaaai"},
        // A word wider than the wrap width stays whole and ends its line at the next space.
        WrapCase{"OverlongWord", "aa " + A(20) + " aaaaaai", "aa\n" + A(20) + "\naaaaaai"},
        WrapCase{"OverlongWordAtTheStart", A(25) + " aaaaaai", A(25) + "\naaaaaai"},
        WrapCase{"OverlongWordAtTheEnd", "aa " + A(31), "aa\n" + A(31)},
        // Measuring ignores the tab (310 wide: L = 155), the wrap counts it.
        WrapCase{"TabCountsInTheWrapOnly", "\t" + A(13) + " a " + A(15),
                 "\t" + A(13) + "\na\n" + A(15)}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(WrapTest, NullTextComesBackNull) {
    EXPECT_EQ(WrapText(nullptr), nullptr);
}

TEST_F(WrapTest, ALongTextIsCutToTheBufferInsteadOfOverflowingIt) {
    std::string text;
    while (text.size() < 2000) text += A(9) + " ";
    const char* result = WrapText(text.c_str());
    ASSERT_EQ(result, WrapBuffer);
    ASSERT_EQ(std::strlen(result), kWrapBufferBytes - 1);
    uint32_t line = 0;
    for (size_t i = 0; i < kWrapBufferBytes - 1; ++i) {
        if (result[i] == '\n') {
            EXPECT_EQ(text[i], ' ') << i;
            line = 0;
            continue;
        }
        EXPECT_EQ(result[i], text[i]) << i;
        line += GlyphWidths[static_cast<uint8_t>(result[i])];
        EXPECT_LE(line, kMaxUnwrappedWidth) << i;
    }
}

}  // namespace
