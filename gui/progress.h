// The progress bar of the install screen: a raised box that fills from left to right in
// proportion to the bytes copied, with the percentage ("%2d%%") written in its middle.
//
// Every call redraws the bar from the background picture in the BackBuffer and presents only
// the bar's rows, over the full width of the screen: in those rows the screen then shows the
// background and the bar and nothing else. DrawTarget is left on the screen.
//
// The fill is (width - 4) x done / total pixels wide and height - 4 high, two pixels inside the
// box; the arithmetic is 64-bit, so any 32-bit byte counts are safe. Where the division has no
// answer: a total of 0 means there is nothing to copy, so the bar is full and shows 100%; a done
// above the total counts as the total. The fill thus never leaves the inside of the box and the
// percentage never passes 100.
#pragma once

#include <cstdint>

// What the bar shows for `done` of `total`: the fill's width in pixels and the percentage.
// Two calls of DrawProgress with the same look draw the same picture.
struct ProgressLook {
    uint32_t fill;
    uint32_t percent;
    bool operator==(const ProgressLook&) const = default;
};

ProgressLook ProgressLookOf(uint32_t width, uint32_t total, uint32_t done);

void DrawProgress(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint32_t total,
                  uint32_t done);
