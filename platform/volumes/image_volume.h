// A disc as a volume, read through libcdio/libiso9660: an ISO 9660 image file, a CUE sheet with
// its BIN, or a disc device. Read-only, a CD-ROM drive with no free space. The directory tree is
// read when the disc is opened (it is small); files are read sector by sector as DOS asks, so no
// image is ever read whole. A sector that cannot be read (past the end of a truncated image, a
// read error) is a device error. Internal to the machine.
#pragma once

#include <memory>
#include <string>

#include "platform/volumes/volume.h"

// Null with `reason` set when `path` cannot be read as a disc.
std::unique_ptr<Volume> ImageVolumeOpen(const std::string& path, std::string* reason);
