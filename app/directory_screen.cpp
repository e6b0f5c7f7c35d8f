/*
 * Runs the destination screen, then prepares the directory it settles on. RunDirectoryScreen
 * rebuilds the screen from the default path whenever the drive is reselected, and the text field
 * edits InstallPath in place. PrepareInstallPlace checks the accepted path with DirectoryExists
 * and, only when nothing has that name, builds it level by level with CreateDirectoryTree.
 */
#include "app/directory_screen.h"

#include <cstdio>
#include <cstring>

#include "app/drive_screen.h"
#include "app/exits.h"
#include "app/messages.h"
#include "app/screen_cycle.h"
#include "app/widgets.h"
#include "app/wizard_state.h"
#include "gfx/font.h"
#include "gfx/image.h"
#include "gfx/surface.h"
#include "gui/text_field.h"
#include "platform/dos/dos.h"
#include "platform/services.h"
#include "sys/files.h"

// clang-format off
//                                     cx   cy  width height label            tint hover callback        hov kind arg
Widget DirAbortButton    {nullptr, nullptr, 255, 170,  90, 16, "Abort",          29, 28, AbortInstall,    0, kWidgetFace, 0};
Widget DirReselectButton {nullptr, nullptr, 160, 145, 240, 16, "Reselect Drive", 29, 28, OnReselectDrive, 0, kWidgetFace, 0};
Widget DirInstallButton  {nullptr, nullptr,  65, 170,  90, 16, "Install",        29, 28, OnAccept,        0, kWidgetFace, 0};
// clang-format on

namespace {

constexpr const char* kProductTitle = "Morvante";
constexpr const char* kDefaultDirectory = ":\\MORVANTE";

// The path field: centre, size, colour, raised, the drive prefix kept, 34 characters at most.
constexpr uint32_t kFieldX = 160, kFieldY = 100, kFieldWidth = 280, kFieldHeight = 16;
constexpr uint8_t kFieldStyle = 0;
constexpr uint32_t kFieldMinLength = 3, kFieldMaxLength = 34;

// A path that ends in a backslash names the same directory as without it (but "D:\" stays).
void WithoutTrailingBackslash(const char* path, char* out, size_t size) {
    std::snprintf(out, size, "%s", path);
    size_t length = std::strlen(out);
    // The length above 3 keeps the root: "C:\GAMES\" becomes "C:\GAMES", but "C:\" stays as it is.
    if (length > 3 && out[length - 1] == '\\') out[length - 1] = '\0';
}

void ComposeDirectoryScreen() {
    DrawScreenBackdrop();
    DrawTextCentredTinted(160, 50, kProductTitle, kTintWhite);
    DrawTextCentredTinted(160, 70, Message(kMsgWillBeInstalled), kTintWhite);
    DrawTextCentredTinted(160, 80, Message(kMsgToDirectory), kTintWhite);
    AddWidget(&DirAbortButton);
    AddWidget(&DirReselectButton);
    AddWidget(&DirInstallButton);
    OpenTextField(kFieldX, kFieldY, kFieldWidth, kFieldHeight, InstallPath, kTintWhite, kFieldStyle,
                  kFieldMinLength, kFieldMaxLength);
}

}  // namespace

void SetDefaultInstallPath() {
    std::snprintf(InstallPath, sizeof InstallPath, "%c%s", DriveLetters[SelectedDrive],
                  kDefaultDirectory);
}

// The drive screen's OK leaves AcceptFlag at 1. Clearing it here stops the directory screen from
// ending as if Install had been pressed. ReselectFlag has the outer loop rebuild the screen.
void OnReselectDrive(uintptr_t) {
    RunDriveScreen();
    ReselectFlag = 1;
    DeclineFlag = 0;
    AcceptFlag = 0;
}

void RunDirectoryScreen() {
    DirAbortButton.label = Message(kMsgAbort);
    DirReselectButton.label = Message(kMsgReselectDrive);
    DirInstallButton.label = Message(kMsgInstall);
    ReselectFlag = 1;
    DeclineFlag = 0;
    AcceptFlag = 0;
    do {
        FadeToBackdrop();
        // Each showing starts from the default for the selected drive, so a path typed before
        // Reselect Drive is replaced.
        SetDefaultInstallPath();
        ComposeDirectoryScreen();
        SelectScreen();
        PresentAll();
        FadeInPanels();
        // This is cleared once the screen is up, so only a new Reselect Drive repeats the outer
        // loop.
        ReselectFlag = 0;
        MachineTrace("screen directory");
        while (!DeclineFlag && !AcceptFlag && !ReselectFlag) {
            PollWidgets();
            // Keys are taken between two polls, and not in the pass that reselected the drive.
            if (ReselectFlag) continue;
            if (PollTextField(kFieldX, kFieldY, kFieldWidth, kFieldHeight, InstallPath, kTintWhite,
                              kFieldStyle, kFieldMinLength, kFieldMaxLength, 1)) {
                AcceptFlag = 1;
                ReselectFlag = 0;
            }
        }
    } while (ReselectFlag == 1);
}

uint32_t FieldTakesPath(const char* path) {
    // This is the prefix the field keeps for the selected drive, such as "C:\". Only its first
    // kFieldMinLength (3) characters are compared.
    const char prefix[] = {DriveLetters[SelectedDrive], ':', '\\', '\0'};
    return std::strncmp(path, prefix, kFieldMinLength) == 0 &&
           FieldTakesTyped(path, kFieldMinLength, kFieldMaxLength, 1);
}

InstallPlace PrepareInstallPlace(const char* path) {
    if (DirectoryExists(path)) return InstallPlace::kExists;
    return CreateDirectoryTree(path) ? InstallPlace::kCreated : InstallPlace::kFailed;
}

uint32_t DirectoryExists(const char* path) {
    char name[256];
    WithoutTrailingBackslash(path, name, sizeof name);
    DirListing listing;
    // The listing is closed whether or not an entry was found.
    uint32_t found = ListingOpen(&listing, name, kDosAttrDirectory);
    ListingClose(&listing);
    return found;
}

uint32_t CreateDirectoryTree(const char* path) {
    char whole[256];
    WithoutTrailingBackslash(path, whole, sizeof whole);
    char work[200] = {};
    size_t used = 0;
    const char* rest = whole;
    // For "C:\GAMES\MORVANTE", the loop takes "C:" (skipped), then "C:\GAMES" (made if missing).
    // "MORVANTE" is left in rest for the final make.
    for (const char* slash = std::strchr(rest, '\\'); slash; slash = std::strchr(rest, '\\')) {
        size_t part = static_cast<size_t>(slash - rest);
        // This needs room for the part, its backslash and the terminating zero.
        if (used + part + 2 > sizeof work) return 0;  // longer than any path the field allows
        std::memcpy(work + used, rest, part);
        used += part;
        work[used] = '\0';
        // A bare drive ("D:") is not a directory to create.
        bool bareDrive = used > 0 && work[used - 1] == ':';
        // A level that exists is kept. When a make fails, the levels made before it stay on the
        // disk.
        if (!bareDrive && !DirectoryExists(work) && DosMakeDirectory(work) != kDosOk) return 0;
        work[used++] = '\\';
        work[used] = '\0';
        rest = slash + 1;
    }
    if (used + std::strlen(rest) + 1 > sizeof work) return 0;
    std::memcpy(work + used, rest, std::strlen(rest) + 1);
    // The last level is made without a lookup, so an existing one counts as a failure.
    // PrepareInstallPlace calls this only after DirectoryExists found nothing.
    return DosMakeDirectory(work) == kDosOk ? 1 : 0;
}
