#include "platform/volumes/image_volume.h"

#include <cdio/bytesex.h>
#include <cdio/cdio.h>
#include <cdio/iso9660.h>
#include <cdio/logging.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/volumes/disc_tracks.h"
#include "platform/volumes/image_formats.h"
#include "platform/volumes/image_names.h"

namespace {

constexpr uint32_t kSector = ISO_BLOCKSIZE;
// Bounds against a damaged disc: a real one has a few hundred directories of a few sectors each.
constexpr uint32_t kMostDirectoryBytes = 1u << 20;
constexpr size_t kMostDirectories = 8192;

// What libcdio said last, to name the reason when it refuses a disc (it says nothing on stderr).
std::string libraryMessage;

void KeepMessage(cdio_log_level_t level, const char* message) {
    // The first complaint names the cause; later ones only say that opening failed.
    if (level >= CDIO_LOG_WARN && libraryMessage.empty()) libraryMessage = message;
}

std::string WithLibraryMessage(const std::string& reason) {
    return libraryMessage.empty() ? reason : reason + " (libcdio: " + libraryMessage + ")";
}

// Where the sectors come from.
class Disc {
  public:
    virtual ~Disc() = default;
    // Reads `count` whole 2048-byte sectors from `lsn`; false, with the host's account in
    // `failure`, when any of them cannot be read.
    virtual bool Read(uint32_t lsn, uint8_t* buffer, uint32_t count, std::string* failure) = 0;
};

// Image files: an ISO, a CUE sheet's BIN files, a raw image.
class TrackDisc : public Disc {
  public:
    explicit TrackDisc(std::unique_ptr<DiscTracks> tracks) : tracks_(std::move(tracks)) {}
    bool Read(uint32_t lsn, uint8_t* buffer, uint32_t count, std::string* failure) override {
        return tracks_->Read(lsn, buffer, count, failure);
    }

  private:
    std::unique_ptr<DiscTracks> tracks_;
};

// A disc device: the data sectors of its tracks, as libcdio reads them.
class CdioDisc : public Disc {
  public:
    CdioDisc(CdIo_t* cdio, std::string path) : cdio_(cdio), path_(std::move(path)) {}
    ~CdioDisc() override { cdio_destroy(cdio_); }
    bool Read(uint32_t lsn, uint8_t* buffer, uint32_t count, std::string* failure) override {
        if (cdio_read_data_sectors(cdio_, buffer, static_cast<lsn_t>(lsn), kSector, count) ==
            DRIVER_OP_SUCCESS)
            return true;
        *failure = path_ + ", sector " + std::to_string(lsn) + ": the device cannot read it";
        return false;
    }

  private:
    CdIo_t* cdio_;
    std::string path_;
};

std::string Where(uint32_t lsn) {
    return std::to_string(lsn);
}

uint32_t LsnOf(const VolumeEntry& entry) {
    return static_cast<uint32_t>(std::strtoul(entry.where.c_str(), nullptr, 10));
}

class ImageFile : public ReadOnlyFile {
  public:
    ImageFile(std::shared_ptr<Disc> disc, uint32_t lsn, uint64_t size)
        : disc_(std::move(disc)), lsn_(lsn), size_(size) {}

    long ReadAt(uint64_t offset, void* buffer, size_t count, int* error) override {
        if (offset >= size_) return 0;
        count = static_cast<size_t>(std::min<uint64_t>(count, size_ - offset));
        uint64_t first = offset / kSector;
        size_t skip = static_cast<size_t>(offset % kSector);
        auto sectors = static_cast<uint32_t>((skip + count + kSector - 1) / kSector);
        uint8_t* target = static_cast<uint8_t*>(buffer);
        bool direct = skip == 0 && count % kSector == 0;
        if (!direct) {
            scratch_.resize(size_t{sectors} * kSector);
            target = scratch_.data();
        }
        if (!disc_->Read(lsn_ + static_cast<uint32_t>(first), target, sectors, &failure_)) {
            *error = EIO;
            return -1;
        }
        if (!direct) std::memcpy(buffer, scratch_.data() + skip, count);
        return static_cast<long>(count);
    }

    int Size(uint64_t* size) override {
        *size = size_;
        return 0;
    }

    std::string LastFailure() const override { return failure_; }

