// DOS services (INT 21h), as the program calls them:
//
//   0Dh  disk reset: flush every buffer    DosResetDisk
//   0Eh  select current drive              DosSelectDrive
//   19h  get current drive                 DosGetCurrentDrive
//   1Ah  set disk transfer area            DosSetDta
//   25h  set interrupt vector              DosSetVector
//   35h  get interrupt vector              DosGetVector
//   36h  get free disk space               DosGetFreeSpace
//   39h  create directory                  DosMakeDirectory
//   3Ah  remove directory (empty)          DosRemoveDirectory
//   3Bh  change current directory          DosChangeDirectory
//   3Ch  create or truncate file           DosCreateFile
//   3Dh  open file                         DosOpenFile
//   3Eh  close handle                      DosCloseFile
//   3Fh  read                              DosReadFile
//   40h  write (0 bytes: truncate here)    DosWriteFile
//   42h  move file pointer                 DosSeekFile
//   41h  delete file                       DosDeleteFile
//   56h  rename file                       DosRenameFile (fails when the new name exists)
//   4400h IOCTL: get device information    DosGetDeviceInfo
//   4408h IOCTL: is the medium removable   DosIsDriveRemovable
//   4Eh  find first                        DosFindFirst
//   4Fh  find next                         DosFindNext
//   62h  PSP: the environment block        DosGetEnvironment
//   4Ch  terminate with a return code      DosExit
//   run-time library: text to stdout       DosWriteText (code page 437 shown as UTF-8)
//
// Every call returns a DOS error code, kDosOk (carry clear) on success. Every call is also a
// service point of the machine: host input is pumped and interrupts are delivered.
//
// Drives are volumes (volume.h): host directories (host_volume.h) or disc images. Names on them
// are case-insensitive 8.3 names; names that are not valid 8.3 names are invisible, and new
// entries are created in upper case, as on FAT. A DOS path never reaches outside its drive:
// ".." stops at the root with an error, and both "\" and "/" separate names.
//
// A CD-ROM drive is only ever read, as under the CD-ROM extensions: create, make directory,
// delete, rename and open for writing fail there with access denied, whatever the volume.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos/dos_error.h"
#include "platform/pc/cpu.h"

// File attributes (find first/next masks and results).
constexpr uint8_t kDosAttrReadOnly = 0x01;
constexpr uint8_t kDosAttrHidden = 0x02;
constexpr uint8_t kDosAttrSystem = 0x04;
constexpr uint8_t kDosAttrDirectory = 0x10;
constexpr uint8_t kDosAttrArchive = 0x20;

// Device information (4400h).
constexpr uint16_t kDosDeviceIsCharacter = 0x0080;
constexpr uint16_t kDosDeviceConsoleOut = 0x0002;

// Access modes of open (3Dh).
constexpr uint8_t kDosOpenRead = 0;
constexpr uint8_t kDosOpenWrite = 1;
constexpr uint8_t kDosOpenReadWrite = 2;

// Origins of seek (42h).
constexpr uint8_t kDosSeekStart = 0;
constexpr uint8_t kDosSeekCurrent = 1;
constexpr uint8_t kDosSeekEnd = 2;

// The disk transfer area as find first/next fill it: 43 bytes, the first 21 private to DOS.
#pragma pack(push, 1)
struct DosFindData {
    uint8_t reserved[21];
    uint8_t attribute;
    uint16_t time;
    uint16_t date;
    uint32_t size;
    char name[13];  // "NAME.EXT", zero-terminated
};
#pragma pack(pop)
static_assert(sizeof(DosFindData) == 43);

// Function 36h's answer. sectorsPerCluster is FFFFh for a drive that does not exist.
struct DosFreeSpace {
    uint16_t sectorsPerCluster;
    uint16_t freeClusters;
    uint16_t bytesPerSector;
    uint16_t totalClusters;
};

// Free space as function 36h reports it: `bytes` as sectors per cluster x clusters x bytes per
// sector, exact when some geometry can hold it, the nearest smaller one when none can, and the
// largest the three 16-bit values can say when it is beyond them: a big disk never looks small.
DosFreeSpace DosEncodeSpace(uint64_t bytes);

