/*
 * Turns DOS names and patterns into their 11-byte form, padded and in upper case, matches patterns
 * against names byte by byte, and turns the form back into text. DosParseName and DosParsePattern
 * both go through Parse, which splits at the first dot and fills each field with FillField.
 */
#include "platform/volumes/dos_names.h"

#include <cstring>

namespace {

char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Fills one field (name or extension) of the entry form. `wildcards` allows "?" and "*".
bool FillField(std::string_view text, char* field, size_t width, bool wildcards) {
    // Padding comes first, so a short part leaves spaces behind it in the field.
    std::memset(field, ' ', width);
    size_t out = 0;
    for (char c : text) {
        if (wildcards && c == '*') {
            // Anything after a star in the same field is ignored, as DOS ignores it.
            while (out < width) field[out++] = '?';
            return true;
        }
        bool ok = DosIsNameChar(c) || (wildcards && c == '?');
        // A part that is too long is refused, not cut short: "NINECHARS" fails at its ninth
        // character.
        if (!ok || out == width) return false;
        field[out++] = Upper(c);
    }
    return true;
}

bool Parse(std::string_view text, DosFcbName* fcb, bool wildcards, bool allowTrailingDot) {
    if (text.empty() || text == "." || text == "..") return false;
    size_t dot = text.find('.');
    std::string_view base = text.substr(0, dot);
    std::string_view ext =
        dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
    // ".BAK" is refused because its name part is empty.
    if (base.empty()) return false;
    // "NAME." is refused unless a trailing dot is allowed; patterns always allow it.
    if (dot != std::string_view::npos && ext.empty() && !allowTrailingDot && !wildcards)
        return false;
    // A second dot, as in "A.B.C", is refused.
    if (ext.find('.') != std::string_view::npos) return false;
    return FillField(base, fcb->data(), 8, wildcards) &&
           FillField(ext, fcb->data() + 8, 3, wildcards);
}

}  // namespace

bool DosIsNameChar(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return c != '\0' && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

bool DosParseName(std::string_view name, DosFcbName* fcb, bool allowTrailingDot) {
    return Parse(name, fcb, false, allowTrailingDot);
}

bool DosParsePattern(std::string_view pattern, DosFcbName* fcb) {
    return Parse(pattern, fcb, true, true);
}

// "?" matches any byte, padding included, so "*" (all "?" in the name field, spaces in the
// extension field) matches only names without an extension.
bool DosFcbMatches(const DosFcbName& pattern, const DosFcbName& name) {
    for (size_t i = 0; i < pattern.size(); ++i)
        if (pattern[i] != '?' && pattern[i] != name[i]) return false;
    return true;
}

std::string DosFcbToString(const DosFcbName& fcb) {
    std::string text;
    // Each field is cut at its first space; a "?" in a pattern is written out as it stands.
    for (size_t i = 0; i < 8 && fcb[i] != ' '; ++i) text += fcb[i];
    if (fcb[8] != ' ') {
        text += '.';
        for (size_t i = 8; i < 11 && fcb[i] != ' '; ++i) text += fcb[i];
    }
    return text;
}
