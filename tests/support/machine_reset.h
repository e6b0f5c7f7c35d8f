// Puts the whole machine back to its power-on state; shared by the test fixture and the fuzz
// targets, which have no test framework.
#pragma once

#include "platform/cpu.h"
#include "platform/dos.h"
#include "platform/dpmi.h"
#include "platform/kbc.h"
#include "platform/keyb.h"
#include "platform/pic.h"
#include "platform/pit.h"
#include "platform/ports.h"
#include "platform/real_mode.h"
#include "platform/vga.h"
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
