/*
 * Lays a CD's tracks out over their host files and reads 2048-byte data sectors from them.
 * FromSheet finds each file a parsed CUE sheet names through DiscResolveFile and opens it with
 * DiscOpenRegularFile. It keeps each descriptor and path at the index the sheet's tracks use as
 * `file`. It then turns each track's INDEX frames into a byte offset in its file, a disc address
 * and a sector count. FromFile builds the same from one open image. Read finds the track that
 * holds each address and either preads the data straight into the caller's buffer or reads raw
 * sectors into a scratch buffer and copies each sector's data out.
 */
#include "platform/volumes/disc_tracks.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// The data bytes a sector yields; a track whose sectors are this size is read straight into the
// caller's buffer, with no copy.
constexpr uint32_t kData = 2048;
// Raw sectors read at once: one pread, then the data copied out of each.
constexpr uint32_t kRawBatch = 32;

std::string BaseName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool Exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// `name` in `dir` in any case: the first entry spelled so; empty when none is.
std::string AnyCase(const std::string& dir, const std::string& name) {
    // Only the first match in readdir's order is taken: when two entries differ only in case, the
    // listing's order decides which one is found.
    DIR* listing = opendir(dir.empty() ? "." : dir.c_str());
    if (listing == nullptr) return {};
    std::string found;
    while (dirent* entry = readdir(listing)) {
        if (strcasecmp(entry->d_name, name.c_str()) == 0) {
            found = entry->d_name;
            break;
        }
    }
    closedir(listing);
    return found.empty() ? found : dir + "/" + found;
}

// Gives the wording for the reason DiscOpenRegularFile returns; any type not tested here falls
// through to the last line.
const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    return "not a regular file";
}

}  // namespace

int DiscOpenRegularFile(const std::string& path, std::string* reason) {
    // Non-blocking: opening a FIFO for reading would wait for a writer.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *reason = std::strerror(errno);
        return -1;
    }
    struct stat info;
    // On any fstat failure or non-regular type the descriptor is closed before returning, so the
    // caller holds a descriptor only on success.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *reason = fstat(fd, &info) != 0 ? std::string(std::strerror(errno))
                                        : std::string(KindOf(info.st_mode)) + ", not a file";
        close(fd);
        return -1;
    }
    // Once the file is known to be regular, blocking is turned back on so that later preads behave
    // as usual.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool DiscResolveFile(const std::string& dir, const std::string& spelled, std::string* path,
                     bool* exact) {
    // A backslash marks a Windows-style name: `exact` is false for it even when the name as
    // written exists on this host.
    bool windows = spelled.find('\\') != std::string::npos;
    // A name that starts with a slash is used as it stands; any other name is taken relative to
    // the sheet's directory.
    std::string asWritten = spelled[0] == '/' ? spelled : dir + "/" + spelled;
    *exact = !windows;
    if (Exists(asWritten)) {
        *path = asWritten;
        return true;
    }
    *exact = false;
    // Only a name without any separator is retried whole in any case; a name with directories goes
    // straight to its last component.
    bool bare = !windows && spelled.find('/') == std::string::npos;
    if (bare && !(*path = AnyCase(dir, spelled)).empty()) return true;
    size_t last = spelled.find_last_of("/\\");
    // A name that ends in a separator has no last component to try. For "C:\GAMES\DISC.BIN",
    // "DISC.BIN" is looked for beside the sheet, first exactly and then in any case.
    if (last == std::string::npos || last + 1 == spelled.size()) return false;
    std::string component = spelled.substr(last + 1);
    if (Exists(dir + "/" + component)) {
        *path = dir + "/" + component;
        return true;
    }
    *path = AnyCase(dir, component);
    return !path->empty();
}

DiscTracks::~DiscTracks() {
    // Closes every descriptor that FromSheet or FromFile took. This includes those opened before
    // FromSheet gave up, since the disc is released on that path.
    for (int fd : fds_) close(fd);
}

