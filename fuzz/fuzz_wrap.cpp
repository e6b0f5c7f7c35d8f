// WrapText on any text, under the program font's widths and under the narrowest and the widest
// glyphs any font art can give (the wrap width follows from the text and those widths).
//
// Input: one byte choosing the widths, then the text (up to its first 0 byte).
//
// Checked: a text that fits comes back itself; a wrapped one is the text, cut to 1023 bytes,
// with some spaces turned into line breaks and nothing else changed; a line cut at a space is
// at most the wrap width, and no shorter than greed allows (its next word would not have fit);
// a line that holds a space never passes the wrap width before its last character; a wider line
// holds one word alone. Reads and writes stay in the text and the WrapBuffer (ASan).
#include <algorithm>
#include <cstring>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "gfx/font.h"
#include "gfx/wrap.h"

namespace {

constexpr uint8_t kNarrowestGlyph = 1;  // one column of art plus the spacing column
constexpr uint8_t kWidestGlyph = 9;     // eight columns plus the spacing column
constexpr uint32_t kFirstGlyph = 32;
constexpr uint32_t kFirstBlock = 192;

uint8_t ProgramWidths[256];

void SelectWidths(uint8_t choice) {
    std::memcpy(GlyphWidths, ProgramWidths, sizeof GlyphWidths);
    if (choice % 3 == 1)
        std::fill(GlyphWidths + kFirstGlyph, GlyphWidths + kFirstBlock, kNarrowestGlyph);
    if (choice % 3 == 2)
        std::fill(GlyphWidths + kFirstGlyph, GlyphWidths + kFirstBlock, kWidestGlyph);
}

// The wrap counts every byte, control codes included.
uint32_t WrapWidth(std::string_view line) {
    uint32_t sum = 0;
    for (char c : line) sum += GlyphWidths[static_cast<uint8_t>(c)];
    return sum;
}

bool IsEndOfWord(std::string_view text, size_t i) {
    return i >= text.size() || text[i] == ' ' || text[i] == '\n';
}

void CheckWrapped(std::string_view text, std::string_view wrapped, uint32_t limit) {
    FUZZ_CHECK(wrapped.size() == std::min<size_t>(text.size(), kWrapBufferBytes - 1));
    for (size_t i = 0; i < wrapped.size(); ++i)
        FUZZ_CHECK(wrapped[i] == text[i] || (text[i] == ' ' && wrapped[i] == '\n'));

    for (size_t start = 0; start <= wrapped.size();) {
        size_t end = std::min(wrapped.find('\n', start), wrapped.size());
        std::string_view line = wrapped.substr(start, end - start);
        bool hasSpace = line.find(' ') != std::string_view::npos;
        if (hasSpace) FUZZ_CHECK(WrapWidth(line.substr(0, line.size() - 1)) <= limit);
        bool cutAtSpace = end < wrapped.size() && text[end] == ' ';
        if (cutAtSpace && WrapWidth(line) <= limit) {
            // Greedy: the line and the word after the cut together would not have fit.
            size_t wordEnd = end + 1;
            while (!IsEndOfWord(text.substr(0, wrapped.size()), wordEnd)) ++wordEnd;
            FUZZ_CHECK(WrapWidth(text.substr(start, wordEnd - start)) > limit);
        } else if (cutAtSpace) {
            FUZZ_CHECK(!hasSpace);  // an overlong word, kept whole on its own line
        }
        start = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    BuildFont();
    std::memcpy(ProgramWidths, GlyphWidths, sizeof ProgramWidths);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    SelectWidths(input.Byte());
    std::string_view text = input.Rest();
    auto copy = ExactString(text);

    uint32_t widest;
    uint32_t height;
    MeasureText(copy.get(), &widest, &height);
    const char* result = WrapText(copy.get());
    if (widest <= kMaxUnwrappedWidth) {
        FUZZ_CHECK(result == copy.get());
        return 0;
    }
    FUZZ_CHECK(result == WrapBuffer);
    FUZZ_CHECK(std::memchr(WrapBuffer, 0, kWrapBufferBytes) != nullptr);
    CheckWrapped(text, std::string_view(WrapBuffer), std::min(widest / 2, kMaxUnwrappedWidth));
    return 0;
}
