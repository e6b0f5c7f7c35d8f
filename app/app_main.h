// The installer's main routine: start-up of every service in its fixed order, the wizard, and
// the orderly ways out.
#pragma once

// Never returns: the process ends with exit code 0 after a completed installation, 1 otherwise.
[[noreturn]] void AppMain();

// Start-up of the services; returns only when everything is up.
void AppInit();

// The timer's tick callback, 60 times a second: one step of the running palette fade, then
// one more tick on TickCount.
void OnTick();

// The orderly way out: hook removed, machine restored, message (if any) printed, exit.
[[noreturn]] void ExitProgram(int code, const char* message);
