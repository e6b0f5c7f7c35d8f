/*
 * Parses CUE sheet text into files and tracks, recognises sheet-like text from its first bytes,
 * and writes a sheet back out with new file paths. CueParse splits the text into lines and the
 * lines into words, keeping only what places sectors: FILE, TRACK with its mode and sector size,
 * INDEX 00 and 01, PREGAP and POSTGAP. It stops at the first error, with a reason naming the line.
 * Times are mm:ss:ff at 75 frames a second, held as frame counts, and CueWrite turns them back
 * into that form.
 */
#include "platform/volumes/cue_sheet.h"

#include <cstdio>

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr int64_t kFramesPerSecond = 75;

// The keywords of a sheet; the first word of a sheet's first line that says something is one.
constexpr std::string_view kKeywords[] = {
    "FILE",       "TRACK", "INDEX",     "PREGAP",     "POSTGAP", "REM",  "CATALOG",
    "CDTEXTFILE", "FLAGS", "PERFORMER", "SONGWRITER", "TITLE",   "ISRC",
};

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Newline is left out because lines are split on it first, and '\r' counts as space, so CRLF lines
// parse too.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// The words of a line; a double-quoted word may hold spaces and loses its quotes.
std::vector<std::string> Words(std::string_view line) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && IsSpace(line[at])) ++at;
        if (at == line.size()) break;
        std::string word;
        if (line[at] == '"') {
            // An unclosed quote takes the rest of the line, after which at passes the end and the
            // loop stops. For example, FILE "a b.bin" BINARY yields FILE, a b.bin and BINARY.
            size_t end = line.find('"', at + 1);
            if (end == std::string_view::npos) end = line.size();
            word = std::string(line.substr(at + 1, end - at - 1));
            at = end + 1;
        } else {
            size_t start = at;
            while (at < line.size() && !IsSpace(line[at])) ++at;
            word = std::string(line.substr(start, at - start));
        }
        words.push_back(std::move(word));
    }
    return words;
}

bool ParseNumber(std::string_view text, int64_t most, int64_t* value) {
    // Allowing at most six digits keeps n far inside int64_t. Leading zeros are allowed, so "075"
    // gives 75, while a sign or a space fails.
    if (text.empty() || text.size() > 6) return false;
    int64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    if (n > most) return false;
    *value = n;
    return true;
}

// mm:ss:ff, frames of 1/75 s.
bool ParseMsf(std::string_view text, int64_t* frames) {
    size_t first = text.find(':');
    size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
    int64_t minutes, seconds, rest;
    // Both colons are required. "01:02:03" gives (1 × 60 + 2) × 75 + 3 = 4653 frames, and a
    // seconds field over 59 or a frames field over 74 fails.
    if (second == std::string_view::npos || !ParseNumber(text.substr(0, first), 9999, &minutes) ||
        !ParseNumber(text.substr(first + 1, second - first - 1), 59, &seconds) ||
        !ParseNumber(text.substr(second + 1), kFramesPerSecond - 1, &rest))
        return false;
    *frames = (minutes * 60 + seconds) * kFramesPerSecond + rest;
    return true;
}

bool ParseMode(const std::string& text, CueTrack* track) {
    struct Known {
        const char* name;
        CueMode mode;
    } const known[] = {
        {"AUDIO", CueMode::kAudio},           {"MODE1/2048", CueMode::kMode1_2048},
        {"MODE1/2352", CueMode::kMode1_2352}, {"MODE2/2336", CueMode::kMode2_2336},
        {"MODE2/2352", CueMode::kMode2_2352},
    };
    // The mode text, upper-cased by the caller, is kept whatever it is, so CueWrite can echo it
    // back.
    track->modeText = text;
    for (const Known& k : known) {
        if (text == k.name) {
            track->mode = k.mode;
            track->sectorBytes = CueSectorBytes(k.mode);
            return true;
        }
    }
    track->mode = CueMode::kOther;
    if (text == "CDG") {
        track->sectorBytes = 2448;
        return true;
    }
    // Any other NAME/SIZE with SIZE from 2048 to 4096 is accepted as kOther with that sector size,
    // so "MODE1/2448" gives 2448 while "MODE1/512" fails.
    size_t slash = text.find('/');
    int64_t bytes;
    if (slash == std::string::npos || !ParseNumber(text.substr(slash + 1), 4096, &bytes) ||
        bytes < 2048)
        return false;
    track->sectorBytes = static_cast<uint32_t>(bytes);
    return true;
}

std::string Msf(int64_t frames) {
    char text[32];
    // This is the inverse of ParseMsf: 4653 frames gives "01:02:03", and minutes above 99 print
    // with more digits.
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld",
                  static_cast<long long>(frames / kFramesPerSecond / 60),
                  static_cast<long long>(frames / kFramesPerSecond % 60),
                  static_cast<long long>(frames % kFramesPerSecond));
    return text;
}

}  // namespace

