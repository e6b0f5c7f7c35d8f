// Conventional memory below 1 MiB and the real-mode services that live in it.
//
//   0000:0000  interrupt vector table, 256 x (offset, segment)
//   0040:006C  BIOS tick count, advanced by the BIOS timer handler (18.2 Hz on a PC)
//   F000:xxxx  entry points of the machine's own real-mode services (one per vector)
//
// A real-mode service is reached by a simulated real-mode interrupt (DPMI 0300h). A vector whose
// table entry is 0000:0000 has nothing installed: calling it leaves the registers unchanged.
#pragma once

#include <cstdint>

struct RealModeRegisters {
    uint32_t edi = 0, esi = 0, ebp = 0, reserved = 0, ebx = 0, edx = 0, ecx = 0, eax = 0;
    uint16_t flags = 0, es = 0, ds = 0, fs = 0, gs = 0, ip = 0, cs = 0, sp = 0, ss = 0;
};

struct RealModeVector {
    uint16_t offset = 0;
    uint16_t segment = 0;
};

using RealModeService = void (*)(RealModeRegisters&);

// The byte at segment:offset (wrapping at 1 MiB, as the A20 line off would).
uint8_t* RealModePointer(uint16_t segment, uint16_t offset);

RealModeVector RealModeGetVector(uint8_t vector);
void RealModeInstallService(uint8_t vector, RealModeService service);
void RealModeRemoveService(uint8_t vector);
void RealModeInterrupt(uint8_t vector, RealModeRegisters& regs);

// The BIOS tick count at 0040:006C.
uint32_t BiosTickCount();
void BiosAdvanceTickCount();

void RealModeReset();
