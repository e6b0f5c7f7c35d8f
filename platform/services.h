// The machine's service points: what every room of the machine and the program above call.
//
// Service points (the only places where host input, interrupts from the main flow's devices,
// window refreshes and termination requests are handled):
//   MachineIdle          in loops waiting on ticks or a fade: sleeps until a tick or input
//   MachineWaitForInput  in loops that wait for the user: sleeps until input or a tick
//   MachineServicePoint  inside every DOS call (work): pumps and refreshes, never sleeps
// In a headless run time is virtual: each MachineIdle or MachineWaitForInput is one timer tick.
//
// The machine's start (machine.h) says which host is let in; until then a service point only
// runs the devices.
#pragma once

#include <cstdint>

enum class MachineMode { kWindow, kHeadless };

// Status of a run ended by the platform with no signal (the window closed, a script ran out).
constexpr int kMachineClosedStatus = 1;

// The host side of the machine: the window, or the script of a headless run.
struct MachineBackend {
    // Called at every service point; `idle` is true where the program waits (an idle point: one
    // virtual tick in a headless run) and false inside a DOS call (work).
    void (*pump)(bool idle);
    // Blocks until input arrives, a tick happens or a frame is due (window only).
    void (*waitForInput)();
    // Called once when the process ends.
    void (*shutdown)();
};

void MachineIdle();
void MachineWaitForInput();
void MachineServicePoint();
// How many service points have passed: every DOS call starts with one, so what the machine saw
// of the host under the same count was seen in the same DOS call.
uint64_t MachineServiceCount();

// Asks for a platform-forced end: at the next service point the extender's termination
// callback runs (if the program registered one), then the process ends with `status`. A request
// made while the callback runs is taken when it returns: the callback runs once more (the
// program has made it the minimal one by then) before the process ends. A request made after
// the program has removed its callback (it is ending on its own) waits for the program's exit,
// which keeps its own status. Safe to call from a signal handler.
void MachineRequestTermination(int status);

// True when a forced end was asked for and is waiting for the program's own end (the exit keeps
// the program's status), or when the termination callback of one runs: nothing new should start
// after the exit.
bool MachineEndRequested();

// While the termination callback runs: the status the forced end ends the process with (128 + the
// signal's number, kMachineClosedStatus for a closed window), should the callback return. 0 when
// no forced end is being handled. A callback that ends the process itself chooses its status.
int MachineForcedEndStatus();

// Appends one line to the file named by the environment variable MORVANTE_TRACE, if set:
// what end-to-end tests wait on instead of guessing with sleeps. When the event equals the
// variable MORVANTE_TRACE_STOP, for the first time, the process then stops itself until a test
// continues it. File creations are traced too ("create PATH", the DOS path as the program gave it).
void MachineTrace(const char* event);

// Ends the process: stops the devices, lets the host go, runs the machine's last steps (the
// process moves to the DOS current directory; see machine.h) and exits with `status`.
[[noreturn]] void MachineExit(int status);