  private:
    std::shared_ptr<Disc> disc_;
    uint32_t lsn_;
    uint64_t size_;
    std::vector<uint8_t> scratch_;
    std::string failure_;
};

class ImageVolume : public ReadOnlyVolume {
  public:
    ImageVolume(std::shared_ptr<Disc> disc, uint32_t rootLsn, uint64_t total)
        : disc_(std::move(disc)), rootLsn_(rootLsn), total_(total) {}

    // Reads every directory below the root, once; false when one cannot be read.
    bool ReadTree(uint32_t rootBytes, std::string* reason) {
        std::vector<std::pair<uint32_t, uint32_t>> pending{{rootLsn_, rootBytes}};
        while (!pending.empty()) {
            auto [lsn, bytes] = pending.back();
            pending.pop_back();
            if (directories_.count(lsn)) continue;  // a damaged disc can lead round in a loop
            if (directories_.size() >= kMostDirectories || bytes > kMostDirectoryBytes) {
                *reason = "its directory tree is damaged";
                return false;
            }
            std::vector<uint8_t> extent((bytes + kSector - 1) / kSector * kSector);
            std::string failure;
            if (!disc_->Read(lsn, extent.data(), static_cast<uint32_t>(extent.size() / kSector),
                             &failure)) {
                *reason = "a directory cannot be read (" + failure +
                          "): the image is truncated or damaged";
                return false;
            }
            std::vector<VolumeEntry>& entries = directories_[lsn];
            for (const ImageRecord& record : ImageDirectoryEntries(extent.data(), extent.size())) {
                VolumeEntry entry;
                entry.fcb = record.fcb;
                entry.where = Where(record.lsn);
                entry.directory = record.directory;
                entry.readOnly = !record.directory;  // what the CD-ROM extensions report
                entry.size = record.directory ? 0 : record.size;
                entry.modified = record.modified;
                if (record.directory) pending.emplace_back(record.lsn, record.size);
                entries.push_back(std::move(entry));
            }
        }
        return true;
    }

    bool Fixed() const override { return false; }

    VolumeEntry Root() const override {
        VolumeEntry root;
        root.where = Where(rootLsn_);
        root.directory = true;
        return root;
    }

    void Space(uint64_t* free, uint64_t* total) override {
        *free = 0;
        *total = total_;
    }

    std::vector<VolumeEntry> List(const VolumeEntry& dir) override {
        auto found = directories_.find(LsnOf(dir));
        return found == directories_.end() ? std::vector<VolumeEntry>{} : found->second;
    }

    bool Lookup(const VolumeEntry& dir, const std::string& name, VolumeEntry* entry) override {
        DosFcbName wanted;
        auto found = directories_.find(LsnOf(dir));
        if (found == directories_.end() || !DosParseName(name, &wanted)) return false;
        const std::vector<VolumeEntry>& entries = found->second;
        auto at = std::lower_bound(
            entries.begin(), entries.end(), wanted,
            [](const VolumeEntry& e, const DosFcbName& fcb) { return e.fcb < fcb; });
        if (at == entries.end() || at->fcb != wanted) return false;
        *entry = *at;
        return true;
    }

    int Open(const VolumeEntry& file, VolumeAccess access,
             std::unique_ptr<VolumeFile>* opened) override {
        if (access != VolumeAccess::kRead) return EROFS;
        *opened = std::make_unique<ImageFile>(disc_, LsnOf(file), file.size);
        return 0;
    }

