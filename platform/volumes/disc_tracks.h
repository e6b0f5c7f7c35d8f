// A CD's tracks laid out over the host files that hold their sectors, as a CUE sheet (or what
// stands for one: a raw image, a CloneCD or Nero image) describes them, and the data sectors
// read from there with pread: 2048 bytes a sector whatever the layout (MODE1/2048, MODE1/2352,
// MODE2/2336 and /2352 form 1). Addresses count from the first track's INDEX 01 as sector 0,
// as a disc's do; each later track follows its predecessor with its gaps. Internal to the disc
// image volume.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/volumes/cue_sheet.h"

struct DiscTrack {
    int number = 0;
    CueMode mode = CueMode::kOther;
    uint32_t sectorBytes = 2352;
    size_t file = 0;       // index into the disc's files
    uint64_t offset = 0;   // where its INDEX 01 sector starts in that file
    int64_t lba = 0;       // the disc address of its INDEX 01
    uint32_t sectors = 0;  // from INDEX 01 to the next track's start or the file's end
};

// Opens `path` for reading without ever waiting on it (a FIFO, a socket), and keeps it only
// when it is a regular file. -1 with the reason ("a FIFO, not a file") otherwise.
int DiscOpenRegularFile(const std::string& path, std::string* reason);

// Where the file a sheet beside `dir` names as `spelled` is, looked for as DOSBox looks: the
// name as written (an absolute path as it stands), then the same name in any case, then the
// last component of a Windows or Unix path, exactly and in any case. `exact` says whether the
// first way found it with a plain relative or absolute name, which any reader of sheets finds.
// False when none finds it.
bool DiscResolveFile(const std::string& dir, const std::string& spelled, std::string* path,
                     bool* exact);

class DiscTracks {
  public:
    DiscTracks() = default;
    DiscTracks(const DiscTracks&) = delete;
    DiscTracks& operator=(const DiscTracks&) = delete;
    ~DiscTracks();

    // The disc the sheet lays out, its files looked for beside `dir` and opened. Null with the
    // reason when a file is missing, is no regular file, or the sheet holds no track.
    static std::unique_ptr<DiscTracks> FromSheet(const CueSheet& sheet, const std::string& dir,
                                                 std::string* reason);
    // One data track filling the open file `fd` (taken over), from its start.
    static std::unique_ptr<DiscTracks> FromFile(int fd, const std::string& path, CueMode mode);

    // Reads `count` sectors' 2048 data bytes from `lsn` on; false, with which file, which
    // sector and the system's reason in `failure`, when one cannot be read.
    bool Read(uint32_t lsn, uint8_t* buffer, uint32_t count, std::string* failure);

    const std::vector<DiscTrack>& tracks() const { return tracks_; }
    const std::vector<std::string>& paths() const { return paths_; }
    // Whether every file was found where its name as written says.
    bool exact() const { return exact_; }
    // The first track that holds data, where the file system is; null when none does.
    const DiscTrack* FirstData() const;

  private:
    std::vector<int> fds_;
    std::vector<std::string> paths_;
    std::vector<DiscTrack> tracks_;
    std::vector<uint8_t> raw_;
    bool exact_ = true;
};
