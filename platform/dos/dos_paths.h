// DOS paths: how a path names a drive and the names below its root, and how those names are
// looked up on the drive's volume. Internal to the machine; programs use dos.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos/dos_error.h"
#include "platform/dos/drives.h"

// A DOS path taken apart: the drive and the names from its root, "." and ".." applied.
struct DosPath {
    uint8_t drive = 0;
    std::vector<std::string> names;  // upper case; the last may be a pattern
};

enum class LastName { kName, kPattern, kOptional };

// Parses `text` against the current drive and its current directory. `last` says what the final
// element may be: a name, a pattern, or nothing at all (a path to a directory, "C:\" or "A:").
DosError DosParsePath(const char* text, LastName last, DosPath* path);

// Looks up the directory made of the first `count` names of `path`.
DosError DosResolveDirectory(const DosPath& path, size_t count, VolumeEntry* dir);

// A DOS path resolved up to its last name: the drive, the directory the name lies in, and the
// name itself, which may or may not exist there.
struct DosNamedEntry {
    DosPath path;
    Drive* drive = nullptr;
    VolumeEntry dir;

    const std::string& name() const { return path.names.back(); }
    bool Lookup(VolumeEntry* entry) const { return drive->volume->Lookup(dir, name(), entry); }
};

DosError DosResolveParent(const char* text, DosNamedEntry* named);
