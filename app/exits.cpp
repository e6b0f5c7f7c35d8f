/*
 * ExitProgram removes the termination hook, runs Shutdown, prints any message followed by a blank
 * line, then exits. AbortInstall fades to black before exiting with code 1.
 */
#include "app/exits.h"

#include <cstdio>

#include "app/messages.h"
#include "app/screen_cycle.h"
#include "gfx/palette.h"
#include "platform/dos/dos.h"
#include "sys/lifetime.h"

void ExitProgram(int code, const char* message) {
    TerminationHookRemove();
    Shutdown();
    if (message) {
        char text[512];
        std::snprintf(text, sizeof text, "%s\n\n", message);
        DosWriteText(text);
    }
    DosExit(static_cast<uint8_t>(code));
}

void AbortInstall(uintptr_t) {
    FadeToBackdrop();
    FadeToBlack();
    ExitProgram(1, Message(kMsgAborted));
}