  private:
    std::shared_ptr<Disc> disc_;
    uint32_t rootLsn_;
    uint64_t total_;
    std::map<uint32_t, std::vector<VolumeEntry>> directories_;
};

bool EndsWith(const std::string& text, const char* suffix) {
    size_t n = std::strlen(suffix);
    return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

const char* TrackFormatName(track_format_t format) {
    switch (format) {
        case TRACK_FORMAT_AUDIO:
            return "AUDIO";
        case TRACK_FORMAT_XA:
            return "MODE2 (XA)";
        case TRACK_FORMAT_CDI:
            return "CD-i";
        case TRACK_FORMAT_PSX:
            return "MODE2 (PSX)";
        default:
            return "not a data track";
    }
}

// What the kinds of image read here are, for the messages that refuse one.
constexpr char kWhatToGive[] =
    "give an ISO image, a CUE sheet with its BIN files, a raw 2352-byte image, a CloneCD .ccd or "
    "a Nero .nrg";

// The first bytes of a file: enough for a CUE sheet's head and an ISO's first descriptor.
constexpr size_t kHeadBytes = 64 * 1024;
// Bigger than any sheet of 99 tracks with every kind of line.
constexpr size_t kMostSheetBytes = 1 << 20;

// The 12 bytes every raw data sector starts with.
constexpr unsigned char kSync[12] = {0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                     0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};

std::string ReadHead(int fd, size_t most) {
    std::string text(most, '\0');
    size_t done = 0;
    while (done < most) {
        ssize_t got = pread(fd, text.data() + done, most - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    text.resize(done);
    return text;
}

// The last 12 bytes of a file of `size` bytes, where a Nero image's footer is.
std::string ReadTail(int fd, off_t size) {
    std::string tail(12, '\0');
    if (size < 12 || pread(fd, tail.data(), 12, size - 12) != 12) return {};
    return tail;
}

std::string Directory(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    char* real = realpath(dir.c_str(), nullptr);
    if (real == nullptr) return dir;
    std::string absolute = real;
    std::free(real);
    return absolute;
}

std::string Absolute(const std::string& path) {
    std::string dir = Directory(path);
    size_t slash = path.rfind('/');
    return (dir == "/" ? "" : dir) + "/" +
           (slash == std::string::npos ? path : path.substr(slash + 1));
}

// The modes of a disc's tracks, for a refusal: "AUDIO, AUDIO".
std::string ModesOf(const CueSheet& sheet) {
    std::string modes;
    for (const CueTrack& track : sheet.tracks)
        modes += (modes.empty() ? "" : ", ") + track.modeText;
    return modes;
}

// A disc's sectors and how the DOS emulator is to mount it.
struct Opened {
    std::shared_ptr<Disc> disc;
    uint32_t fileSystem = 0;    // the sector where its volume descriptors start
    std::string emulatorSheet;  // empty: the emulator mounts the image as given
};

// The disc a sheet lays out. `dosboxReads`: the emulator can be given the user's file as it is.
bool OpenLaidOut(const CueSheet& sheet, const std::string& dir, bool dosboxReads, Opened* opened,
                 std::string* reason) {
    std::unique_ptr<DiscTracks> tracks = DiscTracks::FromSheet(sheet, dir, reason);
    if (!tracks) return false;
    const DiscTrack* data = tracks->FirstData();
    if (data == nullptr) {
        *reason = "its tracks are " + ModesOf(sheet) +
                  ": none holds data the installer reads (MODE1 or MODE2 form 1); give the "
                  "sheet of the game's CD";
        return false;
    }
    opened->fileSystem = static_cast<uint32_t>(data->lba) + 16;
    dosboxReads = dosboxReads && tracks->exact();
    for (const CueTrack& track : sheet.tracks)
        dosboxReads = dosboxReads && track.mode != CueMode::kOther;
    // A path no sheet can carry (a double quote) leaves the emulator the user's own file.
    std::string unwritable;
    if (!dosboxReads) CueWrite(sheet, tracks->paths(), &opened->emulatorSheet, &unwritable);
    opened->disc = std::make_shared<TrackDisc>(std::move(tracks));
    return true;
}

// A control file's whole text; false when it is too big to be one.
bool ReadControlFile(int fd, std::string* text, std::string* reason) {
    *text = ReadHead(fd, kMostSheetBytes + 1);
    close(fd);
    if (text->size() <= kMostSheetBytes) return true;
    *reason = "too big for a CUE sheet or a control file";
    return false;
}

// A CUE sheet, whatever its name.
bool OpenSheet(const std::string& path, int fd, Opened* opened, std::string* reason) {
    std::string text;
    if (!ReadControlFile(fd, &text, reason)) return false;
    CueSheet sheet;
    if (!CueParse(text, &sheet, reason)) {
        *reason = "the CUE sheet cannot be read: " + *reason;
        return false;
    }
    // DOSBox reads the sheet as written when its names are found as spelled, its keywords are
    // in upper case and its name says it is a sheet; otherwise it gets one of ours.
    return OpenLaidOut(sheet, Directory(path), sheet.plain && EndsWith(path, ".cue"), opened,
                       reason);
}

// The file beside a control file that holds the sectors: the same name with `extension`, in any
// case. Empty, with the reason, when there is none.
std::string Companion(const std::string& path, const char* extension, const char* kind,
                      std::string* reason) {
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1);
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        base = path.substr(slash == std::string::npos ? 0 : slash + 1,
                           dot - (slash == std::string::npos ? 0 : slash + 1));
    std::string found;
    bool exact;
    if (DiscResolveFile(Directory(path), base + extension, &found, &exact)) return base + extension;
    *reason = std::string("the ") + kind + " " + base + extension + " is not beside it in " +
              Directory(path) + ": put it there";
    return {};
}

// Nero: the tracks its chunks place in the file itself.
bool OpenNero(const std::string& path, int fd, uint64_t chunks, Opened* opened,
              std::string* reason) {
    struct stat info;
    fstat(fd, &info);
    uint64_t size = static_cast<uint64_t>(info.st_size);
    std::string text;
    if (chunks < size && size - chunks <= kMostSheetBytes) {
        text.resize(static_cast<size_t>(size - chunks));
        if (pread(fd, text.data(), text.size(), static_cast<off_t>(chunks)) !=
            static_cast<ssize_t>(text.size()))
            text.clear();
    }
    close(fd);
    CueSheet sheet;
    std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    if (!NeroSheet(text, name, &sheet, reason)) {
        *reason = "a Nero image whose track list cannot be read: " + *reason +
                  "; convert it to an ISO or a CUE sheet with its BIN";
        return false;
    }
    return OpenLaidOut(sheet, Directory(path), false, opened, reason);
}

// CloneCD: the .ccd's tracks over the .img beside it.
bool OpenCloneCd(const std::string& path, int fd, Opened* opened, std::string* reason) {
    std::string text;
    if (!ReadControlFile(fd, &text, reason)) return false;
    std::string image = Companion(path, ".img", "image", reason);
    if (image.empty()) return false;
    CueSheet sheet;
    if (!CloneCdSheet(text, image, &sheet, reason)) return false;
    return OpenLaidOut(sheet, Directory(path), false, opened, reason);
}

// One file holding one data track: an ISO image (2048-byte sectors) or a raw one (2352). The
// emulator reads an ISO as it is, unless `named` by a file it does not read (an .mds).
void OpenSingle(const std::string& path, int fd, const std::string& head, Opened* opened,
                bool named = false) {
    bool raw = head.size() >= 16 && std::memcmp(head.data(), kSync, sizeof kSync) == 0;
    CueMode mode = !raw            ? CueMode::kMode1_2048
                   : head[15] == 2 ? CueMode::kMode2_2352
                                   : CueMode::kMode1_2352;
    if (raw || named) {
        CueSheet sheet;
        sheet.files.push_back({Absolute(path), "BINARY"});
        CueTrack track;
        track.number = 1;
        track.mode = mode;
        track.modeText = mode == CueMode::kMode2_2352   ? "MODE2/2352"
                         : mode == CueMode::kMode1_2352 ? "MODE1/2352"
                                                        : "MODE1/2048";
        track.index1 = 0;
        sheet.tracks.push_back(track);
        std::string unwritable;
        CueWrite(sheet, {Absolute(path)}, &opened->emulatorSheet, &unwritable);
    }
    opened->disc = std::make_shared<TrackDisc>(DiscTracks::FromFile(fd, path, mode));
    opened->fileSystem = 16;
}

// A disc device: its first track must hold MODE1 data, where the file system is.
bool OpenDevice(const std::string& path, Opened* opened, std::string* reason) {
    CdIo_t* cdio = cdio_open(path.c_str(), DRIVER_DEVICE);
    if (cdio == nullptr) {
        *reason = WithLibraryMessage("the device holds no disc that can be read");
        return false;
    }
    auto disc = std::make_shared<CdioDisc>(cdio, path);
    track_t first = cdio_get_first_track_num(cdio);
    track_format_t format = cdio_get_track_format(cdio, first);
    if (first == CDIO_INVALID_TRACK || format != TRACK_FORMAT_DATA) {
        *reason = std::string("its first track is ") + TrackFormatName(format) +
                  "; only a MODE1 data track (2048 or 2352 bytes a sector) is read";
        return false;
    }
    opened->disc = disc;
    opened->fileSystem = static_cast<uint32_t>(cdio_get_track_lsn(cdio, first)) + 16;
    return true;
}

// The primary volume descriptor, among the descriptors from `first` on up to the set's end.
bool ReadPvd(Disc& disc, uint32_t first, iso9660_pvd_t* pvd, std::string* failure) {
    static_assert(sizeof(iso9660_pvd_t) == kSector);
    uint8_t sector[kSector];
    for (uint32_t lsn = first; lsn < first + 32; ++lsn) {
        if (!disc.Read(lsn, sector, 1, failure)) return false;
        if (std::memcmp(sector + 1, ISO_STANDARD_ID, 5) != 0) break;
        if (sector[0] == ISO_VD_PRIMARY) {
            std::memcpy(pvd, sector, kSector);
            return true;
        }
        if (sector[0] == ISO_VD_END) break;
    }
    failure->clear();
    return false;
}

}  // namespace

std::unique_ptr<Volume> ImageVolumeOpen(const std::string& path, std::string* reason,
                                        std::string* emulatorSheet) {
    cdio_log_set_handler(KeepMessage);
    libraryMessage.clear();
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        *reason = std::strerror(errno);
        return nullptr;
    }
    Opened opened;
    bool single = false;
    if (S_ISBLK(info.st_mode)) {
        if (!OpenDevice(path, &opened, reason)) return nullptr;
    } else if (S_ISDIR(info.st_mode)) {
        *reason = "neither a file nor a disc device";
        return nullptr;
    } else {
        int fd = DiscOpenRegularFile(path, reason);
        if (fd < 0) {
            *reason += std::string(": ") + kWhatToGive;
            return nullptr;
        }
        std::string head = ReadHead(fd, kHeadBytes);
        if (EndsWith(path, ".cue") || CueLooksLikeSheet(head)) {
            if (!OpenSheet(path, fd, &opened, reason)) return nullptr;
        } else if (uint64_t chunks = 0; NeroLooksLike(ReadTail(fd, info.st_size), &chunks)) {
            if (!OpenNero(path, fd, chunks, &opened, reason)) return nullptr;
        } else if (CloneCdLooksLike(head)) {
            if (!OpenCloneCd(path, fd, &opened, reason)) return nullptr;
        } else if (AlcoholLooksLike(head)) {
            // Its .mdf is a raw image or an ISO one; the descriptor's track list is not read.
            close(fd);
            std::string data = Companion(path, ".mdf", "image", reason);
            if (data.empty()) return nullptr;
            std::string resolved;
            bool exact;
            DiscResolveFile(Directory(path), data, &resolved, &exact);
            fd = DiscOpenRegularFile(resolved, reason);
            if (fd < 0) {
                *reason = resolved + ": " + *reason;
                return nullptr;
            }
            single = true;
            OpenSingle(resolved, fd, ReadHead(fd, kHeadBytes), &opened, true);
        } else {
            single = true;
            OpenSingle(path, fd, head, &opened);
        }
    }
    iso9660_pvd_t pvd;
    std::string failure;
    if (!ReadPvd(*opened.disc, opened.fileSystem, &pvd, &failure)) {
        std::string where = single ? "no ISO 9660 primary volume descriptor"
                                   : "no ISO 9660 file system on its first data track";
        *reason = failure.empty() ? where : where + " (" + failure + ")";
        if (single)
            *reason += std::string(": ") + kWhatToGive +
                       " (a raw image whose first track is audio needs its CUE sheet)";
        return nullptr;
    }
    uint32_t rootLsn = iso9660_get_root_lsn(&pvd);
    uint32_t rootBytes = from_733(pvd.root_directory_record.size);
    uint64_t total = uint64_t{from_733(pvd.volume_space_size)} * kSector;
    auto volume = std::make_unique<ImageVolume>(opened.disc, rootLsn, total);
    if (!volume->ReadTree(rootBytes, reason)) return nullptr;
    if (emulatorSheet) *emulatorSheet = opened.emulatorSheet;
    return volume;
}
