// The mouse and the pointer the program draws itself.
//
// The device part talks to the mouse driver and keeps the pointer's position, range, buttons
// and visible flag; it draws nothing itself but calls four pointer callbacks, which draw the
// 16 x 16 pointer sprite on the screen with a save-under buffer.
//
// Ordering rules (the driver's handler may run between any two statements of the main flow):
// HidePointer clears the visible flag before it erases, so a motion that arrives meanwhile does
// not draw; ShowPointer sets the flag only after the pointer is saved and drawn, so a motion
// never moves a half-drawn pointer.
#pragma once

#include <cstdint>

struct MouseState {
    int32_t x;
    int32_t y;
    uint32_t buttons;  // bit 0 left, 1 right, 2 middle, at the last press or release
    uint32_t present;  // 0: no mouse; else the driver's reset status, FFFFh
    uint32_t xLimit;   // x stays in 0 .. xLimit - 1
    uint32_t yLimit;
    uint32_t visible;  // non-zero while the pointer image is on the screen
    void (*erase)();
    void (*save)(int32_t x, int32_t y);
    void (*draw)(int32_t x, int32_t y);
    void (*move)(int32_t x, int32_t y);
};
extern MouseState Mouse;

uint32_t MouseInit();
void MouseShutdown();
void SetPointerCallbacks(void (*save)(int32_t, int32_t), void (*erase)(),
                         void (*draw)(int32_t, int32_t), void (*move)(int32_t, int32_t));
void SetPointerPosition(uint32_t x, uint32_t y);
void SetPointerRange(uint32_t xLimit, uint32_t yLimit);
void SetPointerVisibleFlag(uint32_t value);
void HidePointer();
void ShowPointer();
void GetPointerPosition(int32_t* x, int32_t* y);
uint32_t GetMouseButtons();

// The four callbacks start-up installs: the pointer sprite on the screen.
void PointerSave(int32_t x, int32_t y);
void PointerErase();
void PointerDraw(int32_t x, int32_t y);
void PointerMove(int32_t x, int32_t y);

// Save-under: the pixels under a rectangle of the DrawTarget, clipped at the right and bottom.
void SaveUnder(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
void RestoreUnder();

// Back to power-on (tests only).
void MouseResetForTest();
