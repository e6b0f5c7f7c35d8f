#include "app/app_main.h"

#include <cstdio>
#include <cstring>

#include "app/completion.h"
#include "app/dialogs.h"
#include "app/directory_screen.h"
#include "app/drive_screen.h"
#include "app/exits.h"
#include "app/install.h"
#include "app/language_screen.h"
#include "app/messages.h"
#include "app/screen_cycle.h"
#include "assets/assets.h"
#include "gfx/palette.h"
#include "gfx/pointer.h"
#include "gfx/surface.h"
#include "platform/dos/dos.h"
#include "sys/keyboard.h"
#include "sys/lifetime.h"
#include "sys/pool.h"
#include "sys/timer.h"

namespace {

constexpr uint32_t kPoolBytes = 262144;
constexpr uint32_t kTicksPerSecond = 60;
constexpr uint32_t kCriticalErrorRetry = 1;
constexpr uint32_t kTitlePauseTicks = 15;

// Until a complete install: the directory screen, then the overwrite question or the creation
// of the directory, then the install itself. Whatever fails sends the user back to choose
// another place (or abort), after the error dialog.
void RunDirectoryLoop() {
    for (;;) {
        RunDirectoryScreen();
        InstallPlace place = PrepareInstallPlace(InstallPath);
        if (place == InstallPlace::kExists && !RunOverwriteDialog()) continue;
        if (place == InstallPlace::kFailed) {
            RunErrorDialog();
            continue;
        }
        if (RunInstall()) return;
        RunErrorDialog();
    }
}

void ReleaseBackBuffer() {
    PoolFree(BackBuffer);
    BackBuffer = nullptr;
}

}  // namespace

void OnTick() {
    FadeTick();
    TickCount.fetch_add(1);
}

void AppInit() {
    SetShutdownSteps({ReleaseBackBuffer, MouseShutdown, RestoreVideoMode, AbandonInstall});
    SaveVideoMode();
    Lifetime.videoSaved = 1;
    TerminationHookInstall();
    SetExitRoutine(Shutdown);
    CriticalErrorInstall(kCriticalErrorRetry);
    KeyboardInstall();
    Lifetime.keyboardStarted = 1;
    TimerInstall();
    Lifetime.timerStarted = 1;
    TimerEnableRateMode();
    TimerSetTickCallback(OnTick);
    TimerSetRate(kTicksPerSecond);
    if (!PoolInit(kPoolBytes)) ExitProgram(1, nullptr);
    Lifetime.imageLocked = 1;
    uintptr_t imageStart;
    uint32_t imageLength;
    ProgramImageRange(&imageStart, &imageLength);
    MemoryLock(imageStart, imageLength);
    MemoryTouch(imageStart, imageLength);
    EnterGraphicsMode();
    std::memset(BlackPalette, 0, sizeof BlackPalette);
    FadeToBlack();
    Lifetime.mousePresent = static_cast<uint8_t>(MouseInit());
    if (!Lifetime.mousePresent) FatalError(Message(kMsgNoMouse));
    SetPointerRange(319, 199);
    SetPointerPosition(160, 100);
    SetPointerCallbacks(PointerSave, PointerErase, PointerDraw, PointerMove);
    BackBuffer = static_cast<uint8_t*>(PoolAlloc(kSurfaceBytes));
    // The pool always has room for it; should it ever not, stop as when there is no pool,
    // rather than draw through a null pointer.
    if (BackBuffer == nullptr) ExitProgram(1, nullptr);
}

void AppMain() {
    TranslateMessages();
    AppInit();
    ConvertToGrey(BackgroundImage, kBackgroundGreyPercent);
    std::memcpy(PanelPalette, UiSheet.palette, sizeof PanelPalette);
    SetPalette(0, 256, BlackPalette);
    BuildTintPalettes();
    ShowPointer();
    DrawScreenBackdrop();
    SelectScreen();
    PresentAll();
    FadeToBackdrop();
    WaitTicks(kTitlePauseTicks);
    RunLanguageScreen();
    FillDialogTexts();
    BuildDriveList();
    RunDriveScreen();
    RunDirectoryLoop();
    RunCompletionScreen();
    FadeToBackdrop();
    FadeToBlack();
    EnterInstallDirectory(InstallPath);
    ExitProgram(0, nullptr);
}
