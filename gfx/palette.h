// The palette layout, the two working palettes derived from it, and palette fades.
//
// Layout (6-bit components): entries 0..22 are the 23 grey levels of the greyed background
// picture, 23 is opaque white, 24..32 the nine base colours (Tints), and 33 + 9g + s (33..239)
// the colour of shade s laid over grey level g. The PanelPalette holds the blends there, so a
// tinted pixel looks like coloured glass; the BackdropPalette holds plain grey g there, so every
// tinted pixel looks exactly like the background under it. Screens make their panels appear and
// vanish by fading between the two, without redrawing a pixel. The UiPalette is the palette of
// the UiSheet (assets/assets.h); PanelPalette starts as a copy of it.
//
// The palette hardware is the VGA DAC, reached only through its ports. Fades step on the timer
// interrupt (FadeTick, from the installer's tick callback), which in window mode runs on the
// timer thread: every DAC sequence and every change of the fade state happens with interrupts
// disabled, and WaitFade polls an atomic flag that only the tick clears.
//
// Beyond what callers are asked to keep to: a fade whose first entry plus number of
// entries passes 256 is cut at entry 255 (the fade state holds at most 768 components), and a
// picture whose width x height exceeds its pixel array is converted only within the array.
#pragma once

#include <atomic>
#include <cstdint>

#include "gfx/image.h"

// 768 bytes each: 256 entries of red, green, blue.
extern uint8_t PanelPalette[768];
extern uint8_t BackdropPalette[768];
extern uint8_t BlackPalette[768];

// Replaces every pixel of `image` by its luminance from the image's own palette, scaled by
// `percent` (37 turns the background picture into grey levels 0..22). The palette is kept.
void ConvertToGrey(Image& image, uint32_t percent);

// Fills entries 33..239 of the PanelPalette (which must hold the UiPalette) with the blends,
// then derives the BackdropPalette from it.
void BuildTintPalettes();

// Writes `count` entries from `first` to the DAC: 1, or 0 (nothing written) while a DAC write
// sequence is in progress.
uint32_t SetPalette(uint32_t first, uint32_t count, const uint8_t* colours);

// Moves DAC entries first .. first + count - 1 from the colours shown now to `target` in `steps`
// ticks and returns at once; the target is copied, so the caller's buffer may change. A running
// fade is replaced, starting from the colours it has reached. steps = 0 does nothing at all.
void StartFade(uint32_t first, uint32_t count, const uint8_t* target, uint32_t steps);

// One step of the running fade; the timer tick calls it 60 times a second.
void FadeTick();

// Returns once no fade is running. No time-out: it relies on the timer ticking.
void WaitFade();

// The one fade there is. Components are 16.16 fixed point (integer part in the upper half).
struct FadeState {
    uint32_t first;      // first DAC entry
    uint32_t count;      // components: 3 x entries
    uint32_t ticksLeft;  // the tick that brings it to 0 writes the exact target
    uint8_t target[768];
    int32_t current[768];
    int32_t step[768];
    std::atomic<uint32_t> fadeActive;  // polled by WaitFade; set last, cleared first
    uint32_t dacBusy;                  // a DAC index/data sequence is under way
};

// ---- Test hooks (read or change the state only while no timer thread runs) ----
const FadeState& FadeStateForTesting();
void SetDacBusyForTesting(uint32_t busy);
// No fade, DAC idle, as at program start.
void FadeResetForTesting();
