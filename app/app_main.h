// The installer's main routine: start-up of every service in its fixed order, the wizard, and
// the orderly ways out.
#pragma once

#include <cstdint>

// Never returns: the process ends with exit code 0 after a completed installation, 1 otherwise.
[[noreturn]] void AppMain();

// Start-up of the services; returns only when everything is up.
void AppInit();

// The timer's tick callback, 60 times a second: one step of the running palette fade, then
// one more tick on TickCount.
void OnTick();

// The callback of every Abort button: fades out, restores the machine, prints message 14 of
// the chosen language and ends with exit code 1.
[[noreturn]] void AbortInstall(uintptr_t argument);

// The orderly way out: hook removed, machine restored, message (if any) printed, exit.
[[noreturn]] void ExitProgram(int code, const char* message);
