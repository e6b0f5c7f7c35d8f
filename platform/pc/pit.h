// 8253/8254 programmable interval timer, channel 0 (IRQ 0). Input clock 1,193,180 Hz.
//
//   port 43h  mode/command: 36h = channel 0, low byte then high byte, mode 3, binary
//   port 40h  channel 0 reload value, low byte then high byte; 0 means 65536
//
// Two clocks drive IRQ 0:
//   real time  a thread raises IRQ 0 once per programmed period; deadlines come from a tick
//              count and a monotonic start, and a thread that falls behind skips ahead instead
//              of firing a burst (the 8259 would have latched only one request anyway);
//   virtual    nothing runs by itself: PitVirtualTick raises IRQ 0 once (headless runs call it
//              at every idle point, so the same script always gives the same run).
#pragma once

#include <chrono>
#include <cstdint>

constexpr uint32_t kPitClockHz = 1193180;

uint8_t PitReadPort(uint16_t port);
void PitWritePort(uint16_t port, uint8_t value);

// Channel 0's period in input clocks (1..65536).
uint32_t PitPeriod();

// When the real-time clock raises its next IRQ 0 (time_point::max() when it does not run): a wait
// that only a tick can end sleeps until then, without the timer thread having to wake it.
std::chrono::steady_clock::time_point PitNextTickDue();

// Called on the timer thread after each real-time IRQ 0 (the window counts the ticks its script
// steps by). Set before PitStartRealTime.
void PitSetTickObserver(void (*observer)());

void PitStartRealTime();
void PitStartVirtual();
void PitVirtualTick();
void PitStop();

void PitReset();
