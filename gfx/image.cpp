#include "gfx/image.h"

#include <algorithm>

#include "assets/assets.h"
#include "gfx/font.h"
#include "gfx/surface.h"

namespace {

constexpr const uint8_t* SheetAt(uint32_t x, uint32_t y) {
    return UiSheet.pixels + y * kScreenWidth + x;
}

constexpr uint8_t kOutlineShade = 7;

// The tinted pixel of `shade` over the background at `offset`. Byte arithmetic: with grey
// levels 0..22 and shades 0..8 it stays in 33..239.
uint8_t Tinted(uint32_t offset, uint32_t shade) {
    return static_cast<uint8_t>(9 * BackgroundImage.pixels[offset] + shade + 33);
}

// How much of a run of `length` pixels starting at `start` lies before `limit`. Callers keep
// everything inside the Surface; this only makes sure a call that does not writes nothing
// outside it (and does not wrap into the next row).
uint32_t Visible(uint32_t start, uint32_t length, uint32_t limit) {
    return start < limit ? std::min(length, limit - start) : 0;
}

// A rectangle of the DrawTarget, cut at the right and bottom edges.
struct Area {
    uint8_t* target;  // DrawTarget when the primitive started
    uint32_t x;
    uint32_t y;
    uint32_t width;
    uint32_t height;
};

Area Clip(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    return Area{DrawTarget, x, y, Visible(x, width, kScreenWidth),
                Visible(y, height, kScreenHeight)};
}

uint32_t OffsetOf(const Area& area, uint32_t column, uint32_t row) {
    return (area.y + row) * kScreenWidth + area.x + column;
}

// One kind of bevel row: the shades of the second column, the inner columns and the
// second-last column (the first and last columns are always the outline).
struct BevelRow {
    uint8_t second;
    uint8_t inner;
    uint8_t secondLast;
};

// Rows 1, 2 .. height - 3 and height - 2 of each box.
struct Bevel {
    BevelRow top;
    BevelRow middle;
    BevelRow bottom;
};

constexpr Bevel kRaised = {{3, 2, 1}, {2, 1, 0}, {1, 0, 0}};  // lit from the top left
constexpr Bevel kSunken = {{0, 0, 1}, {0, 1, 2}, {1, 2, 3}};  // lit from the bottom right

// The kind of an inner row (1 .. height - 2) of a box `height` pixels high.
const BevelRow& RowKind(const Bevel& bevel, uint32_t height, uint32_t row) {
    return row == 1 ? bevel.top : row == height - 2 ? bevel.bottom : bevel.middle;
}

uint8_t BevelShade(const BevelRow& kind, uint32_t width, uint32_t column) {
    if (column == 0 || column == width - 1) return kOutlineShade;
    if (column == 1) return kind.second;
    if (column == width - 2) return kind.secondLast;
    return kind.inner;
}

// Columns [from, to) of the row that starts at `rowStart` in one shade, cut at the area's width.
void ShadeSpan(const Area& area, uint32_t rowStart, uint32_t from, uint32_t to, uint32_t shade) {
    to = std::min(to, area.width);
    for (uint32_t column = from; column < to; ++column)
        area.target[rowStart + column] = Tinted(rowStart + column, shade);
}

// A row at a time, the inner run of each row in one go: the progress bar is redrawn for every
// transfer of a copy.
void DrawBevelBox(const Bevel& bevel, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    Area area = Clip(x, y, width, height);
    constexpr BevelRow kOutline = {kOutlineShade, kOutlineShade, kOutlineShade};
    uint32_t innerEnd = width > 4 ? width - 2 : 2;  // inner columns: 2 .. width - 3
    for (uint32_t row = 0; row < area.height; ++row) {
        bool outline = row == 0 || row == height - 1;
        const BevelRow& kind = outline ? kOutline : RowKind(bevel, height, row);
        uint32_t rowStart = OffsetOf(area, 0, row);
        for (uint32_t column = 0; column < std::min(2u, area.width); ++column)
            ShadeSpan(area, rowStart, column, column + 1, BevelShade(kind, width, column));
        ShadeSpan(area, rowStart, 2, innerEnd, kind.inner);
        for (uint32_t column = innerEnd; column < std::min(width, area.width); ++column)
            ShadeSpan(area, rowStart, column, column + 1, BevelShade(kind, width, column));
    }
}

// Sprites are cut at the right and bottom edges only; x and y themselves must be on the Surface
// (a call that is not draws nothing).
template <typename Paint>
void CopySprite(const Sprite& sprite, uint32_t x, uint32_t y, Paint paint) {
    Area area = Clip(x, y, sprite.width, sprite.height);
    for (uint32_t row = 0; row < area.height; ++row) {
        const uint8_t* source = sprite.pixels + row * kScreenWidth;
        for (uint32_t column = 0; column < area.width; ++column) {
            uint8_t pixel = source[column];
            if (pixel == 0) continue;  // transparent
            uint32_t offset = OffsetOf(area, column, row);
            area.target[offset] = paint(pixel, offset);
        }
    }
}

}  // namespace

