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

// 1 when the path field, opened for the selected drive, would come to hold `path` as the user
// typed it: the drive's own prefix ("D:\"), then only keys the field keeps (names of at most 8
// letters or digits, 34 characters in all). A path it would refuse is refused, not mended.
uint32_t FieldTakesPath(const char* path);

// What the accepted path leads to: an entry of that name is there already (the overwrite
// question comes first), or the directory was created level by level, or it could not be.
enum class InstallPlace { kExists, kCreated, kFailed };
InstallPlace PrepareInstallPlace(const char* path);

// 1 when an entry of that name exists (a directory, or a file, which counts as existing).
uint32_t DirectoryExists(const char* path);

// Creates every missing level of the path; 1 when all of them and the last were created.
uint32_t CreateDirectoryTree(const char* path);
