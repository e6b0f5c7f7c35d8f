// Images, sprites, and every primitive other than text that puts pixels on the DrawTarget.
//
// Tinted primitives write, for shade s over the BackgroundImage grey g under the pixel, the
// palette index 33 + 9g + s, so that with the PanelPalette they look like coloured glass over
// the greyed picture and with the BackdropPalette they cannot be seen at all.
//
// Callers keep every box and image inside the Surface and every sprite's top-left on it; only
// sprites are cut at the right and bottom edges. Beyond that contract, so that nothing is ever
// written outside the Surface whatever the arguments, every primitive also cuts its rectangle
// at the right and bottom edges (nothing wraps into the next row) and draws nothing when its
// top-left is off the Surface. Calls inside the Surface draw exactly as without the check.
#pragma once

#include <cstdint>

#include "assets/image_format.h"

// A view of a rectangle in a sheet whose rows are 320 bytes long.
struct Sprite {
    uint32_t width;
    uint32_t height;
    const uint8_t* pixels;  // top-left pixel; row r starts 320 * r bytes further
};

constexpr int kSpriteScrollUp = 0;
constexpr int kSpriteScrollDown = 1;
constexpr int kSpriteScrollUpPressed = 2;
constexpr int kSpriteScrollDownPressed = 3;
constexpr int kSpritePointer = 4;
constexpr int kSpriteFlagEnglish = 5;
constexpr int kSpriteFlagGerman = 6;
constexpr int kSpriteFlagSpanish = 7;
constexpr int kSpriteFlagFrench = 8;
constexpr int kSpriteFlagItalian = 9;
constexpr int kSpriteCount = 10;

// The ten sprites, views into the UiSheet.
extern const Sprite SpriteTable[kSpriteCount];

// Tints: the colour argument of every tinted primitive, 24..32 (shade = Tint - 24).
constexpr uint8_t kTintDarkBlue = 24;
constexpr uint8_t kTintLightBlue = 27;
constexpr uint8_t kTintRed = 28;
constexpr uint8_t kTintWhite = 29;
constexpr uint8_t kTintGreen = 30;
constexpr uint8_t kTintBlack = 31;
constexpr uint8_t kTintYellow = 32;

void DrawImage(const Image& image, uint32_t x, uint32_t y);
void DrawSprite(const Sprite& sprite, uint32_t x, uint32_t y);
void DrawSpriteTinted(const Sprite& sprite, uint32_t x, uint32_t y);
void DrawRaisedBox(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
void DrawSunkenBox(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
void DrawTintFrame(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint8_t tint);
void FillTint(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint8_t tint);
void DrawButtonFace(uint32_t centreX, uint32_t centreY, uint32_t width, uint32_t height,
                    const char* label, uint8_t tint, uint8_t pressed);
