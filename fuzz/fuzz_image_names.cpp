// The names of a disc's directories as DOS sees them: any bytes as one directory's extent (cut
// to whole 2048-byte sectors, at least one), read as the disc image volume reads it.
//
// Checked: no record is read outside the extent; every entry found has a name that is a valid
// 8.3 name and reads back to itself, comes from its recorded name by the same rule as a single
// name does, and the entries are sorted with one per DOS name.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/volumes/image_names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t kSector = 2048;
    // A copy of exactly the sectors given, so that any read past them is caught.
    size_t bytes = std::max<size_t>(kSector, size / kSector * kSector);
    std::vector<uint8_t> extent(bytes);
    std::memcpy(extent.data(), data, std::min(size, bytes));
    std::vector<ImageRecord> entries = ImageDirectoryEntries(extent.data(), extent.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const ImageRecord& entry = entries[i];
        DosFcbName again;
        FUZZ_CHECK(DosParseName(DosFcbToString(entry.fcb), &again) && again == entry.fcb);
        FUZZ_CHECK(ImageEntryName(entry.recorded, &again) && again == entry.fcb);
        if (i > 0) FUZZ_CHECK(entries[i - 1].fcb < entry.fcb);
    }
    // The input as one recorded name.
    std::string recorded(reinterpret_cast<const char*>(data), size);
    DosFcbName fcb;
    if (ImageEntryName(recorded, &fcb)) {
        std::string name = recorded.substr(0, recorded.find(';'));
        if (!name.empty() && name.back() == '.') name.pop_back();
        FUZZ_CHECK(DosFcbToString(fcb).size() == name.size());
    }
    return 0;
}
