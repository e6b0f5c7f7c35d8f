// The 320 x 200 x 256 display: entering and leaving the mode, the screen and the BackBuffer,
// the DrawTarget every primitive writes through, and presenting.
#pragma once

#include <cstdint>

constexpr uint32_t kScreenWidth = 320;
constexpr uint32_t kScreenHeight = 200;
constexpr uint32_t kSurfaceBytes = kScreenWidth * kScreenHeight;

// The Surface drawing goes to; the screen until start-up selects otherwise.
extern uint8_t* DrawTarget;
// 64,000 bytes from the memory pool, allocated last at start-up; null until then.
extern uint8_t* BackBuffer;

// The visible screen (the adapter's graphics window).
uint8_t* Screen();

void SaveVideoMode();
void EnterGraphicsMode();
void RestoreVideoMode();
void SelectScreen();
void SelectBackBuffer();
void PresentAll();
void PresentRows(uint32_t first, uint32_t end);
