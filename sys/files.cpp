/*
 * Wraps the DOS file and search calls in 32-bit handles, counts and flags, with 0 standing for any
 * failure. Long reads and writes go in pieces a DOS call can carry. Each listing keeps its search
 * state in its own transfer area, made current before every find call, so listings can be
 * interleaved.
 */
#include "sys/files.h"

#include <algorithm>

namespace {

// DOS moves at most FFFFh bytes a call; longer transfers go in pieces and stop at a short one.
constexpr uint32_t kLargestTransfer = 0x8000;

}  // namespace

uint32_t FileOpenRead(const char* name) {
    uint16_t handle = 0;
    return DosOpenFile(name, kDosOpenRead, &handle) == kDosOk ? handle : 0;
}

uint32_t FileCreate(const char* name) {
    uint16_t handle = 0;
    return DosCreateFile(name, 0, &handle) == kDosOk ? handle : 0;
}

uint32_t FileSave(const char* name, const void* buffer, uint32_t length) {
    uint32_t handle = FileCreate(name);
    if (handle == 0) return 0;
    // A zero length skips the write, leaving an empty file and returning 0, the same as a failed
    // create.
    uint32_t written = length == 0 ? 0 : FileWrite(handle, buffer, length);
    FileClose(handle);
    return written;
}

uint32_t FileSize(uint32_t handle) {
    uint32_t size = 0, start = 0;
    auto h = static_cast<uint16_t>(handle);
    // Seeking to the end yields the size, and the second seek rewinds, so the position is left at
    // the start. Either failure returns 0, like an empty file.
    if (DosSeekFile(h, kDosSeekEnd, 0, &size) != kDosOk) return 0;
    if (DosSeekFile(h, kDosSeekStart, 0, &start) != kDosOk) return 0;
    return size;
}

uint32_t FileRead(uint32_t handle, void* buffer, uint32_t count) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    uint32_t total = 0;
    // For example, 70000 bytes go as 32768, 32768 and 4464. A short piece means end of file and
    // ends the loop, while a failed call returns 0 even after earlier pieces were read.
    while (total < count) {
        auto piece = static_cast<uint16_t>(std::min(count - total, kLargestTransfer));
        uint16_t done = 0;
        if (DosReadFile(static_cast<uint16_t>(handle), bytes + total, piece, &done) != kDosOk)
            return 0;
        total += done;
        if (done < piece) break;
    }
    return total;
}

uint32_t FileWrite(uint32_t handle, const void* buffer, uint32_t count) {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    uint32_t total = 0;
    while (total < count) {
        auto piece = static_cast<uint16_t>(std::min(count - total, kLargestTransfer));
        uint16_t done = 0;
        if (DosWriteFile(static_cast<uint16_t>(handle), bytes + total, piece, &done) != kDosOk)
            return 0;
        total += done;
        if (done < piece) break;
    }
    return total;
}

uint32_t FileClose(uint32_t handle) {
    return DosCloseFile(static_cast<uint16_t>(handle)) == kDosOk ? 1 : 0;
}

uint32_t ListingOpen(DirListing* listing, const char* pattern, uint8_t attributes) {
    DosSetDta(&listing->dta);
    return DosFindFirst(pattern, attributes) == kDosOk ? 1 : 0;
}

uint32_t ListingNext(DirListing* listing) {
    // Find-next continues from the current transfer area, so this listing's is made current again.
    DosSetDta(&listing->dta);
    return DosFindNext() == kDosOk ? 1 : 0;
}

const char* ListingName(const DirListing* listing) {
    return listing->dta.name;
}

void ListingClose(DirListing*) {
    // DOS keeps no state for a search beyond the transfer area.
    DosSetDta(nullptr);
}
