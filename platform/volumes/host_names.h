// How DOS names resolve in a host directory: case-insensitive 8.3 names (the all-upper-case
// spelling first, then any other spelling, the first in byte order), host names that are not
// valid 8.3 names invisible, links visible only when they lead to somewhere inside the drive.
// Internal to the host directory volume.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/volumes/dos_names.h"

// A visible entry of a host directory.
struct HostName {
    DosFcbName fcb;
    std::string hostName;
    std::string hostPath;
    struct stat info;
};

// Looks up one DOS name in `hostDir`, a directory of the drive whose canonical root is `root`.
// False when no visible entry has that name.
bool HostLookup(const std::string& root, const std::string& hostDir, const std::string& dosName,
                HostName* entry);

// Every visible entry of a host directory, sorted by entry form; one per DOS name.
std::vector<HostName> HostList(const std::string& root, const std::string& hostDir);

// DOS's read-only attribute stands for a host entry with no write permission at all. Checked
// by the machine itself, so that it holds for root too.
bool HostReadOnly(const struct stat& info);
