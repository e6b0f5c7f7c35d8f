// A disc as a volume: an ISO 9660 image file, a CUE sheet (whatever its name) with its BIN
// files, a raw image of 2352-byte sectors, or a disc device read through libcdio. The ISO 9660
// structures are libiso9660's. Read-only, a CD-ROM drive with no free space. The directory tree is
// read when the disc is opened (it is small); files are read sector by sector as DOS asks, so no
// image is ever read whole. A sector that cannot be read (past the end of a truncated image, a
// read error) is a device error. Internal to the machine.
#pragma once

#include <memory>
#include <string>

#include "platform/volumes/volume.h"

// Null with `reason` set when `path` cannot be read as a disc. `emulatorSheet`, when given, gets
// the text of a CUE sheet the DOS emulator is to mount instead of `path` (absolute paths, every
// track), or is left empty when the emulator reads `path` as it is.
std::unique_ptr<Volume> ImageVolumeOpen(const std::string& path, std::string* reason,
                                        std::string* emulatorSheet = nullptr);
