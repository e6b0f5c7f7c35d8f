#include "launcher/xdg.h"

#include <cstdlib>

namespace {

// The variable's value if it is an absolute path (a relative one is to be ignored), else the
// home directory's `fallback`.
std::string BaseDirectory(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    if (value && *value == '/') return value;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/" + fallback;
}

}  // namespace

std::string XdgDataHome() {
    return BaseDirectory("XDG_DATA_HOME", ".local/share");
}

std::string XdgConfigHome() {
    return BaseDirectory("XDG_CONFIG_HOME", ".config");
}
