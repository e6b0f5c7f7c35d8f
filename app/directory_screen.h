// The destination directory screen: the path field, Install, Reselect Drive and Abort; and the
// two operations the wizard runs on the accepted path.
#pragma once

#include <cstdint>

#include "gui/widget.h"

extern Widget DirAbortButton;
extern Widget DirReselectButton;
extern Widget DirInstallButton;

// Returns with the accepted path in InstallPath; Abort ends the process.
void RunDirectoryScreen();

// InstallPath := the selected drive's letter followed by ":\MORVANTE".
void SetDefaultInstallPath();

// Runs the drive screen again, then has the directory screen rebuilt for the new drive.
void OnReselectDrive(uintptr_t argument);

// 1 when an entry of that name exists (a directory, or a file, which counts as existing).
uint32_t DirectoryExists(const char* path);

// Creates every missing level of the path; 1 when all of them and the last were created.
uint32_t CreateDirectoryTree(const char* path);
