#include "gfx/wrap.h"

#include <algorithm>

#include "gfx/font.h"

char WrapBuffer[kWrapBufferBytes];

namespace {

constexpr char kLineBreak = 10;
constexpr char kSpace = ' ';

uint32_t WidthOf(char c) {
    return GlyphWidths[static_cast<uint8_t>(c)];
}

// The last space in WrapBuffer[lineStart, end), or `end` when the line has none. The search never
// reaches back into a previous line, whatever the text.
uint32_t LastSpace(uint32_t lineStart, uint32_t end) {
    for (uint32_t i = end; i > lineStart; --i)
        if (WrapBuffer[i - 1] == kSpace) return i - 1;
    return end;
}

}  // namespace

const char* WrapText(const char* text) {
    uint32_t widest;
    uint32_t height;
    MeasureText(text, &widest, &height);
    if (widest <= kMaxUnwrappedWidth) return text;
    const uint32_t limit = std::min(widest / 2, kMaxUnwrappedWidth);

    // Every input byte gives exactly one output byte, so one index serves both. A text too long
    // for the buffer is treated as if it ended after 1023 bytes rather than overflow it.
    const uint32_t end = kWrapBufferBytes - 1;
    uint32_t i = 0;
    uint32_t lineStart = 0;
    uint32_t sum = 0;       // width of WrapBuffer[lineStart, i)
    bool overlong = false;  // the line holds one word wider than the limit and no space
    for (;;) {
        while (i < end && text[i] != 0 && text[i] != kLineBreak && (sum <= limit || overlong)) {
            if (overlong && text[i] == kSpace) {
                // The first space after the overlong word ends its line.
                WrapBuffer[i++] = kLineBreak;
                lineStart = i;
                sum = 0;
                overlong = false;
                continue;
            }
            WrapBuffer[i] = text[i];
            sum += WidthOf(text[i]);
            ++i;
        }
        if (i == end || text[i] == 0) {
            WrapBuffer[i] = 0;
            return WrapBuffer;
        }
        if (text[i] == kLineBreak) {
            WrapBuffer[i++] = kLineBreak;
            lineStart = i;
            sum = 0;
            overlong = false;
            continue;
        }
        // Past the limit: break at the line's last space; what follows it starts the next line.
        uint32_t space = LastSpace(lineStart, i);
        if (space == i) {
            overlong = true;
            continue;
        }
        WrapBuffer[space] = kLineBreak;
        lineStart = space + 1;
        sum = 0;
        for (uint32_t k = lineStart; k < i; ++k) sum += WidthOf(WrapBuffer[k]);
    }
}
