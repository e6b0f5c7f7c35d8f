// The user's base directories (XDG Base Directory): where a per-user program keeps its data and
// its configuration.
#pragma once

#include <string>

// $XDG_DATA_HOME, or ~/.local/share when it is unset or not absolute.
std::string XdgDataHome();

// $XDG_CONFIG_HOME, or ~/.config when it is unset or not absolute.
std::string XdgConfigHome();
