// The UiSheet: the interface's palette and the ten sprites at their fixed places.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "assets/image_format.h"

namespace asset_gen {

constexpr int kFlagWidth = 60;
constexpr int kFlagHeight = 30;

// The interface palette: the 23 background greys (0..22), solid white (23), the nine base
// colours of the Tints (24..32) and placeholders (33..255, (47, 47, 47)).
void BuildUiPalette(uint8_t palette[768]);

// Reads the English flag's art: kFlagHeight lines of kFlagWidth characters, 'B' blue,
// 'R' red and 'W' white, into Tints 27, 28 and 29. `fileName` only names the text in errors,
// which read "file:line: reason".
bool ParseUnionFlag(std::string_view text, const std::string& fileName,
                    uint8_t flag[kFlagWidth * kFlagHeight], std::string* error);
bool LoadUnionFlag(const std::string& path, uint8_t flag[kFlagWidth * kFlagHeight],
                   std::string* error);

// The whole sheet: 320 x 200, the interface palette, the sprites drawn at their places in the
// SpriteTable, 0 everywhere else.
void BuildUiSheet(const uint8_t englishFlag[kFlagWidth * kFlagHeight], Image* sheet);

}  // namespace asset_gen
