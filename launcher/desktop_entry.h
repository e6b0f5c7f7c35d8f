// Desktop menu entries (the freedesktop.org Desktop Entry format) for what an installation
// leaves behind: the game, started in the DOS emulator.
#pragma once

#include <string>
#include <vector>

// A further thing the entry offers beside its main command, as a desktop shows it in the
// entry's context menu ("Hardware setup").
struct DesktopAction {
    std::string id;  // letters, digits and '-': names the action's group, [Desktop Action ID]
    std::string name;
    std::vector<std::string> command;
};

struct DesktopEntry {
    std::string name;
    std::string comment;
    std::string icon;                  // a name in the icon theme
    std::vector<std::string> command;  // the program, then its arguments, as given to exec
    std::string categories;            // "Game;"
    std::vector<DesktopAction> actions;
};

// The entry's text. False, with the reason in `error`, when an argument cannot be written into
// the Exec key so that a desktop hands it back unchanged; nothing is produced half-quoted.
bool BuildDesktopEntry(const DesktopEntry& entry, std::string* text, std::string* error);

// One argument as the Exec key carries it, with the key's own quoting, then the escapes of
// every string value: /a b/x -> "/a b/x", /a\b -> "/a\\\\b", 100% -> 100%%.
bool QuoteExecArgument(const std::string& argument, std::string* quoted, std::string* error);
