// What every screen of the wizard shares: the backdrop it is composed on, the three fades, and
// the timed pauses.
#pragma once

#include <cstdint>

// Composes the common part of every screen in the BackBuffer: the background picture, the
// title line and the two copyright lines; the WidgetList is left empty.
void DrawScreenBackdrop();

// Panels of the old screen fade away; the greyed picture and the title lines stay.
void FadeToBackdrop();
void FadeToBlack();
// The new screen's panels fade in while the screen already reacts (not waited for).
void FadeInPanels();

// Zeroes TickCount and waits until it reaches `ticks`.
void WaitTicks(uint32_t ticks);
