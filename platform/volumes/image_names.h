// The directories of an ISO 9660 disc as DOS sees them through the CD-ROM extensions: the
// primary volume's names without their ";1" version, any case, only valid 8.3 names; Joliet and
// Rock Ridge names are not used. Internal to the disc image volume.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/volumes/dos_names.h"

// One visible entry of a directory.
struct ImageRecord {
    DosFcbName fcb;
    std::string recorded;  // the name as the disc records it, version and all
    bool directory = false;
    uint32_t lsn = 0;   // first sector of its extent
    uint32_t size = 0;  // bytes
    time_t modified = 0;
};

// The DOS name of a recorded primary name ("SETUP.EXE;1", "readme.txt;1", "DATA", "NOEXT.;1").
// False for a name DOS cannot see.
bool ImageEntryName(std::string_view recorded, DosFcbName* fcb);

// The visible entries of one directory from its extent (`bytes` long, in 2048-byte sectors):
// sorted by entry form, one per DOS name, without "." and "..", associated files and files
// recorded in more than one extent. Records that do not fit where they stand are passed over.
std::vector<ImageRecord> ImageDirectoryEntries(const uint8_t* extent, size_t bytes);