uint8_t DosGetCurrentDrive();        // 0 = A
void DosSelectDrive(uint8_t drive);  // 0 = A
void DosSetDta(DosFindData* dta);
InterruptHandler DosGetVector(uint8_t vector);
void DosSetVector(uint8_t vector, InterruptHandler handler);
DosFreeSpace DosGetFreeSpace(uint8_t drive);  // 0 = current, 1 = A
DosError DosMakeDirectory(const char* path);
DosError DosRemoveDirectory(const char* path);
DosError DosChangeDirectory(const char* path);
DosError DosCreateFile(const char* path, uint8_t attributes, uint16_t* handle);
DosError DosOpenFile(const char* path, uint8_t access, uint16_t* handle);
DosError DosCloseFile(uint16_t handle);
DosError DosReadFile(uint16_t handle, void* buffer, uint16_t count, uint16_t* done);
DosError DosWriteFile(uint16_t handle, const void* buffer, uint16_t count, uint16_t* done);
DosError DosSeekFile(uint16_t handle, uint8_t origin, int32_t offset, uint32_t* position);
DosError DosDeleteFile(const char* path);
DosError DosRenameFile(const char* from, const char* to);
DosError DosIsDriveRemovable(uint8_t drive, bool* removable);  // 0 = current, 1 = A
// Bit 7 of the answer is set for a character device (the console), clear for a file; bit 1 set
// for the console's output. A standard handle (0..2) is the console when the host's is a
// terminal, a file otherwise.
DosError DosGetDeviceInfo(uint16_t handle, uint16_t* info);
DosError DosFindFirst(const char* pattern, uint8_t attributes);
DosError DosFindNext();
// What DOS wrote back from its buffers here goes to the disk itself: every file written, every
// name and directory made or changed on a fixed drive since the last reset is durable when it
// returns kDosOk, so a power cut after it loses none of it. DOS returned nothing; a host that
// cannot write it all makes it kDosGeneralFailure.
DosError DosResetDisk();
const char* DosGetEnvironment();
[[noreturn]] void DosExit(uint8_t code);
void DosWriteText(const char* text);

// ---- The machine's side: how drives are set up (the launcher and tests) ----

enum class DriveKind { kFixed, kCdRom };

// Maps drive `letter` (A..Z) to the host directory `hostDir`, which must exist. A fixed drive
// reports at most `freeCapKiB` KiB free when it is not 0. False when the directory cannot be
// used as a drive (it does not exist or is not a directory).
bool DosMapDrive(char letter, const std::string& hostDir, DriveKind kind, uint64_t freeCapKiB = 0);

// Maps drive `letter` to a disc, a CD-ROM drive: an ISO 9660 image file, a CUE sheet (by its
// content, whatever its name) with the files it names, a raw image of 2352-byte sectors, or a
// disc device. False with `reason` saying what is wrong when `path` cannot be read as one.
// `emulatorSheet`, when given, gets the CUE sheet a DOS emulator is to mount instead of `path`,
// or is left empty when it can mount `path` as it is.
bool DosMapImage(char letter, const std::string& path, std::string* reason,
                 std::string* emulatorSheet = nullptr);

// Whether the root directory of drive `letter` (A..Z) holds `name`, a DOS name.
bool DosDriveHolds(char letter, const char* name);

// The host directory behind a drive's current directory, e.g. for the process's own directory
// at exit. Empty when the drive is not mapped.
std::string DosHostCurrentDirectory(uint8_t drive);  // 0 = A

// A drive's current directory as DOS spells it, from the root: "\" or "\GAMES\MORVANTE". Empty
// when the drive is not mapped.
std::string DosCurrentDirectory(uint8_t drive);  // 0 = A

// The environment block programs see: "NAME=VALUE" strings, each zero-terminated, then an empty
// one. Built from the host's environment at machine start.
void DosSetEnvironment(const char* const* entries);

// How often a device error is retried when the critical-error handler answers "retry" before
// the call fails with kDosGeneralFailure. DOS retries for ever; a failing disk would hang here.
constexpr int kDosCriticalRetries = 3;

// The host's own reason for the last DOS call that failed for a host cause (a write refused by
// the disk, a read error in an image): which DOS file, which operation, which host file and
// where, the system's error text. What the launcher names after the window has closed, since
// the program's error dialog cannot say it. Empty when no call has failed so.
void DosNoteHostFailure(const std::string& reason);
const std::string& DosLastHostFailure();

// What the run's DOS calls made on host directories and left there, in the order made: each
// file created (or created over an earlier one), under the name it has now (a rename follows
// it, a delete drops it), and each directory made. A file only opened and written to is not in
// it.
struct DosMadeEntry {
    char letter = 0;
    std::string dosPath;   // "C:\GAMES\MV\SETUP.EXE", upper case as DOS spells it
    std::string hostPath;  // the host file or directory behind it
    bool directory = false;
};
const std::vector<DosMadeEntry>& DosMadeEntries();

void DosReset();