// kAudio, kMode1_2352, kMode2_2352 and kOther all map to 2352 here; ParseMode sets the real size
// for kOther itself.
uint32_t CueSectorBytes(CueMode mode) {
    switch (mode) {
        case CueMode::kMode1_2048:
            return 2048;
        case CueMode::kMode2_2336:
            return 2336;
        default:
            return 2352;
    }
}

// Returns how many bytes of each stored sector come before the user data; 2048-byte MODE1 sectors,
// audio and other modes start at 0.
uint32_t CueDataOffset(CueMode mode) {
    switch (mode) {
        case CueMode::kMode1_2352:
            return 16;
        case CueMode::kMode2_2336:
            return 8;
        case CueMode::kMode2_2352:
            return 24;
        default:
            return 0;
    }
}

bool CueModeIsData(CueMode mode) {
    return mode != CueMode::kAudio && mode != CueMode::kOther;
}

bool CueParse(std::string_view text, CueSheet* sheet, std::string* reason) {
    *sheet = CueSheet{};
    // A leading byte order mark is dropped and clears plain, just as a keyword not written in
    // upper case does below.
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        text.remove_prefix(kByteOrderMark.size());
        sheet->plain = false;
    }
    int lineNumber = 0;
    // Prefixes the reason with the current line number and returns false, so each error path is a
    // single return.
    auto fail = [&](const std::string& why) {
        *reason = "line " + std::to_string(lineNumber) + ": " + why;
        return false;
    };
    // A track is whole once the next TRACK or FILE line, or the end, comes.
    auto trackComplete = [&]() {
        if (sheet->tracks.empty()) return true;
        const CueTrack& track = sheet->tracks.back();
        if (track.index1 < 0)
            return fail("TRACK " + std::to_string(track.number) + " has no INDEX 01");
        return true;
    };
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        // A last line without a newline is still read; at then passes the size and the loop ends.
        at = end + 1;
        ++lineNumber;
        std::vector<std::string> words = Words(line);
        if (words.empty()) continue;
        std::string keyword = Upper(words[0]);
        if (keyword != words[0]) sheet->plain = false;
        if (keyword == "FILE") {
            // A track whose gap (INDEX 00) ends the file before and whose INDEX 01 is in the next,
            // as some rippers write audio: its gap counts with the track before it, which puts
            // every track where it is on the disc all the same.
            bool carried = !sheet->tracks.empty() && sheet->tracks.back().index1 < 0 &&
                           sheet->tracks.back().index0 >= 0;
            // A carried track skips the completeness check. Its INDEX 00 is then dropped and it
            // moves to the new file, so its INDEX 01 there passes the file check under INDEX.
            if (!carried && !trackComplete()) return false;
            if (words.size() < 3) return fail("FILE needs a name and a type");
            CueFile file;
            // An unquoted name with spaces runs up to the type, the last word.
            for (size_t i = 1; i + 1 < words.size(); ++i)
                file.name += (i > 1 ? " " : "") + words[i];
            // FILE a b.bin BINARY without quotes gives the name "a b.bin". The type is upper-cased
            // and must be letters and digits only.
            file.type = Upper(words.back());
            if (file.name.empty()) return fail("FILE names no file");
            bool word = !file.type.empty();
            for (char c : file.type)
                word = word && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
            if (!word) return fail("FILE has a type that is no word: " + words.back());
            // A disc has at most 99 tracks, each in at most one file.
            if (sheet->files.size() == 99) return fail("more FILE lines than a CD has tracks");
            sheet->files.push_back(std::move(file));
            if (carried) {
                sheet->tracks.back().index0 = -1;
                sheet->tracks.back().file = sheet->files.size() - 1;
            }
        } else if (keyword == "TRACK") {
            if (!trackComplete()) return false;
            if (sheet->files.empty()) return fail("TRACK comes before any FILE");
            CueTrack track;
            int64_t number;
            if (words.size() < 3 || !ParseNumber(words[1], 99, &number) || number < 1)
                return fail("TRACK needs a number from 1 to 99 and a mode");
            // Track numbers must rise strictly but may skip, so TRACK 01 then TRACK 03 parses,
            // while TRACK 02 after TRACK 03 fails. Each track belongs to the latest FILE.
            if (!sheet->tracks.empty() && number <= sheet->tracks.back().number)
                return fail("TRACK " + words[1] + " does not follow TRACK " +
                            std::to_string(sheet->tracks.back().number));
            track.number = static_cast<int>(number);
            track.file = sheet->files.size() - 1;
            if (!ParseMode(Upper(words[2]), &track))
                return fail("TRACK " + words[1] + " has a mode unknown here: " + words[2]);
            sheet->tracks.push_back(std::move(track));
        } else if (keyword == "INDEX") {
            if (sheet->tracks.empty()) return fail("INDEX comes before any TRACK");
            CueTrack& track = sheet->tracks.back();
            // An INDEX after a new FILE line is accepted for the track only when that FILE carried
            // it.
            if (track.file != sheet->files.size() - 1)
                return fail("INDEX of TRACK " + std::to_string(track.number) +
                            " follows another FILE");
            int64_t number, frames;
            if (words.size() < 3 || !ParseNumber(words[1], 99, &number) ||
                !ParseMsf(words[2], &frames))
                return fail("INDEX needs a number and a time mm:ss:ff");
            // INDEX numbers 2 to 99 are checked for form and then dropped. INDEX 01 may not fall
            // before INDEX 00, and a second INDEX 01 replaces the first.
            if (number == 0) {
                if (track.index1 >= 0) return fail("INDEX 00 comes after INDEX 01");
                track.index0 = frames;
            } else if (number == 1) {
                if (track.index0 > frames) return fail("INDEX 01 comes before INDEX 00");
                track.index1 = frames;
            }
            // Later indexes mark places inside the track; the layout does not need them.
        } else if (keyword == "PREGAP" || keyword == "POSTGAP") {
            if (sheet->tracks.empty()) return fail(keyword + " comes before any TRACK");
            // A later PREGAP or POSTGAP for the same track replaces the earlier one.
            int64_t frames;
            if (words.size() < 2 || !ParseMsf(words[1], &frames))
                return fail(keyword + " needs a time mm:ss:ff");
            (keyword == "PREGAP" ? sheet->tracks.back().pregap : sheet->tracks.back().postgap) =
                static_cast<uint32_t>(frames);
        }
        // REM, CATALOG, TITLE, PERFORMER, FLAGS, ISRC and the rest say nothing about where
        // sectors are.
    }
    // An incomplete last track is then reported at the line after the final one.
    ++lineNumber;
    return trackComplete();
}

