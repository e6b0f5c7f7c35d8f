/*
 * Reads the control files of CloneCD and Nero into a CueSheet whose one BINARY file is the image.
 * CloneCdSheet splits the text into trimmed lines, gathers key=value pairs under each [TRACK n]
 * section, then builds the tracks in number order. NeroSheet walks the chunks found from the
 * footer, and the first chunk that yields tracks supplies all of them through AddNeroTrack.
 * AddNeroTrack turns byte offsets into frame addresses counted on from the previous track. Alcohol
 * descriptors are only recognised.
 */
#include "platform/volumes/image_formats.h"

#include <cstdlib>
#include <map>

namespace {

// Trims spaces, tabs and CR from both ends, so CRLF files read like LF ones; an all-blank line
// gives "".
std::string Trimmed(std::string_view text) {
    size_t start = text.find_first_not_of(" \t\r");
    size_t end = text.find_last_not_of(" \t\r");
    return start == std::string_view::npos ? std::string()
                                           : std::string(text.substr(start, end - start + 1));
}

// Only ASCII letters change.
std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Empty text fails, so a key missing from the map, whose default value is "", counts as absent. At
// most 9 characters keeps strtol inside a 32-bit long. Trailing characters such as "12a", and
// negative values, are rejected.
bool Number(const std::string& text, long most, long* value) {
    if (text.empty() || text.size() > 9) return false;
    char* end = nullptr;
    long n = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || n < 0 || n > most) return false;
    *value = n;
    return true;
}

}  // namespace

// Leading blank lines are skipped; the next 9 characters are compared ignoring case, so
// "[clonecd]" matches.
bool CloneCdLooksLike(std::string_view head) {
    size_t start = head.find_first_not_of(" \t\r\n");
    return start != std::string_view::npos &&
           Upper(std::string(head.substr(start, 9))) == "[CLONECD]";
}

bool CloneCdSheet(std::string_view text, const std::string& image, CueSheet* sheet,
                  std::string* reason) {
    // The [TRACK n] sections, by number: MODE and the INDEX lines, in sectors of the .img.
    std::map<long, std::map<std::string, std::string>> tracks;
    // -1 outside a TRACK section, so keys of other sections are ignored.
    long current = -1;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string line = Trimmed(text.substr(at, end - at));
        at = end + 1;
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            std::string section = Upper(line.substr(1, line.size() - 2));
            long number;
            // "[TRACK 3]" gives 3; "[TRACK 0]", "[TRACK 100]" and any other section give -1.
            current = section.rfind("TRACK ", 0) == 0 &&
                              Number(Trimmed(section.substr(6)), 99, &number) && number > 0
                          ? number
                          : -1;
            // Creating the track even with no keys makes it reach the MODE check and fail, rather
            // than vanish.
            if (current > 0) tracks[current];
            continue;
        }
        size_t equals = line.find('=');
        // Key names are compared in upper case. A later duplicate key overwrites an earlier one,
        // and lines without '=' are ignored.
        if (current > 0 && equals != std::string::npos)
            tracks[current][Upper(Trimmed(line.substr(0, equals)))] =
                Trimmed(line.substr(equals + 1));
    }
    *sheet = CueSheet{};
    sheet->files.push_back({image, "BINARY"});
    sheet->plain = true;
    // std::map visits numbers in ascending order, so tracks come out sorted whatever their order
    // in the file; numbers may skip.
    for (auto& [number, keys] : tracks) {
        CueTrack track;
        track.number = static_cast<int>(number);
        long mode, index0 = -1, index1;
        if (!Number(keys["MODE"], 2, &mode)) {
            *reason = "its TRACK " + std::to_string(number) + " has no MODE 0, 1 or 2";
            return false;
        }
        // INDEX 1 may be at most 100 × 60 × 75 = 450000 frames. INDEX 0, when given, may not
        // exceed INDEX 1; when absent, index0 stays -1.
        if (!Number(keys["INDEX 1"], 100 * 60 * 75, &index1) ||
            (!keys["INDEX 0"].empty() && !Number(keys["INDEX 0"], index1, &index0))) {
            *reason = "its TRACK " + std::to_string(number) + " has no INDEX 1 address";
            return false;
        }
        // MODE 0, 1 or 2 picks an entry here; Number's bound of 2 keeps the index in range. All
        // three are raw 2352-byte sectors.
        const CueMode modes[] = {CueMode::kAudio, CueMode::kMode1_2352, CueMode::kMode2_2352};
        const char* texts[] = {"AUDIO", "MODE1/2352", "MODE2/2352"};
        track.mode = modes[mode];
        track.modeText = texts[mode];
        track.sectorBytes = 2352;
        track.index0 = index0;
        track.index1 = index1;
        sheet->tracks.push_back(track);
    }
    if (sheet->tracks.empty()) {
        *reason = "the CloneCD control file holds no track";
        return false;
    }
    return true;
}

