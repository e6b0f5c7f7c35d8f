// Widgets: the buttons, panels and clickable areas of a screen, and the one list of them that
// the event loop walks.
//
// A Widget places a rectangle by its centre and size: x from cx - width/2 (inclusive) to
// cx + width/2 (exclusive), y likewise, halves rounded toward zero. A face Widget (kind 1) is
// drawn by the toolkit as a raised box with its label centred; a hotspot (kind 0) draws
// nothing and only runs its callback. A Widget with no callback is inert.
#pragma once

#include <cstdint>

constexpr uint8_t kWidgetHotspot = 0;
constexpr uint8_t kWidgetFace = 1;

// The callback's argument is a plain value in the static records and the ListBox of the list
// box's hotspots; it is pointer-sized here, since a pointer does not fit 32 bits.
using WidgetCallback = void (*)(uintptr_t argument);

struct Widget {
    Widget* prev;  // the record added after this one (written, never read)
    Widget* next;  // the record added before this one; null for the oldest
    int32_t cx;
    int32_t cy;
    int32_t width;
    int32_t height;
    const char* label;  // glyph codes, not owned; null for none
    uint32_t tint;       // label colour in the normal state
    uint32_t hoverTint;  // label colour while hovered or held
    WidgetCallback callback;
    uint8_t hovered;
    uint8_t kind;
    uintptr_t callbackArg;
};

// The newest Widget added since the last ClearWidgets, or null; walked through `next`.
extern Widget* WidgetList;

void ClearWidgets();
// Links the Widget in at the head and, for a face, draws it into the current DrawTarget.
// A Widget must not be added twice before the next ClearWidgets.
void AddWidget(Widget* widget);

// One step of the event loop: one pointer sample, hover recolouring, the press animation, and
// at most one callback. 1 when a callback ran. It is also the loop's service point: host input
// is taken in (and, headless, one tick passes) before the sample.
uint8_t PollWidgets();
