// Reads the font's glyph art (assets/font.txt) into the FontSheet layout, checking it on the way.
#pragma once

#include <cstdint>
#include <string>

// Fills `pixels` (a 320 x 200 sheet) with the glyph art: the cell of code k at
// (8 * ((k - 32) % 40), 8 * ((k - 32) / 40)), glyph pixels 23, every other pixel 0.
//
// Returns false, with `error` holding one "path:line: message" per fault, when the file cannot be
// read, is not in the cell format, or its art breaks a rule the font depends on: a glyph whose
// derived width differs from kFontWidths, a pixel outside the rows its kind of glyph may use, a
// blank code that is drawn or a drawn code that is blank, a solid block that is not solid. The
// pixels are not meaningful after a failure.
bool LoadFontSheet(const std::string& path, uint8_t pixels[320 * 200], std::string* error);
