/*
 * Carries out the DOS file, directory, drive, search and environment services on top of mounted
 * volumes. A handle is a slot in a fixed table of open files. Each volume call goes through
 * HostCall, which repeats interrupted calls and asks the INT 24h handler about device errors;
 * FromErrno then turns the host's errno into a DOS error. Find-first collects every match at once
 * into one of a few search slots, and marks the program's transfer area so that find-next can find
 * its slot again. Failure reasons are kept as text for the host, and DosReset puts all of this
 * state back to its starting point.
 */
#include "platform/dos/dos.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

#include "platform/dos/cp437.h"
#include "platform/dos/dos_paths.h"
#include "platform/dos/made_entries.h"
#include "platform/services.h"
#include "platform/volumes/dos_spellings.h"
#include "platform/volumes/host_volume.h"
#include "platform/volumes/image_volume.h"

namespace {

// ---- Handles ----

constexpr uint16_t kFirstHandle = 5;  // 0..4 are the standard devices
// Handles 5 to 68 map to slots 0 to 63; a handle's slot is the handle minus kFirstHandle.
constexpr size_t kHandleCount = 64;

// A slot is free while `file` is empty. The position is kept here, not in the volume file, and
// every read and write passes it to ReadAt or WriteAt.
struct OpenFile {
    std::unique_ptr<VolumeFile> file;
    // The DOS open mode, which read and write check before they touch the file.
    uint8_t access = kDosOpenRead;
    uint64_t position = 0;
    std::string name;  // the full DOS path, for the host's account of a failure
};

// Shared by all the handle services and emptied by DosReset.
std::array<OpenFile, kHandleCount> files;

// Gives null for the standard devices 0 to 4, for handles past the table and for closed slots:
// handle 5 is slot 0, and handle 69 is null.
OpenFile* FileFor(uint16_t handle) {
    if (handle < kFirstHandle || handle >= kFirstHandle + kHandleCount) return nullptr;
    OpenFile& file = files[handle - kFirstHandle];
    return file.file ? &file : nullptr;
}

// "D:\SETUP\DATA.CAB"
std::string FullDosName(const DosPath& path) {
    // Drive 0 is 'A', so drive 3 gives "D:".
    std::string name = std::string(1, static_cast<char>('A' + path.drive)) + ":";
    for (const std::string& part : path.names) name += "\\" + part;
    return name;
}

// Takes the lowest free slot, so the number of a closed handle is handed out again. The caller
// gives up ownership of `file` either way.
DosError NewHandle(std::unique_ptr<VolumeFile> file, uint8_t access, uint16_t* handle,
                   std::string name = {}) {
    for (size_t i = 0; i < files.size(); ++i) {
        if (!files[i].file) {
            // Both create and open start the file at position 0.
            files[i] = {std::move(file), access, 0, std::move(name)};
            *handle = static_cast<uint16_t>(kFirstHandle + i);
            return kDosOk;
        }
    }
    // The table is full and no handle can reach this file, so it is closed here rather than left
    // open on the host.
    file->Close();
    return kDosTooManyOpenFiles;
}

// ---- Device errors ----

// Keeps the host's reason for a failed call: the program's dialog cannot say it, the launcher
// does once the window is gone.
void NoteFailure(const char* operation, const std::string& dosName, int error) {
    // The name is converted from code page 437 because the host shows UTF-8. Only the latest
    // failure is kept.
    DosNoteHostFailure(std::string(operation) + " " + Cp437ToUtf8(dosName.c_str()) + ": " +
                       std::strerror(error));
}

// These errno values go to the critical-error handler and become a general failure; any other
// failure becomes access denied or a more specific error.
bool IsDeviceError(int error) {
    return error == EIO || error == ENXIO || error == ENODEV || error == ENOMEDIUM;
}

// The values are the low two bits of AL that an INT 24h handler returns.
enum class Reply { kIgnore = 0, kRetry = 1, kTerminate = 2, kFail = 3 };

// Asks the critical-error handler (INT 24h) what to do about a device error, as DOS does. With
// no handler installed the call fails: there is no console to ask "Abort, Retry, Fail?" on.
Reply AskCriticalError(bool writing) {
    if (CpuGetVector(0x24) == nullptr) return Reply::kFail;
    CpuRegisters regs;
    // Bit 8 (AH = 1) marks a write; the low byte carries the current drive number, where 0 is A.
    regs.eax = (writing ? 0x0100u : 0u) | CurrentDriveNumber();
    regs.edi = 0x0C;  // general failure
    CpuInterrupt(0x24, regs);
    // Only the low two bits of the handler's answer are read; the rest of EAX is ignored.
    return static_cast<Reply>(regs.eax & 0x03);
}

// What a failed host call means to DOS, once retries are over.
DosError FromErrno(int error, DosError notFound) {
    // `notFound` lets each caller choose between file not found and path not found. ENOENT from a
    // mkdir gives path not found, EIO gives general failure, and EACCES or EROFS fall through to
    // access denied.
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

// Runs a volume call that fails with a result below 0 and `*error` set. Interrupted calls are
// repeated; device errors go to the critical-error handler, whose "retry" is honoured a bounded
// number of times. Returns the call's result, or -1 with `*error` set. "Ignore" fails as "fail"
// does: DOS would go on as if the call had worked, but there is no result to go on with (an open
// would hand out a file that is not there, a read would report bytes it never read).
long HostCall(bool writing, const std::function<long(int*)>& call, int* error) {
    // Counts only retries the handler asked for. Interrupted calls repeat without limit. With
    // kDosCriticalRetries at N, a call that keeps failing on the device runs at most N + 1 times
    // before it fails.
    int retries = 0;
    for (;;) {
        long result = call(error);
        if (result >= 0) return result;
        if (*error == EINTR) {
            // An interrupted call is repeated after the same service point that each DOS service
            // runs on entry.
            MachineServicePoint();
            continue;
        }
        if (!IsDeviceError(*error)) return -1;
        Reply reply = AskCriticalError(writing);
        // The post-increment compares first: retries 0 through N - 1 pass, so the handler's answer
        // is honoured N times.
        if (reply == Reply::kRetry && retries++ < kDosCriticalRetries) continue;
        return -1;
    }
}

// A volume call that answers with an errno value (0 for success), as HostCall takes it.
long Status(int result, int* error) {
    *error = result;
    // 0 becomes 0; any other value becomes -1, with that value as the errno.
    return result == 0 ? 0 : -1;
}

// The drive `number` names in calls where 0 is the current drive and 1 is A.
Drive* DriveOfNumber(uint8_t number) {
    // 0 is the current drive, 1 is A (index 0), and 3 is C (index 2). Callers treat a null result
    // as no such drive.
    return MappedDriveAt(number == 0 ? CurrentDriveNumber() : static_cast<uint8_t>(number - 1));
}

}  // namespace

// Finds a power-of-two sector size from 512 to 32768, a sector count per cluster and a cluster
// count that fit 16-bit fields and give the most bytes without going over `bytes`. For 1,000,000
// bytes, 512-byte sectors give 1953 clusters of 1 sector, or 999,936 bytes; larger sectors give
// only 999,424, so 512 stays. The cluster count goes in the second field, and the last field is
// left 0 for the caller.
DosFreeSpace DosEncodeSpace(uint64_t bytes) {
    DosFreeSpace result;
    DosFreeSpace* space = &result;
    constexpr uint64_t kMaxClusters = 0xFFFF, kMaxSectorsPerCluster = 0xFFFE;
    uint64_t best = 0;
    bool fitted = false;
    *space = {1, 0, 512, 0};
    for (uint64_t sector = 512; sector <= 32768; sector *= 2) {
        uint64_t sectors = bytes / sector;
        // Rounds up so that the cluster count stays at or below 0xFFFF, and is never less than 1.
        uint64_t minPerCluster = std::max<uint64_t>(1, (sectors + kMaxClusters - 1) / kMaxClusters);
        // Even 0xFFFE sectors per cluster cannot hold this many sectors in 0xFFFF clusters, so
        // this sector size is skipped.
        if (minPerCluster > kMaxSectorsPerCluster) continue;
        fitted = true;
        uint64_t perCluster = minPerCluster;
        // When `bytes` is a whole number of sectors, the smallest divisor at or above the minimum
        // gives an exact fit. For 4 GiB with 512-byte sectors, 8,388,608 sectors need at least 129
        // per cluster, the first divisor is 256, and 32768 clusters hold exactly 4 GiB.
        if (bytes % sector == 0) {
            for (uint64_t n = minPerCluster; n <= kMaxSectorsPerCluster; ++n) {
                if (sectors % n == 0) {
                    perCluster = n;
                    break;
                }
            }
        }
        // perCluster is at least minPerCluster, so `clusters` is at most 0xFFFF and the 16-bit
        // casts below keep every bit. `value` rounds `bytes` down.
        uint64_t clusters = sectors / perCluster;
        uint64_t value = clusters * perCluster * sector;
        if (value > best) {
            best = value;
            *space = {static_cast<uint16_t>(perCluster), static_cast<uint16_t>(clusters),
                      static_cast<uint16_t>(sector), 0};
        }
        // An exact fit ends the search. Otherwise larger sectors are tried, and a tie keeps the
        // smaller sector size because only a strictly larger value replaces `best`.
        if (value == bytes) return result;
    }
    // No sector size could fit, so the largest space the fields can encode is reported.
    if (!fitted) *space = {0xFFFE, 0xFFFF, 32768, 0};
    return result;
}

namespace {

// ---- Find first / next ----

constexpr size_t kSearchSlots = 16;
// The first two reserved bytes of a transfer area that holds a search's state.
constexpr uint8_t kSearchMagic[2] = {'M', 'V'};

// `matches` is filled whole by find-first, and `next` indexes the one to hand out next.
// `generation` tells the search now in a slot from one that used it before. `lastUse` picks the
// slot to take over when all are in use.
struct Search {
    bool used = false;
    uint32_t generation = 0;
    uint64_t lastUse = 0;
    std::vector<DosFindData> matches;
    size_t next = 0;
};

// Shared by every search. DosReset empties them.
std::array<Search, kSearchSlots> searches;
uint32_t searchGeneration = 0;
uint64_t searchClock = 0;
DosFindData defaultDta;
// Points at the program's transfer area, or at defaultDta until one is set.
DosFindData* dta = &defaultDta;

// A directory reports only the directory bit; a file always has archive, plus read-only. Hidden
// and system are never set, so the mask can only hold back directories.
uint8_t AttributesOf(const VolumeEntry& entry) {
    if (entry.directory) return kDosAttrDirectory;
    return static_cast<uint8_t>(kDosAttrArchive | (entry.readOnly ? kDosAttrReadOnly : 0));
}

void StampTime(time_t when, DosFindData* entry) {
    struct tm local;
    localtime_r(&when, &local);
    int year = std::clamp(local.tm_year + 1900, 1980, 2107) - 1980;
    entry->date = static_cast<uint16_t>((year << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    entry->time =
        static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

// A size above UINT32_MAX is capped at UINT32_MAX, a directory keeps size 0, and snprintf cuts a
// name that is too long to fit the field.
DosFindData MakeFound(const std::string& name, const VolumeEntry& from) {
    DosFindData entry{};
    entry.attribute = AttributesOf(from);
    StampTime(from.modified, &entry);
    if (!from.directory)
        entry.size = static_cast<uint32_t>(std::min<uint64_t>(from.size, UINT32_MAX));
    std::snprintf(entry.name, sizeof entry.name, "%s", name.c_str());
    return entry;
}

// Hidden, system and directory entries are found only when the mask asks for them.
bool WantedByMask(uint8_t attributes, uint8_t mask) {
    // Read-only and archive never hold an entry back. A directory with mask 0 leaves the directory
    // bit set and is refused; with the directory bit in the mask, it is listed along with the
    // files.
    uint8_t special = attributes & (kDosAttrHidden | kDosAttrSystem | kDosAttrDirectory);
    return (special & ~mask) == 0;
}

// Takes the first unused slot, or else the one used least recently. A search still in that slot is
// lost, and its transfer area stops matching because the generation changes.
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
    // Each new search gets a new generation and a new clock tick.
    searches[chosen] = Search{true, ++searchGeneration, ++searchClock, {}, 0};
    return searches[chosen];
}

// The search state DOS keeps in the reserved bytes of the transfer area: a slot and its
// generation, so a stale or foreign transfer area is told apart.
void MarkDta(size_t slot, uint32_t generation) {
    // The reserved bytes are zeroed first so that nothing from an earlier use stays. Byte 2 holds
    // the slot and bytes 3 to 6 the generation, in host byte order.
    std::memset(dta->reserved, 0, sizeof dta->reserved);
    dta->reserved[0] = kSearchMagic[0];
    dta->reserved[1] = kSearchMagic[1];
    dta->reserved[2] = static_cast<uint8_t>(slot);
    std::memcpy(dta->reserved + 3, &generation, sizeof generation);
}

Search* SearchOfDta() {
    // Gives null for a transfer area that find-first never marked, and for a slot that has since
    // been reused or has finished.
    if (dta->reserved[0] != kSearchMagic[0] || dta->reserved[1] != kSearchMagic[1]) return nullptr;
    size_t slot = dta->reserved[2];
    uint32_t generation;
    std::memcpy(&generation, dta->reserved + 3, sizeof generation);
    if (slot >= searches.size()) return nullptr;
    Search& search = searches[slot];
    return search.used && search.generation == generation ? &search : nullptr;
}

// Running out frees the slot, so every later find-next on this transfer area also reports no more
// files.
DosError NextMatch(Search& search) {
    if (search.next >= search.matches.size()) {
        search.used = false;
        return kDosNoMoreFiles;
    }
    search.lastUse = ++searchClock;
    std::array<uint8_t, 21> state;
    // Copying a match overwrites the whole transfer area. The 21 reserved bytes are saved and put
    // back so that the next find-next still finds this slot.
    std::memcpy(state.data(), dta->reserved, state.size());
    *dta = search.matches[search.next++];
    std::memcpy(dta->reserved, state.data(), state.size());
    return kDosOk;
}

// The directory made of all but the last of `path`'s names, as its parent lists it: its time.
VolumeEntry DescribedDirectory(const DosPath& path, const VolumeEntry& dir) {
    // `path` ends in the pattern, so `count - 1` indexes the listed directory's own name. For
    // C:\A\B\*.* it resolves A and looks up B in it; for C:\A\*.* it looks up A in the root. If
    // either step fails, `dir` is returned unchanged.
    Drive* drive = MappedDriveAt(path.drive);
    size_t count = path.names.size() - 1;
    VolumeEntry parent, described;
    if (DosResolveDirectory(path, count - 1, &parent) != kDosOk ||
        !drive->volume->Lookup(parent, path.names[count - 1], &described))
        return dir;
    return described;
}

// ---- Environment ----

std::vector<char> environment(2, '\0');

}  // namespace

uint8_t DosGetCurrentDrive() {
    MachineServicePoint();
    return CurrentDriveNumber();
}

void DosSelectDrive(uint8_t drive) {
    MachineServicePoint();
    // Selecting an unmapped drive is ignored, and the current drive stays as it was.
    if (MappedDriveAt(drive)) CurrentDriveNumber() = drive;
}

void DosSetDta(DosFindData* area) {
    MachineServicePoint();
    // A null area goes back to the default area.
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

// An unmapped drive reports 0xFFFF sectors per cluster. The total is counted in the same clusters
// as the free space, and is clamped to at least the free count and at most 0xFFFF. With 1,000,000
// bytes free and 10,000,000 in all, the clusters are 512 bytes, 1953 of them free and 19531 in
// all. DosEncodeSpace never gives a zero cluster size.
DosFreeSpace DosGetFreeSpace(uint8_t number) {
    MachineServicePoint();
    Drive* drive = DriveOfNumber(number);
    DosFreeSpace space{0xFFFF, 0, 0, 0};
    if (drive == nullptr) return space;
    uint64_t free = 0, total = 0;
    drive->volume->Space(&free, &total);
    space = DosEncodeSpace(free);
    uint64_t cluster = uint64_t{space.sectorsPerCluster} * space.bytesPerSector;
    space.totalClusters =
        static_cast<uint16_t>(std::clamp<uint64_t>(total / cluster, space.freeClusters, 0xFFFF));
    return space;
}

DosError DosMakeDirectory(const char* text) {
    MachineServicePoint();
    DosNamedEntry named;
    DosError error = DosResolveParent(text, &named);
    // A parent that is not there is reported as a missing path, not a missing file.
    if (error != kDosOk) return error == kDosFileNotFound ? kDosPathNotFound : error;
    // A volume that is not fixed refuses every change.
    if (!named.drive->volume->Fixed()) return kDosAccessDenied;
    VolumeEntry existing;
    // Any existing entry of that name, file or directory, makes the call fail.
    if (named.Lookup(&existing)) return kDosAccessDenied;
    Volume& volume = *named.drive->volume;
    int hostError = 0;
    if (HostCall(
            true, [&](int* e) { return Status(volume.MakeDirectory(named.dir, named.name()), e); },
            &hostError) < 0) {
        NoteFailure("creating the directory", text, hostError);
        return FromErrno(hostError, kDosPathNotFound);
    }
    // The new entry is recorded only after the volume has made it.
    DosRecordMade(named, true);
    return kDosOk;
}

DosError DosRemoveDirectory(const char* text) {
    MachineServicePoint();
    DosNamedEntry named;
    DosError error = DosResolveParent(text, &named);
    if (error != kDosOk) return error == kDosFileNotFound ? kDosPathNotFound : error;
    if (!named.drive->volume->Fixed()) return kDosAccessDenied;
    VolumeEntry entry;
    if (!named.Lookup(&entry) || !entry.directory) return kDosPathNotFound;
    // A drive's current directory stays: DOS refuses to remove it.
    const Drive* drive = named.drive;
    std::vector<std::string> names = named.path.names;
    // This prefix test also refuses any directory that holds the current directory: with the
    // current directory at A\B, removing A is refused too.
    if (drive->currentDirectory.size() >= names.size() &&
        std::equal(names.begin(), names.end(), drive->currentDirectory.begin()))
        return kDosAccessDenied;
    Volume& volume = *named.drive->volume;
    int hostError = 0;
    if (HostCall(
            true, [&](int* e) { return Status(volume.RemoveDirectory(named.dir, entry), e); },
            &hostError) < 0) {
        NoteFailure("removing the directory", text, hostError);
        return FromErrno(hostError, kDosPathNotFound);
    }
    DosRecordRemovedDirectory(named);
    return kDosOk;
}

DosError DosChangeDirectory(const char* text) {
    MachineServicePoint();
    DosPath path;
    DosError error = DosParsePath(text, LastName::kOptional, &path);
    if (error != kDosOk) return kDosPathNotFound;
    VolumeEntry dir;
    // Every name must resolve to a directory before the drive's current directory changes. It is
    // stored as the parsed names.
    if (DosResolveDirectory(path, path.names.size(), &dir) != kDosOk) return kDosPathNotFound;
    DriveAt(path.drive)->currentDirectory = path.names;
    return kDosOk;
}

// Only the read-only bit of `attributes` is used. The handle is read-write even when the new file
// is marked read-only.
DosError DosCreateFile(const char* text, uint8_t attributes, uint16_t* handle) {
    MachineServicePoint();
    DosNamedEntry named;
    DosError error = DosResolveParent(text, &named);
    if (error != kDosOk) return error == kDosFileNotFound ? kDosPathNotFound : error;
    if (!named.drive->volume->Fixed()) return kDosAccessDenied;

    VolumeEntry existing;
    bool exists = named.Lookup(&existing);
    // DOS refuses to replace a directory or a read-only file.
    if (exists && (existing.directory || existing.readOnly)) return kDosAccessDenied;
    Volume& volume = *named.drive->volume;
    bool readOnly = (attributes & kDosAttrReadOnly) != 0;
    std::unique_ptr<VolumeFile> file;
    int hostError = 0;
    if (HostCall(
            true,
            [&](int* e) {
                return Status(volume.Create(named.dir, named.name(), exists ? &existing : nullptr,
                                            readOnly, &file),
                              e);
            },
            &hostError) < 0) {
        NoteFailure("creating", text, hostError);
        return FromErrno(hostError, kDosPathNotFound);
    }
    // A file's creation is a moment a test may need to act at (MORVANTE_TRACE_STOP): a copy's
    // temporary is on the disk from here on.
    MachineTrace((std::string("create ") + text).c_str());
    DosRecordMade(named, false);
    return NewHandle(std::move(file), kDosOpenReadWrite, handle, FullDosName(named.path));
}

DosError DosOpenFile(const char* text, uint8_t access, uint16_t* handle) {
    MachineServicePoint();
    // The low three bits are the access mode; the sharing and inheritance bits above them are
    // ignored.
    uint8_t mode = access & 0x07;
    if (mode > kDosOpenReadWrite) return kDosInvalidAccess;
    DosNamedEntry named;
    DosError error = DosResolveParent(text, &named);
    // Unlike create, this returns the resolver's error unchanged.
    if (error != kDosOk) return error;
    VolumeEntry entry;
    if (!named.Lookup(&entry)) return kDosFileNotFound;
    // Linux opens directories as files; DOS does not.
    if (entry.directory) {
        NoteFailure("opening", text, EISDIR);
        return kDosAccessDenied;
    }
    // Writing to a read-only file or to a volume that is not fixed is refused; EACCES or EROFS is
    // noted as the reason.
    if (mode != kDosOpenRead && (entry.readOnly || !named.drive->volume->Fixed())) {
        NoteFailure("opening for writing", text, entry.readOnly ? EACCES : EROFS);
        return kDosAccessDenied;
    }
    VolumeAccess wanted = mode == kDosOpenRead    ? VolumeAccess::kRead
                          : mode == kDosOpenWrite ? VolumeAccess::kWrite
                                                  : VolumeAccess::kReadWrite;
    Volume& volume = *named.drive->volume;
    std::unique_ptr<VolumeFile> file;
    int hostError = 0;
    // Only an open for writing is reported to the critical-error handler as a write.
    if (HostCall(
            mode != kDosOpenRead,
            [&](int* e) { return Status(volume.Open(entry, wanted, &file), e); }, &hostError) < 0) {
        NoteFailure("opening", text, hostError);
        return FromErrno(hostError, kDosFileNotFound);
    }
    return NewHandle(std::move(file), mode, handle, FullDosName(named.path));
}

DosError DosCloseFile(uint16_t handle) {
    MachineServicePoint();
    OpenFile* file = FileFor(handle);
    if (file == nullptr) return kDosInvalidHandle;
    // The slot is freed even when the close fails, so the handle is invalid afterwards either way.
    int result = file->file->Close();
    file->file.reset();
    if (result != 0) NoteFailure("closing", file->name, result);
    return result == 0 ? kDosOk : kDosGeneralFailure;
}

DosError DosReadFile(uint16_t handle, void* buffer, uint16_t count, uint16_t* done) {
    MachineServicePoint();
    *done = 0;
    OpenFile* file = FileFor(handle);
    if (file == nullptr) return kDosInvalidHandle;
    if (file->access == kDosOpenWrite) return kDosAccessDenied;
    auto* bytes = static_cast<uint8_t*>(buffer);
    size_t total = 0;
    // Loops because a volume read may return fewer bytes than asked. A count of 0 reads nothing
    // and reports 0.
    while (total < count) {
        int hostError = 0;
        long got = HostCall(
            false,
            [&](int* e) {
                return file->file->ReadAt(file->position, bytes + total, count - total, e);
            },
            &hostError);
        if (got < 0) {
            // The volume's own account of the failure is used over strerror when it has one. On
            // failure `done` stays 0.
            std::string detail = file->file->LastFailure();
            DosNoteHostFailure("reading " + file->name + ": " +
                               (detail.empty() ? std::strerror(hostError) : detail));
            return FromErrno(hostError, kDosAccessDenied);
        }
        if (got == 0) break;  // end of file
        total += static_cast<size_t>(got);
        // The position moves only by the bytes actually read.
        file->position += static_cast<uint64_t>(got);
    }
    *done = static_cast<uint16_t>(total);
    return kDosOk;
}

DosError DosWriteFile(uint16_t handle, const void* buffer, uint16_t count, uint16_t* done) {
    MachineServicePoint();
    *done = 0;
    OpenFile* file = FileFor(handle);
    if (file == nullptr) return kDosInvalidHandle;
    if (file->access == kDosOpenRead) return kDosAccessDenied;
    if (count == 0) {
        // Writing nothing sets the end of the file at the current position.
        return file->file->SetSize(file->position) == 0 ? kDosOk : kDosAccessDenied;
    }
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    size_t total = 0;
    // Loops over partial writes, and the position moves only by the bytes written.
    while (total < count) {
        int hostError = 0;
        long put = HostCall(
            true,
            [&](int* e) {
                return file->file->WriteAt(file->position, bytes + total, count - total, e);
            },
            &hostError);
        if (put < 0) {
            NoteFailure("writing", file->name, hostError);
            // A full disk is not an error to DOS: the write is just short.
            if (hostError == ENOSPC || hostError == EDQUOT || hostError == EFBIG) break;
            // Other failures report an error with `done` at 0; after a full disk, `done` is short
            // of `count` and the call succeeds.
            return FromErrno(hostError, kDosAccessDenied);
        }
        // A volume that writes nothing ends the loop rather than repeating forever.
        if (put == 0) break;
        total += static_cast<size_t>(put);
        file->position += static_cast<uint64_t>(put);
    }
    *done = static_cast<uint16_t>(total);
    return kDosOk;
}

DosError DosSeekFile(uint16_t handle, uint8_t origin, int32_t offset, uint32_t* position) {
    MachineServicePoint();
    OpenFile* file = FileFor(handle);
    if (file == nullptr) return kDosInvalidHandle;
    // Origins 0, 1 and 2 are the start, the current position and the end.
    if (origin > kDosSeekEnd) return kDosInvalidFunction;
    int64_t base = 0;
    if (origin == kDosSeekCurrent) {
        base = static_cast<int64_t>(file->position);
    } else if (origin == kDosSeekEnd) {
        uint64_t size = 0;
        if (file->file->Size(&size) != 0) return kDosSeekError;
        base = static_cast<int64_t>(size);
    }
    int64_t result = base + offset;
    // Before the start, or a position DOS cannot report (a host file of 4 GiB or more): the
    // seek fails, and a failed seek leaves the file where it was.
    if (result < 0 || result > static_cast<int64_t>(UINT32_MAX)) return kDosSeekError;
    file->position = static_cast<uint64_t>(result);
    *position = static_cast<uint32_t>(result);
    return kDosOk;
}

DosError DosDeleteFile(const char* text) {
    MachineServicePoint();
    DosNamedEntry named;
    DosError error = DosResolveParent(text, &named);
    if (error != kDosOk) return error;
    if (!named.drive->volume->Fixed()) return kDosAccessDenied;
    VolumeEntry entry;
    // The lookup needs a resolved parent, so a missing parent has already returned the resolver's
    // error.
    if (!named.Lookup(&entry)) return kDosFileNotFound;
    // DOS deletes neither directories nor read-only files.
    if (entry.directory || entry.readOnly) return kDosAccessDenied;
    Volume& volume = *named.drive->volume;
    int hostError = 0;
    if (HostCall(
            true, [&](int* e) { return Status(volume.Delete(named.dir, entry), e); }, &hostError) <
        0) {
        NoteFailure("deleting", text, hostError);
        return FromErrno(hostError, kDosFileNotFound);
    }
    DosRecordDeleted(named);
    return kDosOk;
}

DosError DosRenameFile(const char* fromText, const char* toText) {
    MachineServicePoint();
    DosNamedEntry from, to;
    DosError error = DosResolveParent(fromText, &from);
    if (error != kDosOk) return error;
    error = DosResolveParent(toText, &to);
    if (error != kDosOk) return error == kDosFileNotFound ? kDosPathNotFound : error;
    // Both names must be on the same drive. A missing parent for the new name counts as a missing
    // path.
    if (from.path.drive != to.path.drive) return kDosNotSameDevice;
    if (!from.drive->volume->Fixed()) return kDosAccessDenied;
    VolumeEntry source, existing;
    if (!from.Lookup(&source)) return kDosFileNotFound;
    // An existing entry with the new name is never replaced.
    if (to.Lookup(&existing)) return kDosAccessDenied;
    Volume& volume = *from.drive->volume;
    int hostError = 0;
    if (HostCall(
            true,
            [&](int* e) { return Status(volume.Rename(from.dir, source, to.dir, to.name()), e); },
            &hostError) < 0) {
        NoteFailure("renaming", std::string(fromText) + " to " + toText, hostError);
        return FromErrno(hostError, kDosFileNotFound);
    }
    DosRecordRenamed(from, to);
    return kDosOk;
}

DosError DosResetDisk() {
    MachineServicePoint();
    DosError result = kDosOk;
    // Flushes every mapped fixed volume from A to Z. A failure on one drive does not stop the
    // others, and any failure makes the result a general failure.
    for (uint8_t number = 0; number < 26; ++number) {
        Drive* drive = MappedDriveAt(number);
        if (drive == nullptr || !drive->volume->Fixed()) continue;
        Volume& volume = *drive->volume;
        int hostError = 0;
        if (HostCall(
                true, [&](int* e) { return Status(volume.Flush(), e); }, &hostError) < 0) {
            NoteFailure("writing to the disk of drive",
                        std::string(1, static_cast<char>('A' + number)) + ":", hostError);
            result = kDosGeneralFailure;
        }
    }
    return result;
}

DosError DosIsDriveRemovable(uint8_t number, bool* removable) {
    MachineServicePoint();
    const Drive* drive = DriveOfNumber(number);
    if (drive == nullptr) return kDosInvalidDrive;
    // A CD-ROM drive is a network-style redirected drive: the block-device question fails
    // for it, as it does under the CD-ROM extensions.
    if (!drive->volume->Fixed()) return kDosInvalidFunction;
    *removable = false;
    return kDosOk;
}

DosError DosGetDeviceInfo(uint16_t handle, uint16_t* info) {
    MachineServicePoint();
    if (handle <= 2) {
        constexpr uint16_t kConsole = kDosDeviceIsCharacter | 0x0053 | kDosDeviceConsoleOut;
        constexpr uint16_t kFileOnC = 0x0002;
        *info = isatty(handle) ? kConsole : kFileOnC;
        return kDosOk;
    }
    // Handles 3 and 4 are never in the table, so they are invalid here. Every open file reports
    // the same word.
    if (FileFor(handle) == nullptr) return kDosInvalidHandle;
    *info = 0x0002;
    return kDosOk;
}

DosError DosFindFirst(const char* pattern, uint8_t attributes) {
    MachineServicePoint();
    DosPath path;
    DosError error = DosParsePath(pattern, LastName::kPattern, &path);
    // A bad drive in a pattern is reported as a missing path.
    if (error != kDosOk) return error == kDosInvalidDrive ? kDosPathNotFound : error;
    VolumeEntry dir;
    // Every name but the last, which is the pattern, must resolve to a directory.
    if (DosResolveDirectory(path, path.names.size() - 1, &dir) != kDosOk) return kDosPathNotFound;
    DosFcbName wanted;
    DosParsePattern(path.names.back(), &wanted);

    size_t slot;
    // Matches are collected now, so later changes to the directory do not show in this search.
    Search& search = TakeSlot(&slot);
    bool subdirectory = path.names.size() > 1;
    if (subdirectory && (attributes & kDosAttrDirectory)) {
        // A subdirectory's first two entries, as FAT keeps them, with the subdirectory's time.
        for (const char* dots : {".", ".."}) {
            DosFcbName fcb;
            fcb.fill(' ');
            std::memcpy(fcb.data(), dots, std::strlen(dots));
            // "*.*" matches both dot entries, and a pattern such as "*.TXT" matches neither.
            if (DosFcbMatches(wanted, fcb))
                search.matches.push_back(MakeFound(dots, DescribedDirectory(path, dir)));
        }
    }
    for (const VolumeEntry& entry : MappedDriveAt(path.drive)->volume->List(dir)) {
        // The entry is built before filtering so that its attributes can be checked against the
        // mask.
        DosFindData found = MakeFound(DosFcbToString(entry.fcb), entry);
        if (DosFcbMatches(wanted, entry.fcb) && WantedByMask(found.attribute, attributes))
            search.matches.push_back(found);
    }
    // Marked before the first match is copied, so NextMatch keeps the mark. With no matches the
    // slot is freed at once and NO_MORE_FILES is returned.
    MarkDta(slot, search.generation);
    return NextMatch(search);
}

DosError DosFindNext() {
    MachineServicePoint();
    Search* search = SearchOfDta();
    // A transfer area with no live search gives no more files rather than an error.
    return search ? NextMatch(*search) : kDosNoMoreFiles;
}

const char* DosGetEnvironment() {
    // The pointer stays valid only until DosSetEnvironment or DosReset changes the vector.
    return environment.data();
}

void DosExit(uint8_t code) {
    MachineExit(code);
}

void DosWriteText(const char* text) {
    // The output is flushed on every call so that the text shows at once.
    std::string out = Cp437ToUtf8(text);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
}

bool DosMapDrive(char letter, const std::string& hostDir, DriveKind kind, uint64_t freeCapKiB) {
    // A lower-case letter is folded to upper case, and any other character is refused.
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return false;
    std::unique_ptr<Volume> volume = HostVolumeOpen(hostDir, kind == DriveKind::kFixed, freeCapKiB);
    if (!volume) return false;
    DriveMount(static_cast<uint8_t>(letter - 'A'), std::move(volume));
    return true;
}

// For a bad letter the reason is set here; otherwise ImageVolumeOpen fills it.
bool DosMapImage(char letter, const std::string& path, std::string* reason,
                 std::string* emulatorSheet) {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') {
        *reason = "no such drive letter";
        return false;
    }
    std::unique_ptr<Volume> volume = ImageVolumeOpen(path, reason, emulatorSheet);
    if (!volume) return false;
    DriveMount(static_cast<uint8_t>(letter - 'A'), std::move(volume));
    return true;
}

bool DosDriveHolds(char letter, const char* name) {
    // Unlike the mapping calls, this does not fold `letter`, and it looks only in the drive's
    // root.
    Drive* drive = MappedDriveAt(static_cast<uint8_t>(letter - 'A'));
    VolumeEntry entry;
    return drive != nullptr && drive->volume->Lookup(drive->volume->Root(), name, &entry);
}

std::string DosHostCurrentDirectory(uint8_t number) {
    return DriveHostCurrentDirectory(number);
}

std::string DosCurrentDirectory(uint8_t number) {
    const Drive* drive = MappedDriveAt(number);
    if (drive == nullptr) return {};
    std::string path;
    for (const std::string& name : drive->currentDirectory) path += "\\" + name;
    // The path from the root without the drive letter, "\" for the root, and empty for an unmapped
    // drive.
    return path.empty() ? "\\" : path;
}

void DosSetEnvironment(const char* const* entries) {
    environment.clear();
    // A null list, or a list that starts with a null, gives the empty block. {"PATH=C:\", "",
    // null} gives "PATH=C:\" followed by two NULs.
    for (const char* const* entry = entries; entry && *entry; ++entry) {
        if (**entry == '\0') continue;  // an empty string would end the block early
        environment.insert(environment.end(), *entry, *entry + std::strlen(*entry) + 1);
    }
    environment.push_back('\0');
    // One NUL alone would not be a complete empty block, so a second one is added.
    if (environment.size() == 1) environment.push_back('\0');
}

namespace {
// Only the latest reason is kept; each new failure overwrites it.
std::string lastHostFailure;
}  // namespace

void DosNoteHostFailure(const std::string& reason) {
    lastHostFailure = reason;
}

const std::string& DosLastHostFailure() {
    return lastHostFailure;
}

// Clears the handles, the searches, the transfer area, the environment and the failure text, and
// has the record, drive and spelling state reset.
void DosReset() {
    lastHostFailure.clear();
    DosRecordReset();
    for (OpenFile& file : files) file = OpenFile{};
    searches = {};
    dta = &defaultDta;
    DrivesReset();
    DosSpellingsReset();
    environment.assign(2, '\0');
}
