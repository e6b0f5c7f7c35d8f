// Word wrap of the texts that are drawn centred on a point.
//
// A text whose widest line fits in 300 pixels is left alone. A wider one is copied into the
// WrapBuffer with spaces turned into line breaks, so that each line is at most half the widest
// line (and never more than 300 pixels) wide: a long prompt becomes two or more balanced lines
// instead of running off the 320-pixel screen. Explicit line breaks are kept and restart the
// count. Widths are the GlyphWidths of every byte, control codes included.
//
// Choices where the wrapping rule has no answer: a word wider than the wrap width with no space
// before it on its line stays whole on a line of its own, broken after it at the next space;
// a text of 1024 bytes or more that needs wrapping is cut to its first 1023 bytes.
#pragma once

#include <cstdint>

constexpr uint32_t kWrapBufferBytes = 1024;
constexpr uint32_t kMaxUnwrappedWidth = 300;

// The last wrapped text; every call that wraps overwrites it.
extern char WrapBuffer[kWrapBufferBytes];

// Returns `text` itself when it fits, else the WrapBuffer. Use the result before the next call.
const char* WrapText(const char* text);