std::unique_ptr<DiscTracks> DiscTracks::FromSheet(const CueSheet& sheet, const std::string& dir,
                                                  std::string* reason) {
    if (sheet.tracks.empty()) {
        *reason = "the CUE sheet holds no track: give the sheet that came with the image";
        return nullptr;
    }
    auto disc = std::make_unique<DiscTracks>();
    // Indexed like sheet.files; only each file's last track uses its size, to count its sectors.
    std::vector<uint64_t> sizes;
    for (const CueFile& file : sheet.files) {
        std::string path, why;
        bool exact = false;
        if (!DiscResolveFile(dir, file.name, &path, &exact)) {
            *reason = "the file the sheet names as \"" + file.name + "\" is not in " + dir +
                      " (looked for in any case, and by its last component): put it beside "
                      "the sheet";
            return nullptr;
        }
        int fd = DiscOpenRegularFile(path, &why);
        if (fd < 0) {
            *reason = path + " (the sheet's \"" + file.name + "\") cannot be read: " + why;
            return nullptr;
        }
        struct stat info;
        fstat(fd, &info);
        disc->fds_.push_back(fd);
        disc->paths_.push_back(path);
        disc->exact_ = disc->exact_ && exact;
        sizes.push_back(static_cast<uint64_t>(info.st_size));
    }
    // Each track's place in its file: the bytes of the tracks before it in the same file are
    // counted in their own sector size.
    const std::vector<CueTrack>& tracks = sheet.tracks;
    int64_t lba = 0;
    uint64_t startByte = 0;  // where the current track's first sector (INDEX 00 or 01) is
    for (size_t i = 0; i < tracks.size(); ++i) {
        const CueTrack& track = tracks[i];
        // INDEX 00 when the track has one, otherwise INDEX 01. The pregap the file holds therefore
        // sits between the track's start and its offset.
        int64_t start = track.index0 >= 0 ? track.index0 : track.index1;
        bool firstInFile = i == 0 || tracks[i - 1].file != track.file;
        if (firstInFile) {
            // A track that starts a file sits at its start frame times its own sector size: INDEX
            // 01 at frame 150 in MODE1/2352 gives byte 352800.
            startByte = static_cast<uint64_t>(start) * track.sectorBytes;
        } else {
            const CueTrack& before = tracks[i - 1];
            // Tracks sharing a file must not go backwards, or the unsigned byte and sector
            // arithmetic below would wrap.
            if (start < before.index1) {
                *reason = "the CUE sheet's TRACK " + std::to_string(track.number) +
                          " starts before TRACK " + std::to_string(before.number);
                return nullptr;
            }
            // The previous track's bytes are counted in its own sector size. Example: track 1
            // MODE1/2352 with INDEX 01 at 0, then track 2 AUDIO with INDEX 00 at 1000 and INDEX 01
            // at 1150. Track 2 starts at byte 1000 × 2352 = 2352000.
            startByte = disc->tracks_.back().offset +
                        static_cast<uint64_t>(start - before.index1) * before.sectorBytes;
        }
        DiscTrack laid;
        laid.number = track.number;
        laid.mode = track.mode;
        laid.sectorBytes = track.sectorBytes;
        laid.file = track.file;
        // From the start to INDEX 01 in this track's size. In the example this is 2352000 + 150 ×
        // 2352 = 2704800.
        laid.offset = startByte + static_cast<uint64_t>(track.index1 - start) * track.sectorBytes;
        if (i > 0) {
            const DiscTrack& before = disc->tracks_.back();
            // The previous track's end, plus the gaps no file holds, plus this track's in-file
            // pregap. In the example this is 0 + 1000 + 0 + 0 + 150 = 1150.
            lba = before.lba + before.sectors + tracks[i - 1].postgap + track.pregap +
                  (track.index1 - start);
        }
        laid.lba = lba;
        bool lastInFile = i + 1 == tracks.size() || tracks[i + 1].file != track.file;
        uint64_t sectors = 0;
        if (!lastInFile) {
            const CueTrack& next = tracks[i + 1];
            int64_t nextStart = next.index0 >= 0 ? next.index0 : next.index1;
            // From INDEX 01 to the next track's start in the same file, or zero when the next
            // track starts no later. In the example track 1 gets 1000 sectors.
            sectors =
                nextStart > track.index1 ? static_cast<uint64_t>(nextStart - track.index1) : 0;
        } else if (sizes[track.file] > laid.offset) {
            // The last track in a file takes the rest of the file; a partial sector at the end is
            // dropped by the division.
            sectors = (sizes[track.file] - laid.offset) / track.sectorBytes;
        }
        laid.sectors = static_cast<uint32_t>(std::min<uint64_t>(sectors, UINT32_MAX / 2));
        disc->tracks_.push_back(laid);
    }
    return disc;
}

