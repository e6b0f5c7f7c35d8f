// 8042 keyboard controller with a keyboard sending PC scan code set 1 (IRQ 1).
//
//   port 60h  read: the scan code byte waiting in the output buffer
//   port 61h  system control port B; bit 7 pulsed high then low acknowledges the byte
//
// Host key events (the window, scripts) are turned into set-1 bytes, E0 prefixes included, and
// queued in the keyboard's own buffer. One byte at a time sits in the output buffer with IRQ 1
// raised; reading port 60h takes it, and the next byte is raised once the handler has returned.
// The keyboard's buffer holds 64 bytes; bytes beyond that are dropped, as a keyboard drops keys
// nobody reads.
#pragma once

#include <cstdint>

// Queues a key by its set-1 code: `scan` is the make code (00h..7Fh), `extended` adds the E0
// prefix, `released` sets bit 7.
void KbcQueueKey(uint8_t scan, bool extended, bool released);

// Queues one raw byte as the keyboard would send it.
void KbcQueueByte(uint8_t byte);

// Service point: raises IRQ 1 when a byte waits and none is in the output buffer.
void KbcService();

uint8_t KbcReadPort(uint16_t port);
void KbcWritePort(uint16_t port, uint8_t value);

// Bytes waiting in the keyboard's buffer, the output buffer included (for tests).
int KbcPendingBytes();

void KbcReset();
