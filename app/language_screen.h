// The first screen of the wizard: five flags with their languages' names, and Abort.
#pragma once

#include <cstdint>

#include "gui/widget.h"

// Returns when a language has been chosen (CurrentLanguage); Abort ends the process.
void RunLanguageScreen();

// The hotspot callbacks: each sets CurrentLanguage and AcceptFlag.
void OnPickEnglish(uintptr_t argument);
void OnPickFrench(uintptr_t argument);
void OnPickGerman(uintptr_t argument);
void OnPickSpanish(uintptr_t argument);
void OnPickItalian(uintptr_t argument);

extern Widget LangAbortButton;
extern Widget LangEnglishSpot;
extern Widget LangFrenchSpot;
extern Widget LangGermanSpot;
extern Widget LangSpanishSpot;
extern Widget LangItalianSpot;
