/*
 * Provides DOS file, directory, drive and search services over host directories mapped as drive
 * letters. Open files live in a fixed table of 64 slots handed out as handles from 5 upward.
 * Searches keep their whole match list in one of 16 slots, found again through a slot number and
 * generation written into the caller's transfer area. Host calls that change the disk go through
 * HostCall, which repeats interrupted calls and asks an installed INT 24h handler about device
 * errors; FromErrno maps what remains to DOS codes. DosReset returns handles, searches, transfer
 * area, path state and environment to their starting state.
 */
#include "platform/dos.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <vector>

#include "platform/cp437.h"
#include "platform/dos_paths.h"
#include "platform/dos_spellings.h"
#include "platform/machine.h"

namespace {

// ---- Handles ----

constexpr uint16_t kFirstHandle = 5;  // 0..4 are the standard devices
constexpr size_t kHandleCount = 64;

// fd -1 marks a free slot. `access` keeps the DOS open mode so reads and writes that mode forbids
// are refused before the host is called.
struct OpenFile {
    int fd = -1;
    uint8_t access = kDosOpenRead;
};

// Slot i serves handle kFirstHandle + i: handle 5 is slot 0 and handle 68 is slot 63.
std::array<OpenFile, kHandleCount> files;

// Returns null for handles outside 5..68 and for free slots, so a closed handle reads as invalid.
OpenFile* FileFor(uint16_t handle) {
    if (handle < kFirstHandle || handle >= kFirstHandle + kHandleCount) return nullptr;
    OpenFile& file = files[handle - kFirstHandle];
    return file.fd >= 0 ? &file : nullptr;
}

// Takes the lowest free slot. When none is free the host descriptor is closed here, so callers
// never leak it.
DosError NewHandle(int fd, uint8_t access, uint16_t* handle) {
    for (size_t i = 0; i < files.size(); ++i) {
        if (files[i].fd < 0) {
            files[i] = {fd, access};
            *handle = static_cast<uint16_t>(kFirstHandle + i);
            return kDosOk;
        }
    }
    close(fd);
    return kDosTooManyOpenFiles;
}

// ---- Device errors ----

bool IsDeviceError(int error) {
    // These four errno values are the device errors: they go to INT 24h in HostCall and become
    // general failure in FromErrno.
    return error == EIO || error == ENXIO || error == ENODEV || error == ENOMEDIUM;
}

// The values equal the two low bits of AL the handler returns.
enum class Reply { kIgnore = 0, kRetry = 1, kTerminate = 2, kFail = 3 };

// Asks the critical-error handler (INT 24h) what to do about a device error, as DOS does. With
// no handler installed the call fails: there is no console to ask "Abort, Retry, Fail?" on.
Reply AskCriticalError(bool writing) {
    // Bit 0 of AH marks a write and AL carries the current drive number; the handler's choice
    // comes back in AL.
    if (CpuGetVector(0x24) == nullptr) return Reply::kFail;
    CpuRegisters regs;
    regs.eax = (writing ? 0x0100u : 0u) | DosCurrentDriveNumber();
    regs.edi = 0x0C;  // general failure
    CpuInterrupt(0x24, regs);
    return static_cast<Reply>(regs.eax & 0x03);
}

// What a failed host call means to DOS, once retries are over.
DosError FromErrno(int error, DosError notFound) {
    // `notFound` lets each caller choose the code for a missing name: mkdir passes path-not-found,
    // open passes file-not-found. Anything not listed and not a device error, such as EACCES,
    // EROFS or EEXIST, becomes access denied.
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return notFound;
        case EMFILE:
        case ENFILE:
            return kDosTooManyOpenFiles;
        case EBADF:
            return kDosInvalidHandle;
        default:
            break;
    }
    return IsDeviceError(error) ? kDosGeneralFailure : kDosAccessDenied;
}

