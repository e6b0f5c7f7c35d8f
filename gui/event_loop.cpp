#include <cstdint>

#include "gfx/font.h"
#include "gfx/image.h"
#include "gfx/pointer.h"
#include "gui/widget.h"
#include "platform/services.h"

namespace {

constexpr uint32_t kLeftButton = 1;  // the right button means nothing anywhere

// Halves rounded toward zero, as the records' rectangles are defined.
uint8_t Contains(const Widget& widget, int32_t px, int32_t py) {
    return widget.cx - widget.width / 2 <= px && px < widget.cx + widget.width / 2 &&
           widget.cy - widget.height / 2 <= py && py < widget.cy + widget.height / 2;
}

void DrawLabel(const Widget& widget, int32_t offset, uint32_t tint) {
    DrawTextCentredTinted(static_cast<uint32_t>(widget.cx + offset),
                          static_cast<uint32_t>(widget.cy + offset), widget.label,
                          static_cast<uint8_t>(tint));
}

// The box a face button is drawn in, for the press animation.
struct Box {
    uint32_t left;
    uint32_t top;
    uint32_t width;
    uint32_t height;
};

Box BoxOf(const Widget& widget) {
    return Box{static_cast<uint32_t>(widget.cx - widget.width / 2),
               static_cast<uint32_t>(widget.cy - widget.height / 2),
               static_cast<uint32_t>(widget.width), static_cast<uint32_t>(widget.height)};
}

// Shows the button held down until the left button goes up, then raised again, with the
// pointer put back where the press happened. The pointer image stays frozen meanwhile: the
// visible flag is cleared without erasing, so the driver's motion redraws stop.
void AnimatePress(const Widget& widget, int32_t px, int32_t py) {
    Box box = BoxOf(widget);
    HidePointer();
    DrawSunkenBox(box.left, box.top, box.width, box.height);
    DrawLabel(widget, 1, widget.hoverTint);
    ShowPointer();
    SetPointerVisibleFlag(0);
    // The button state only changes at a service point, so every turn must let input in; in a
    // window this also sleeps instead of spinning.
    while (GetMouseButtons() & kLeftButton) MachineWaitForInput();
    SetPointerVisibleFlag(1);
    HidePointer();  // takes away the frozen image
    DrawRaisedBox(box.left, box.top, box.width, box.height);
    DrawLabel(widget, 0, widget.hoverTint);
    SetPointerPosition(static_cast<uint32_t>(px), static_cast<uint32_t>(py));
    ShowPointer();
}

}  // namespace

uint8_t PollWidgets() {
    // The screen loops spin on this call alone, so it is their service point: host input is
    // taken in here (and, headless, one virtual tick passes, which lets the fades run).
    MachineWaitForInput();
    int32_t px = 0;
    int32_t py = 0;
    GetPointerPosition(&px, &py);
    uint32_t buttons = GetMouseButtons();
    for (Widget* widget = WidgetList; widget != nullptr; widget = widget->next) {
        if (widget->callback == nullptr) continue;
        uint8_t inside = Contains(*widget, px, py);
        if (inside != widget->hovered) {
            widget->hovered = inside;
            // A tinted glyph pixel depends only on the picture under it and the tint, so
            // drawing the label again in place recolours it; the box is left alone.
            if (widget->kind == kWidgetFace) {
                HidePointer();
                DrawLabel(*widget, 0, inside ? widget->hoverTint : widget->tint);
                ShowPointer();
            }
        }
        if (inside && (buttons & kLeftButton)) {
            if (widget->kind == kWidgetFace) AnimatePress(*widget, px, py);
            // The callback may run a whole screen and rebuild the list, or end the program:
            // neither the Widget nor the list may be looked at after it.
            widget->callback(widget->callbackArg);
            return 1;
        }
    }
    return 0;
}
