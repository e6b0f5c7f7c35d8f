// The timer service: the installer's 60 Hz clock.
//
// It takes over IRQ 0 (vector 8). In rate mode every tick calls the one registered tick callback
// and, whenever the ticks since the last call add up to another 65536 timer clocks, the handler
// that owned the vector before, so the machine's own timekeeping keeps its 18.2 Hz on average.
// In pass-through mode every tick goes to that previous handler alone.
//
// Where ticks run: on whatever context raised IRQ 0, with interrupts disabled (the CPU holds its
// interrupt lock for every handler): the machine's timer thread in window mode, the main flow at
// an idle point in headless mode. Ticks never run concurrently with each other.
//
// Every operation except TimerInstall does nothing until TimerInstall has succeeded; TimerRemove
// then still returns 1, so shutdown may call it whatever happened at start-up.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/pc/cpu.h"

// 60 Hz ticks counted by the installer's tick callback. Waiters store 0 and spin until it reaches
// the count they want; a store that races with an increment may lose either, which they tolerate.
extern std::atomic<uint32_t> TickCount;

using TickHandler = void (*)(CpuRegisters& regs);
using TickCallback = void (*)();

constexpr uint32_t kTimerPassThrough = 0;
constexpr uint32_t kTimerRateMode = 1;

struct TimerState {
    uint32_t installed;         // all bits set while installed, 0 otherwise
    uint32_t timerMode;         // kTimerPassThrough or kTimerRateMode
    TickHandler tickHandler;    // run on every tick not dropped
    TickCallback tickCallback;  // the client's routine (rate mode)
    uint32_t period;  // timer clocks per tick last set by TimerSetRate; 0 stands for 65536
    uint16_t chainAccumulator;         // clocks since the previous handler last ran, modulo 65536
    uint32_t busy;                     // set while a tick is processed
    InterruptHandler previousHandler;  // vector 8 as found at install time
};

// Hooks IRQ 0 in pass-through mode with no tick callback: true (also when already installed,
// which changes nothing), false when the service's state cannot be locked in memory.
bool TimerInstall();

// Switches to rate mode and programs the timer with the period last set (65536 clocks if none).
void TimerEnableRateMode();

// The routine rate mode calls on every tick; null stands for none.
void TimerSetTickCallback(TickCallback callback);

// Sets and programs the period for `ticksPerSecond`. Rates of 18 and below all get the longest
// period the 16-bit counter has, 65536 clocks (about 18.2 ticks a second).
void TimerSetRate(uint32_t ticksPerSecond);

// Gives IRQ 0 back to the previous handler at the standard 18.2 Hz.
void TimerRemove();

// ---- Test hooks ----

// A copy of the service's state, taken with interrupts disabled.
TimerState TimerStateForTesting();
// Puts the state and TickCount back as at program start, forgetting any installation (tests reset
// the machine's vectors, PIC, PIT and DPMI host separately).
void TimerResetForTesting();
