// The proportional bitmap font and text drawing.
//
// A string is a run of glyph codes, one byte each, ended by 0. Code 10 is the line break (the
// pen goes back to the starting x, kLinePitch rows lower); codes 1..9 and 11..31 draw nothing
// and do not move the pen; 32..191 are the glyphs cut from the FontSheet; 192..255 are solid
// 8 x 8 blocks. Every glyph pixel gets a shadow pixel one to the right and one down.
//
// Clipping: callers keep text inside the Surface; should a text reach past it anyway, a glyph
// or shadow pixel that would fall right of column 319 or below row 199 is skipped, so a line
// never spills into the next row and nothing is written outside the Surface, whatever the text.
// Positions are taken modulo 2^32, so a text centred too far left or up (its start computed as a
// "negative" unsigned number) shows only its part inside the Surface. Text inside the Surface
// is drawn exactly as without the check.
#pragma once

#include <cstdint>

#include "gfx/image.h"

constexpr uint32_t kLinePitch = 6;

// Eight rows per code, top first, bit 7 the leftmost column; glyphs are left-aligned. Codes
// below 32 have no glyph (they are never drawn).
extern uint8_t GlyphBitmaps[256][8];
// Advance in pixels of every code: derived from the art for 32..191, 8 for all others.
// Both tables are filled by BuildFont.
extern uint8_t GlyphWidths[256];

// A line of centred text, as the centred operations draw it.
constexpr uint32_t kTextLineBytes = 512;
extern char TextLineBuffer[kTextLineBytes];

// Cuts the FontSheet into GlyphBitmaps and GlyphWidths; entering the graphics mode runs it.
void BuildFont();
// The same from any sheet laid out like the FontSheet: 4 rows of 40 cells of 8 x 8 pixels
// from the top-left, non-zero pixels belonging to the glyph. The sheet's size fields are unused.
void BuildFontFrom(const Image& sheet);

// Solid text in palette index `colour`, shadow in index 0, first cell's top-left at (x, y).
// A null string draws nothing.
void DrawText(uint32_t x, uint32_t y, const char* text, uint8_t colour);
// Glyphs as tinted pixels of `tint` over the BackgroundImage, shadows of shade 7.
void DrawTextTinted(uint32_t x, uint32_t y, const char* text, uint8_t tint);

// Width: the widest line (sum of its codes' widths, codes below 32 ignored). Height:
// kLinePitch per line; a trailing line break counts a line, the empty string is 0 x 6.
// A null string measures as the empty one.
void MeasureText(const char* text, uint32_t* width, uint32_t* height);

// Copies one line (up to and including the first 0 or line break) and terminates it. Returns
// the start of the next line, or null when the source ended (or is null: nothing is copied).
const char* CopyLine(const char* source, char* destination);

// Word-wraps the text, then draws each line centred on (centreX, centreY + 6 x line number).
// A line longer than the TextLineBuffer holds is cut to its first 511 bytes.
void DrawTextCentred(uint32_t centreX, uint32_t centreY, const char* text, uint8_t colour);
void DrawTextCentredTinted(uint32_t centreX, uint32_t centreY, const char* text, uint8_t tint);
