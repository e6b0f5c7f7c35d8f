// The drive letters: which volume each one stands for, the current drive and each drive's
// current directory. Internal to the machine; programs use dos.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/volumes/volume.h"

struct Drive {
    std::unique_ptr<Volume> volume;             // null: the letter is not mapped
    std::vector<std::string> currentDirectory;  // DOS names below the root
};

Drive* DriveAt(uint8_t drive);  // 0 = A; null when out of range
// The drive at `number` if a volume is mapped there, else null.
Drive* MappedDriveAt(uint8_t number);
uint8_t& CurrentDriveNumber();
void DriveMount(uint8_t number, std::unique_ptr<Volume> volume);

// Looks up the directory made of the first `count` names below the drive's root.
bool DriveResolve(Drive& drive, const std::vector<std::string>& names, size_t count,
                  VolumeEntry* dir);

// The host directory behind a drive's current directory (its root when the current directory
// has gone); empty when the drive is not mapped or has no host directory.
std::string DriveHostCurrentDirectory(uint8_t number);

void DrivesReset();
