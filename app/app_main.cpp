#include "app/app_main.h"

#include <cstdio>

#include "app/messages.h"
#include "platform/dos.h"
#include "sys/keyboard.h"
#include "sys/lifetime.h"
#include "sys/pool.h"
#include "sys/timer.h"

namespace {

constexpr uint32_t kPoolBytes = 262144;
constexpr uint32_t kTicksPerSecond = 60;
constexpr uint32_t kCriticalErrorRetry = 1;

}  // namespace

void OnTick() {
    TickCount.fetch_add(1);
}

void ExitProgram(int code, const char* message) {
    TerminationHookRemove();
    Shutdown();
    if (message) {
        char text[512];
        std::snprintf(text, sizeof text, "%s\n\n", message);
        DosWriteText(text);
    }
    DosExit(static_cast<uint8_t>(code));
}

void AppInit() {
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
    if (PoolInit(kPoolBytes) != 0) ExitProgram(1, nullptr);
    Lifetime.imageLocked = 1;
    uintptr_t imageStart;
    uint32_t imageLength;
    ProgramImageRange(&imageStart, &imageLength);
    MemoryLock(imageStart, imageLength);
    MemoryTouch(imageStart, imageLength);
}

void AppMain() {
    TranslateMessages();
    AppInit();
    // The screens come next; until they exist the run ends here, with nothing installed.
    ExitProgram(1, nullptr);
}
