#include "gfx/palette.h"

#include <algorithm>
#include <cstring>

#include "platform/pc/cpu.h"
#include "platform/pc/ports.h"
#include "platform/services.h"
#include "sys/port_numbers.h"

uint8_t PanelPalette[768];
uint8_t BackdropPalette[768];
uint8_t BlackPalette[768];

namespace {

constexpr uint32_t kEntries = 256;
constexpr uint32_t kGreyLevels = 23;
constexpr uint32_t kShades = 9;
constexpr uint32_t kFirstBase = 24;  // base colour of shade 0
constexpr uint32_t kFirstTinted = 33;
constexpr uint32_t kHalfTransparentShades = 4;  // the blues; the others cover three quarters
constexpr int64_t kOne = 65536;                 // 1.0 in 16.16

// Written by the main flow only with interrupts disabled, read by the tick which runs with them
// disabled: the interrupt lock orders every access except fadeActive, which is atomic.
FadeState fade{};

uint8_t* Entry(uint8_t* palette, uint32_t entry) {
    return palette + 3 * entry;
}

uint8_t Blend(uint32_t grey, uint32_t base, uint32_t shade) {
    return static_cast<uint8_t>(shade < kHalfTransparentShades ? (grey + base) / 2
                                                               : (grey + 3 * base) / 4);
}

}  // namespace

void ConvertToGrey(Image& image, uint32_t percent) {
    uint64_t pixels = uint64_t{image.width} * image.height;
    pixels = std::min<uint64_t>(pixels, sizeof image.pixels);
    for (uint64_t i = 0; i < pixels; ++i) {
        const uint8_t* rgb = image.palette + 3 * image.pixels[i];
        // Each quotient is rounded down on its own, so L tops out at 18 + 37 + 6 = 61.
        uint32_t luminance = rgb[0] * 30u / 100 + rgb[1] * 59u / 100 + rgb[2] * 11u / 100;
        image.pixels[i] = static_cast<uint8_t>(luminance * percent / 100);
    }
}

void BuildTintPalettes() {
    for (uint32_t g = 0; g < kGreyLevels; ++g) {
        const uint8_t* grey = Entry(PanelPalette, g);
        for (uint32_t s = 0; s < kShades; ++s) {
            const uint8_t* base = Entry(PanelPalette, kFirstBase + s);
            uint8_t* tinted = Entry(PanelPalette, kFirstTinted + kShades * g + s);
            for (int c = 0; c < 3; ++c) tinted[c] = Blend(grey[c], base[c], s);
        }
    }
    std::memcpy(BackdropPalette, PanelPalette, sizeof BackdropPalette);
    for (uint32_t g = 0; g < kGreyLevels; ++g)
        for (uint32_t s = 0; s < kShades; ++s)
            std::memcpy(Entry(BackdropPalette, kFirstTinted + kShades * g + s),
                        Entry(BackdropPalette, g), 3);
}

uint32_t SetPalette(uint32_t first, uint32_t count, const uint8_t* colours) {
    InterruptsDisabled off;
    if (fade.dacBusy) return 0;
    fade.dacBusy = 1;
    PortOut(kDacWriteIndexPort, static_cast<uint8_t>(first));
    for (uint32_t i = 0; i < 3 * count; ++i) PortOut(kDacDataPort, colours[i]);
    fade.dacBusy = 0;
    return 1;
}

void StartFade(uint32_t first, uint32_t count, const uint8_t* target, uint32_t steps) {
    if (steps == 0) return;
    // The whole rebuild is one critical section: a tick must see either the old fade or the new
    // one, never a mixture. Clearing fadeActive first is what kept a tick out on one CPU; with the
    // tick on its own thread it is the interrupt lock that does.
    InterruptsDisabled off;
    fade.fadeActive.store(0);
    fade.dacBusy = 1;
    count = first < kEntries ? std::min(count, kEntries - first) : 0;
    fade.first = first;
    fade.count = 3 * count;
    fade.ticksLeft = steps;
    std::memcpy(fade.target, target, fade.count);
    // The start is what the DAC shows now, so a fade that replaces a running one goes on from
    // wherever that one had got to.
    PortOut(kDacReadIndexPort, static_cast<uint8_t>(first));
    for (uint32_t i = 0; i < fade.count; ++i) {
        int64_t shown = PortIn(kDacDataPort);
        fade.current[i] = static_cast<int32_t>(shown * kOne);
        // Truncated toward zero, so a fade down steps exactly like the same fade up mirrored.
        fade.step[i] = static_cast<int32_t>((fade.target[i] - shown) * kOne / int64_t{steps});
    }
    fade.fadeActive.store(1);
    fade.dacBusy = 0;
}

void FadeTick() {
    // Ticks arrive with interrupts already disabled; taking the (recursive) lock again makes a
    // direct call just as safe.
    InterruptsDisabled off;
    if (!fade.fadeActive.load()) return;
    fade.dacBusy = 1;
    --fade.ticksLeft;
    PortOut(kDacWriteIndexPort, static_cast<uint8_t>(fade.first));
    if (fade.ticksLeft == 0) {
        // The last tick sends the target itself, so rounding in the steps never shows.
        for (uint32_t i = 0; i < fade.count; ++i) PortOut(kDacDataPort, fade.target[i]);
        fade.fadeActive.store(0);
    } else {
        for (uint32_t i = 0; i < fade.count; ++i) {
            fade.current[i] += fade.step[i];
            PortOut(kDacDataPort,
                    static_cast<uint8_t>(static_cast<uint32_t>(fade.current[i]) >> 16));
        }
    }
    fade.dacBusy = 0;
}

void WaitFade() {
    while (fade.fadeActive.load()) MachineIdle();
}

const FadeState& FadeStateForTesting() {
    return fade;
}

void SetDacBusyForTesting(uint32_t busy) {
    InterruptsDisabled off;
    fade.dacBusy = busy;
}

void FadeResetForTesting() {
    InterruptsDisabled off;
    fade.fadeActive.store(0);
    fade.dacBusy = 0;
    fade.first = 0;
    fade.count = 0;
    fade.ticksLeft = 0;
    std::memset(fade.target, 0, sizeof fade.target);
    std::memset(fade.current, 0, sizeof fade.current);
    std::memset(fade.step, 0, sizeof fade.step);
}
