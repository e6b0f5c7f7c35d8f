// The processor's share of interrupts: the interrupt flag and the protected-mode vector table.
//
//   CLI / STI        CpuDisableInterrupts / CpuEnableInterrupts (one lock shared by every context
//                    that can run an interrupt handler: the main flow and the timer thread)
//   IDT entry n      CpuGetVector / CpuSetVector (a handler pointer per vector)
//   INT n            CpuInterrupt (software interrupt: runs the handler on the calling flow)
//
// Handlers run with interrupts disabled, as a PC runs them through an interrupt gate: while a
// handler runs on one context, no other context can start one. The lock is recursive so that a
// handler may itself use port I/O, which also takes it.
#pragma once

#include <cstdint>

// The general registers an interrupt handler sees and may change. Hardware interrupt handlers
// ignore them; the mouse driver passes its event record in them and DOS reads the critical-error
// reply from AL.
struct CpuRegisters {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0;
    bool carry = false;
};

using InterruptHandler = void (*)(CpuRegisters&);

void CpuDisableInterrupts();
void CpuEnableInterrupts();

// Scope in which no interrupt handler of another context can start.
class InterruptsDisabled {
  public:
    InterruptsDisabled() { CpuDisableInterrupts(); }
    ~InterruptsDisabled() { CpuEnableInterrupts(); }
    InterruptsDisabled(const InterruptsDisabled&) = delete;
    InterruptsDisabled& operator=(const InterruptsDisabled&) = delete;
};

InterruptHandler CpuGetVector(uint8_t vector);
void CpuSetVector(uint8_t vector, InterruptHandler handler);

// Runs the handler of `vector` (nothing when the entry is empty) with interrupts disabled.
void CpuInterrupt(uint8_t vector, CpuRegisters& regs);

// True while the calling thread has interrupts disabled (inside a handler or a section).
bool CpuInterruptsDisabledHere();

// Machine start: every vector empty. Tests call it between cases.
void CpuReset();
