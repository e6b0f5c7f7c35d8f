#include "platform/volumes/image_volume.h"

#include <cdio/bytesex.h>
#include <cdio/cdio.h>
#include <cdio/iso9660.h>
#include <cdio/logging.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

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
    // Reads `count` whole 2048-byte sectors from `lsn`; false when any of them cannot be read.
    virtual bool Read(uint32_t lsn, uint8_t* buffer, uint32_t count) = 0;
};

class IsoFile : public Disc {
  public:
    explicit IsoFile(iso9660_t* iso) : iso_(iso) {}
    ~IsoFile() override { iso9660_close(iso_); }
    bool Read(uint32_t lsn, uint8_t* buffer, uint32_t count) override {
        return iso9660_iso_seek_read(iso_, buffer, static_cast<lsn_t>(lsn), count) ==
               static_cast<long>(count) * kSector;
    }
    iso9660_t* iso() { return iso_; }

  private:
    iso9660_t* iso_;
};

// A CUE sheet's BIN or a device: the data sectors of its tracks, as libcdio reads them.
class CdioDisc : public Disc {
  public:
    explicit CdioDisc(CdIo_t* cdio) : cdio_(cdio) {}
    ~CdioDisc() override { cdio_destroy(cdio_); }
    bool Read(uint32_t lsn, uint8_t* buffer, uint32_t count) override {
        return cdio_read_data_sectors(cdio_, buffer, static_cast<lsn_t>(lsn), kSector, count) ==
               DRIVER_OP_SUCCESS;
    }
    CdIo_t* cdio() { return cdio_; }

  private:
    CdIo_t* cdio_;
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
        if (!disc_->Read(lsn_ + static_cast<uint32_t>(first), target, sectors)) {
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

  private:
    std::shared_ptr<Disc> disc_;
    uint32_t lsn_;
    uint64_t size_;
    std::vector<uint8_t> scratch_;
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
            if (!disc_->Read(lsn, extent.data(), static_cast<uint32_t>(extent.size() / kSector))) {
                *reason = "a directory cannot be read (sector " + std::to_string(lsn) +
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

// A CUE sheet or a device: its first track must hold MODE1 data, where the file system is.
std::shared_ptr<Disc> OpenTracks(const std::string& path, bool device, std::string* reason) {
    CdIo_t* cdio = device ? cdio_open(path.c_str(), DRIVER_DEVICE) : cdio_open_cue(path.c_str());
    if (cdio == nullptr) {
        *reason = WithLibraryMessage(device ? "the device holds no disc that can be read"
                                            : "the CUE sheet or its BIN cannot be read");
        return nullptr;
    }
    auto disc = std::make_shared<CdioDisc>(cdio);
    track_t first = cdio_get_first_track_num(cdio);
    track_format_t format = cdio_get_track_format(cdio, first);
    if (first == CDIO_INVALID_TRACK || format != TRACK_FORMAT_DATA) {
        *reason = std::string("its first track is ") + TrackFormatName(format) +
                  "; only a MODE1 data track (2048 or 2352 bytes a sector) is read";
        return nullptr;
    }
    return disc;
}

}  // namespace

std::unique_ptr<Volume> ImageVolumeOpen(const std::string& path, std::string* reason) {
    cdio_log_set_handler(KeepMessage);
    libraryMessage.clear();
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        *reason = std::strerror(errno);
        return nullptr;
    }
    bool device = S_ISBLK(info.st_mode);
    if (!device && !S_ISREG(info.st_mode)) {
        *reason = "neither a file nor a disc device";
        return nullptr;
    }
    std::shared_ptr<Disc> disc;
    iso9660_pvd_t pvd;
    if (device || EndsWith(path, ".cue")) {
        disc = OpenTracks(path, device, reason);
        if (!disc) return nullptr;
        if (!iso9660_fs_read_pvd(static_cast<CdioDisc&>(*disc).cdio(), &pvd)) {
            // libcdio reads a CUE sheet's BIN as raw 2352-byte sectors; a MODE1/2048 BIN is a
            // plain ISO 9660 image, read as one.
            char* bin = device ? nullptr : cdio_is_cuefile(path.c_str());
            iso9660_t* iso = bin ? iso9660_open(bin) : nullptr;
            std::free(bin);
            if (iso == nullptr) {
                *reason = WithLibraryMessage("no ISO 9660 file system on its first track");
                return nullptr;
            }
            disc = std::make_shared<IsoFile>(iso);
            if (!iso9660_ifs_read_pvd(iso, &pvd)) {
                *reason = WithLibraryMessage("no ISO 9660 file system on its first track");
                return nullptr;
            }
        }
    } else {
        iso9660_t* iso = iso9660_open(path.c_str());
        if (iso == nullptr) {
            *reason = EndsWith(path, ".bin") ? "a BIN is read through its CUE sheet: give the .cue"
                                             : "no ISO 9660 primary volume descriptor";
            return nullptr;
        }
        disc = std::make_shared<IsoFile>(iso);
        if (!iso9660_ifs_read_pvd(iso, &pvd)) {
            *reason = WithLibraryMessage("no ISO 9660 primary volume descriptor");
            return nullptr;
        }
    }
    uint32_t rootLsn = iso9660_get_root_lsn(&pvd);
    uint32_t rootBytes = from_733(pvd.root_directory_record.size);
    uint64_t total = uint64_t{from_733(pvd.volume_space_size)} * kSector;
    auto volume = std::make_unique<ImageVolume>(disc, rootLsn, total);
    if (!volume->ReadTree(rootBytes, reason)) return nullptr;
    return volume;
}
