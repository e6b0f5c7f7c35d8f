// The static Widget records of the wizard's screens and dialogs, and the callbacks that end
// a screen by setting its result flag.
#pragma once

#include <cstdint>

#include "gui/widget.h"

extern Widget ErrorPanel;
extern Widget OverwritePanel;
extern Widget ErrorOkButton;
extern Widget OverwriteYesButton;
extern Widget OverwriteNoButton;
extern Widget LangAbortButton;
extern Widget LangEnglishSpot;
extern Widget LangFrenchSpot;
extern Widget LangGermanSpot;
extern Widget LangSpanishSpot;
extern Widget LangItalianSpot;

// Callbacks of the OK, Ok and Install buttons (AcceptFlag) and of Cancel (DeclineFlag).
void OnAccept(uintptr_t argument);
void OnDecline(uintptr_t argument);
