// The PC's I/O ports the program's drivers talk to (the keyboard and timer services, the
// palette), and the end-of-interrupt command they all send.
#pragma once

#include <cstdint>

// 8259A interrupt controller.
constexpr uint16_t kPicCommandPort = 0x20;
constexpr uint16_t kPicMaskPort = 0x21;
constexpr uint8_t kEndOfInterrupt = 0x20;

// 8254 interval timer: channel 0 (IRQ 0) and the mode register.
constexpr uint16_t kPitChannel0Port = 0x40;
constexpr uint16_t kPitCommandPort = 0x43;

// 8042 keyboard controller: the scan code, and port B with the acknowledge bit.
constexpr uint16_t kKbcDataPort = 0x60;
constexpr uint16_t kKbcControlPort = 0x61;

// VGA DAC: the entry to read or write from, then three 6-bit components an entry.
constexpr uint16_t kDacReadIndexPort = 0x3C7;
constexpr uint16_t kDacWriteIndexPort = 0x3C8;
constexpr uint16_t kDacDataPort = 0x3C9;
