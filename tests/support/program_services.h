// The program's own services as start-up sets them up, for tests that run its screens and
// widgets: the pointer with a mouse present, and the installer's clock. Each sets up with gtest
// assertions: call it inside ASSERT_NO_FATAL_FAILURE.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/pointer.h"
#include "platform/pc/mouse_driver.h"
#include "platform/pc/pit.h"
#include "sys/timer.h"

// A mouse present, found by the program, and the pointer's range the whole screen.
inline void StartPointer() {
    MouseResetForTest();
    MouseDriverInstall(true);
    ASSERT_EQ(MouseInit(), 0xFFFFu);
    SetPointerRange(319, 199);
}

// Pointer callbacks that draw nothing but note each call in PointerCalls: "save X,Y", "erase",
// "draw X,Y", "move X,Y".
inline std::vector<std::string> PointerCalls;
inline void NotePointerSave(int32_t x, int32_t y) {
    PointerCalls.push_back("save " + std::to_string(x) + "," + std::to_string(y));
}
inline void NotePointerErase() {
    PointerCalls.push_back("erase");
}
inline void NotePointerDraw(int32_t x, int32_t y) {
    PointerCalls.push_back("draw " + std::to_string(x) + "," + std::to_string(y));
}
inline void NotePointerMove(int32_t x, int32_t y) {
    PointerCalls.push_back("move " + std::to_string(x) + "," + std::to_string(y));
}

// The installer's clock: 60 ticks a second, each calling `onTick`; on a headless machine one
// tick at every idle point.
inline void StartInstallerClock(TickCallback onTick) {
    ASSERT_TRUE(TimerInstall());
    TimerEnableRateMode();
    TimerSetTickCallback(onTick);
    TimerSetRate(60);
    PitStartVirtual();
}

inline void StopInstallerClock() {
    TimerRemove();
    TimerResetForTesting();
}
