/*
 * Builds the text of a freedesktop.org Desktop Entry and quotes command arguments for its Exec
 * key. BuildDesktopEntry checks every plain value (no control characters, well-formed UTF-8),
 * turns the main command and each action's command into an Exec line through QuoteExecArgument,
 * then writes the [Desktop Entry] group followed by one [Desktop Action] group per action. On any
 * failure it returns false with the reason in error and leaves text as it was. Each argument
 * passes through two layers: the Exec key's own quoting, then the backslash escape shared by every
 * string value.
 */
#include "launcher/desktop_entry.h"

#include <cstdint>
#include <cstring>

namespace {

// Characters that make an Exec argument need double quotes.
constexpr char kReserved[] = " \t\n\"'\\><~|&;$*?#()`";

// C0 controls and DEL only; bytes from 0x80 up are left to IsUtf8.
bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

// Whether `text` is well-formed UTF-8, as every value of a desktop entry must be.
bool IsUtf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        // The lead byte at i needs bytes i+1 to i+extra, so i+extra must be below the size: a lone
        // "\xC3" (size 1, extra 1) fails here.
        if (i + extra >= text.size()) return false;
        for (size_t k = 1; k <= extra; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        static const uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        // kLeast is indexed by the count of continuation bytes; C0 80 decodes to 0 with extra 1,
        // below 0x80, so it is rejected as overlong.
        if (code < kLeast[extra] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        i += extra + 1;
    }
    return true;
}

// The escapes of a string value: a backslash is written twice.
std::string EscapeValue(const std::string& value) {
    std::string out;
    for (char c : value) {
        // a\b becomes a\\b; no other character is changed here.
        if (c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// A value that is plain text on one line (names, comments).
bool CheckPlainValue(const char* key, const std::string& value, std::string* error) {
    for (char c : value) {
        if (IsControl(static_cast<unsigned char>(c))) {
            *error = std::string(key) + " holds a control character";
            return false;
        }
    }
    if (!IsUtf8(value)) {
        *error = std::string(key) + " is not UTF-8";
        return false;
    }
    return true;
}

// An action's identifier is a group name and a list item: letters, digits and '-' only.
bool IsActionId(const std::string& id) {
    if (id.empty()) return false;
    for (char c : id) {
        bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        if (!plain) return false;
    }
    return true;
}

bool ExecLine(const std::vector<std::string>& command, std::string* exec, std::string* error) {
    if (command.empty()) {
        *error = "no command";
        return false;
    }
    // Callers pass a fresh string, and on failure the partly built line is not used.
    exec->clear();
    for (const std::string& argument : command) {
        std::string quoted;
        if (!QuoteExecArgument(argument, &quoted, error)) return false;
        *exec += (exec->empty() ? "" : " ") + quoted;
    }
    return true;
}

}  // namespace

bool QuoteExecArgument(const std::string& argument, std::string* quoted, std::string* error) {
    for (char c : argument) {
        if (IsControl(static_cast<unsigned char>(c))) {
            *error = "'" + argument +
                     "' holds a control character (a line break or tab), which a desktop "
                     "entry's Exec key cannot carry safely";
            return false;
        }
    }
    if (!IsUtf8(argument)) {
        *error = "'" + argument + "' is not UTF-8, which a desktop entry must be";
        return false;
    }
    // An empty argument is quoted so that it still counts as an argument: "" becomes a pair of
    // double quotes.
    bool needsQuotes = argument.empty() || argument.find_first_of(kReserved) != std::string::npos;
    std::string out;
    for (char c : argument) {
        // Inside quotes these four take a backslash: a$b becomes "a\$b", and EscapeValue then
        // doubles the backslash to "a\\$b".
        if (needsQuotes && std::strchr("\"`$\\", c) != nullptr) out += '\\';
        // A lone % would start a field code such as %f.
        if (c == '%') out += '%';
        out += c;
    }
    if (needsQuotes) out = "\"" + out + "\"";
    *quoted = EscapeValue(out);
    return true;
}

bool BuildDesktopEntry(const DesktopEntry& entry, std::string* text, std::string* error) {
    if (!CheckPlainValue("Name", entry.name, error) ||
        !CheckPlainValue("Comment", entry.comment, error) ||
        !CheckPlainValue("Icon", entry.icon, error) ||
        !CheckPlainValue("Categories", entry.categories, error)) {
        return false;
    }
    std::string exec;
    if (!ExecLine(entry.command, &exec, error)) return false;
    std::string actionList, actionGroups;
    for (const DesktopAction& action : entry.actions) {
        std::string actionExec;
        // Prefixing ";" makes every id in the list sit between semicolons, so only whole ids
        // match: "up" is not found in ";setup;".
        if (!IsActionId(action.id) ||
            (";" + actionList).find(";" + action.id + ";") != std::string::npos) {
            *error =
                "the action '" + action.id + "' needs a name of letters, digits and '-' of its own";
            return false;
        }
        // An action's command goes through the same checks and quoting as the main command.
        if (!CheckPlainValue("Name", action.name, error) ||
            !ExecLine(action.command, &actionExec, error))
            return false;
        actionList += action.id + ";";
        actionGroups += "\n[Desktop Action " + action.id + "]\n";
        actionGroups += "Name=" + EscapeValue(action.name) + "\n";
        actionGroups += "Exec=" + actionExec + "\n";
    }
    std::string out = "[Desktop Entry]\n";
    out += "Type=Application\n";
    out += "Name=" + EscapeValue(entry.name) + "\n";
    if (!entry.comment.empty()) out += "Comment=" + EscapeValue(entry.comment) + "\n";
    if (!entry.icon.empty()) out += "Icon=" + EscapeValue(entry.icon) + "\n";
    // TryExec hides the entry while its program is missing, as when no emulator is installed
    // yet; the entry appears once one is.
    out += "TryExec=" + EscapeValue(entry.command[0]) + "\n";
    out += "Exec=" + exec + "\n";
    out += "Terminal=false\n";
    if (!entry.categories.empty()) out += "Categories=" + EscapeValue(entry.categories) + "\n";
    // Each id in the list already ends in ";", as the key's list form wants: "setup;uninstall;".
    if (!actionList.empty()) out += "Actions=" + actionList + "\n";
    *text = out + actionGroups;
    return true;
}
