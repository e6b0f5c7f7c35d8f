// CUE sheets: any bytes as a sheet's text, parsed, written back for the emulator and parsed
// again, and laid out over three small files made at start-up (every FILE line is made to name
// one of them), whose data sectors are then read.
//
// Checked: a parsed sheet's tracks are numbered 1..99 in rising order, each in a file of the
// sheet, with an INDEX 01 not before its INDEX 00; the written sheet is plain and parses back to
// the same layout; the laid-out tracks follow one another on the disc, and no read runs outside
// the buffer it was given (AddressSanitizer), whatever the sheet says.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/volumes/cue_sheet.h"
#include "platform/volumes/disc_tracks.h"

namespace {

std::string directory;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/morv-fuzz-cue-XXXXXX";
    directory = mkdtemp(pattern);
    std::atexit([] {
        std::error_code code;
        std::filesystem::remove_all(directory, code);
    });
    // Sizes that end inside a sector, hold a few raw sectors, and hold nothing.
    const size_t sizes[] = {2352 * 40 + 100, 2048 * 30, 0};
    for (int i = 0; i < 3; ++i) {
        std::string path = directory + "/f" + std::to_string(i) + ".bin";
        std::FILE* file = std::fopen(path.c_str(), "wb");
        std::string bytes(sizes[i], '\x21');
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    CueLooksLikeSheet(text);
    CueSheet sheet;
    std::string reason;
    if (!CueParse(text, &sheet, &reason)) {
        FUZZ_CHECK(reason.rfind("line ", 0) == 0);
        return 0;
    }
    int last = 0;
    for (const CueTrack& track : sheet.tracks) {
        FUZZ_CHECK(track.number > last && track.number <= 99);
        FUZZ_CHECK(track.file < sheet.files.size());
        FUZZ_CHECK(track.index1 >= 0 && track.index0 <= track.index1);
        last = track.number;
    }

    std::vector<std::string> paths;
    for (size_t i = 0; i < sheet.files.size(); ++i)
        paths.push_back(directory + "/f" + std::to_string(i % 3) + ".bin");
    std::string written;
    if (CueWrite(sheet, paths, &written, &reason)) {
        CueSheet again;
        FUZZ_CHECK(CueParse(written, &again, &reason));
        FUZZ_CHECK(again.plain);
        FUZZ_CHECK(again.tracks.size() == sheet.tracks.size());
        for (size_t i = 0; i < sheet.tracks.size(); ++i) {
            FUZZ_CHECK(again.tracks[i].number == sheet.tracks[i].number);
            FUZZ_CHECK(again.tracks[i].mode == sheet.tracks[i].mode);
            FUZZ_CHECK(again.tracks[i].index0 == sheet.tracks[i].index0);
            FUZZ_CHECK(again.tracks[i].index1 == sheet.tracks[i].index1);
            FUZZ_CHECK(again.tracks[i].pregap == sheet.tracks[i].pregap);
            FUZZ_CHECK(again.tracks[i].postgap == sheet.tracks[i].postgap);
            // A FILE line without tracks is not written: compare names, not indexes.
            FUZZ_CHECK(again.files[again.tracks[i].file].name == paths[sheet.tracks[i].file]);
        }
    }

    for (size_t i = 0; i < sheet.files.size(); ++i) sheet.files[i].name = paths[i];
    std::unique_ptr<DiscTracks> disc = DiscTracks::FromSheet(sheet, directory, &reason);
    if (!disc) return 0;
    const std::vector<DiscTrack>& tracks = disc->tracks();
    for (size_t i = 1; i < tracks.size(); ++i)
        FUZZ_CHECK(tracks[i].lba >= tracks[i - 1].lba + tracks[i - 1].sectors);
    std::vector<uint8_t> buffer(3 * 2048);
    for (const DiscTrack& track : tracks) {
        for (int64_t lsn : {track.lba - 1, track.lba, track.lba + track.sectors - 1}) {
            if (lsn < 0 || lsn > UINT32_MAX - 3) continue;
            std::string failure;
            if (!disc->Read(static_cast<uint32_t>(lsn), buffer.data(), 3, &failure))
                FUZZ_CHECK(!failure.empty());
        }
    }
    return 0;
}
