/*
 * Emulates the interrupt flag as one recursive mutex shared by every thread, and holds a 256-entry
 * handler table that every accessor and CpuInterrupt reach only under that lock.
 */
#include "platform/pc/cpu.h"

#include <array>
#include <mutex>

namespace {

std::recursive_mutex interruptFlag;
std::array<InterruptHandler, 256> vectors{};
// Counts this thread's nested holds; other threads' holds never show here.
thread_local int disabledDepth = 0;

}  // namespace

void CpuDisableInterrupts() {
    interruptFlag.lock();
    ++disabledDepth;
}

void CpuEnableInterrupts() {
    --disabledDepth;
    interruptFlag.unlock();
}

bool CpuInterruptsDisabledHere() {
    return disabledDepth > 0;
}

InterruptHandler CpuGetVector(uint8_t vector) {
    InterruptsDisabled off;
    return vectors[vector];
}

void CpuSetVector(uint8_t vector, InterruptHandler handler) {
    InterruptsDisabled off;
    vectors[vector] = handler;
}

void CpuInterrupt(uint8_t vector, CpuRegisters& regs) {
    InterruptsDisabled off;
    if (InterruptHandler handler = vectors[vector]) handler(regs);
}

void CpuReset() {
    InterruptsDisabled off;
    vectors.fill(nullptr);
}
