// The host side of DOS drives: which host directory each drive letter stands for, how a DOS
// path becomes a host path, and what a host directory looks like as a DOS directory.
// Internal to the machine; programs use dos.h.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/dos_names.h"

struct DosDrive {
    bool mapped = false;
    std::string root;  // canonical host path, no trailing "/"
    DriveKind kind = DriveKind::kFixed;
    uint64_t freeCapKiB = 0;
    std::vector<std::string> currentDirectory;  // DOS names below the root
};

DosDrive* DosDriveAt(uint8_t drive);  // 0 = A; null when out of range
uint8_t& DosCurrentDriveNumber();

// A DOS path taken apart: the drive and the names from its root, "." and ".." applied.
struct DosPath {
    uint8_t drive = 0;
    std::vector<std::string> names;  // upper case; the last may be a pattern
};

enum class LastName { kName, kPattern, kOptional };

// Parses `text` against the current drive and its current directory. `last` says what the final
// element may be: a name, a pattern, or nothing at all (a path to a directory, "C:\" or "A:").
DosError DosParsePath(const char* text, LastName last, DosPath* path);

// A visible entry of a host directory.
struct DosHostEntry {
    DosFcbName fcb;
    std::string hostName;
    std::string hostPath;
    struct stat info;
};

// Resolves the directory made of the first `count` names of `path` to its host path.
DosError DosResolveDirectory(const DosPath& path, size_t count, std::string* hostDir);

// Looks up one DOS name in a host directory: the all-upper-case spelling first, then any
// other spelling, the first in byte order. False when no visible entry has that name.
bool DosLookup(const DosDrive& drive, const std::string& hostDir, const std::string& dosName,
               DosHostEntry* entry);

// Every visible entry of a host directory, sorted by entry form; one per DOS name.
std::vector<DosHostEntry> DosListDirectory(const DosDrive& drive, const std::string& hostDir);

// DOS's read-only attribute stands for a host entry with no write permission at all. Checked
// by the machine itself, so that it holds for root too.
bool DosHostReadOnly(const struct stat& info);

// Free space as function 36h reports it (sectorsPerCluster, freeClusters, bytesPerSector).
DosFreeSpace DosEncodeSpace(uint64_t bytes);

void DosPathsReset();
