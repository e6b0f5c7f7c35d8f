// The static Widget records of the wizard's dialogs, and the callbacks that end a screen by
// setting its result flag (each screen keeps its own records).
#pragma once

#include <cstdint>

#include "gui/widget.h"

extern Widget ErrorPanel;
extern Widget OverwritePanel;
extern Widget ErrorOkButton;
extern Widget OverwriteYesButton;
extern Widget OverwriteNoButton;

// Callbacks of the OK, Ok and Install buttons (AcceptFlag) and of Cancel (DeclineFlag).
void OnAccept(uintptr_t argument);
void OnDecline(uintptr_t argument);
