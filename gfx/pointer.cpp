/*
 * Follows the mouse through the real-mode int 33h driver, reached via DPMI, and draws a software
 * pointer. MouseInit checks the vector, resets the driver and installs MouseEventHandler, which
 * moves Mouse by half the motion counters, clamps it to the range and calls the move callback
 * while the pointer is visible. ShowPointer and HidePointer call the save, draw and erase
 * callbacks. The Pointer* callbacks share one save-under buffer, so each restore puts back the
 * last rectangle saved.
 */
#include "gfx/pointer.h"

#include <cstring>

#include "gfx/image.h"
#include "gfx/surface.h"
#include "platform/pc/dpmi.h"
#include "platform/pc/mouse_driver.h"

namespace {

constexpr uint16_t kMotionAndButtons = 0x1F;  // motion, left and right presses and releases
constexpr uint32_t kAllBitsSet = 0xFFFFFFFFu;

void Nothing() {}
void NothingAt(int32_t, int32_t) {}

struct SaveUnderBuffer {
    // The pointer callbacks save 16 x 16 = 256 bytes here; rows are packed `width` bytes apart.
    uint8_t pixels[1024];
    uint8_t* address;  // where on the Surface it was taken; null until the first save
    uint32_t width;
    uint32_t height;
};
SaveUnderBuffer saved{};

// Example with limit 320: 325 gives 319, and -3 gives 0.
int32_t Clamp(int32_t value, uint32_t limit) {
    if (value < 0) return 0;
    if (static_cast<uint32_t>(value) >= limit) return static_cast<int32_t>(limit - 1);
    return value;
}

void MouseEventHandler(CpuRegisters& regs) {
    uint32_t condition = regs.eax;
    // Bit 0 is motion; bits 1..4 are the press and release events.
    if (condition & 0x01) {
        int16_t dx, dy;
        Int33ReadMotionCounters(&dx, &dy);
        // An arithmetic shift: one mickey left moves a pixel, one mickey right does not.
        Mouse.x = Clamp(Mouse.x + (dx >> 1), Mouse.xLimit);
        Mouse.y = Clamp(Mouse.y + (dy >> 1), Mouse.yLimit);
        if (Mouse.visible) Mouse.move(Mouse.x, Mouse.y);
    }
    // Any press or release stores the driver's whole button word from ebx.
    if (condition & 0x1E) Mouse.buttons = regs.ebx;
}

// Every pointer callback draws on the screen, whatever the main flow was drawing on.
class OnScreen {
  public:
    // The destructor puts the previous target back, so the main flow's drawing target survives a
    // callback.
    OnScreen() : previous_(DrawTarget) { DrawTarget = Screen(); }
    ~OnScreen() { DrawTarget = previous_; }
    OnScreen(const OnScreen&) = delete;
    OnScreen& operator=(const OnScreen&) = delete;

  private:
    uint8_t* previous_;
};

}  // namespace

MouseState Mouse = {0, 0, 0, 0, 0, 0, 0, Nothing, NothingAt, NothingAt, NothingAt};

uint32_t MouseInit() {
    Mouse.present = 0;
    RealModeVector vector = DpmiGetRealModeVector(0x33);
    // A null vector means no driver: present stays 0 and the callbacks are left as they were.
    if (vector.segment == 0 && vector.offset == 0) return 0;
    RealModeRegisters regs;
    regs.eax = 0;
    DpmiSimulateRealModeInterrupt(0x33, regs);
    // Driver reset reports in ax; zero means no mouse.
    Mouse.present = regs.eax & 0xFFFF;
    if (Mouse.present == 0) return 0;
    Mouse.x = 160;
    Mouse.y = 100;
    Mouse.xLimit = 320;
    Mouse.yLimit = 200;
    Mouse.visible = 0;
    Mouse.erase = Nothing;
    // Until SetPointerCallbacks installs real ones, these no-ops make show, hide and move draw
    // nothing.
    Mouse.save = Mouse.draw = Mouse.move = NothingAt;
    Int33SetEventHandler(kMotionAndButtons, MouseEventHandler);
    return Mouse.present;
}

void MouseShutdown() {
    if (!Mouse.present) return;
    HidePointer();
    Int33SetEventHandler(0, nullptr);
    Mouse.present = 0;
}

