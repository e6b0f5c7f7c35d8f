// The end of the wizard: the two configuration files the install leaves for the game, the
// completion screen, and the hand-off to the install directory.
#pragma once

#include <cstdint>

#include "gui/widget.h"

extern Widget DoneOkButton;

// Writes "PATH.MV" into `directory` (ending in "\"): the root of the installer's medium as the
// game reads it, 4 bytes: StartDrive, ':', '\', 0. 1 when all 4 bytes were written, else 0.
uint32_t WritePathFile(const char* directory);

// Writes "LANG.MV" into `directory` (ending in "\"): CurrentLanguage as 4 bytes, least
// significant first. 1 when all 4 bytes were written, else 0.
uint32_t WriteLanguageFile(const char* directory);

// "Installation complete" and the pointer to the hardware setup; returns on OK. An end forced
// while it shows ends the program as a completed install: status 0 for a closed window, 128 + N
// for signal N, in the install directory either way.
void RunCompletionScreen();

// Makes the drive of `path` ("D:\GAMES\MORVANTE\" or without the final "\") current and the
// path its current directory. Removes one trailing "\" from `path` in place, except the root's
// ("D:\" stays). Failures are not reported.
void EnterInstallDirectory(char* path);