bool CueLooksLikeSheet(std::string_view head) {
    // Text holding a NUL byte is taken as binary and is not a sheet.
    if (head.find('\0') != std::string_view::npos) return false;
    if (head.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        head.remove_prefix(kByteOrderMark.size());
    bool first = true;
    size_t at = 0;
    while (at < head.size()) {
        size_t end = head.find('\n', at);
        if (end == std::string_view::npos) end = head.size();
        std::vector<std::string> words = Words(head.substr(at, end - at));
        at = end + 1;
        if (words.empty()) continue;
        std::string keyword = Upper(words[0]);
        // Only the first line that has words must begin with a known keyword, in any case. The
        // answer is yes at the first FILE line and no if the head ends without one, so REM x
        // followed by FILE a.bin BINARY is a sheet, while a first word hello is not.
        if (first) {
            bool known = false;
            for (std::string_view k : kKeywords) known = known || keyword == k;
            if (!known) return false;
            first = false;
        }
        if (keyword == "FILE") return true;
    }
    return false;
}

bool CueWrite(const CueSheet& sheet, const std::vector<std::string>& paths, std::string* text,
              std::string* reason) {
    std::string out;
    // SIZE_MAX matches no file index, so the first track always opens with a FILE line, and later
    // tracks add one only when the file changes. A file with no track is never written.
    size_t file = SIZE_MAX;
    for (const CueTrack& track : sheet.tracks) {
        if (track.file != file) {
            file = track.file;
            // Paths are indexed like sheet.files, and a file index past the end of paths gets an
            // empty path.
            const std::string& path = file < paths.size() ? paths[file] : std::string();
            for (char c : path) {
                // Quotes and bytes below 20h are rejected, and text is left untouched when that
                // happens.
                if (c == '"' || static_cast<unsigned char>(c) < 0x20) {
                    *reason = path +
                              " holds a double quote or a control character, which a CUE "
                              "sheet cannot carry";
                    return false;
                }
            }
            out += "FILE \"" + path + "\" " + sheet.files[file].type + "\n";
        }
        char number[8];
        // Track numbers print with at least two digits, so 3 becomes 03.
        std::snprintf(number, sizeof number, "%02d", track.number);
        out += std::string("  TRACK ") + number + " " + track.modeText + "\n";
        // PREGAP and POSTGAP are written only when non-zero, and INDEX 00 only when it is not
        // negative.
        if (track.pregap) out += "    PREGAP " + Msf(track.pregap) + "\n";
        if (track.index0 >= 0) out += "    INDEX 00 " + Msf(track.index0) + "\n";
        out += "    INDEX 01 " + Msf(track.index1) + "\n";
        if (track.postgap) out += "    POSTGAP " + Msf(track.postgap) + "\n";
    }
    *text = out;
    return true;
}
