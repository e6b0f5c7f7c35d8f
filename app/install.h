// The install step: the screen with the progress bar, the directory tree of the install set,
// the two configuration files and the copy of every file from the medium.
//
// Names are relative to the current drive and directory (the installer's medium) on the way in
// and to a base path ending in "\" on the way out, so the medium's tree is reproduced one to one.
#pragma once

#include <cstdint>

#include "app/install_set.h"

// What the progress bar counts to, measured once as the install starts, and what has been
// written so far. A list that measures short lets InstallDone pass InstallTotal; the bar
// clamps.
extern uint32_t InstallTotal;
extern uint32_t InstallDone;

// When set, told the bar's percentage each time the bar changes, beside the bar itself.
extern void (*InstallProgressReport)(uint32_t percent);

// Every transfer goes through the first kCopyTransferBytes of the CopyBuffer.
constexpr uint32_t kCopyBufferBytes = 131072;
constexpr uint32_t kCopyTransferBytes = 32768;
extern uint8_t CopyBuffer[kCopyBufferBytes];

// The name a file is copied under before it takes its place, and the name the previous file
// steps aside to meanwhile; the install set uses neither.
constexpr const char* kCopyTemporaryName = "MVCOPY.$$$";
constexpr const char* kPreviousAsideName = "MVOLD.$$$";

// Shows the install screen, completes InstallPath with a final "\" (unless it has one), creates
// the install set's directories below it, writes PATH.MV and LANG.MV, and copies every file of
// the common and the language's lists. True when all of that succeeded. False at the first
// directory that could not be created, configuration file that could not be written whole, or file
// that could not be copied whole; nothing after it is attempted, and the caller reports it.
bool RunInstall();

// Creates base + each entry of the list, in order. 1 when every directory was created or was
// there already as a directory; 0 at the first that is neither (the rest are not attempted).
uint32_t CreateDirectories(const char* base, NameList list);

// Copies every file that each name or pattern of the list finds on the medium to base + its
// relative name. A pattern that finds nothing, and a match that is a directory, are skipped.
// 1 when every file found was copied; 0 at the first that was not (the rest are not attempted).
uint32_t CopyList(const char* base, NameList list);

// Copies the medium's `relative` to base + `relative`, in transfers of kCopyTransferBytes, adding
// each to InstallDone and redrawing the progress bar. The copy is written under
// kCopyTemporaryName in the destination's directory and replaces the previous file only once it
// is complete: the previous file steps aside under kPreviousAsideName, the copy takes its name,
// and only then is the previous file deleted. A failed copy leaves the previous file (or none)
// and no temporary behind; should the previous file fail to get its name back, both whole
// versions stay, under the aside and the temporary names. A read-only previous file, and a
// previous file left under the aside name by an earlier run, are not replaced: that is a failure.
// 1 on success, 0 on failure (also when the copy is in place but the previous file could not be
// deleted).
uint32_t CopyFile(const char* base, const char* relative);

// Gives up the copy in progress, if any, as a failure of it would: the first step of every
// shutdown, so that a run ended in the middle of a copy (a signal, the window closed) leaves no
// part file and the previous file under its name. A copy that already has its name stays, and
// the previous file it replaced is deleted.
void AbandonInstall();
