#include "gfx/surface.h"

#include <cstring>

#include "gfx/font.h"
#include "gfx/pointer.h"
#include "platform/pc/cpu.h"
#include "platform/pc/vga.h"

uint8_t* DrawTarget = VgaScreen();
uint8_t* BackBuffer = nullptr;

namespace {

// What the program found when it started, to give back at the end.
struct SavedVideoState {
    uint8_t mode;
    uint16_t heightClass;  // the text font's height / 16: 0 for 8- and 14-line fonts
};
SavedVideoState savedVideo{};

void VideoBios(CpuRegisters& regs) {
    CpuInterrupt(0x10, regs);
}

// Copies in four-byte units and then the last 0..3 bytes, as the adapter's memory is best
// written; memcpy does exactly that, and more quickly.
void CopyRows(uint32_t first, uint32_t end) {
    if (end <= first) return;
    std::memcpy(Screen() + first * kScreenWidth, BackBuffer + first * kScreenWidth,
                (end - first) * kScreenWidth);
}

}  // namespace

uint8_t* Screen() {
    return VgaScreen();
}

void SaveVideoMode() {
    CpuRegisters regs;
    regs.eax = 0x0F00;
    VideoBios(regs);
    savedVideo.mode = static_cast<uint8_t>(regs.eax);
    regs = CpuRegisters{};
    regs.eax = 0x1130;
    VideoBios(regs);
    savedVideo.heightClass = static_cast<uint16_t>((regs.ecx & 0xFFFF) / 16);
}

void EnterGraphicsMode() {
    CpuRegisters regs;
    regs.eax = 0x0013;
    VideoBios(regs);
    BuildFont();
}

void RestoreVideoMode() {
    CpuRegisters regs;
    regs.eax = savedVideo.mode;
    VideoBios(regs);
    if (savedVideo.mode <= 0x13 && savedVideo.heightClass == 0) {
        // A 43- or 50-line text screen gets its short font back.
        regs = CpuRegisters{};
        regs.eax = 0x1112;
        VideoBios(regs);
    }
}

void SelectScreen() {
    DrawTarget = Screen();
}

void SelectBackBuffer() {
    DrawTarget = BackBuffer;
}

void PresentAll() {
    HidePointer();
    CopyRows(0, kScreenHeight);
    ShowPointer();
}

void PresentRows(uint32_t first, uint32_t end) {
    HidePointer();
    CopyRows(first, end);
    ShowPointer();
}
