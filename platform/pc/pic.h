// 8259A programmable interrupt controller (the master; IRQ 0..7 on vectors 08h..0Fh).
//
//   port 20h  write 20h: non-specific end of interrupt (clears the highest in-service IRQ)
//   port 21h  interrupt mask register: bit n set = IRQ n masked
//
// A device raises its line with PicRaiseIrq. The request is latched (one per line, as the
// 8259's request register holds one) and delivered when the line is unmasked, not in service,
// and no handler is running on the CPU; a request that arrives while one of the same line is
// already latched is lost. Handlers are expected to acknowledge with EOI; until they do, later
// requests of the same line stay latched.
#pragma once

#include <cstdint>

void PicRaiseIrq(int irq);

uint8_t PicReadPort(uint16_t port);
void PicWritePort(uint16_t port, uint8_t value);

// Requests lost because one of the same line was already latched (for tests and statistics).
uint32_t PicLostRequests(int irq);

void PicReset();
