// The DOS mouse driver (INT 33h), as far as the program uses it:
//
//   real mode   function 0000h  reset: AX = FFFFh and BX = buttons when a mouse is installed
//   INT 33h     function 000Bh  motion counters: mickeys moved since the last read
//               function 000Ch  event handler and its condition mask
//
// The driver is installed unless the machine runs without a mouse (its real-mode vector is
// then empty, as on a PC with no driver loaded). Host motion and buttons are recorded as they
// arrive and handed to the program's event handler at the next service point, on the main
// flow, with interrupts disabled. The handler is called with AX = the condition mask (bit 0
// motion, 1/2 left pressed/released, 3/4 right, 5/6 middle) and BX = the button state.
#pragma once

#include <cstdint>

#include "platform/pc/cpu.h"

// Host side.
void MouseDriverInstall(bool present);
// Motion in mickeys (the window and scripts send two per pixel).
void MouseHostMotion(int dx, int dy);
// Moves the program's pointer to pixel (x, y) whatever it showed before: first far enough up
// and left to pin it at the origin, then the distance to (x, y).
void MouseHostMoveTo(int x, int y);
// Button 0 left, 1 right, 2 middle.
void MouseHostButton(int button, bool down);
// Service point: runs the handler for the events recorded since the last one, up to and
// including the first button change (the rest wait for the next service point).
void MouseService();

// Program side: protected-mode INT 33h functions 0Bh and 0Ch.
void Int33ReadMotionCounters(int16_t* dx, int16_t* dy);
void Int33SetEventHandler(uint16_t mask, InterruptHandler handler);

void MouseDriverReset();
