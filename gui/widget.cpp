#include "gui/widget.h"

#include "gfx/image.h"

Widget* WidgetList = nullptr;

void ClearWidgets() {
    WidgetList = nullptr;
}

void AddWidget(Widget* widget) {
    if (WidgetList != nullptr) WidgetList->prev = widget;
    widget->next = WidgetList;
    WidgetList = widget;
    // A record shown on an earlier screen may still say hovered; the first poll of this screen
    // must see the pointer come in and recolour the label.
    widget->hovered = 0;
    if (widget->kind != kWidgetFace) return;
    // DrawButtonFace centres the label as one block (as wide as its widest line) and every
    // line starts at the block's left edge, which is how a multi-line panel text is laid out.
    DrawButtonFace(static_cast<uint32_t>(widget->cx), static_cast<uint32_t>(widget->cy),
                   static_cast<uint32_t>(widget->width), static_cast<uint32_t>(widget->height),
                   widget->label, static_cast<uint8_t>(widget->tint), 0);
}
