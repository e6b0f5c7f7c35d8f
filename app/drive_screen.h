// The drive selection screen: the fixed drives with their free space, the space the
// installation needs, and the destination drive the user picks. Also the drive scan itself,
// made once, which records the drive the installer was started from.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/wizard_state.h"
#include "gui/list_box.h"
#include "gui/widget.h"
#include "platform/dos/dos.h"

// The drive table, filled by ScanDrives. Entry i of DriveLetters and DriveFreeKB describes the
// same drive; only the first DriveCount entries mean anything.
extern uint32_t DriveCount;       // 0..26
extern char DriveLetters[32];     // "A".."Z" in ascending order, not terminated
extern uint32_t DriveFreeKB[26];  // free KiB, rounded down; 0 when the drive did not answer
extern char StartDrive;           // the drive that was current at the scan: the medium
// Each drive's free-space answer as DOS gave it, from which the list shows its figure: the
// list says more than DriveFreeKB can hold.
extern DosFreeSpace DriveSpace[26];

// The drive list's items: one line per found drive, each ended by a line feed.
constexpr uint32_t kDriveListBytes = 2560;
extern char DriveListText[kDriveListBytes];

// The space the installation needs, in bytes, recomputed each time the screen is shown.
extern uint32_t RequiredBytes;

// Room kept free on top of the files themselves.
constexpr uint32_t kReserveBytes = 1048576;

extern Widget DriveAbortButton;
extern Widget DriveOkButton;
extern ListBox DriveList;

// Offers every drive that says it is fixed (CD-ROM drives and removable media are left out),
// with its free space, and records the current drive as StartDrive.
void ScanDrives();

// ScanDrives, then ComposeDriveList. Run once, after the language is chosen; showing the
// screen again keeps the figures of this scan.
void BuildDriveList();

// DriveListText from the drive table, in the current language: "Drive C: 512000K Free" and a
// line feed for each drive, the figure as FreeSpaceFigure writes it. Bounded for messages of
// any length: a line is cut to 254 bytes and its line feed (the list box copies an item into
// 256 bytes), and a line that does not fit the buffer whole is left out with all after it (the
// list shows empty rows for them).
void ComposeDriveList();

// Shows the screen until OK is pressed on a drive with room for the installation; sets
// SelectedDrive and returns it. Abort ends the process.
uint32_t RunDriveScreen();

// Free KiB from a free-space answer: 0 for a drive that does not exist, and 4294967295 for
// anything from 4 TiB up, so a huge disk is never refused.
uint32_t FreeSpaceKB(const DosFreeSpace& space);

// The free space as the drive list shows it, rounded down: in KiB up to 999999999K, the most
// whose line fits its row in every language ("512000K"), in GiB beyond ("5120G"), with a "+"
// after the largest figure a free-space answer can give, which any bigger disk gives too
// ("131066G+"). `size` of 32 always holds it.
void FreeSpaceFigure(const DosFreeSpace& space, char* text, size_t size);

// 1 MiB of reserve plus the common files and the language's files, as the medium in the
// current directory of the current drive holds them; sums wrap at 2^32.
uint32_t MeasureRequiredBytes(LanguageId language);

// The KiB the screen shows and checks: rounded down, plus one.
uint32_t RequiredKB(uint32_t requiredBytes);

// Whether OK is accepted on a drive with `freeKB` free.
bool DriveHasRoom(uint32_t requiredKB, uint32_t freeKB);

// The free KiB of the drive list's entry `index`; an index past the table (no drive at all) has
// none.
uint32_t FreeKBOfEntry(int32_t index);

// Whether OK is accepted on the drive list's entry `index` for an installation of `requiredKB`:
// the screen's rule, for whoever picks a drive.
bool DriveAccepts(int32_t index, uint32_t requiredKB);

// The drive list's entry of drive `letter` ("A".."Z"); -1 when the scan did not offer it.
int32_t DriveIndexOf(char letter);
