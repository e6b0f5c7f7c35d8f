// Puts the whole machine back to its power-on state; shared by the test fixture and the fuzz
// targets, which have no test framework.
#pragma once

#include "platform/dos/dos.h"
#include "platform/pc/cpu.h"
#include "platform/pc/dpmi.h"
#include "platform/pc/keyb.h"
#include "platform/pc/keyboard_controller.h"
#include "platform/pc/pic.h"
#include "platform/pc/pit.h"
#include "platform/pc/ports.h"
#include "platform/pc/real_mode.h"
#include "platform/pc/vga.h"
#include "sys/keyboard.h"
#include "sys/timer.h"

inline void ResetMachine() {
    PitReset();
    CpuReset();
    PicReset();
    KbcReset();
    PortsReset();
    VgaReset();
    VgaInstall();  // the DAC ports and the video BIOS are part of the board
    RealModeReset();
    KeybReset();
    DpmiReset();
    DosReset();
}

// The reset less its clear of the 1 MiB of real-mode memory (a millisecond per input in an
// instrumented fuzz build), for a run that only goes through the keyboard path: what that path
// touches there is KEYB's layout letters, which every load rewrites, and its service, which
// KeybReset takes away.
inline void ResetKeyboardPath() {
    CpuReset();
    PicReset();
    KbcReset();
    KeybReset();
    DpmiReset();
    KeyboardResetForTest();
    TimerResetForTesting();
}
