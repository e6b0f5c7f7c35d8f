/*
 * Records what start-up has taken over and gives it back. Shutdown walks the Lifetime flags and
 * the registered steps in a fixed order. TerminationCallback runs the current exit routine and
 * leaves MinimalRestore for any later call. FatalError undoes everything, prints its message and
 * exits with code 1. A critical-error handler on interrupt 24h answers DOS with one fixed reply,
 * with its vectors saved and restored through a one-entry table. A nonzero QTXDEBUG in the
 * environment keeps the termination hooks from touching the extender callback.
 */
#include "sys/lifetime.h"

#include <cstdio>
#include <string>

#include "platform/dos/dos.h"
#include "platform/pc/dpmi.h"
#include "platform/pc/ports.h"
#include "platform/services.h"
#include "sys/keyboard.h"
#include "sys/pool.h"
#include "sys/timer.h"

LifetimeFlags Lifetime;

namespace {

constexpr uint8_t kCriticalErrorInterrupt = 0x24;
constexpr uint8_t kEndOfTable = 0xFF;

ShutdownSteps shutdownSteps{};
// Until SetExitRoutine runs, a forced end only restores the minimum.
void (*exitRoutine)() = MinimalRestore;

// Nonzero only after CriticalErrorInstall, so CriticalErrorRemove does not write back vectors that
// were never saved.
uint16_t vectorsSaved = 0;
uint32_t criticalErrorAnswer = 0;
VectorSave criticalErrorSave{};

// DOS reads the reply in AL: 0 ignore, 1 retry, 2 terminate, 3 fail.
void CriticalErrorHandler(CpuRegisters& regs) {
    // The upper 24 bits of EAX are kept and AL gets the answer, which CriticalErrorInstall has
    // reduced to 0 through 3.
    regs.eax = (regs.eax & 0xFFFFFF00u) | criticalErrorAnswer;
}

const InterruptHook kCriticalErrorTable[] = {
    {kCriticalErrorInterrupt, CriticalErrorHandler, &criticalErrorSave},
    {kEndOfTable, nullptr, nullptr},
};

bool StartsWith(const char* text, const char* prefix) {
    while (*prefix)
        if (*text++ != *prefix++) return false;
    return true;
}

}  // namespace

void SetShutdownSteps(const ShutdownSteps& steps) {
    shutdownSteps = steps;
}

bool DebugModeRequested() {
    const char* entry = DosGetEnvironment();
    if (entry == nullptr) return false;
    for (; *entry; entry += std::char_traits<char>::length(entry) + 1) {
        // Only the prefix is compared, so an entry such as QTXDEBUGX=1 passes here and is then
        // skipped by the '=' test, since p points at X.
        if (!StartsWith(entry, "QTXDEBUG")) continue;
        const char* p = entry + 8;
        while (*p == ' ') ++p;
        if (*p != '=') continue;
        // The value is read as digits without checking that they are digits, in 8 bits.
        uint8_t value = 0;
        for (++p; *p && *p != ' '; ++p)
            value = static_cast<uint8_t>(value * 10 + (static_cast<uint8_t>(*p) - 48));
        // The first QTXDEBUG entry that has an '=' decides; later entries are not read.
        return value != 0;
    }
    return false;
}

bool TerminationHookInstall() {
    // In debug mode, the extender keeps its own termination callback.
    if (DebugModeRequested()) return false;
    ExtenderSetTerminationCallback(TerminationCallback);
    return true;
}

bool TerminationHookRemove() {
    if (DebugModeRequested()) return false;
    ExtenderSetTerminationCallback(nullptr);
    return true;
}

void SetExitRoutine(void (*routine)()) {
    exitRoutine = routine;
}

void TerminationCallback() {
    // Swap before calling: a second forced end, even one that arrives while the first
    // routine runs, only restores the minimum.
    void (*routine)() = exitRoutine;
    exitRoutine = MinimalRestore;
    routine();
}

void CriticalErrorInstall(uint32_t answer) {
    // Any answer is reduced to 0 through 3: 6 becomes 2, terminate.
    criticalErrorAnswer = answer % 4;
    for (const InterruptHook* hook = kCriticalErrorTable; hook->interrupt != kEndOfTable; ++hook) {
        // All three vectors are saved, but only the DOS vector is replaced, and only the
        // protected-mode and DOS vectors are written back.
        hook->save->protectedMode = DpmiGetProtectedModeVector(hook->interrupt);
        hook->save->dos = DosGetVector(hook->interrupt);
        hook->save->realMode = DpmiGetRealModeVector(hook->interrupt);
        DosSetVector(hook->interrupt, hook->handler);
    }
    vectorsSaved = 0xFFFF;
}

void CriticalErrorRemove() {
    if (!vectorsSaved) return;
    for (const InterruptHook* hook = kCriticalErrorTable; hook->interrupt != kEndOfTable; ++hook) {
        if (hook->save == nullptr) continue;
        DpmiSetProtectedModeVector(hook->interrupt, hook->save->protectedMode);
        DosSetVector(hook->interrupt, hook->save->dos);
    }
}

uint32_t CriticalErrorAnswer() {
    return criticalErrorAnswer;
}

void ProgramImageRange(uintptr_t* start, uint32_t* length) {
    DpmiProgramImage(start, length);
}

void Shutdown() {
    MachineTrace("shutdown");
    if (shutdownSteps.abandonWork) shutdownSteps.abandonWork();
    if (shutdownSteps.releaseBackBuffer) shutdownSteps.releaseBackBuffer();
    if (Lifetime.timerStarted) TimerRemove();
    if (Lifetime.mousePresent && shutdownSteps.mouseShutdown) shutdownSteps.mouseShutdown();
    // The keyboard handler comes off before the image is unlocked, since its code lies in that
    // image.
    if (Lifetime.keyboardStarted) KeyboardRemove();
    if (Lifetime.imageLocked) {
        uintptr_t start;
        uint32_t length;
        ProgramImageRange(&start, &length);
        MemoryUnlock(start, length);
        // The pool is released only when the image was locked, and only after the back buffer was
        // freed above.
        PoolRelease();
    }
    CriticalErrorRemove();
    if (Lifetime.videoSaved && shutdownSteps.restoreVideoMode) shutdownSteps.restoreVideoMode();
}

void MinimalRestore() {
    MachineTrace("minimal restore");
    CpuRegisters regs;
    regs.eax = 0x0003;  // video BIOS: set mode 3, 80x25 colour text
    CpuInterrupt(0x10, regs);
    PortOut(0x43, 0x36);  // timer channel 0 back to the standard period of 65536 clocks
    PortOut(0x40, 0);
    PortOut(0x40, 0);
}

void FatalError(const char* message) {
    TerminationHookRemove();
    Shutdown();
    char text[512];
    // Longer messages are cut so that the text and the two newlines fit in 512 bytes.
    std::snprintf(text, sizeof text, "%s\n\n", message);
    DosWriteText(text);
    DosExit(1);
}

void LifetimeResetForTest() {
    // Every file-level static goes back to its program-start value, the exit routine included.
    Lifetime = LifetimeFlags{};
    shutdownSteps = ShutdownSteps{};
    exitRoutine = MinimalRestore;
    vectorsSaved = 0;
    criticalErrorAnswer = 0;
    criticalErrorSave = VectorSave{};
}
