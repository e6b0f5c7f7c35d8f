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

// In every destination directory while its files are copied: the staging directory where each
// copy is written under its own name before it takes its place, and the one where the previous
// file waits, under its own name, until the copy has it. The install set uses neither name.
constexpr const char* kCopyTemporaryName = "MVCOPY.$$$";
constexpr const char* kPreviousAsideName = "MVOLD.$$$";

// 1 once RunInstall has completed: every file is in place and on the disk.
extern uint32_t InstallComplete;

// What the install did with previous files that an interrupted run (or its own failure) left
// aside: given their names back, or deleted because the new copy had already taken them. For
// the launcher to tell once the window is gone.
enum class RecoveredKind { kRestored, kRemoved };
struct RecoveredFile {
    RecoveredKind kind;
    char path[260];  // the DOS name the file has (restored) or had (removed)
};
constexpr uint32_t kRecoveredNames = 16;
struct RecoveryRecord {
    uint32_t count = 0;  // every one; the first kRecoveredNames are named
    RecoveredFile files[kRecoveredNames];
};
extern RecoveryRecord Recovered;

// Shows the install screen, completes InstallPath with a final "\" (unless it has one), settles
// what an interrupted run left there (ResolveLeftovers), creates the install set's directories
// below it, puts PATH.MV and LANG.MV in place, and copies every file of the common and the
// language's lists. True when all of that succeeded and is on the disk. False at the first
// directory that could not be created, configuration file that could not be written whole, or
// file that could not be copied whole; nothing after it is attempted, and the caller reports it.
bool RunInstall();

// Creates base + each entry of the list, in order. 1 when every directory was created or was
// there already as a directory; 0 at the first that is neither (the rest are not attempted).
uint32_t CreateDirectories(const char* base, NameList list);

// Copies every file that each name or pattern of the list finds on the medium to base + its
// relative name (through CopyFile: the last batch waits for PlaceCopies). A pattern that finds
// nothing, and a match that is a directory, are skipped. 1 when every file found was copied; 0
// at the first that was not (the rest are not attempted).
uint32_t CopyList(const char* base, NameList list);

// Copies the medium's `relative` to the staging directory beside base + `relative`, in transfers
// of kCopyTransferBytes, adding each to InstallDone and redrawing the progress bar, and adds it to
// the batch; a full batch takes its places (PlaceCopies). 0 when the copy cannot be made whole or
// the batch cannot take its places: the batch is given up then (see AbandonInstall).
uint32_t CopyFile(const char* base, const char* relative);

// Writes PATH.MV and LANG.MV for `base` into its staging directory and adds them to the batch.
uint32_t StageConfigFiles(const char* base);

// Puts every copy of the batch in place: the disk is reset, so the copies are on it; each previous
// file steps aside into kPreviousAsideName and the copy takes its name; the disk is reset again,
// so the names are on it; the previous files and the staging directories are deleted. A previous
// file that cannot be replaced (read-only, a directory) or a step that fails stops it: the copies
// placed stay, the others are deleted and their previous files keep their names. 1 on success.
uint32_t PlaceCopies();

// Settles what an earlier run left in base and in every directory of the install set (of every
// language): a previous file aside whose name is free takes it back, one whose name its copy has
// taken is deleted, a copy that never took its place is deleted, and the staging directories go.
// Each previous file restored or deleted is noted in Recovered. 0 when something could not be
// settled (it stays, and the install fails).
uint32_t ResolveLeftovers(const char* base);

// Gives up the batch in progress, if any, as a failure would: the first step of every shutdown,
// so that a run ended in the middle of a copy (a signal, the window closed) leaves no staging
// directory and every previous file whose copy had not taken its place under its name. Copies
// that already have their names stay, and the previous files they replaced are deleted.
void AbandonInstall();
