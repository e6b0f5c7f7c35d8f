#include "app/drive_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/exits.h"
#include "app/install_set.h"
#include "app/messages.h"
#include "app/screen_cycle.h"
#include "app/widgets.h"
#include "gfx/font.h"
#include "gfx/image.h"
#include "gfx/surface.h"
#include "platform/services.h"

uint32_t DriveCount = 0;
char DriveLetters[32] = {};
uint32_t DriveFreeKB[26] = {};
DosFreeSpace DriveSpace[26] = {};
char StartDrive = 'A';
char DriveListText[kDriveListBytes] = {};
uint32_t RequiredBytes = 0;

// Labels are attached from the current language each time the screen is shown.
// clang-format off
//                                   cx   cy  width height label    tint hover callback      hov kind         arg
Widget DriveAbortButton {nullptr, nullptr, 260, 170,  90, 16, "Abort", 29, 28, AbortInstall, 0,  kWidgetFace, 0};
Widget DriveOkButton    {nullptr, nullptr,  60, 170,  80, 16, "OK",    29, 28, OnAccept,     0,  kWidgetFace, 0};

//                left top width height count first selected items          rows callback spots
ListBox DriveList {60,  70,  200,  50,    0,    0,    0,       DriveListText, 0,   nullptr, nullptr, nullptr, nullptr, nullptr};
// clang-format on

namespace {

constexpr uint32_t kDriveNumbers = 26;  // 1 = A .. 26 = Z
constexpr uint16_t kNoDrive = 0xFFFF;
constexpr uint64_t kMaxKB = 0xFFFFFFFF;

// The widest figure in KiB that leaves every language's line inside its row (the German one
// is the longest); a larger one is shown in GiB.
constexpr uint64_t kWidestKB = 999999999;
// The most free space function 36h can say (sector sizes are powers of two up to 32768); a
// bigger disk gives the same answer.
constexpr uint64_t kMostBytes = uint64_t{0xFFFE} * 0xFFFF * 32768;

// The list box copies an item into a 256-byte line; a longer line would overrun it.
constexpr size_t kMaxLineBytes = 255;

uint64_t FreeBytes(const DosFreeSpace& space) {
    if (space.sectorsPerCluster == kNoDrive) return 0;
    return uint64_t{space.sectorsPerCluster} * space.freeClusters * space.bytesPerSector;
}

// Appends one drive's line to DriveListText if the whole line fits; false when it does not.
bool AppendDriveLine(size_t* used, char letter, const DosFreeSpace& space) {
    const char name[2] = {letter, '\0'};
    char figure[32];
    FreeSpaceFigure(space, figure, sizeof figure);
    char line[kMaxLineBytes + 1];
    int written = std::snprintf(line, sizeof line, "%s %s: %s %s\n", Message(kMsgDrive), name,
                                figure, Message(kMsgFree));
    if (written < 0) return false;
    size_t length = static_cast<size_t>(written);
    if (length > kMaxLineBytes) {
        // A cut line still ends its item, or the next drive would run into it.
        length = kMaxLineBytes;
        line[length - 1] = '\n';
    }
    if (*used + length >= kDriveListBytes) return false;
    std::memcpy(DriveListText + *used, line, length + 1);
    *used += length;
    return true;
}

}  // namespace

uint32_t FreeSpaceKB(const DosFreeSpace& space) {
    return static_cast<uint32_t>(std::min(FreeBytes(space) / 1024, kMaxKB));
}

void FreeSpaceFigure(const DosFreeSpace& space, char* text, size_t size) {
    uint64_t bytes = FreeBytes(space);
    uint64_t kb = bytes / 1024;
    if (kb <= kWidestKB) {
        std::snprintf(text, size, "%lluK", static_cast<unsigned long long>(kb));
    } else {
        std::snprintf(text, size, "%lluG%s", static_cast<unsigned long long>(kb >> 20),
                      bytes >= kMostBytes ? "+" : "");
    }
}

