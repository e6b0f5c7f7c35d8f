// The installer's main routine: start-up of every service in its fixed order and the wizard.
#pragma once

#include <cstdint>

// Never returns: the process ends with exit code 0 after a completed installation, 1 otherwise.
[[noreturn]] void AppMain();

// Start-up of the services; returns only when everything is up.
void AppInit();

// The timer's tick callback, 60 times a second: one step of the running palette fade, then
// one more tick on TickCount.
void OnTick();