void SetPointerCallbacks(void (*save)(int32_t, int32_t), void (*erase)(),
                         void (*draw)(int32_t, int32_t), void (*move)(int32_t, int32_t)) {
    if (!Mouse.present) return;
    Mouse.save = save;
    Mouse.erase = erase;
    Mouse.draw = draw;
    Mouse.move = move;
}

void SetPointerPosition(uint32_t x, uint32_t y) {
    if (!Mouse.present) return;
    // Kept because HidePointer clears the flag.
    uint32_t wasVisible = Mouse.visible;
    HidePointer();
    Mouse.x = static_cast<int32_t>(x >= Mouse.xLimit ? Mouse.xLimit - 1 : x);
    Mouse.y = static_cast<int32_t>(y >= Mouse.yLimit ? Mouse.yLimit - 1 : y);
    if (wasVisible) ShowPointer();
}

void SetPointerRange(uint32_t xLimit, uint32_t yLimit) {
    if (!Mouse.present) return;
    uint32_t wasVisible = Mouse.visible;
    HidePointer();
    Mouse.xLimit = xLimit;
    Mouse.yLimit = yLimit;
    // Re-clamps the current position into the new range. The pointer is already hidden here, so
    // the nested call neither erases twice nor shows it.
    SetPointerPosition(static_cast<uint32_t>(Mouse.x), static_cast<uint32_t>(Mouse.y));
    if (wasVisible) ShowPointer();
}

void SetPointerVisibleFlag(uint32_t value) {
    if (!Mouse.present) return;
    // Changes only the flag; nothing is saved, drawn or erased.
    Mouse.visible = value & 0xFF;
}

void HidePointer() {
    if (!Mouse.present || !Mouse.visible) return;
    Mouse.visible = 0;
    Mouse.erase();
}

void ShowPointer() {
    if (!Mouse.present || Mouse.visible) return;
    Mouse.save(Mouse.x, Mouse.y);
    Mouse.draw(Mouse.x, Mouse.y);
    // Any non-zero value counts as visible; SetPointerVisibleFlag keeps only the low 8 bits.
    Mouse.visible = kAllBitsSet;
}

void GetPointerPosition(int32_t* x, int32_t* y) {
    if (!Mouse.present) return;
    *x = Mouse.x;
    *y = Mouse.y;
}

uint32_t GetMouseButtons() {
    return Mouse.present ? Mouse.buttons : 0;
}

void SaveUnder(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    // Cut at the right and bottom edges, e.g. x = 310 with width 16 saves 10 columns.
    if (x + width > kScreenWidth) width = kScreenWidth - x;
    if (y + height > kScreenHeight) height = kScreenHeight - y;
    uint8_t* source = DrawTarget + y * kScreenWidth + x;
    saved.address = source;
    saved.width = width;
    saved.height = height;
    for (uint32_t row = 0; row < height; ++row)
        std::memcpy(saved.pixels + row * width, source + row * kScreenWidth, width);
}

void RestoreUnder() {
    // Nothing has been saved yet, so there is nothing to restore.
    if (saved.address == nullptr) return;
    for (uint32_t row = 0; row < saved.height; ++row)
        std::memcpy(saved.address + row * kScreenWidth, saved.pixels + row * saved.width,
                    saved.width);
}

void PointerSave(int32_t x, int32_t y) {
    OnScreen screen;
    SaveUnder(static_cast<uint32_t>(x), static_cast<uint32_t>(y), 16, 16);
}

void PointerErase() {
    OnScreen screen;
    RestoreUnder();
}

void PointerDraw(int32_t x, int32_t y) {
    OnScreen screen;
    DrawSprite(SpriteTable[kSpritePointer], static_cast<uint32_t>(x), static_cast<uint32_t>(y));
}

void PointerMove(int32_t x, int32_t y) {
    OnScreen screen;
    // Restoring must come before the new save: the single buffer holds only one rectangle.
    RestoreUnder();
    SaveUnder(static_cast<uint32_t>(x), static_cast<uint32_t>(y), 16, 16);
    DrawSprite(SpriteTable[kSpritePointer], static_cast<uint32_t>(x), static_cast<uint32_t>(y));
}

void MouseResetForTest() {
    // Back to the start state: no mouse, no-op callbacks, nothing saved.
    Mouse = MouseState{0, 0, 0, 0, 0, 0, 0, Nothing, NothingAt, NothingAt, NothingAt};
    saved = SaveUnderBuffer{};
}
