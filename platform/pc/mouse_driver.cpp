#include "platform/pc/mouse_driver.h"

#include <deque>

#include "platform/pc/real_mode.h"

namespace {

constexpr uint16_t kMotion = 0x01;
constexpr int kPinMickeys = -1000;  // further than any screen is wide, at two per pixel

struct MouseEvent {
    uint16_t condition;
    int dx, dy;
};

// Guarded by the CPU's interrupt lock: the window records events on the main flow, but
// tests and scripts may too, and the handler must see them in order.
struct DriverState {
    bool present = false;
    uint16_t buttons = 0;
    int mickeysX = 0, mickeysY = 0;  // not yet read with function 0Bh
    uint16_t mask = 0;
    InterruptHandler handler = nullptr;
    std::deque<MouseEvent> events;
};

DriverState driver;

void ResetService(RealModeRegisters& regs) {
    if ((regs.eax & 0xFFFF) != 0) return;
    InterruptsDisabled off;
    driver.mask = 0;
    driver.handler = nullptr;
    driver.mickeysX = driver.mickeysY = 0;
    regs.eax = 0xFFFF;
    regs.ebx = 3;
}

void Record(MouseEvent event) {
    InterruptsDisabled off;
    if (!driver.present) return;
    // Far more than a frame's worth; beyond it the oldest motion is of no use to anyone.
    if (driver.events.size() >= 4096) driver.events.pop_front();
    driver.events.push_back(event);
}

int16_t Saturate(int value) {
    return static_cast<int16_t>(value < -32768 ? -32768 : value > 32767 ? 32767 : value);
}

}  // namespace

void MouseDriverInstall(bool present) {
    InterruptsDisabled off;
    driver = DriverState{};
    driver.present = present;
    if (present)
        RealModeInstallService(0x33, ResetService);
    else
        RealModeRemoveService(0x33);
}

void MouseHostMotion(int dx, int dy) {
    if (dx != 0 || dy != 0) Record({kMotion, dx, dy});
}

void MouseHostMoveTo(int x, int y) {
    MouseHostMotion(kPinMickeys, kPinMickeys);
    MouseHostMotion(2 * x, 2 * y);
}

void MouseHostButton(int button, bool down) {
    if (button < 0 || button > 2) return;
    uint16_t condition = static_cast<uint16_t>(1u << (1 + button * 2 + (down ? 0 : 1)));
    InterruptsDisabled off;
    Record({condition, 0, 0});
}

void MouseService() {
    InterruptsDisabled off;
    while (!driver.events.empty()) {
        MouseEvent event = driver.events.front();
        driver.events.pop_front();
        driver.mickeysX += event.dx;
        driver.mickeysY += event.dy;
        bool button = event.condition != kMotion;
        if (button) {
            int bit = 0;
            while (!(event.condition & (2u << bit))) ++bit;  // 0..5: which button went how
            uint16_t buttonBit = static_cast<uint16_t>(1u << (bit / 2));
            driver.buttons =
                (bit % 2 == 0) ? (driver.buttons | buttonBit) : (driver.buttons & ~buttonBit);
        }
        if (driver.handler && (event.condition & driver.mask)) {
            CpuRegisters regs;
            regs.eax = event.condition;
            regs.ebx = driver.buttons;
            driver.handler(regs);
        }
        // One button change per service point: the host hands over a quick click's press and
        // release together, and a program that samples the buttons between service points
        // must see the press before the release undoes it.
        if (button) break;
    }
}

void Int33ReadMotionCounters(int16_t* dx, int16_t* dy) {
    InterruptsDisabled off;
    *dx = Saturate(driver.mickeysX);
    *dy = Saturate(driver.mickeysY);
    driver.mickeysX = driver.mickeysY = 0;
}

void Int33SetEventHandler(uint16_t mask, InterruptHandler handler) {
    InterruptsDisabled off;
    driver.mask = mask;
    driver.handler = handler;
}

void MouseDriverReset() {
    InterruptsDisabled off;
    driver = DriverState{};
}
