// Process lifetime: what start-up has taken over, and giving it all back on every way out.
//
// Start-up sets a lifetime flag after each step that the shutdown must undo (whatever the
// step's result: each undo copes with a step that failed). Shutdown undoes them in a fixed
// order. A platform-forced end (a signal, the window closed) runs the extender's termination
// callback, which runs the exit routine once: Shutdown the first time, only MinimalRestore after.
#pragma once

#include <cstdint>

#include "platform/pc/cpu.h"
#include "platform/pc/real_mode.h"

struct LifetimeFlags {
    uint32_t videoSaved = 0;
    uint32_t keyboardStarted = 0;
    uint32_t timerStarted = 0;
    uint32_t imageLocked = 0;
    uint8_t mousePresent = 0;
};
extern LifetimeFlags Lifetime;

// The steps of Shutdown that belong to the display and the mouse, registered by start-up so
// that this layer need not know them. A step left null is skipped.
struct ShutdownSteps {
    void (*releaseBackBuffer)();  // PoolFree of the BackBuffer (a null one is fine)
    void (*mouseShutdown)();
    void (*restoreVideoMode)();
    // Runs first: work in progress that must not outlive the run (a half-copied file) is
    // given up, so an end forced in the middle leaves nothing behind.
    void (*abandonWork)();
};
void SetShutdownSteps(const ShutdownSteps& steps);

bool DebugModeRequested();
// The extender's termination callback, hooked and unhooked: true, or false in debug mode
// (DebugModeRequested), which leaves the callback as it is.
bool TerminationHookInstall();
bool TerminationHookRemove();
void SetExitRoutine(void (*routine)());
void TerminationCallback();

// One hook of the critical-error table: the interrupt, the handler put on it, and where the
// vectors found there are kept.
struct VectorSave {
    InterruptHandler protectedMode;  // as the DPMI host reports it
    InterruptHandler dos;            // as DOS reports it
    RealModeVector realMode;         // saved only: it is never changed
};
struct InterruptHook {
    uint8_t interrupt;  // FFh ends the table
    InterruptHandler handler;
    VectorSave* save;
};

void CriticalErrorInstall(uint32_t answer);
void CriticalErrorRemove();
uint32_t CriticalErrorAnswer();

void Shutdown();
void MinimalRestore();
[[noreturn]] void FatalError(const char* message);

// The program image range that start-up locks and Shutdown unlocks.
void ProgramImageRange(uintptr_t* start, uint32_t* length);

// Back to the state of a fresh process (tests only).
void LifetimeResetForTest();