// Takes over `fd`: offset and address are both 0, and the sector count is whole sectors only. A
// 1048576-byte MODE1/2048 file gives 512 sectors.
std::unique_ptr<DiscTracks> DiscTracks::FromFile(int fd, const std::string& path, CueMode mode) {
    auto disc = std::make_unique<DiscTracks>();
    struct stat info;
    fstat(fd, &info);
    disc->fds_.push_back(fd);
    disc->paths_.push_back(path);
    DiscTrack track;
    track.number = 1;
    track.mode = mode;
    track.sectorBytes = CueSectorBytes(mode);
    track.sectors = static_cast<uint32_t>(std::min<uint64_t>(
        static_cast<uint64_t>(info.st_size) / track.sectorBytes, UINT32_MAX / 2));
    disc->tracks_.push_back(track);
    return disc;
}

// The first track in sheet order whose mode is read as data; audio and kOther tracks are passed
// over.
const DiscTrack* DiscTracks::FirstData() const {
    for (const DiscTrack& track : tracks_)
        if (CueModeIsData(track.mode)) return &track;
    return nullptr;
}

bool DiscTracks::Read(uint32_t lsn, uint8_t* buffer, uint32_t count, std::string* failure) {
    while (count > 0) {
        // A linear search for each run; a run never crosses a track's end, so a read spanning
        // tracks searches again.
        auto track = std::find_if(tracks_.begin(), tracks_.end(), [&](const DiscTrack& t) {
            return t.lba <= lsn && lsn < t.lba + t.sectors;
        });
        // Audio is reported first, then an address past the last track, and anything else as a gap
        // between tracks.
        if (track == tracks_.end() || !CueModeIsData(track->mode)) {
            const DiscTrack& last = tracks_.back();
            if (track != tracks_.end())
                *failure = "sector " + std::to_string(lsn) + " lies in audio track " +
                           std::to_string(track->number);
            else if (lsn >= last.lba + last.sectors)
                *failure = BaseName(paths_[last.file]) + ", sector " + std::to_string(lsn) +
                           ": past the image's end (it is shorter than its file system says)";
            else
                *failure = "sector " + std::to_string(lsn) + " lies in a gap between tracks";
            return false;
        }
        uint32_t inTrack = lsn - static_cast<uint32_t>(track->lba);
        uint32_t run = std::min(count, track->sectors - inTrack);
        uint32_t size = track->sectorBytes;
        uint32_t skip = CueDataOffset(track->mode);
        // Raw sectors go at most 32 to a pread, so the scratch buffer stays at 32 × 2352 bytes or
        // less. A 40-sector raw read takes two passes, 32 and 8.
        if (size != kData) run = std::min(run, kRawBatch);
        uint64_t at = track->offset + uint64_t{inTrack} * size;
        size_t bytes = size_t{run} * size;
        uint8_t* target = buffer;
        if (size != kData) {
            // raw_ is reused across calls and only resized, so it holds one batch at a time.
            raw_.resize(bytes);
            target = raw_.data();
        }
        size_t done = 0;
        while (done < bytes) {
            ssize_t got = pread(fds_[track->file], target + done, bytes - done,
                                static_cast<off_t>(at + done));
            // An interrupted pread is retried; a zero return means the file ended before the run
            // did.
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                *failure = BaseName(paths_[track->file]) + ", sector " +
                           std::to_string(lsn + done / size) + " (byte " +
                           std::to_string(at + done) +
                           "): " + (got < 0 ? std::strerror(errno) : "the file ends there");
                return false;
            }
            done += static_cast<size_t>(got);
        }
        // Each raw sector's 2048 data bytes sit at its start plus the mode's offset. For
        // MODE1/2352, sector i of the batch is copied from byte i × 2352 + 16 to byte i × 2048 of
        // the output.
        if (size != kData)
            for (uint32_t i = 0; i < run; ++i)
                std::memcpy(buffer + size_t{i} * kData, raw_.data() + size_t{i} * size + skip,
                            kData);
        buffer += size_t{run} * kData;
        lsn += run;
        count -= run;
    }
    return true;
}
