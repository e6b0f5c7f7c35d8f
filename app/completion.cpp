#include "app/completion.h"

#include <cstdio>
#include <cstring>

#include "app/drive_screen.h"
#include "app/messages.h"
#include "app/screen_cycle.h"
#include "app/widgets.h"
#include "app/wizard_state.h"
#include "gfx/font.h"
#include "gfx/image.h"
#include "gfx/surface.h"
#include "platform/services.h"
#include "sys/files.h"
#include "sys/lifetime.h"

namespace {

constexpr uint32_t W = 29;  // white
constexpr uint32_t R = 28;  // red
constexpr uint8_t F = kWidgetFace;

constexpr uint32_t kConfigBytes = 4;

// directory + file name into a name buffer; false when it would not fit.
bool ConfigName(char (&name)[256], const char* directory, const char* file) {
    int length = std::snprintf(name, sizeof name, "%s%s", directory, file);
    return length >= 0 && static_cast<size_t>(length) < sizeof name;
}

uint32_t SaveConfig(const char* directory, const char* file, const uint8_t (&content)[4]) {
    char name[256];
    if (!ConfigName(name, directory, file)) return 0;
    return FileSave(name, content, kConfigBytes) == kConfigBytes ? 1 : 0;
}

}  // namespace

// The label is attached from the current language before the screen draws it.
// clang-format off
//                                 cx   cy   width height label  tint hover callback  hov kind arg
Widget DoneOkButton {nullptr, nullptr, 160, 170,  80,  16,  "OK",  W,   R,    OnAccept, 0,  F,   0};
// clang-format on

uint32_t WritePathFile(const char* directory) {
    // The terminating zero is part of the file: the game reads it as a C string.
    const uint8_t content[4] = {static_cast<uint8_t>(StartDrive), ':', '\\', 0};
    return SaveConfig(directory, "PATH.MV", content);
}

uint32_t WriteLanguageFile(const char* directory) {
    auto language = static_cast<uint32_t>(CurrentLanguage);
    const uint8_t content[4] = {static_cast<uint8_t>(language), static_cast<uint8_t>(language >> 8),
                                static_cast<uint8_t>(language >> 16),
                                static_cast<uint8_t>(language >> 24)};
    return SaveConfig(directory, "LANG.MV", content);
}

namespace {

// The install is complete and on the disk when this screen shows: an end forced here finishes the
// program as OK does (the shutdown, then the install directory made current), and a closed window
// is the user leaving, not a failure. A signal keeps its own status.
void EndCompletedInstall() {
    int status = MachineForcedEndStatus();
    Shutdown();
    EnterInstallDirectory(InstallPath);
    DosExit(static_cast<uint8_t>(status == kMachineClosedStatus ? 0 : status));
}

}  // namespace

void RunCompletionScreen() {
    SetExitRoutine(EndCompletedInstall);
    DoneOkButton.label = Message(kMsgOk);
    FadeToBackdrop();
    DrawScreenBackdrop();
    DeclineFlag = 0;
    AcceptFlag = 0;
    DrawTextCentredTinted(160, 90, Message(kMsgInstallComplete), kTintWhite);
    DrawTextCentredTinted(160, 110, Message(kMsgClickOk), kTintWhite);
    DrawTextCentredTinted(160, 120, Message(kMsgProceedToSetup), kTintWhite);
    AddWidget(&DoneOkButton);
    SelectScreen();
    PresentAll();
    FadeInPanels();
    MachineTrace("screen completion");
    while (!AcceptFlag) PollWidgets();
}

void EnterInstallDirectory(char* path) {
    size_t length = std::strlen(path);
    // "D:\" is the root itself; without its "\" it would name the drive's current directory.
    bool root = length == 3 && path[1] == ':';
    if (length > 0 && path[length - 1] == '\\' && !root) path[length - 1] = '\0';
    if (path[0] == '\0') return;
    char letter = path[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    DosSelectDrive(static_cast<uint8_t>(letter - 'A'));
    DosChangeDirectory(path);
}
