// The orderly ways out of the program, for the main routine and the screens' Abort buttons.
#pragma once

#include <cstdint>

// The callback of every Abort button: fades out, restores the machine, prints message 14 of
// the chosen language and ends with exit code 1.
[[noreturn]] void AbortInstall(uintptr_t argument);

// The orderly way out: hook removed, machine restored, message (if any) printed, exit.
[[noreturn]] void ExitProgram(int code, const char* message);