void ScanDrives() {
    DriveCount = 0;
    for (uint32_t number = 1; number <= kDriveNumbers; ++number) {
        bool removable = true;
        // A CD-ROM drive fails the question, as under the CD-ROM extensions: never a target.
        if (DosIsDriveRemovable(static_cast<uint8_t>(number), &removable) != kDosOk) continue;
        if (removable) continue;
        DriveLetters[DriveCount++] = static_cast<char>('@' + number);
    }
    StartDrive = static_cast<char>('A' + DosGetCurrentDrive());
    for (uint32_t i = 0; i < DriveCount; ++i) {
        auto number = static_cast<uint8_t>(DriveLetters[i] - '@');
        DriveSpace[i] = DosGetFreeSpace(number);
        DriveFreeKB[i] = FreeSpaceKB(DriveSpace[i]);
    }
}

void BuildDriveList() {
    ScanDrives();
    ComposeDriveList();
}

void ComposeDriveList() {
    DriveListText[0] = '\0';
    size_t used = 0;
    for (uint32_t i = 0; i < DriveCount; ++i)
        if (!AppendDriveLine(&used, DriveLetters[i], DriveSpace[i])) break;
}

uint32_t MeasureRequiredBytes(LanguageId language) {
    return kReserveBytes + ListSize(CommonFiles) + ListSize(LanguageFiles(language));
}

uint32_t RequiredKB(uint32_t requiredBytes) {
    return requiredBytes / 1024 + 1;
}

bool DriveHasRoom(uint32_t requiredKB, uint32_t freeKB) {
    return requiredKB <= freeKB;
}

uint32_t FreeKBOfEntry(int32_t index) {
    if (index < 0 || static_cast<uint32_t>(index) >= DriveCount) return 0;
    return DriveFreeKB[index];
}

bool DriveAccepts(int32_t index, uint32_t requiredKB) {
    return DriveHasRoom(requiredKB, FreeKBOfEntry(index));
}

int32_t DriveIndexOf(char letter) {
    for (uint32_t i = 0; i < DriveCount; ++i)
        if (DriveLetters[i] == letter) return static_cast<int32_t>(i);
    return -1;
}

uint32_t RunDriveScreen() {
    DriveAbortButton.label = Message(kMsgAbort);
    DriveOkButton.label = Message(kMsgOk);
    FadeToBackdrop();
    DrawScreenBackdrop();
    DeclineFlag = 0;
    AcceptFlag = 0;
    // Measured again at every showing: the medium is read afresh each time.
    RequiredBytes = MeasureRequiredBytes(CurrentLanguage);
    DrawTextCentredTinted(160, 45, Message(kMsgSelectDrive), kTintWhite);
    uint32_t requiredKB = RequiredKB(RequiredBytes);
    char required[256];
    std::snprintf(required, sizeof required, "%s %uK", Message(kMsgSpaceRequired), requiredKB);
    DrawTextCentredTinted(160, 135, required, kTintWhite);
    AddWidget(&DriveAbortButton);
    AddWidget(&DriveOkButton);
    DriveList.count = static_cast<int32_t>(DriveCount);
    DriveList.first = 0;
    DriveList.selected = 0;
    CreateListBox(&DriveList);
    SelectScreen();
    PresentAll();
    FadeInPanels();
    MachineTrace("screen drive");
    while (!DeclineFlag && !AcceptFlag) {
        PollWidgets();
        // A refused OK changes nothing on the screen: the user just stays here.
        if (AcceptFlag == 1 && !DriveAccepts(DriveList.selected, requiredKB)) AcceptFlag = 0;
    }
    SelectedDrive = static_cast<uint32_t>(DriveList.selected);
    char picked[] = "picked drive ?";
    if (SelectedDrive < DriveCount) picked[sizeof picked - 2] = DriveLetters[SelectedDrive];
    MachineTrace(picked);
    return SelectedDrive;
}
