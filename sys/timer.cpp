#include "sys/timer.h"

#include <algorithm>

#include "platform/dos/dos.h"
#include "platform/pc/dpmi.h"
#include "platform/pc/ports.h"
#include "sys/port_numbers.h"

std::atomic<uint32_t> TickCount{0};

// Sharing with the tick: the interrupt entry and the handlers it runs read the state with
// interrupts disabled, because the CPU enters every handler holding its interrupt lock. The main
// flow writes the fields they read (tickHandler, tickCallback, period, previousHandler) only
// inside InterruptsDisabled, so a tick on the timer thread never sees a half-made change.
// chainAccumulator and busy belong to the tick alone; installed and timerMode to the main flow.
//
// No private stack: on DOS the tick switched to a locked 4 KiB stack of its own because it could
// interrupt code running on any stack, including a small one or one the host might page out. Here
// a tick runs as an ordinary call on the stack of the thread that raised IRQ 0 (the timer thread
// or the main flow), which is large and always present, and the previous handler is reached by a
// plain call, so there is no interrupted stack to record or switch back to either.

namespace {

constexpr uint8_t kTimerVector = 0x08;
constexpr uint8_t kIrq0Bit = 0x01;
constexpr uint8_t kChannel0SquareWave = 0x36;  // channel 0, low then high byte, mode 3, binary

constexpr uint32_t kAllBits = 0xFFFFFFFF;
constexpr uint32_t kInputClockHz = 1193180;
constexpr uint32_t kStandardPeriod = 0;  // 65536 clocks: about 18.2 ticks a second
constexpr uint32_t kLowestRate = 18;     // slower rates are taken as this; it gets 65536 clocks too
constexpr uint32_t kClocksPerChain = 65536;  // one call of the previous handler per standard tick

void NoTickHandler(CpuRegisters&) {}
void NoTickCallback() {}

constexpr TimerState kStartState{.installed = 0,
                                 .timerMode = kTimerPassThrough,
                                 .tickHandler = NoTickHandler,
                                 .tickCallback = NoTickCallback,
                                 .period = 0,
                                 .chainAccumulator = 0,
                                 .busy = 0,
                                 .previousHandler = nullptr};

TimerState timer = kStartState;

// The range TimerInstall locked, so that TimerRemove unlocks exactly that one. Only the state is
// locked: the service's code is part of the program image, which start-up locks as a whole.
struct LockedRange {
    LinearAddress start;
    uint32_t length;
};
LockedRange lockedRange{};

uint32_t TickLength(uint32_t period) {
    return period == 0 ? 65536 : period;
}

void ChainToPrevious(CpuRegisters& regs) {
    if (timer.previousHandler != nullptr) timer.previousHandler(regs);
}

void PassThroughHandler(CpuRegisters& regs) {
    ChainToPrevious(regs);
}

void RateModeHandler(CpuRegisters& regs) {
    timer.tickCallback();
    uint32_t sum = timer.chainAccumulator + TickLength(timer.period);
    timer.chainAccumulator = static_cast<uint16_t>(sum);
    if (sum >= kClocksPerChain) ChainToPrevious(regs);
}

// Vector 8. The acknowledgement comes first, whatever follows: a dropped tick, or a previous
// handler that does not acknowledge, must not leave IRQ 0 in service and stop the clock.
void TimerInterruptEntry(CpuRegisters& regs) {
    PortOut(kPicCommandPort, kEndOfInterrupt);
    // Only a tick that gets in while one is processed (a callback raising vector 8 again) finds
    // busy set; it is dropped rather than nested.
    if (timer.busy != 0) return;
    timer.busy = kAllBits;
    timer.tickHandler(regs);
    timer.busy = 0;
}

// A count of 0 programs 65536 clocks.
void ProgramTimer(uint32_t period) {
    InterruptsDisabled off;  // the command and both count bytes go out as one unit
    PortOut(kPitCommandPort, kChannel0SquareWave);
    PortOut(kPitChannel0Port, static_cast<uint8_t>(period & 0xFF));
    PortOut(kPitChannel0Port, static_cast<uint8_t>((period >> 8) & 0xFF));
}

void MaskTimerIrq(bool masked) {
    InterruptsDisabled off;  // read-modify-write of a mask other services change too
    uint8_t mask = PortIn(kPicMaskPort);
    mask = masked ? static_cast<uint8_t>(mask | kIrq0Bit) : static_cast<uint8_t>(mask & ~kIrq0Bit);
    PortOut(kPicMaskPort, mask);
}

void SetTickHandler(TickHandler handler) {
    InterruptsDisabled off;
    timer.tickHandler = handler;
}

}  // namespace

bool TimerInstall() {
    if (timer.installed != 0) return true;
    {
        InterruptsDisabled off;
        timer.tickHandler = PassThroughHandler;
        timer.tickCallback = NoTickCallback;
        timer.timerMode = kTimerPassThrough;
    }
    MaskTimerIrq(true);
    LockedRange range{reinterpret_cast<LinearAddress>(&timer), sizeof timer};
    if (!DpmiLockLinearRegion(range.start, range.length)) {
        MaskTimerIrq(false);
        return false;
    }
    lockedRange = range;
    InterruptHandler previous = DosGetVector(kTimerVector);
    {
        InterruptsDisabled off;
        timer.previousHandler = previous;
    }
    DosSetVector(kTimerVector, TimerInterruptEntry);
    ProgramTimer(kStandardPeriod);
    MaskTimerIrq(false);
    timer.installed = kAllBits;
    return true;
}

void TimerEnableRateMode() {
    if (timer.installed == 0) return;
    // The rate-mode handler and its period take over in one step: a tick in between would add a
    // period to the accumulator that the timer is not running at.
    SetTickHandler(PassThroughHandler);
    ProgramTimer(kStandardPeriod);
    InterruptsDisabled off;
    timer.tickHandler = RateModeHandler;
    timer.timerMode = kTimerRateMode;
    ProgramTimer(timer.period);
}

void TimerSetTickCallback(TickCallback callback) {
    if (timer.installed == 0) return;
    InterruptsDisabled off;
    timer.tickCallback = callback != nullptr ? callback : NoTickCallback;
}

void TimerSetRate(uint32_t ticksPerSecond) {
    if (timer.installed == 0) return;
    uint32_t clocks = kInputClockHz / std::max(ticksPerSecond, kLowestRate);
    InterruptsDisabled off;
    timer.period = clocks >= 65536 ? 0 : clocks;
    ProgramTimer(timer.period);
}

void TimerRemove() {
    if (timer.installed == 0) return;
    SetTickHandler(PassThroughHandler);
    ProgramTimer(kStandardPeriod);
    MaskTimerIrq(true);
    DosSetVector(kTimerVector, timer.previousHandler);
    DpmiUnlockLinearRegion(lockedRange.start, lockedRange.length);
    MaskTimerIrq(false);
    timer.installed = 0;
}

TimerState TimerStateForTesting() {
    InterruptsDisabled off;
    return timer;
}

void TimerResetForTesting() {
    {
        InterruptsDisabled off;
        timer = kStartState;
        lockedRange = {};
    }
    TickCount.store(0);
}
