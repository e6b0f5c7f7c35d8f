#include "launcher/notice.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool headless = false;

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// A message box is shown only where someone may see it and nobody reads stderr. The tests,
// whose stderr is a file, opt out with MORVANTE_NO_MESSAGE_BOX.
bool WantsBox() {
    if (headless || isatty(STDERR_FILENO) || Set("MORVANTE_NO_MESSAGE_BOX")) return false;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver != nullptr &&
        (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0))
        return false;
    return Set("DISPLAY") || Set("WAYLAND_DISPLAY");
}

// The box does not wrap its text: lines of at most about 72 characters, broken at spaces.
std::string Wrapped(const std::string& message) {
    constexpr size_t kWidth = 72;
    std::string out;
    size_t lineStart = 0;
    size_t lastSpace = std::string::npos;
    for (char c : message) {
        if (c == '\n') {
            lineStart = out.size() + 1;
            lastSpace = std::string::npos;
        } else if (c == ' ') {
            lastSpace = out.size();
        }
        out += c;
        if (out.size() - lineStart > kWidth && lastSpace != std::string::npos) {
            out[lastSpace] = '\n';
            lineStart = lastSpace + 1;
            lastSpace = std::string::npos;
        }
    }
    return out;
}

}  // namespace

void NoticeSetHeadless(bool value) {
    headless = value;
}

void Notify(NoticeKind kind, const std::string& message) {
    std::fprintf(stderr, "morvante-install: %s\n", message.c_str());
    std::fflush(stderr);
    if (!WantsBox()) return;
    Uint32 flags = kind == NoticeKind::kError ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_WARNING;
    // Shown without a parent window: the installer's is gone, or was never opened.
    SDL_ShowSimpleMessageBox(flags, "Morvante Install", Wrapped(message).c_str(), nullptr);
}
