// What a drive letter stands for: a tree of directories and files with DOS names. The DOS
// services work through this interface only and do not know what kind of volume is behind it
// (a host directory, a disc image). Internal to the machine.
//
// Entries are named by the volume itself (`where`: a host path, a path inside an image); the
// DOS services only pass these names back. Failures are errno values (0 for success), so the
// services treat every volume's failures alike: EIO and its kind are device errors and go to
// the critical-error handler, as a failing disk's would.
#pragma once

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/volumes/dos_names.h"

struct VolumeEntry {
    DosFcbName fcb{};
    std::string where;  // the volume's own name for the entry
    bool directory = false;
    bool readOnly = false;
    uint64_t size = 0;
    time_t modified = 0;
};

enum class VolumeAccess { kRead, kWrite, kReadWrite };

// An open file. Reads and writes name their offset: the DOS handle keeps the position.
class VolumeFile {
  public:
    virtual ~VolumeFile() = default;
    // Bytes read (0 at the end), or -1 with `*error` set.
    virtual long ReadAt(uint64_t offset, void* buffer, size_t count, int* error) = 0;
    // Bytes written, or -1 with `*error` set.
    virtual long WriteAt(uint64_t offset, const void* buffer, size_t count, int* error) = 0;
    virtual int Size(uint64_t* size) = 0;
    virtual int SetSize(uint64_t size) = 0;
    // The file cannot be used afterwards, whatever the result.
    virtual int Close() = 0;
    // The host's account of the last call that failed, beyond its errno value: which host file,
    // where in it, the system's text. Empty when there is nothing to add.
    virtual std::string LastFailure() const { return {}; }
};

// A file on a volume nothing can be written to: writes and size changes are refused, and
// closing has nothing to flush.
class ReadOnlyFile : public VolumeFile {
  public:
    long WriteAt(uint64_t, const void*, size_t, int* error) override {
        *error = EROFS;
        return -1;
    }
    int SetSize(uint64_t) override { return EROFS; }
    int Close() override { return 0; }
};

class Volume {
  public:
    virtual ~Volume() = default;

    // A fixed disk (a destination the program offers), or a CD-ROM drive.
    virtual bool Fixed() const = 0;
    virtual VolumeEntry Root() const = 0;
    // Bytes free for new files and bytes in all.
    virtual void Space(uint64_t* free, uint64_t* total) = 0;

    // The directory made of the first `count` of `names` below the root; false when one of
    // them is missing or no directory. Name by name through Lookup, unless the volume knows a
    // shorter way to the same answer, which may leave the directory's own time and read-only
    // mark out (0 and false): its parent's Lookup gives them.
    virtual bool Resolve(const std::vector<std::string>& names, size_t count, VolumeEntry* dir) {
        VolumeEntry at = Root();
        for (size_t i = 0; i < count && i < names.size(); ++i) {
            VolumeEntry next;
            if (!Lookup(at, names[i], &next) || !next.directory) return false;
            at = std::move(next);
        }
        *dir = std::move(at);
        return true;
    }

    // The visible entries of a directory, sorted by entry form, one per DOS name.
    virtual std::vector<VolumeEntry> List(const VolumeEntry& dir) = 0;
    // One canonical DOS name in a directory. False when no visible entry has that name.
    virtual bool Lookup(const VolumeEntry& dir, const std::string& name, VolumeEntry* entry) = 0;
    virtual int Open(const VolumeEntry& file, VolumeAccess access,
                     std::unique_ptr<VolumeFile>* opened) = 0;

    // Changes. `existing` is what Lookup found under that name, if anything.
    virtual int Create(const VolumeEntry& dir, const std::string& name, const VolumeEntry* existing,
                       bool readOnly, std::unique_ptr<VolumeFile>* opened) = 0;
    virtual int MakeDirectory(const VolumeEntry& dir, const std::string& name) = 0;
    // An empty directory `entry` of `dir`.
    virtual int RemoveDirectory(const VolumeEntry& dir, const VolumeEntry& entry) = 0;
    virtual int Delete(const VolumeEntry& dir, const VolumeEntry& file) = 0;
    virtual int Rename(const VolumeEntry& fromDir, const VolumeEntry& from,
                       const VolumeEntry& toDir, const std::string& toName) = 0;
    // Puts every change made so far (file contents, names, directories) on the disk, so that a
    // power cut after it loses none of them.
    virtual int Flush() = 0;

    // The host directory behind a directory of the volume; empty when there is none.
    virtual std::string HostPath(const VolumeEntry& dir) const = 0;
};

// A volume nothing can be written to (a disc): every change is refused as a read-only file
// system would, and no host directory stands behind it.
class ReadOnlyVolume : public Volume {
  public:
    int Create(const VolumeEntry&, const std::string&, const VolumeEntry*, bool,
               std::unique_ptr<VolumeFile>*) override {
        return EROFS;
    }
    int MakeDirectory(const VolumeEntry&, const std::string&) override { return EROFS; }
    int RemoveDirectory(const VolumeEntry&, const VolumeEntry&) override { return EROFS; }
    int Flush() override { return 0; }
    int Delete(const VolumeEntry&, const VolumeEntry&) override { return EROFS; }
    int Rename(const VolumeEntry&, const VolumeEntry&, const VolumeEntry&,
               const std::string&) override {
        return EROFS;
    }
    std::string HostPath(const VolumeEntry&) const override { return {}; }
};
