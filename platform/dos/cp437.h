// Code page 437, the character set of the DOS text screen, shown on the host as UTF-8.
#pragma once

#include <cstdint>
#include <string>

// The Unicode code point that code page 437 shows for `code`. Codes below 80h are ASCII (and
// control characters stay controls, so line feeds still break lines).
char32_t Cp437ToUnicode(uint8_t code);

std::string Cp437ToUtf8(const char* text);
