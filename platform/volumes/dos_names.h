// DOS 8.3 names and wildcards.
//
// A name is compared in its directory-entry form: 11 bytes, the name part padded with spaces to
// 8 and the extension padded to 3, upper case ("README.TXT" -> "README  TXT"). A pattern has the
// same form with "?" for any byte; "*" fills the rest of its field with "?". Comparing the
// padded fields gives DOS's rules: "?" also matches a padding space, so "*" with no extension
// matches only names without one, and "?.SIF" only one-letter names.
#pragma once

#include <array>
#include <string>
#include <string_view>

using DosFcbName = std::array<char, 11>;

// Letters, digits and ! # $ % & ' ( ) - @ ^ _ ` { } ~ (bytes above 7Fh are refused: host names
// are UTF-8, and the program's names are plain ASCII).
bool DosIsNameChar(char c);

// A valid 8.3 name: 1..8 name characters, then optionally "." and 1..3 more. Case is ignored.
// "." and ".." are not names. With `allowTrailingDot`, "NAME." stands for "NAME", as DOS takes it.
bool DosParseName(std::string_view name, DosFcbName* fcb, bool allowTrailingDot = false);

// A pattern: like a name, but "?" and "*" are allowed in both fields.
bool DosParsePattern(std::string_view pattern, DosFcbName* fcb);

bool DosFcbMatches(const DosFcbName& pattern, const DosFcbName& name);

// "NAME.EXT" (no dot when the extension is empty).
std::string DosFcbToString(const DosFcbName& fcb);
