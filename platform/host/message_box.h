// A question put to the desktop user in a message box of its own, outside any window: what a
// program started from a menu has instead of a terminal.
#pragma once

#include <string>

enum class HostAnswer { kYes, kNo, kNoDisplay };

// Yes is the default button (Enter), No the escape button. kNoDisplay when no box can be shown.
HostAnswer HostAskYesNo(const std::string& title, const std::string& text);