constinit const Sprite SpriteTable[kSpriteCount] = {
    {9, 9, SheetAt(0, 0)},       // scroll up
    {9, 9, SheetAt(16, 0)},      // scroll down
    {9, 9, SheetAt(32, 0)},      // scroll up, pressed
    {9, 9, SheetAt(48, 0)},      // scroll down, pressed
    {16, 16, SheetAt(64, 0)},    // pointer
    {60, 30, SheetAt(3, 52)},    // English
    {60, 30, SheetAt(3, 86)},    // German
    {60, 30, SheetAt(3, 120)},   // Spanish
    {60, 30, SheetAt(3, 154)},   // French
    {60, 30, SheetAt(74, 154)},  // Italian
};

void DrawImage(const Image& image, uint32_t x, uint32_t y) {
    Area area = Clip(x, y, image.width, image.height);
    // Nor may a picture whose size fields promise more than it holds be read past its end.
    if (image.width != 0)
        area.height = std::min<uint32_t>(area.height, sizeof image.pixels / image.width);
    for (uint32_t row = 0; row < area.height; ++row)
        std::copy_n(image.pixels + row * image.width, area.width,
                    area.target + OffsetOf(area, 0, row));
}

void DrawSprite(const Sprite& sprite, uint32_t x, uint32_t y) {
    CopySprite(sprite, x, y, [](uint8_t pixel, uint32_t) { return pixel; });
}

void DrawSpriteTinted(const Sprite& sprite, uint32_t x, uint32_t y) {
    // The sprite's pixels are Tints: 9 x grey + tint + 9 is the tinted pixel of shade tint - 24.
    CopySprite(sprite, x, y, [](uint8_t tint, uint32_t offset) {
        return static_cast<uint8_t>(9 * BackgroundImage.pixels[offset] + tint + 9);
    });
}

void DrawRaisedBox(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    DrawBevelBox(kRaised, x, y, width, height);
}

void DrawSunkenBox(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    DrawBevelBox(kSunken, x, y, width, height);
}

void DrawTintFrame(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint8_t tint) {
    Area area = Clip(x, y, width, height);
    uint32_t shade = static_cast<uint8_t>(tint - 24);
    for (uint32_t row = 0; row < area.height; ++row) {
        bool edgeRow = row == 0 || row == height - 1;
        for (uint32_t column = 0; column < area.width; ++column) {
            if (!edgeRow && column != 0 && column != width - 1) continue;  // inside untouched
            uint32_t offset = OffsetOf(area, column, row);
            area.target[offset] = Tinted(offset, shade);
        }
    }
}

void FillTint(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint8_t tint) {
    Area area = Clip(x, y, width, height);
    uint32_t shade = static_cast<uint8_t>(tint - 24);
    for (uint32_t row = 0; row < area.height; ++row)
        for (uint32_t column = 0; column < area.width; ++column) {
            uint32_t offset = OffsetOf(area, column, row);
            area.target[offset] = Tinted(offset, shade);
        }
}

void DrawButtonFace(uint32_t centreX, uint32_t centreY, uint32_t width, uint32_t height,
                    const char* label, uint8_t tint, uint8_t pressed) {
    uint32_t left = centreX - width / 2;
    uint32_t top = centreY - height / 2;
    if (pressed == 1)
        DrawSunkenBox(left, top, width, height);
    else
        DrawRaisedBox(left, top, width, height);
    if (label == nullptr) return;
    uint32_t labelWidth;
    uint32_t labelHeight;
    MeasureText(label, &labelWidth, &labelHeight);
    DrawTextTinted(centreX - labelWidth / 2, centreY - labelHeight / 2, label, tint);
}
