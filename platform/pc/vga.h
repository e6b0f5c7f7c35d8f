// VGA adapter and video BIOS (INT 10h), as far as the program uses them.
//
//   A000:0000      graphics window: 320 x 200, one byte a pixel, in mode 13h
//   port 3C7h      DAC read index (the entry the next reads of 3C9h start at)
//   port 3C8h      DAC write index
//   port 3C9h      DAC data: red, green, blue of an entry in turn, 6 bits each; the index
//                  advances by itself after the blue
//   INT 10h  AH=00h  set mode AL (13h: graphics, cleared, default palette; 03h: text, with
//                    the 16-line font)
//            AH=0Fh  get mode: AL = mode, AH = columns
//            AX=1130h  font information: CX = character height of the current text font
//            AX=1112h  load the 8 x 8 font into block 0 (43/50-line text)
//
// Entering mode 13h opens the display (a window, or nothing headless); a text mode closes it.
// The DAC is shared with the timer thread (fades step it 60 times a second): every access goes
// through the ports, under the CPU's interrupt lock; VgaSnapshot takes a consistent copy.
#pragma once

#include <cstdint>

constexpr uint8_t kVgaModeText = 0x03;
constexpr uint8_t kVgaModeGraphics = 0x13;

uint8_t* VgaScreen();  // 64,000 bytes

uint8_t VgaReadPort(uint16_t port);
void VgaWritePort(uint16_t port, uint8_t value);

// The current mode, and the text font height the machine started with (16: 25 lines).
uint8_t VgaMode();
void VgaSetStartMode(uint8_t mode, uint8_t fontHeight);
uint8_t VgaFontHeight();

// A copy of the screen and the DAC as they are now (either may be null), and a counter that
// changes whenever the DAC is written.
void VgaSnapshot(uint8_t* pixels, uint8_t* dac);
uint32_t VgaDacGeneration();

// What the display does when the mode changes (set by the window backend).
struct VgaDisplayHooks {
    void (*open)();
    void (*close)();
};
void VgaSetDisplayHooks(const VgaDisplayHooks& hooks);

// Attaches the DAC ports and the video BIOS; the machine's power-on state.
void VgaInstall();
void VgaReset();