// Runs a host call that sets errno on failure (result < 0). Interrupted calls are repeated;
// device errors go to the critical-error handler, whose "retry" is honoured a bounded number
// of times. Returns the call's result, or -1 with `*error` set; "ignore" returns 0.
template <typename Call>
long HostCall(bool writing, Call call, int* error) {
    // EINTR loops without counting. Only "retry" is counted: `retries++ < kDosCriticalRetries`
    // allows that many retries after the first failure. Terminate, fail and exhausted retries all
    // end as -1 with the last errno. "Ignore" returns 0, so a read sees end of file and a write
    // sees nothing written.
    int retries = 0;
    for (;;) {
        long result = call();
        if (result >= 0) return result;
        *error = errno;
        if (*error == EINTR) {
            MachineServicePoint();
            continue;
        }
        if (!IsDeviceError(*error)) return -1;
        Reply reply = AskCriticalError(writing);
        if (reply == Reply::kIgnore) return 0;
        if (reply == Reply::kRetry && retries++ < kDosCriticalRetries) continue;
        return -1;
    }
}

// ---- Drives ----

bool Writable(const DosDrive& drive) {
    // All three tests must pass: the filesystem is not mounted read-only, DosHostReadOnly does not
    // mark the root, and the process has write access to it.
    struct statvfs fs;
    struct stat info;
    if (statvfs(drive.root.c_str(), &fs) != 0 || (fs.f_flag & ST_RDONLY)) return false;
    if (stat(drive.root.c_str(), &info) != 0 || DosHostReadOnly(info)) return false;
    return access(drive.root.c_str(), W_OK) == 0;
}

// Null both when no drive exists at that number and when it exists but is not mapped.
DosDrive* MappedDrive(uint8_t number) {
    DosDrive* drive = DosDriveAt(number);
    return drive && drive->mapped ? drive : nullptr;
}

// Writes `bytes` as sectors per cluster x clusters x bytes per sector. The figure is exact
// when some geometry can hold it, the nearest smaller one when none can, and the largest the
// three 16-bit values can say when it is beyond them: a big disk never looks small.
}  // namespace

// Sector sizes 512 to 32768 are tried in turn. For each, the smallest sectors per cluster that
// keeps clusters within 0xFFFF is found, then raised to an exact divisor when one exists. For
// 104857600 bytes at 512: 204800 sectors, minimum 4, exact, giving 51200 clusters of 4 sectors,
// returned at once. For 1000 bytes nothing is exact and 512 x 1 x 1 stays the best. For 0 bytes
// the starting {1, 0, 512, 0} is returned. Every result has nonzero sector and cluster sizes.
DosFreeSpace DosEncodeSpace(uint64_t bytes) {
    DosFreeSpace result;
    DosFreeSpace* space = &result;
    constexpr uint64_t kMaxClusters = 0xFFFF, kMaxSectorsPerCluster = 0xFFFE;
    uint64_t best = 0;
    bool fitted = false;
    *space = {1, 0, 512, 0};
    for (uint64_t sector = 512; sector <= 32768; sector *= 2) {
        uint64_t sectors = bytes / sector;
        uint64_t minPerCluster = std::max<uint64_t>(1, (sectors + kMaxClusters - 1) / kMaxClusters);
        if (minPerCluster > kMaxSectorsPerCluster) continue;
        fitted = true;
        uint64_t perCluster = minPerCluster;
        if (bytes % sector == 0) {
            for (uint64_t n = minPerCluster; n <= kMaxSectorsPerCluster; ++n) {
                if (sectors % n == 0) {
                    perCluster = n;
                    break;
                }
            }
        }
        uint64_t clusters = sectors / perCluster;
        uint64_t value = clusters * perCluster * sector;
        if (value > best) {
            best = value;
            *space = {static_cast<uint16_t>(perCluster), static_cast<uint16_t>(clusters),
                      static_cast<uint16_t>(sector), 0};
        }
        if (value == bytes) return result;
    }
    if (!fitted) *space = {0xFFFE, 0xFFFF, 32768, 0};
    return result;
}

