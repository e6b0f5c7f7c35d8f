// A reset of what typing touches, for the fuzz targets that only type: quicker than
// MachineReset, which they run once at start-up.
#pragma once

#include "platform/pc/cpu.h"
#include "platform/pc/dpmi.h"
#include "platform/pc/keyb.h"
#include "platform/pc/keyboard_controller.h"
#include "platform/pc/pic.h"
#include "sys/keyboard.h"
#include "sys/timer.h"

// MachineReset less its clear of the 1 MiB of real-mode memory (a millisecond per input in an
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
