#include "gfx/surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/pointer.h"
#include "platform/pc/cpu.h"
#include "platform/pc/mouse_driver.h"
#include "platform/pc/vga.h"
#include "support/machine_fixture.h"
#include "support/program_services.h"

namespace {

// ---- The video mode, given back at the end ----

// The video BIOS calls made, each as "AX" or "AX BL" in hex; passed on to the machine's BIOS.
std::vector<std::string> biosCalls;
InterruptHandler machineBios = nullptr;
void NotingBios(CpuRegisters& regs) {
    char call[16];
    uint32_t ax = regs.eax & 0xFFFF;
    if (ax == 0x1112)
        std::snprintf(call, sizeof call, "%04X %02X", ax, regs.ebx & 0xFF);
    else
        std::snprintf(call, sizeof call, "%04X", ax);
    biosCalls.push_back(call);
    machineBios(regs);
}

class VideoModeTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        machineBios = CpuGetVector(0x10);
        CpuSetVector(0x10, NotingBios);
        biosCalls.clear();
    }
};

TEST_F(VideoModeTest, TheStartingModeComesBackWithItsFontOnlyWhereTheModeNeedsIt) {
    struct Case {
        const char* name;
        uint8_t mode;
        uint8_t fontHeight;
        std::vector<std::string> restore;  // the calls that give the mode back
        uint8_t fontAfter;                 // the text font's height afterwards
    } cases[] = {
        {"25-line colour text, 16-line font", 0x03, 16, {"0003"}, 16},
        {"50-line colour text, 8-line font", 0x03, 8, {"0003", "1112 00"}, 8},
        {"monochrome text, 16-line font", 0x07, 16, {"0007"}, 16},
        // Below 16 lines every font counts as short: a 14-line one comes back as the 8-line one.
        {"text with a 14-line font", 0x03, 14, {"0003", "1112 00"}, 8},
        {"a mode above 13h", 0x6A, 8, {"006A"}, 0},
    };
    for (const Case& c : cases) {
        VgaSetStartMode(c.mode, c.fontHeight);
        SaveVideoMode();
        EnterGraphicsMode();
        ASSERT_EQ(VgaMode(), kVgaModeGraphics) << c.name;
        biosCalls.clear();
        RestoreVideoMode();
        EXPECT_EQ(biosCalls, c.restore) << c.name;
        EXPECT_EQ(VgaMode(), c.mode) << c.name;
        if (c.fontAfter != 0) {
            EXPECT_EQ(VgaFontHeight(), c.fontAfter) << c.name;
        }
    }
}

// ---- Presenting under the pointer ----

constexpr uint8_t kOld = 0xFE;  // what the screen shows before the present
constexpr int32_t kPointerX = 100, kPointerY = 50;

uint8_t NewPixel(uint32_t x, uint32_t y) {
    return static_cast<uint8_t>(100 + (x * 3 + y * 5) % 90);
}

bool InPointerBox(uint32_t x, uint32_t y) {
    return x >= kPointerX && x < kPointerX + 16 && y >= kPointerY && y < kPointerY + 16;
}

class PresentTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartPointer());
        SetPointerPosition(kPointerX, kPointerY);
        SetPointerCallbacks(PointerSave, PointerErase, PointerDraw, PointerMove);
        savedBackBuffer_ = BackBuffer;
        BackBuffer = backBuffer_.data();
        for (uint32_t y = 0; y < kScreenHeight; ++y)
            for (uint32_t x = 0; x < kScreenWidth; ++x)
                backBuffer_[y * kScreenWidth + x] = NewPixel(x, y);
        SelectScreen();
    }
    void TearDown() override {
        BackBuffer = savedBackBuffer_;
        MouseResetForTest();
        MachineTest::TearDown();
    }
    std::vector<uint8_t> backBuffer_ = std::vector<uint8_t>(kSurfaceBytes);
    uint8_t* savedBackBuffer_ = nullptr;
};

// The pointer is up while the BackBuffer is copied over it (all of it, a band through the
// pointer, or no row at all): afterwards the pointer is drawn on top of the new pixels, and once
// it goes, the new pixels are under it, not the ones it covered before.
TEST_F(PresentTest, ThePointerStaysOnTopOfWhatIsPresentedAndKeepsItUnder) {
    struct Case {
        const char* name;
        uint32_t first, end;
    } cases[] = {
        {"PresentAll", 0, kScreenHeight},
        {"rows through the pointer", kPointerY + 5, kPointerY + 9},
        {"no row", kPointerY + 5, kPointerY + 5},
    };
    for (const Case& c : cases) {
        std::memset(Screen(), kOld, kSurfaceBytes);
        ShowPointer();
        std::vector<uint8_t> pointer(Screen(), Screen() + kSurfaceBytes);  // over kOld
        ASSERT_NE(
            std::count_if(pointer.begin(), pointer.end(), [](uint8_t p) { return p != kOld; }), 0)
            << c.name;
        if (c.first == 0 && c.end == kScreenHeight)
            PresentAll();
        else
            PresentRows(c.first, c.end);
        EXPECT_NE(Mouse.visible, 0u) << c.name;
        std::string wrong;
        for (uint32_t y = 0; y < kScreenHeight && wrong.empty(); ++y) {
            for (uint32_t x = 0; x < kScreenWidth && wrong.empty(); ++x) {
                uint8_t under = y >= c.first && y < c.end ? NewPixel(x, y) : kOld;
                bool drawn = InPointerBox(x, y) && pointer[y * kScreenWidth + x] != kOld;
                uint8_t want = drawn ? pointer[y * kScreenWidth + x] : under;
                if (Screen()[y * kScreenWidth + x] != want)
                    wrong = "pointer up: (" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        }
        HidePointer();
        for (uint32_t y = 0; y < kScreenHeight && wrong.empty(); ++y) {
            for (uint32_t x = 0; x < kScreenWidth && wrong.empty(); ++x) {
                uint8_t want = y >= c.first && y < c.end ? NewPixel(x, y) : kOld;
                if (Screen()[y * kScreenWidth + x] != want)
                    wrong = "pointer gone: (" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        }
        EXPECT_EQ(wrong, "") << c.name;
    }
}

}  // namespace
