/*
 * Presents a host directory as a volume. HostVolumeOpen canonicalises the directory and builds a
 * HostVolume, which lists and looks up names through the rules of host_names and opens files as
 * HostFile objects that read and write at explicit offsets. Resolve asks the held-directory cache
 * for the whole path first, and only on a miss falls back to the base Volume's name-by-name walk,
 * holding the result when it lies at the plain path. Name changes go through Change or Rename,
 * which check that the directory is writable and record the change with DosOwnChange. Each write
 * opening or name change adds its directory to changed_, which Flush drains with one syncfs per
 * file system.
 */
#include "platform/volumes/host_volume.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <set>
#include <vector>

#include "platform/volumes/dos_spellings.h"
#include "platform/volumes/host_dirs.h"
#include "platform/volumes/host_names.h"

namespace {

class HostFile : public VolumeFile {
  public:
    // Takes ownership of `fd`; the destructor closes it unless Close has already run.
    explicit HostFile(int fd) : fd_(fd) {}
    ~HostFile() override {
        if (fd_ >= 0) close(fd_);
    }

    // pread leaves the descriptor's file position untouched, so reads need no seek. Returns -1
    // with errno in *error on failure, and a short count at the end of the file.
    long ReadAt(uint64_t offset, void* buffer, size_t count, int* error) override {
        ssize_t got = pread(fd_, buffer, count, static_cast<off_t>(offset));
        if (got < 0) *error = errno;
        return got;
    }

    long WriteAt(uint64_t offset, const void* buffer, size_t count, int* error) override {
        ssize_t put = pwrite(fd_, buffer, count, static_cast<off_t>(offset));
        if (put < 0) *error = errno;
        return put;
    }

    // Returns 0 or errno; *size is left untouched on failure.
    int Size(uint64_t* size) override {
        struct stat info;
        if (fstat(fd_, &info) != 0) return errno;
        *size = static_cast<uint64_t>(info.st_size);
        return 0;
    }

    int SetSize(uint64_t size) override {
        return ftruncate(fd_, static_cast<off_t>(size)) == 0 ? 0 : errno;
    }

    int Close() override {
        // Never repeat close on Linux: the descriptor is gone even when it reports EINTR.
        int result = close(fd_);
        // Marking the descriptor gone keeps the destructor from closing it a second time.
        fd_ = -1;
        return result == 0 || errno == EINTR ? 0 : errno;
    }

