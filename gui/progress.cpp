#include "gui/progress.h"

#include <cstdio>

#include "assets/assets.h"
#include "gfx/font.h"
#include "gfx/image.h"
#include "gfx/surface.h"

namespace {

constexpr uint32_t kBorder = 2;  // the bevel a fill stays inside of, on every side

// A box too small to have an inside has a fill of nothing (rather than a negative size).
uint32_t Inside(uint32_t size) {
    return size > 2 * kBorder ? size - 2 * kBorder : 0;
}

// done / total of `whole`, rounded down.
uint32_t Share(uint32_t whole, uint32_t total, uint32_t done) {
    if (total == 0) return whole;
    if (done > total) done = total;
    return static_cast<uint32_t>(uint64_t{whole} * done / total);
}

}  // namespace

ProgressLook ProgressLookOf(uint32_t width, uint32_t total, uint32_t done) {
    return {Share(Inside(width), total, done), Share(100, total, done)};
}

void DrawProgress(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint32_t total,
                  uint32_t done) {
    SelectBackBuffer();
    DrawImage(BackgroundImage, 0, 0);

    ProgressLook look = ProgressLookOf(width, total, done);
    char percentage[256];
    std::snprintf(percentage, sizeof percentage, "%2d%%", static_cast<int>(look.percent));
    uint32_t fill = look.fill;

    uint32_t left = x - width / 2;
    uint32_t top = y - height / 2;
    DrawRaisedBox(left, top, width, height);
    if (fill > 0) FillTint(left + kBorder, top + kBorder, fill, Inside(height), kTintRed);
    DrawTextCentredTinted(x, y, percentage, kTintWhite);

    SelectScreen();
    // top + height is y + height / 2 for the even heights the program uses, and still takes in
    // the bottom row of a box of odd height.
    PresentRows(top, top + height);
}
