// The record behind DosMadeEntries: the DOS services note each change they make on a drive.
// Internal to the machine; programs and the launcher use dos.h.
#pragma once

#include "platform/dos/dos_paths.h"

// `named` was just created (a file) or made (a directory).
void DosRecordMade(const DosNamedEntry& named, bool directory);
// The file `from` now goes by the name `to`.
void DosRecordRenamed(const DosNamedEntry& from, const DosNamedEntry& to);
// The file `named` is gone.
void DosRecordDeleted(const DosNamedEntry& named);
// The directory `named` is gone.
void DosRecordRemovedDirectory(const DosNamedEntry& named);
void DosRecordReset();
