/*
 * Reads an ISO 9660 directory extent into entries with DOS names. ImageDirectoryEntries walks the
 * records sector by sector and passes over associated files and every part of a multi-extent file.
 * It drops names that are not valid 8.3 names, then sorts by DOS name and keeps one entry per
 * name.
 */
#include "platform/volumes/image_names.h"

#include <cdio/iso9660.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kSector = ISO_BLOCKSIZE;
// The fixed part of a directory record, up to the name's length byte.
constexpr size_t kFixedPart = 33;

uint32_t LittleEndian32(const uint8_t* bytes) {
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
           uint32_t{bytes[3]} << 24;
}

time_t Recorded(const iso9660_dir_t& record) {
    struct tm when {};
    if (!iso9660_get_dtime(&record.recording_time, false, &when)) return 0;
    return timegm(&when);
}

}  // namespace

// The version after ';' is dropped, e.g. "README.TXT;1" is parsed as "README.TXT".
bool ImageEntryName(std::string_view recorded, DosFcbName* fcb) {
    std::string_view name = recorded.substr(0, recorded.find(';'));
    // A name without an extension is recorded with its separator ("NOEXT.").
    return DosParseName(name, fcb, true);
}

std::vector<ImageRecord> ImageDirectoryEntries(const uint8_t* extent, size_t bytes) {
    std::vector<ImageRecord> entries;
    std::string multiExtent;  // the name whose later parts are passed over
    for (size_t sector = 0; sector + kSector <= bytes; sector += kSector) {
        // The fixed part of a record must fit before the sector ends.
        for (size_t at = sector; at + kFixedPart <= sector + kSector;) {
            const uint8_t* bytesAt = extent + at;
            size_t length = bytesAt[0];
            // A record never crosses a sector; a length of 0 pads the rest of it.
            if (length < kFixedPart || at + length > sector + kSector) break;
            at += length;
            const auto* record = reinterpret_cast<const iso9660_dir_t*>(bytesAt);
            // The name's length byte is the last byte of the fixed part.
            size_t nameLength = bytesAt[kFixedPart - 1];
            if (kFixedPart + nameLength > length) continue;
            std::string name(reinterpret_cast<const char*>(bytesAt + kFixedPart), nameLength);
            bool lastPart = name == multiExtent;
            multiExtent.clear();
            if (record->file_flags & ISO_MULTIEXTENT) multiExtent = name;
            if (lastPart || !multiExtent.empty() || (record->file_flags & ISO_ASSOCIATED)) continue;
            ImageRecord entry;
            if (!ImageEntryName(name, &entry.fcb)) continue;  // also "." and ".." (0 and 1)
            entry.recorded = std::move(name);
            entry.directory = (record->file_flags & ISO_DIRECTORY) != 0;
            // Extent and size are taken from the little-endian halves of their both-endian fields.
            entry.lsn = LittleEndian32(bytesAt + 2);
            entry.size = LittleEndian32(bytesAt + 10);
            // Gives 0 when the date cannot be read; timegm reads the broken-down time as UTC.
            entry.modified = Recorded(*record);
            entries.push_back(std::move(entry));
        }
    }
    // unique keeps the first of each run, i.e. the byte-wise smallest recorded spelling: of
    // "A.TXT;1" and "A.TXT;2", "A.TXT;1" stays.
    std::sort(entries.begin(), entries.end(), [](const ImageRecord& a, const ImageRecord& b) {
        return a.fcb != b.fcb ? a.fcb < b.fcb : a.recorded < b.recorded;
    });
    entries.erase(
        std::unique(entries.begin(), entries.end(),
                    [](const ImageRecord& a, const ImageRecord& b) { return a.fcb == b.fcb; }),
        entries.end());
    return entries;
}
