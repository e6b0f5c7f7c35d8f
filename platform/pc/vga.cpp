/*
 * Emulates the VGA state the program needs: a 64,000-byte mode 13h screen, a 256-entry DAC of
 * 6-bit components reached through ports 3C7h to 3C9h, and the INT 10h functions for setting and
 * getting the mode and for fonts. VgaInstall attaches the ports and the BIOS handler. Setting mode
 * 13h clears the screen, loads the default palette and calls the open hook, while any other mode
 * calls the close hook. Every DAC change bumps a counter, so a renderer can tell when the palette
 * changed.
 */
#include "platform/pc/vga.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#include "platform/pc/cpu.h"
#include "platform/pc/ports.h"

namespace {

// Guarded by the CPU's interrupt lock, except the screen, which only the main flow touches.
struct VgaState {
    std::array<uint8_t, 64000> screen{};
    std::array<uint8_t, 768> dac{};
    uint16_t readIndex = 0;  // component position: entry * 3 + colour
    uint16_t writeIndex = 0;
    uint8_t mode = kVgaModeText;
    uint8_t fontHeight = 16;
};

VgaState vga;
std::atomic<uint32_t> dacGeneration{0};
VgaDisplayHooks hooks{};

// The adapter's power-on palette for mode 13h: the 16 EGA colours, 16 greys, then 24 hues in
// 3 saturations at 3 intensities, and 8 blacks.
void LoadDefaultPalette() {
    static const uint8_t kEga[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                        {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                        {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                        {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    static const uint8_t kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    static const uint8_t kLevels[3][3][5] = {
        {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63}},
        {{0, 7, 14, 21, 28}, {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28}},
        {{0, 4, 8, 12, 16}, {8, 10, 12, 14, 16}, {11, 12, 13, 15, 16}}};
    // Around the colour wheel from blue: which level each of red, green, blue takes.
    static const uint8_t kHues[24][3] = {
        {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
        {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
        {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};
    // Fills 16×3 + 16×3 + 3×3×24×3 = 744 bytes, which is 248 entries; the last 24 bytes become the
    // 8 black entries.
    uint8_t* out = vga.dac.data();
    for (const auto& colour : kEga) out = std::copy(colour, colour + 3, out);
    for (uint8_t grey : kGreys) out = std::fill_n(out, 3, grey);
    // A hue's component value from 0 to 4 picks one of the five levels, so {4, 0, 2} in the first
    // block gives red 63, green 0, blue 31.
    for (const auto& intensity : kLevels)
        for (const auto& levels : intensity)
            for (const auto& hue : kHues)
                for (uint8_t component : hue) *out++ = levels[component];
    std::fill(out, vga.dac.data() + vga.dac.size(), 0);
    dacGeneration.fetch_add(1);
}

void SetMode(uint8_t mode) {
    vga.mode = mode;
    // Setting a text mode loads its own font, the 16-line one on a VGA: a 43- or 50-line
    // screen takes a font load after the mode set.
    if (mode <= 0x03 || mode == 0x07) vga.fontHeight = 16;
    // Only mode 13h opens the display; every other mode, text or not, calls the close hook when
    // one is set.
    if (mode == kVgaModeGraphics) {
        vga.screen.fill(0);
        LoadDefaultPalette();
        if (hooks.open) hooks.open();
    } else if (hooks.close) {
        hooks.close();
    }
}

void VideoBios(CpuRegisters& regs) {
    uint8_t ah = static_cast<uint8_t>(regs.eax >> 8);
    uint8_t al = static_cast<uint8_t>(regs.eax);
    switch (ah) {
        case 0x00:
            // Bit 7 of AL is dropped, so 93h sets mode 13h.
            SetMode(al & 0x7F);
            break;
        case 0x0F:
            // AL gets the mode and AH the column count, 40 in mode 13h and 80 otherwise, while the
            // top half of EAX is kept.
            regs.eax = (regs.eax & 0xFFFF0000u) |
                       (uint32_t{vga.mode == kVgaModeGraphics ? 40u : 80u} << 8) | vga.mode;
            regs.ebx &= 0xFFFF00FFu;  // page 0
            break;
        case 0x11:
            if (al == 0x30) {
                regs.ecx = (regs.ecx & 0xFFFF0000u) | vga.fontHeight;
                // DL gets the last text row, 49 with the 8-line font and 24 otherwise; other AL
                // values under AH=11h are ignored.
                regs.edx = (regs.edx & 0xFFFFFF00u) | (vga.fontHeight == 8 ? 49u : 24u);
            } else if (al == 0x12) {
                vga.fontHeight = 8;
            }
            break;
        default:
            break;
    }
}

}  // namespace

uint8_t* VgaScreen() {
    return vga.screen.data();
}

uint8_t VgaReadPort(uint16_t port) {
    InterruptsDisabled off;
    if (port != 0x3C9) return 0;
    uint8_t value = vga.dac[vga.readIndex];
    // After writing 5 to 3C7h, three reads give entry 5's red, green and blue and leave the index
    // at 18, which is entry 6. Port 3C7h and port 3C8h read as 0, and after component 767 the
    // index wraps to 0.
    vga.readIndex = static_cast<uint16_t>((vga.readIndex + 1) % 768);
    return value;
}

void VgaWritePort(uint16_t port, uint8_t value) {
    InterruptsDisabled off;
    switch (port) {
        case 0x3C7:
            vga.readIndex = static_cast<uint16_t>(value * 3);
            break;
        case 0x3C8:
            vga.writeIndex = static_cast<uint16_t>(value * 3);
            break;
        case 0x3C9:
            // Only the low 6 bits are kept, so FFh stores 3Fh.
            vga.dac[vga.writeIndex] = value & 0x3F;
            vga.writeIndex = static_cast<uint16_t>((vga.writeIndex + 1) % 768);
            dacGeneration.fetch_add(1, std::memory_order_relaxed);
            break;
        default:
            break;
    }
}

uint8_t VgaMode() {
    InterruptsDisabled off;
    return vga.mode;
}

void VgaSetStartMode(uint8_t mode, uint8_t fontHeight) {
    InterruptsDisabled off;
    vga.mode = mode;
    vga.fontHeight = fontHeight;
}

uint8_t VgaFontHeight() {
    InterruptsDisabled off;
    return vga.fontHeight;
}

void VgaSnapshot(uint8_t* pixels, uint8_t* dac) {
    // The screen is copied before the lock is taken, and the DAC under it, so a fade step cannot
    // land between two of its components.
    if (pixels) std::memcpy(pixels, vga.screen.data(), vga.screen.size());
    InterruptsDisabled off;
    if (dac) std::memcpy(dac, vga.dac.data(), vga.dac.size());
}

uint32_t VgaDacGeneration() {
    return dacGeneration.load(std::memory_order_relaxed);
}

void VgaSetDisplayHooks(const VgaDisplayHooks& newHooks) {
    hooks = newHooks;
}

void VgaInstall() {
    PortAttach({0x3C7, 0x3C9, VgaReadPort, VgaWritePort});
    CpuSetVector(0x10, VideoBios);
}

// Returns to text mode, font height 16 and an all-zero DAC, and drops the hooks; the attached
// ports are not detached.
void VgaReset() {
    InterruptsDisabled off;
    vga = VgaState{};
    hooks = VgaDisplayHooks{};
}
