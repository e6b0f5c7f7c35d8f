#include "gfx/font.h"

#include <algorithm>
#include <bit>

#include "assets/assets.h"
#include "gfx/surface.h"
#include "gfx/wrap.h"

uint8_t GlyphBitmaps[256][8];
uint8_t GlyphWidths[256];
char TextLineBuffer[kTextLineBytes];

namespace {

constexpr uint8_t kLineBreak = 10;
constexpr uint8_t kFirstGlyph = 32;
constexpr uint8_t kFirstBlock = 192;  // 192..255: solid 8 x 8 blocks
constexpr uint32_t kCell = 8;
constexpr uint32_t kCellsPerRow = 40;
constexpr uint8_t kBlankWidth = 4;
constexpr uint8_t kFixedWidth = 8;
constexpr uint8_t kShadowTint = 31;  // shade 7, three quarters black
constexpr uint8_t kShadowColour = 0;

// How a string is coloured: solid (glyph in `colour`, shadow index 0), or tinted over the
// BackgroundImage (glyph in shade tint - 24, shadow in shade 7).
struct Ink {
    uint8_t colour;  // palette index, or the Tint
    bool tinted;
};

uint8_t InkAt(Ink ink, uint32_t offset, bool shadow) {
    if (!ink.tinted) return shadow ? kShadowColour : ink.colour;
    uint8_t grey = BackgroundImage.pixels[offset];
    return static_cast<uint8_t>(9 * grey + (shadow ? kShadowTint : ink.colour) + 9);
}

// The one place text touches the Surface: pixels right of or below the Surface are skipped.
void Plot(uint8_t* target, uint32_t x, uint32_t y, Ink ink, bool shadow) {
    if (x >= kScreenWidth || y >= kScreenHeight) return;
    uint32_t offset = y * kScreenWidth + x;
    target[offset] = InkAt(ink, offset, shadow);
}

// Row by row, left to right, each glyph pixel followed at once by its shadow: the glyph's own
// pixels of the next row are written after this row's shadows and so always win over them.
void DrawGlyph(uint8_t* target, uint32_t x, uint32_t y, uint8_t code, Ink ink) {
    for (uint32_t row = 0; row < kCell; ++row) {
        uint8_t bits = GlyphBitmaps[code][row];
        for (uint32_t column = 0; column < kCell; ++column) {
            if (!(bits & (0x80u >> column))) continue;
            Plot(target, x + column, y + row, ink, false);
            Plot(target, x + column + 1, y + row + 1, ink, true);
        }
    }
}

// The pen is local: a pointer callback that interrupts and draws elsewhere cannot move it.
void DrawString(uint32_t x, uint32_t y, const char* text, Ink ink) {
    if (text == nullptr) return;
    uint8_t* target = DrawTarget;
    uint32_t penX = x;
    uint32_t penY = y;
    for (const char* p = text; *p != 0; ++p) {
        uint8_t code = static_cast<uint8_t>(*p);
        if (code == kLineBreak) {
            penX = x;
            penY += kLinePitch;
        } else if (code >= kFirstGlyph) {
            DrawGlyph(target, penX, penY, code, ink);
            penX += GlyphWidths[code];
        }
    }
}

void DrawCentred(uint32_t centreX, uint32_t centreY, const char* text, Ink ink) {
    const char* p = WrapText(text);
    if (p == nullptr || *p == 0) return;
    uint32_t y = centreY;
    for (;;) {
        uint32_t length = 0;
        for (; *p != 0 && *p != kLineBreak; ++p)
            if (length < kTextLineBytes - 1) TextLineBuffer[length++] = *p;
        TextLineBuffer[length] = 0;
        uint32_t width;
        uint32_t height;
        MeasureText(TextLineBuffer, &width, &height);
        DrawString(centreX - width / 2, y - height / 2, TextLineBuffer, ink);
        // A trailing line break ends the text; an empty line still takes its rows.
        if (*p == 0 || p[1] == 0) return;
        ++p;
        y += kLinePitch;
    }
}

}  // namespace

void BuildFont() {
    BuildFontFrom(FontSheet);
}

void BuildFontFrom(const Image& sheet) {
    for (uint32_t code = kFirstGlyph; code < kFirstBlock; ++code) {
        uint32_t cell = code - kFirstGlyph;
        const uint8_t* cellPixels = sheet.pixels + kCell * (cell / kCellsPerRow) * kScreenWidth +
                                    kCell * (cell % kCellsPerRow);
        uint8_t* rows = GlyphBitmaps[code];
        uint8_t used = 0;
        for (uint32_t row = 0; row < kCell; ++row) {
            uint8_t bits = 0;
            for (uint32_t column = 0; column < kCell; ++column)
                if (cellPixels[row * kScreenWidth + column] != 0) bits |= 0x80u >> column;
            rows[row] = bits;
            used |= bits;
        }
        // Left-align, so that the width is measured from the glyph's first column.
        int empty = std::countl_zero(used);
        used = 0;
        for (uint32_t row = 0; row < kCell; ++row) {
            rows[row] = static_cast<uint8_t>(rows[row] << empty);
            used |= rows[row];
        }
        // Up to the rightmost column in use, plus one column of spacing.
        GlyphWidths[code] =
            used == 0 ? kBlankWidth : static_cast<uint8_t>(9 - std::countr_zero(used));
    }
    std::fill(GlyphWidths, GlyphWidths + kFirstGlyph, kFixedWidth);
    std::fill(GlyphWidths + kFirstBlock, GlyphWidths + 256, kFixedWidth);
    for (uint32_t code = kFirstBlock; code < 256; ++code)
        std::fill(GlyphBitmaps[code], GlyphBitmaps[code] + kCell, 0xFF);
}

void DrawText(uint32_t x, uint32_t y, const char* text, uint8_t colour) {
    DrawString(x, y, text, Ink{colour, false});
}

void DrawTextTinted(uint32_t x, uint32_t y, const char* text, uint8_t tint) {
    DrawString(x, y, text, Ink{tint, true});
}

void MeasureText(const char* text, uint32_t* width, uint32_t* height) {
    uint32_t sum = 0;
    *width = 0;
    *height = 0;
    for (const char* p = text ? text : "";; ++p) {
        uint8_t code = static_cast<uint8_t>(*p);
        if (code == 0 || code == kLineBreak) {
            *width = std::max(*width, sum);
            *height += kLinePitch;
            if (code == 0) return;
            sum = 0;
        } else if (code >= kFirstGlyph) {
            sum += GlyphWidths[code];
        }
    }
}

const char* CopyLine(const char* source, char* destination) {
    if (source == nullptr) return nullptr;
    for (;;) {
        char c = *source++;
        if (c == kLineBreak) {
            *destination = 0;
            return source;
        }
        *destination++ = c;
        if (c == 0) return nullptr;
    }
}

void DrawTextCentred(uint32_t centreX, uint32_t centreY, const char* text, uint8_t colour) {
    DrawCentred(centreX, centreY, text, Ink{colour, false});
}

void DrawTextCentredTinted(uint32_t centreX, uint32_t centreY, const char* text, uint8_t tint) {
    DrawCentred(centreX, centreY, text, Ink{tint, true});
}