namespace {

// ---- Find first / next ----

constexpr size_t kSearchSlots = 16;
// These two bytes mark a transfer area as written by MarkDta.
constexpr uint8_t kSearchMagic[2] = {'M', 'V'};

// `matches` is gathered whole at find-first and `next` indexes the one to hand out. `generation`
// tells a reused slot from its earlier search, and `lastUse` picks the slot to evict.
struct Search {
    bool used = false;
    uint32_t generation = 0;
    uint64_t lastUse = 0;
    std::vector<DosFindData> matches;
    size_t next = 0;
};

// `searchGeneration` grows with each slot taken; `searchClock` ticks on each take and on each
// match handed out.
std::array<Search, kSearchSlots> searches;
uint32_t searchGeneration = 0;
uint64_t searchClock = 0;
DosFindData defaultDta;
DosFindData* dta = &defaultDta;

// Directories get only the directory attribute. Everything else is archive, plus read-only when
// DosHostReadOnly says so; hidden and system are never set here.
uint8_t AttributesOf(const struct stat& info) {
    if (S_ISDIR(info.st_mode)) return kDosAttrDirectory;
    return static_cast<uint8_t>(kDosAttrArchive | (DosHostReadOnly(info) ? kDosAttrReadOnly : 0));
}

// FAT packs the date as year-1980 in bits 9-15, month in 5-8 and day in 0-4, and the time as hour,
// minute and seconds/2. The year is clamped to 1980..2107 because seven bits hold 0..127. For
// example, 15 March 2024 gives (44 << 9) | (3 << 5) | 15 = 22639.
void StampTime(time_t when, DosFindData* entry) {
    struct tm local;
    localtime_r(&when, &local);
    int year = std::clamp(local.tm_year + 1900, 1980, 2107) - 1980;
    entry->date = static_cast<uint16_t>((year << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    entry->time =
        static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

// Only regular files get a size, capped at UINT32_MAX; other entries keep the zero from
// value-initialisation. snprintf truncates the name to the field.
DosFindData MakeFound(const std::string& name, const struct stat& info) {
    DosFindData entry{};
    entry.attribute = AttributesOf(info);
    StampTime(info.st_mtime, &entry);
    if (S_ISREG(info.st_mode))
        entry.size = static_cast<uint32_t>(std::min<off_t>(info.st_size, UINT32_MAX));
    std::snprintf(entry.name, sizeof entry.name, "%s", name.c_str());
    return entry;
}

// Hidden, system and directory entries are found only when the mask asks for them.
bool WantedByMask(uint8_t attributes, uint8_t mask) {
    // Read-only and archive never filter. A directory searched with a mask lacking
    // kDosAttrDirectory leaves that bit in `special & ~mask`, so it is dropped.
    uint8_t special = attributes & (kDosAttrHidden | kDosAttrSystem | kDosAttrDirectory);
    return (special & ~mask) == 0;
}

// The first unused slot wins. When all are used, the one with the smallest lastUse is evicted, and
// a transfer area still pointing at it fails SearchOfDta's generation check.
Search& TakeSlot(size_t* index) {
    size_t chosen = 0;
    for (size_t i = 0; i < searches.size(); ++i) {
        if (!searches[i].used) {
            chosen = i;
            break;
        }
        if (searches[i].lastUse < searches[chosen].lastUse) chosen = i;
    }
    *index = chosen;
    searches[chosen] = Search{true, ++searchGeneration, ++searchClock, {}, 0};
    return searches[chosen];
}

// The search state DOS keeps in the reserved bytes of the transfer area: a slot and its
// generation, so a stale or foreign transfer area is told apart.
void MarkDta(size_t slot, uint32_t generation) {
    // Byte layout: 0-1 the marker, 2 the slot, 3-6 the generation in host byte order, the rest
    // zero.
    std::memset(dta->reserved, 0, sizeof dta->reserved);
    dta->reserved[0] = kSearchMagic[0];
    dta->reserved[1] = kSearchMagic[1];
    dta->reserved[2] = static_cast<uint8_t>(slot);
    std::memcpy(dta->reserved + 3, &generation, sizeof generation);
}

// Null when the marker is absent, the slot is out of range, or the slot was freed or reused since.
// DosFindNext then reports no more files.
Search* SearchOfDta() {
    if (dta->reserved[0] != kSearchMagic[0] || dta->reserved[1] != kSearchMagic[1]) return nullptr;
    size_t slot = dta->reserved[2];
    uint32_t generation;
    std::memcpy(&generation, dta->reserved + 3, sizeof generation);
    if (slot >= searches.size()) return nullptr;
    Search& search = searches[slot];
    return search.used && search.generation == generation ? &search : nullptr;
}

// A search that has handed out its last match frees its slot.
DosError NextMatch(Search& search) {
    if (search.next >= search.matches.size()) {
        search.used = false;
        return kDosNoMoreFiles;
    }
    search.lastUse = ++searchClock;
    std::array<uint8_t, 21> state;
    // The whole match is copied over the transfer area, so the first 21 reserved bytes, which hold
    // the search marker, are saved and put back.
    std::memcpy(state.data(), dta->reserved, state.size());
    *dta = search.matches[search.next++];
    std::memcpy(dta->reserved, state.data(), state.size());
    return kDosOk;
}

// ---- Environment ----

std::vector<char> environment(2, '\0');

// ---- Paths to host entries ----

// A DOS path resolved up to its last name: the drive, the host directory the name lies in,
// and the name itself, which may or may not exist there.
struct NamedEntry {
    DosPath path;
    const DosDrive* drive = nullptr;
    std::string hostDir;

    const std::string& name() const { return path.names.back(); }
    // Where a new entry of that name goes: upper case, as on FAT.
    std::string NewHostPath() const { return hostDir + "/" + name(); }
    bool Lookup(DosHostEntry* entry) const { return DosLookup(*drive, hostDir, name(), entry); }
};

// Parses with a required last name and resolves every name but that last one. For
// "C:\GAMES\SAVE\SLOT1.DAT" the two names GAMES and SAVE become the host directory. An invalid
// drive is reported as path not found.
DosError ResolveParent(const char* text, NamedEntry* named) {
    DosError error = DosParsePath(text, LastName::kName, &named->path);
    if (error != kDosOk) return error == kDosInvalidDrive ? kDosPathNotFound : error;
    named->drive = MappedDrive(named->path.drive);
    size_t parents = named->path.names.empty() ? 0 : named->path.names.size() - 1;
    return DosResolveDirectory(named->path, parents, &named->hostDir);
}

// Decided by DosHostReadOnly on the directory's mode rather than by access(); a directory that
// cannot be stat'ed counts as not writable.
bool DirectoryWritable(const std::string& hostDir) {
    struct stat info;
    return stat(hostDir.c_str(), &info) == 0 && !DosHostReadOnly(info);
}

}  // namespace

uint8_t DosGetCurrentDrive() {
    MachineServicePoint();
    return DosCurrentDriveNumber();
}

void DosSelectDrive(uint8_t drive) {
    MachineServicePoint();
    // Selecting an unmapped drive is silently ignored.
    if (MappedDrive(drive)) DosCurrentDriveNumber() = drive;
}

void DosSetDta(DosFindData* area) {
    MachineServicePoint();
    // A null area restores the built-in default.
    dta = area ? area : &defaultDta;
}

InterruptHandler DosGetVector(uint8_t vector) {
    MachineServicePoint();
    return CpuGetVector(vector);
}

void DosSetVector(uint8_t vector, InterruptHandler handler) {
    MachineServicePoint();
    CpuSetVector(vector, handler);
}

// Number 0 is the current drive and 1 is A, hence the `number - 1`. An unmapped drive returns
// 0xFFFF with the rest zero. Free space stays 0 unless the drive is fixed and writable, and
// freeCapKiB caps it. Total clusters use the encoded cluster size, which is never zero, clamped
// between the free count and 0xFFFF: a 1 GiB filesystem with 2048-byte clusters gives 524288,
// reported as 65535.
DosFreeSpace DosGetFreeSpace(uint8_t number) {
    MachineServicePoint();
    const DosDrive* drive =
        MappedDrive(number == 0 ? DosCurrentDriveNumber() : static_cast<uint8_t>(number - 1));
    DosFreeSpace space{0xFFFF, 0, 0, 0};
    if (drive == nullptr) return space;
    struct statvfs fs;
    uint64_t free = 0, total = 0;
    if (statvfs(drive->root.c_str(), &fs) == 0) {
        total = static_cast<uint64_t>(fs.f_blocks) * fs.f_frsize;
        if (drive->kind == DriveKind::kFixed && Writable(*drive))
            free = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
    }
    if (drive->freeCapKiB != 0) free = std::min(free, drive->freeCapKiB * 1024);
    space = DosEncodeSpace(free);
    uint64_t cluster = uint64_t{space.sectorsPerCluster} * space.bytesPerSector;
    space.totalClusters =
        static_cast<uint16_t>(std::clamp<uint64_t>(total / cluster, space.freeClusters, 0xFFFF));
    return space;
}

// Any existing entry of that name, file or directory, is refused, and a missing parent is reported
// as path not found. The change is recorded through DosOwnChange and marked Done only after mkdir
// succeeded.
DosError DosMakeDirectory(const char* text) {
    MachineServicePoint();
    NamedEntry named;
    DosError error = ResolveParent(text, &named);
    if (error != kDosOk) return error == kDosFileNotFound ? kDosPathNotFound : error;
    DosHostEntry existing;
    if (named.Lookup(&existing)) return kDosAccessDenied;
    if (!DirectoryWritable(named.hostDir)) return kDosAccessDenied;
    std::string target = named.NewHostPath();
    int hostError = 0;
    DosOwnChange change(named.hostDir);
    if (HostCall(
            true, [&] { return static_cast<long>(mkdir(target.c_str(), 0777)); }, &hostError) < 0)
        return FromErrno(hostError, kDosPathNotFound);
    change.Done();
    return kDosOk;
}

// Every failure becomes path not found. The directory must resolve fully, but only the DOS names
// are stored, so later calls resolve them again.
DosError DosChangeDirectory(const char* text) {
    MachineServicePoint();
    DosPath path;
    DosError error = DosParsePath(text, LastName::kOptional, &path);
    if (error != kDosOk) return kDosPathNotFound;
    std::string hostDir;
    if (DosResolveDirectory(path, path.names.size(), &hostDir) != kDosOk) return kDosPathNotFound;
    DosDriveAt(path.drive)->currentDirectory = path.names;
    return kDosOk;
}

// An existing file is truncated through its own host path, keeping its host spelling. A new one is
// opened with O_EXCL, so a name that appeared since the lookup makes the call fail instead of
// replacing it. The handle is always read-write, even when the read-only attribute gave mode 0444,
// and the host umask still applies.
DosError DosCreateFile(const char* text, uint8_t attributes, uint16_t* handle) {
    MachineServicePoint();
    NamedEntry named;
    DosError error = ResolveParent(text, &named);
    if (error != kDosOk) return error == kDosFileNotFound ? kDosPathNotFound : error;

    DosHostEntry existing;
    std::string target;
    int flags = O_RDWR | O_CLOEXEC;
    if (named.Lookup(&existing)) {
        // DOS refuses to replace a directory or a read-only file.
        if (S_ISDIR(existing.info.st_mode) || DosHostReadOnly(existing.info))
            return kDosAccessDenied;
        target = existing.hostPath;
        flags |= O_TRUNC;
    } else {
        if (!DirectoryWritable(named.hostDir)) return kDosAccessDenied;
        target = named.NewHostPath();
        flags |= O_CREAT | O_EXCL;
    }
    mode_t mode = (attributes & kDosAttrReadOnly) ? 0444 : 0666;
    int hostError = 0;
    DosOwnChange change(named.hostDir);
    long fd = HostCall(
        true, [&] { return static_cast<long>(open(target.c_str(), flags, mode)); }, &hostError);
    if (fd < 0) return FromErrno(hostError, kDosPathNotFound);
    change.Done();
    return NewHandle(static_cast<int>(fd), kDosOpenReadWrite, handle);
}

DosError DosOpenFile(const char* text, uint8_t access, uint16_t* handle) {
    MachineServicePoint();
    // Only the three low bits choose the mode; the bits above them are not used here.
    uint8_t mode = access & 0x07;
    if (mode > kDosOpenReadWrite) return kDosInvalidAccess;
    NamedEntry named;
    DosError error = ResolveParent(text, &named);
    if (error != kDosOk) return error;
    DosHostEntry entry;
    if (!named.Lookup(&entry)) return kDosFileNotFound;
    // Linux opens directories as files; DOS does not.
    if (S_ISDIR(entry.info.st_mode)) return kDosAccessDenied;
    // A read-only host file is refused for writing before any open is tried.
    if (mode != kDosOpenRead && DosHostReadOnly(entry.info)) return kDosAccessDenied;
    int flags = O_CLOEXEC | (mode == kDosOpenRead    ? O_RDONLY
                             : mode == kDosOpenWrite ? O_WRONLY
                                                     : O_RDWR);
    int hostError = 0;
    long fd = HostCall(
        mode != kDosOpenRead,
        [&] { return static_cast<long>(open(entry.hostPath.c_str(), flags)); }, &hostError);
    if (fd < 0) return FromErrno(hostError, kDosFileNotFound);
    return NewHandle(static_cast<int>(fd), mode, handle);
}

// The slot is freed even when close reports an error.
DosError DosCloseFile(uint16_t handle) {
    MachineServicePoint();
    OpenFile* file = FileFor(handle);
    if (file == nullptr) return kDosInvalidHandle;
    // Never repeat close on Linux: the descriptor is gone even when it reports EINTR.
    int result = close(file->fd);
    file->fd = -1;
    return result == 0 || errno == EINTR ? kDosOk : kDosGeneralFailure;
}

// Reads repeat until `count` bytes or end of file, and `count` caps the total, so it fits the
// 16-bit result. An error after some bytes were read returns that error with `*done` left at 0.
DosError DosReadFile(uint16_t handle, void* buffer, uint16_t count, uint16_t* done) {
    MachineServicePoint();
    *done = 0;
    OpenFile* file = FileFor(handle);
    if (file == nullptr) return kDosInvalidHandle;
    if (file->access == kDosOpenWrite) return kDosAccessDenied;
    auto* bytes = static_cast<uint8_t*>(buffer);
    size_t total = 0;
    while (total < count) {
        int hostError = 0;
        long got = HostCall(
            false, [&] { return static_cast<long>(read(file->fd, bytes + total, count - total)); },
            &hostError);
        if (got < 0) return FromErrno(hostError, kDosAccessDenied);
        if (got == 0) break;  // end of file (or an ignored device error)
        total += static_cast<size_t>(got);
    }
    *done = static_cast<uint16_t>(total);
    return kDosOk;
}

// A zero count sets the file length to the current position, cutting or extending it. A full disk
// ends the loop and returns success with `*done` below `count`.
DosError DosWriteFile(uint16_t handle, const void* buffer, uint16_t count, uint16_t* done) {
    MachineServicePoint();
    *done = 0;
    OpenFile* file = FileFor(handle);
    if (file == nullptr) return kDosInvalidHandle;
    if (file->access == kDosOpenRead) return kDosAccessDenied;
    if (count == 0) {
        // Writing nothing sets the end of the file at the current position.
        off_t here = lseek(file->fd, 0, SEEK_CUR);
        return here >= 0 && ftruncate(file->fd, here) == 0 ? kDosOk : kDosAccessDenied;
    }
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    size_t total = 0;
    while (total < count) {
        int hostError = 0;
        long put = HostCall(
            true, [&] { return static_cast<long>(write(file->fd, bytes + total, count - total)); },
            &hostError);
        if (put < 0) {
            // A full disk is not an error to DOS: the write is just short.
            if (hostError == ENOSPC || hostError == EDQUOT || hostError == EFBIG) break;
            return FromErrno(hostError, kDosAccessDenied);
        }
        if (put == 0) break;
        total += static_cast<size_t>(put);
    }
    *done = static_cast<uint16_t>(total);
    return kDosOk;
}

// `before` is taken first so a position beyond 32 bits can be undone. A negative target makes
// lseek fail, which is reported as a seek error.
DosError DosSeekFile(uint16_t handle, uint8_t origin, int32_t offset, uint32_t* position) {
    MachineServicePoint();
    OpenFile* file = FileFor(handle);
    if (file == nullptr) return kDosInvalidHandle;
    if (origin > kDosSeekEnd) return kDosInvalidFunction;
    int whence = origin == kDosSeekStart     ? SEEK_SET
                 : origin == kDosSeekCurrent ? SEEK_CUR
                                             : SEEK_END;
    off_t before = lseek(file->fd, 0, SEEK_CUR);
    off_t result = lseek(file->fd, offset, whence);
    if (result < 0) return kDosSeekError;
    if (result > static_cast<off_t>(UINT32_MAX)) {
        // A position DOS cannot report (a host file of 4 GiB or more): the seek fails, and a
        // failed seek leaves the file where it was.
        lseek(file->fd, before, SEEK_SET);
        return kDosSeekError;
    }
    *position = static_cast<uint32_t>(result);
    return kDosOk;
}

// Besides the entry's own checks, the directory holding it must be writable. The host name is
// passed to Done.
DosError DosDeleteFile(const char* text) {
    MachineServicePoint();
    NamedEntry named;
    DosError error = ResolveParent(text, &named);
    if (error != kDosOk) return error;
    DosHostEntry entry;
    if (!named.Lookup(&entry)) return kDosFileNotFound;
    // DOS deletes neither directories nor read-only files.
    if (S_ISDIR(entry.info.st_mode) || DosHostReadOnly(entry.info) ||
        !DirectoryWritable(named.hostDir))
        return kDosAccessDenied;
    int hostError = 0;
    DosOwnChange change(named.hostDir);
    if (HostCall(
            true, [&] { return static_cast<long>(unlink(entry.hostPath.c_str())); }, &hostError) <
        0)
        return FromErrno(hostError, kDosFileNotFound);
    change.Done(entry.hostName);
    return kDosOk;
}

// Both names must be on one drive and the new name must not exist. The source may be any entry, as
// no kind check is made here.
DosError DosRenameFile(const char* fromText, const char* toText) {
    MachineServicePoint();
    NamedEntry from, to;
    DosError error = ResolveParent(fromText, &from);
    if (error != kDosOk) return error;
    error = ResolveParent(toText, &to);
    if (error != kDosOk) return error == kDosFileNotFound ? kDosPathNotFound : error;
    if (from.path.drive != to.path.drive) return kDosNotSameDevice;
    DosHostEntry source, existing;
    if (!from.Lookup(&source)) return kDosFileNotFound;
    if (to.Lookup(&existing)) return kDosAccessDenied;
    if (!DirectoryWritable(from.hostDir) || !DirectoryWritable(to.hostDir)) return kDosAccessDenied;
    std::string target = to.NewHostPath();
    int hostError = 0;
    DosOwnChange fromChange(from.hostDir);
    // Within one directory there is one change, which the second record would not know.
    std::optional<DosOwnChange> toChange;
    if (to.hostDir != from.hostDir) toChange.emplace(to.hostDir);
    // The new name does not exist (checked above), so the host's rename replaces nothing.
    if (HostCall(
            true,
            [&] { return static_cast<long>(rename(source.hostPath.c_str(), target.c_str())); },
            &hostError) < 0)
        return FromErrno(hostError, kDosFileNotFound);
    fromChange.Done(source.hostName);
    if (toChange) toChange->Done();
    return kDosOk;
}

// Number 0 is the current drive. Every mapped drive other than a CD-ROM is reported as fixed.
DosError DosIsDriveRemovable(uint8_t number, bool* removable) {
    MachineServicePoint();
    const DosDrive* drive =
        MappedDrive(number == 0 ? DosCurrentDriveNumber() : static_cast<uint8_t>(number - 1));
    if (drive == nullptr) return kDosInvalidDrive;
    // A CD-ROM drive is a network-style redirected drive: the block-device question fails
    // for it, as it does under the CD-ROM extensions.
    if (drive->kind == DriveKind::kCdRom) return kDosInvalidFunction;
    *removable = false;
    return kDosOk;
}

// Only the directory holding the pattern is resolved. "." and ".." are offered only below the root
// and only when the mask asks for directories, both with that directory's stat. A slot is taken
// even when nothing matches, and NextMatch frees it again at once. Matches keep DosListDirectory's
// order.
DosError DosFindFirst(const char* pattern, uint8_t attributes) {
    MachineServicePoint();
    DosPath path;
    DosError error = DosParsePath(pattern, LastName::kPattern, &path);
    if (error != kDosOk) return error == kDosInvalidDrive ? kDosPathNotFound : error;
    std::string hostDir;
    if (DosResolveDirectory(path, path.names.size() - 1, &hostDir) != kDosOk)
        return kDosPathNotFound;
    DosFcbName wanted;
    DosParsePattern(path.names.back(), &wanted);

    size_t slot;
    Search& search = TakeSlot(&slot);
    bool subdirectory = path.names.size() > 1;
    if (subdirectory && (attributes & kDosAttrDirectory)) {
        // A subdirectory's first two entries, as FAT keeps them.
        struct stat info;
        stat(hostDir.c_str(), &info);
        for (const char* dots : {".", ".."}) {
            DosFcbName fcb;
            fcb.fill(' ');
            std::memcpy(fcb.data(), dots, std::strlen(dots));
            if (DosFcbMatches(wanted, fcb)) search.matches.push_back(MakeFound(dots, info));
        }
    }
    for (const DosHostEntry& entry : DosListDirectory(*MappedDrive(path.drive), hostDir)) {
        DosFindData found = MakeFound(DosFcbToString(entry.fcb), entry.info);
        if (DosFcbMatches(wanted, entry.fcb) && WantedByMask(found.attribute, attributes))
            search.matches.push_back(found);
    }
    MarkDta(slot, search.generation);
    return NextMatch(search);
}

// Works only while the current transfer area is the one find-first marked.
DosError DosFindNext() {
    MachineServicePoint();
    Search* search = SearchOfDta();
    return search ? NextMatch(*search) : kDosNoMoreFiles;
}

// The block is NUL-terminated strings followed by one more NUL.
const char* DosGetEnvironment() {
    return environment.data();
}

void DosExit(uint8_t code) {
    MachineExit(code);
}

void DosWriteText(const char* text) {
    // Text is converted from code page 437 and flushed at once, so it keeps its place among other
    // output.
    std::string out = Cp437ToUtf8(text);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
}

// Lower-case letters are accepted. realpath resolves links in the directory once, at mapping time.
// Any earlier mapping of the letter is replaced, and the current directory starts at the root. A
// trailing slash is trimmed except on "/".
bool DosMapDrive(char letter, const std::string& hostDir, DriveKind kind, uint64_t freeCapKiB) {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return false;
    char resolved[PATH_MAX];
    struct stat info;
    if (realpath(hostDir.c_str(), resolved) == nullptr || stat(resolved, &info) != 0 ||
        !S_ISDIR(info.st_mode))
        return false;
    DosDrive& drive = *DosDriveAt(static_cast<uint8_t>(letter - 'A'));
    drive = DosDrive{true, resolved, kind, freeCapKiB, {}};
    if (drive.root.size() > 1 && drive.root.back() == '/') drive.root.pop_back();
    return true;
}

// Falls back to the drive's root when the current directory no longer resolves; an unmapped drive
// gives "".
std::string DosHostCurrentDirectory(uint8_t number) {
    const DosDrive* drive = MappedDrive(number);
    if (drive == nullptr) return {};
    DosPath path{number, drive->currentDirectory};
    std::string hostDir;
    return DosResolveDirectory(path, path.names.size(), &hostDir) == kDosOk ? hostDir : drive->root;
}

// {"GAMES", "SAVE"} gives "\GAMES\SAVE"; the root gives "\".
std::string DosCurrentDirectory(uint8_t number) {
    const DosDrive* drive = MappedDrive(number);
    if (drive == nullptr) return {};
    std::string path;
    for (const std::string& name : drive->currentDirectory) path += "\\" + name;
    return path.empty() ? "\\" : path;
}

// Each entry is copied with its NUL and the block gets one closing NUL. {"PATH=C:\"} becomes
// "PATH=C:\" NUL NUL, and an empty list becomes two NULs, as at start.
void DosSetEnvironment(const char* const* entries) {
    environment.clear();
    for (const char* const* entry = entries; entry && *entry; ++entry) {
        if (**entry == '\0') continue;  // an empty string would end the block early
        environment.insert(environment.end(), *entry, *entry + std::strlen(*entry) + 1);
    }
    environment.push_back('\0');
    if (environment.size() == 1) environment.push_back('\0');
}

// Every open host descriptor is closed. Clearing the slots marks them unused, so an old transfer
// area fails SearchOfDta, while the generation and clock keep counting.
void DosReset() {
    for (OpenFile& file : files) {
        if (file.fd >= 0) close(file.fd);
        file = OpenFile{};
    }
    searches = {};
    dta = &defaultDta;
    DosPathsReset();
    environment.assign(2, '\0');
}
