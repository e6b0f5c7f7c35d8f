// The advance in pixels of each glyph code 20h..BFh, as derived from the glyph art in font.txt:
// the columns from a glyph's leftmost to its rightmost pixel plus one of spacing, 4 for an empty
// cell. All text placement and the word wrap depend on these values, so the art is checked
// against this table when the FontSheet is generated rather than the table following the art.
#pragma once

#include <cstdint>

constexpr int kFontFirstCode = 0x20;
constexpr int kFontCodeCount = 160;  // codes 20h..BFh

// clang-format off
constexpr uint8_t kFontWidths[kFontCodeCount] = {
    4, 3, 7, 8, 7, 8, 8, 4, 4, 4, 7, 7, 4, 7, 3, 7,  // 20h
    7, 5, 7, 7, 7, 7, 7, 7, 7, 7, 3, 4, 5, 5, 5, 7,  // 30h
    7, 7, 8, 7, 8, 8, 8, 7, 7, 5, 7, 7, 8, 8, 7, 7,  // 40h
    8, 7, 8, 7, 7, 7, 7, 8, 8, 7, 8, 5, 7, 5, 7, 8,  // 50h
    4, 8, 7, 6, 7, 7, 6, 6, 8, 5, 7, 7, 5, 8, 7, 7,  // 60h
    7, 8, 8, 7, 6, 7, 7, 8, 7, 7, 7, 6, 3, 6, 4, 9,  // 70h
    8, 7, 7, 8, 8, 8, 8, 6, 7, 7, 7, 5, 5, 5, 7, 7,  // 80h
    8, 7, 8, 7, 7, 7, 7, 7, 7, 7, 7, 8, 8, 8, 8, 8,  // 90h
    8, 5, 7, 7, 7, 7, 8, 8, 7, 8, 8, 8, 8, 3, 4, 4,  // A0h
    4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,  // B0h
};
// clang-format on
