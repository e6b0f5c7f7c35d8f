// The window: the VGA screen shown through the DAC, 4:3, scaled and letterboxed; host keys
// turned into scan codes, the host cursor into mickeys, the close button into a forced end.
#pragma once

#include <string>

#include "platform/host/script.h"
#include "platform/pc/keyb.h"
#include "platform/services.h"

struct WindowOptions {
    std::string title;
    int scale = 0;  // 0: the largest that fits the desktop
    bool fullscreen = false;
};

// Starts SDL's video and reads the host's keyboard layout, as DOS asked KEYB once at start.
// False with `error` set when there is no display to open a window on.
bool WindowPrepare(KeyboardLayout* hostLayout, std::string* error);

// The backend of a windowed run; a script, when given, is played in the timer's ticks as the
// program takes them in.
MachineBackend WindowBackend(const WindowOptions& options, Script script, bool scripted);

// Shows the screen at once, whether a frame is due and whether anything changed or not: the
// whole work of one present, for the present benchmark.
void WindowPresentNow();