  private:
    int fd_;
};

// Directories report size 0 whatever st_size the host gives. `where`, the host path, is the handle
// that later calls such as Open and Delete act on.
VolumeEntry EntryOf(const HostName& name) {
    VolumeEntry entry;
    entry.fcb = name.fcb;
    entry.where = name.hostPath;
    entry.directory = S_ISDIR(name.info.st_mode);
    entry.readOnly = HostReadOnly(name.info);
    entry.size = entry.directory ? 0 : static_cast<uint64_t>(name.info.st_size);
    entry.modified = name.info.st_mtime;
    return entry;
}

// Everything after the last '/', e.g. "/d/A/B.TXT" gives "B.TXT"; with no '/', npos + 1 wraps to 0
// and the whole string is returned.
std::string BaseName(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

// Everything before the last '/', e.g. "/d/A/B.TXT" gives "/d/A".
std::string ParentOf(const std::string& path) {
    return path.substr(0, path.rfind('/'));
}

// Looks at a directory about to be changed: whether new names may go into it, and its state
// before the change.
bool DirectoryWritable(const std::string& hostDir, struct stat* before) {
    // False when DosDirectoryNow fails or the directory has no write permission for anyone.
    return DosDirectoryNow(hostDir, before) && !HostReadOnly(*before);
}

// Runs a host call that sets errno on failure (result < 0) as a change of the names in
// `hostDir`, which must be writable.
template <typename Call>
int Change(const std::string& hostDir, const std::string& removed, Call call) {
    // The state is taken before the call so that the record can compare against it; a directory
    // that is not writable returns EACCES without running the call.
    struct stat before;
    if (!DirectoryWritable(hostDir, &before)) return EACCES;
    DosOwnChange change(hostDir, before);
    // On failure the record is dropped without Done, and errno from the call is returned.
    if (call() < 0) return errno;
    change.Done(removed);
    return 0;
}

class HostVolume : public Volume {
  public:
    // held_ is built from root_, which is declared before it and so is already set when held_ is
    // constructed.
    HostVolume(std::string root, bool fixed, uint64_t freeCapKiB)
        : root_(std::move(root)), fixed_(fixed), freeCapKiB_(freeCapKiB), held_(root_) {}

    bool Fixed() const override { return fixed_; }

    // The root has no DOS name; `modified` keeps its default when stat fails.
    VolumeEntry Root() const override {
        VolumeEntry root;
        root.where = root_;
        root.directory = true;
        struct stat info;
        if (stat(root_.c_str(), &info) == 0) root.modified = info.st_mtime;
        return root;
    }

    // A CD-ROM drive, or a fixed drive whose file system or root cannot be written, reports 0
    // free. A nonzero cap is in KiB, e.g. 2048 limits free space to 2 MiB.
    void Space(uint64_t* free, uint64_t* total) override {
        struct statvfs fs;
        *free = *total = 0;
        if (statvfs(root_.c_str(), &fs) == 0) {
            *total = static_cast<uint64_t>(fs.f_blocks) * fs.f_frsize;
            if (fixed_ && Writable(fs)) *free = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
        }
        if (freeCapKiB_ != 0) *free = std::min(*free, freeCapKiB_ * 1024);
    }

    // For names {"GAMES","DOOM"} with count 2, relative is "GAMES/DOOM". A held hit builds the
    // entry without touching the host, so only fcb, where and directory are set. After a full
    // resolution the directory is held only when its path equals PathOf, i.e. every name was found
    // under its own spelling.
    bool Resolve(const std::vector<std::string>& names, size_t count, VolumeEntry* dir) override {
        count = std::min(count, names.size());
        if (count == 0) return Volume::Resolve(names, 0, dir);
        std::string relative;
        for (size_t i = 0; i < count; ++i) relative += (i ? "/" : "") + names[i];
        if (held_.Find(relative)) {
            VolumeEntry found;
            DosParseName(names[count - 1], &found.fcb);
            found.where = held_.PathOf(relative);
            found.directory = true;
            *dir = std::move(found);
            return true;
        }
        if (!Volume::Resolve(names, count, dir)) return false;
        if (dir->where == held_.PathOf(relative)) held_.Hold(relative);
        return true;
    }

    // One entry per DOS name, in sorted order; host entries that are not visible are left out.
    std::vector<VolumeEntry> List(const VolumeEntry& dir) override {
        std::vector<VolumeEntry> entries;
        for (const HostName& name : HostList(root_, dir.where)) entries.push_back(EntryOf(name));
        return entries;
    }

    bool Lookup(const VolumeEntry& dir, const std::string& name, VolumeEntry* entry) override {
        HostName found;
        if (!HostLookup(root_, dir.where, name, &found)) return false;
        *entry = EntryOf(found);
        return true;
    }

    int Open(const VolumeEntry& file, VolumeAccess access,
             std::unique_ptr<VolumeFile>* opened) override {
        // A write or read-write opening marks the file's directory even though no name changes, so
        // that Flush syncs its data. The mark is made before open, so it stays even when the open
        // fails.
        if (access != VolumeAccess::kRead) changed_.insert(ParentOf(file.where));
        // No O_CREAT: the file must already exist. O_CLOEXEC keeps the descriptor out of child
        // processes.
        int flags = O_CLOEXEC | (access == VolumeAccess::kRead    ? O_RDONLY
                                 : access == VolumeAccess::kWrite ? O_WRONLY
                                                                  : O_RDWR);
        int fd = open(file.where.c_str(), flags);
        if (fd < 0) return errno;
        *opened = std::make_unique<HostFile>(fd);
        return 0;
    }

    // An existing file is cut to zero length under its own name and permissions, so `readOnly` has
    // no effect on it. A new file is made with O_EXCL, which fails if a host entry with that exact
    // spelling exists. Its mode is 0444 when read-only, further reduced by the umask.
    int Create(const VolumeEntry& dir, const std::string& name, const VolumeEntry* existing,
               bool readOnly, std::unique_ptr<VolumeFile>* opened) override {
        int fd = -1;
        int error = 0;
        changed_.insert(dir.where);
        if (existing) {
            // Cutting a file to nothing leaves the directory's names as they are.
            fd = open(existing->where.c_str(), O_RDWR | O_CLOEXEC | O_TRUNC);
            if (fd < 0) error = errno;
        } else {
            // New entries are upper case, as on FAT.
            std::string target = dir.where + "/" + name;
            error = Change(dir.where, {}, [&] {
                fd = open(target.c_str(), O_RDWR | O_CLOEXEC | O_CREAT | O_EXCL,
                          readOnly ? 0444 : 0666);
                return fd;
            });
        }
        // On any error no HostFile is made, so nothing is left holding the descriptor.
        if (error == 0) *opened = std::make_unique<HostFile>(fd);
        return error;
    }

    // The new directory gets 0777 less the umask.
    int MakeDirectory(const VolumeEntry& dir, const std::string& name) override {
        std::string target = dir.where + "/" + name;
        changed_.insert(dir.where);
        return Change(dir.where, {}, [&] { return mkdir(target.c_str(), 0777); });
    }

    // The host spelling of the removed entry is handed to the record. rmdir fails with its own
    // errno on a directory that is not empty.
    int RemoveDirectory(const VolumeEntry& dir, const VolumeEntry& entry) override {
        changed_.insert(dir.where);
        return Change(dir.where, BaseName(entry.where), [&] { return rmdir(entry.where.c_str()); });
    }

    int Delete(const VolumeEntry& dir, const VolumeEntry& file) override {
        changed_.insert(dir.where);
        return Change(dir.where, BaseName(file.where), [&] { return unlink(file.where.c_str()); });
    }

    // Both directories are checked before anything changes, so a refusal leaves nothing recorded.
    // The source record is told which spelling left; the target record is told nothing was
    // removed. A failed rename returns before either Done.
    int Rename(const VolumeEntry& fromDir, const VolumeEntry& from, const VolumeEntry& toDir,
               const std::string& toName) override {
        // Within one directory there is one change, which a second record would not know.
        bool within = toDir.where == fromDir.where;
        struct stat fromBefore, toBefore;
        if (!DirectoryWritable(fromDir.where, &fromBefore) ||
            (!within && !DirectoryWritable(toDir.where, &toBefore)))
            return EACCES;
        std::string target = toDir.where + "/" + toName;
        changed_.insert(fromDir.where);
        changed_.insert(toDir.where);
        DosOwnChange fromChange(fromDir.where, fromBefore);
        std::optional<DosOwnChange> toChange;
        if (!within) toChange.emplace(toDir.where, toBefore);
        // The new name does not exist (the caller looked), so the rename replaces nothing.
        if (rename(from.where.c_str(), target.c_str()) != 0) return errno;
        fromChange.Done(BaseName(from.where));
        if (toChange) toChange->Done();
        return 0;
    }

    // One syncfs for each file system that a change touched: it writes the data of every file
    // and then commits the names, in one journal commit, where an fsync of each file would
    // commit once per file.
    int Flush() override {
        // Devices already synced. For example, changed_ {"/d/A", "/d/B"} on one file system gives
        // a single syncfs. On an error changed_ is kept, so a later Flush retries every directory.
        std::vector<dev_t> synced;
        for (const std::string& dir : changed_) {
            struct stat info;
            if (stat(dir.c_str(), &info) != 0) continue;  // removed since: its parent is listed
            if (std::find(synced.begin(), synced.end(), info.st_dev) != synced.end()) continue;
            int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0) return errno;
            int result = syncfs(fd);
            // errno is saved before close, which may overwrite it.
            int error = errno;
            close(fd);
            if (result != 0) return error;
            synced.push_back(info.st_dev);
        }
        changed_.clear();
        return 0;
    }

    std::string HostPath(const VolumeEntry& dir) const override { return dir.where; }

  private:
    // Any one of these turns free space off: a read-only mount, no write bit on the root, or the
    // process itself lacking write access to the root.
    bool Writable(const struct statvfs& fs) const {
        struct stat info;
        if (fs.f_flag & ST_RDONLY) return false;
        if (stat(root_.c_str(), &info) != 0 || HostReadOnly(info)) return false;
        return access(root_.c_str(), W_OK) == 0;
    }

    std::string root_;  // canonical host path, no trailing "/"
    bool fixed_;
    uint64_t freeCapKiB_;
    HostHeldDirs held_;
    // The host directories changed (names, or the contents of their files) since the last Flush.
    std::set<std::string> changed_;
};

}  // namespace

// realpath resolves links and "..", so root_ is the canonical form that link targets are compared
// with when deciding visibility. The size check keeps "/" from being cut to nothing.
std::unique_ptr<Volume> HostVolumeOpen(const std::string& dir, bool fixed, uint64_t freeCapKiB) {
    char resolved[PATH_MAX];
    struct stat info;
    if (realpath(dir.c_str(), resolved) == nullptr || stat(resolved, &info) != 0 ||
        !S_ISDIR(info.st_mode))
        return nullptr;
    std::string root(resolved);
    if (root.size() > 1 && root.back() == '/') root.pop_back();
    return std::make_unique<HostVolume>(root, fixed, freeCapKiB);
}
