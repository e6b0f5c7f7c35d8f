/*
 * Holds the 26 drive slots and the current drive number as file-level state. A slot counts as
 * mapped only while it owns a volume. DrivesReset unmaps every slot and makes C (2) current again.
 */
#include "platform/dos/drives.h"

#include <array>

namespace {

std::array<Drive, 26> drives;
uint8_t currentDrive = 2;  // C:

}  // namespace

Drive* DriveAt(uint8_t drive) {
    return drive < drives.size() ? &drives[drive] : nullptr;
}

Drive* MappedDriveAt(uint8_t number) {
    Drive* drive = DriveAt(number);
    return drive && drive->volume ? drive : nullptr;
}

// Returned by reference, so callers select a drive by assigning through it.
uint8_t& CurrentDriveNumber() {
    return currentDrive;
}

void DriveMount(uint8_t number, std::unique_ptr<Volume> volume) {
    // at() throws for numbers above 25. Remounting drops the old volume and puts the current
    // directory back at the root.
    drives.at(number) = Drive{std::move(volume), {}};
}

bool DriveResolve(Drive& drive, const std::vector<std::string>& names, size_t count,
                  VolumeEntry* dir) {
    return drive.volume->Resolve(names, count, dir);
}

std::string DriveHostCurrentDirectory(uint8_t number) {
    Drive* drive = MappedDriveAt(number);
    if (drive == nullptr) return {};
    VolumeEntry dir;
    // Falls back to the root when the current directory no longer resolves.
    if (!DriveResolve(*drive, drive->currentDirectory, drive->currentDirectory.size(), &dir))
        dir = drive->volume->Root();
    return drive->volume->HostPath(dir);
}

void DrivesReset() {
    drives = {};
    currentDrive = 2;
}
