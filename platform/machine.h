// The machine as a whole: the start-up that wires its devices, its service points and the host
// together, what happens to the DOS state when the process ends, and the reset to power-on.
// The launcher (and tests) include this; the rooms and the program need only services.h.
#pragma once

#include <string>

#include "platform/services.h"

void MachineStart(MachineMode mode, const MachineBackend& backend);

// After a run that ends with status 0, the host path of the current directory is written here.
void MachineSetCwdFile(const std::string& path);

// Runs `hook` with the status as the process ends through MachineExit: after the devices have
// stopped, the window is gone and the process is in the program's last directory, before the
// exit. What comes after the program (the launcher's hand-off) goes here, since the program's
// end is the process's end.
void MachineSetExitHook(void (*hook)(int status));

// Puts the devices, the mouse driver and DOS back to their power-on state, as a new process
// finds them; the host and the service points stay as MachineStart left them. For tests and
// fuzz targets, which run many programs' worth of calls in one process.
void MachineReset();
