// CUE sheets, the text that lays a CD's tracks out over the files that hold their sectors, read
// as DOSBox reads them: keywords in any case, CRLF or LF, a UTF-8 byte order mark, several FILE
// lines, lines that do not matter for the layout (REM, CATALOG, TITLE, ...) passed over. And
// written back, for the DOS emulator, with the files' resolved host paths. Text only: where the
// files are and what they hold is the disc layout's business. Internal to the disc image volume.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class CueMode {
    kAudio,       // AUDIO: 2352 bytes of samples, never read as data
    kMode1_2048,  // MODE1/2048: the user data alone
    kMode1_2352,  // MODE1/2352: sync, header, 2048 bytes of data at 16, error codes
    kMode2_2336,  // MODE2/2336: subheader, form 1 data at 8
    kMode2_2352,  // MODE2/2352: sync, header, subheader, form 1 data at 24
    kOther,       // CDG, CDI/..., MODE2/2048 and the like: laid out, not read
};

struct CueFile {
    std::string name;  // as the sheet spells it, quotes removed
    std::string type;  // BINARY, MOTOROLA, WAVE, ... upper case
};

struct CueTrack {
    int number = 0;
    size_t file = 0;       // index into CueSheet::files
    std::string modeText;  // as written, upper case: "MODE1/2352"
    CueMode mode = CueMode::kOther;
    uint32_t sectorBytes = 2352;
    int64_t index0 = -1;  // frames (1/75 s) from the start of its file; -1: none
    int64_t index1 = -1;
    uint32_t pregap = 0;  // frames of silence before the track that no file holds
    uint32_t postgap = 0;
};

struct CueSheet {
    std::vector<CueFile> files;
    std::vector<CueTrack> tracks;
    // Written as DOSBox 0.74 reads it too: upper-case keywords, no byte order mark.
    bool plain = true;
};

// The sector size and where a sector's 2048 bytes of data start, for modes that are read.
uint32_t CueSectorBytes(CueMode mode);
uint32_t CueDataOffset(CueMode mode);
bool CueModeIsData(CueMode mode);

// Parses a sheet. False with the reason ("line 4: ...") when a line that matters cannot be
// read. A sheet without tracks parses, with none: the caller says it holds no track.
bool CueParse(std::string_view text, CueSheet* sheet, std::string* reason);

// Whether the start of a file reads as a CUE sheet, whatever its name (.ins, .txt): text, whose
// first line that says something is one of a sheet's keywords, and which names a FILE.
bool CueLooksLikeSheet(std::string_view head);

// The sheet's text with each FILE naming `paths[i]` (absolute), every track and index kept.
// False with the reason when a path cannot be written in a sheet (a double quote, a line break).
bool CueWrite(const CueSheet& sheet, const std::vector<std::string>& paths, std::string* text,
              std::string* reason);