namespace {

// Reads `width` bytes most significant first, e.g. 00 00 01 02 gives 258; the caller must keep at
// + width within `bytes`.
uint64_t BigEndian(std::string_view bytes, size_t at, size_t width) {
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

// A Nero track mode: the sheet's mode for it, false for one not known here.
bool NeroMode(uint64_t code, CueMode* mode, const char** text) {
    switch (code) {
        case 0x00:
            *mode = CueMode::kMode1_2048;
            *text = "MODE1/2048";
            return true;
        case 0x03:
            *mode = CueMode::kMode2_2336;
            *text = "MODE2/2336";
            return true;
        case 0x05:
            *mode = CueMode::kMode1_2352;
            *text = "MODE1/2352";
            return true;
        case 0x06:
            *mode = CueMode::kMode2_2352;
            *text = "MODE2/2352";
            return true;
        case 0x07:
            *mode = CueMode::kAudio;
            *text = "AUDIO";
            return true;
        default:
            return false;
    }
}

// One track placed in the image: its gap from byte `index0`, its data from `index1`. A sheet
// counts a track's place in frames from the one before it in the same file, each in its own
// sector size; `last` is where the track before starts its data, in bytes.
bool AddNeroTrack(uint64_t code, uint64_t index0, uint64_t index1, uint64_t* last, CueSheet* sheet,
                  std::string* reason) {
    // Tracks are numbered 1, 2, … in the order they are added.
    CueTrack track;
    track.number = static_cast<int>(sheet->tracks.size()) + 1;
    const char* text = nullptr;
    if (!NeroMode(code, &track.mode, &text)) {
        *reason = "its track " + std::to_string(track.number) + " has a mode not read here (" +
                  std::to_string(code) + ")";
        return false;
    }
    track.modeText = text;
    track.sectorBytes = CueSectorBytes(track.mode);
    // The gap of a track is counted in the previous track's sector size; a first track uses its
    // own.
    uint64_t before = sheet->tracks.empty() ? track.sectorBytes : sheet->tracks.back().sectorBytes;
    uint64_t from = sheet->tracks.empty() ? 0 : *last;
    int64_t base = sheet->tracks.empty() ? 0 : sheet->tracks.back().index1;
    // The gap must start at or after the previous data, on a whole sector of that track's size,
    // and the data must follow the gap by whole sectors of its own size.
    if (index0 > index1 || index0 < from || (index0 - from) % before != 0 ||
        (index1 - index0) % track.sectorBytes != 0 || index1 > (uint64_t{1} << 40)) {
        *reason = "its track " + std::to_string(track.number) + " does not start on a sector";
        return false;
    }
    // Example: track 1 is audio with index0 0 and index1 352800, giving index1 150. Track 2 is
    // MODE1/2048 with index0 2704800 and index1 3012000. Then start = 150 + 2352000 / 2352 = 1150,
    // and index1 = 1150 + 307200 / 2048 = 1300.
    int64_t start = base + static_cast<int64_t>((index0 - from) / before);
    track.index1 = start + static_cast<int64_t>((index1 - index0) / track.sectorBytes);
    // With no gap, index0 keeps its default.
    if (index0 < index1) track.index0 = start;
    *last = index1;
    sheet->tracks.push_back(track);
    return true;
}

}  // namespace

// "NER5" is followed by an 8-byte offset at byte 4. Otherwise "NERO" at byte 4 is followed by a
// 4-byte offset at byte 8, and the first four bytes are not looked at.
bool NeroLooksLike(std::string_view tail, uint64_t* chunks) {
    if (tail.size() < 12) return false;
    if (tail.substr(0, 4) == "NER5") {
        *chunks = BigEndian(tail, 4, 8);
        return true;
    }
    if (tail.substr(4, 4) == "NERO") {
        *chunks = BigEndian(tail, 8, 4);
        return true;
    }
    return false;
}

bool NeroSheet(std::string_view chunks, const std::string& image, CueSheet* sheet,
               std::string* reason) {
    *sheet = CueSheet{};
    sheet->files.push_back({image, "BINARY"});
    size_t at = 0;
    uint64_t last = 0;
    // Each chunk is a 4-byte id, a 4-byte big-endian size and a body. The walk stops at END!, at a
    // size running past the data (tested without overflow), or once a chunk has given tracks.
    while (at + 8 <= chunks.size() && sheet->tracks.empty()) {
        std::string_view id = chunks.substr(at, 4);
        uint64_t size = BigEndian(chunks, at + 4, 4);
        if (id == "END!" || size > chunks.size() - at - 8) break;
        std::string_view body = chunks.substr(at + 8, static_cast<size_t>(size));
        at += 8 + static_cast<size_t>(size);
        if (id == "ETNF" || id == "ETN2") {
            // Track at once: offset, length, mode, start address, one entry a track.
            size_t width = id == "ETNF" ? 4 : 8;
            size_t entry = 2 * width + 12;
            // At most 99 tracks; a partial entry at the end is ignored.
            for (size_t e = 0; e + entry <= body.size() && sheet->tracks.size() < 99; e += entry) {
                uint64_t offset = BigEndian(body, e, width);
                if (!AddNeroTrack(BigEndian(body, e + 2 * width, 4), offset, offset, &last, sheet,
                                  reason))
                    return false;
            }
        } else if (id == "DAOI" || id == "DAOX") {
            // Disc at once: a 22-byte header, then per track an ISRC (12 bytes), the sector size
            // (2), the mode (1), 3 bytes, and the offsets of its gap, its data and its end.
            size_t width = id == "DAOI" ? 4 : 8;
            // Entries are 30 bytes for DAOI and 42 for DAOX. The mode byte is at 14, after the
            // ISRC and sector size; the gap and data offsets start at 18, and the end offset is
            // not read.
            size_t entry = 18 + 3 * width;
            for (size_t e = 22; e + entry <= body.size() && sheet->tracks.size() < 99; e += entry)
                if (!AddNeroTrack(BigEndian(body, e + 14, 1), BigEndian(body, e + 18, width),
                                  BigEndian(body, e + 18 + width, width), &last, sheet, reason))
                    return false;
        }
    }
    if (sheet->tracks.empty()) {
        *reason = "its footer leads to no track list";
        return false;
    }
    return true;
}

// A head shorter than 16 bytes gives a shorter substring and so does not match.
bool AlcoholLooksLike(std::string_view head) {
    return head.substr(0, 16) == "MEDIA DESCRIPTOR";
}
