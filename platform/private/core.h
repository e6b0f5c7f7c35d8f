// What the machine's start (machine.cpp) sets in its service points (services.cpp). Nothing
// else includes this: the rooms and the program see only services.h and machine.h.
#pragma once

#include "platform/services.h"

// The host let in at every service point, and whether time is virtual.
void MachineSetHost(MachineMode mode, const MachineBackend& backend);

// The last step of MachineExit, after the devices and the host have stopped and before the
// process exits: what the machine does with the DOS state the program leaves behind.
void MachineSetLastStep(void (*step)(int status));

// A termination signal: as MachineRequestTermination, but a later signal's status wins.
void MachineSignalled(int status);

// The process is ending through exit() from outside the program (see services.cpp).
void MachineEndedFromOutside();
