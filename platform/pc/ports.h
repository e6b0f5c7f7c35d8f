// Port I/O (IN / OUT), routed to the emulated devices:
//
//   20h, 21h          8259A interrupt controller      (pic.h)
//   40h, 43h          8254 interval timer, channel 0  (pit.h)
//   60h, 61h          8042 keyboard controller        (kbc.h)
//   3C7h, 3C8h, 3C9h  VGA DAC                         (vga.h)
//
// Other ports read as FFh and ignore writes, like an empty ISA bus.
#pragma once

#include <cstdint>

uint8_t PortIn(uint16_t port);
void PortOut(uint16_t port, uint8_t value);

// A device on the bus: one pair of handlers for a run of ports. The display attaches the DAC here.
struct PortDevice {
    uint16_t first;
    uint16_t last;
    uint8_t (*read)(uint16_t port);
    void (*write)(uint16_t port, uint8_t value);
};
void PortAttach(const PortDevice& device);
void PortsReset();
