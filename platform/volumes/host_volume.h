// A host directory as a volume: read-write, its free space the host file system's. A DOS name
// resolves to the host entry that spells it in any case (host_names.h); links that lead out of
// the directory are invisible. Internal to the machine.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/volumes/volume.h"

// Null when `dir` is not a directory. A fixed drive reports at most `freeCapKiB` KiB free
// when that is not 0; a CD-ROM drive reports none.
std::unique_ptr<Volume> HostVolumeOpen(const std::string& dir, bool fixed, uint64_t freeCapKiB);
