// The icons of the desktop menu entries, made from the program's own pictures: the game's is
// the fortress on its cliff from the background, the installer's the same with the program's
// pointer over it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assets/image_format.h"

namespace asset_gen {

// Icon sizes in pixels, each a divisor of the 128-pixel square taken from the background.
constexpr uint32_t kIconSizes[] = {32, 64, 128};

// `size` x `size` RGB pixels, 3 bytes each, rows top to bottom.
std::vector<uint8_t> BuildGameIcon(const Image& background, uint32_t size);
std::vector<uint8_t> BuildInstallerIcon(const Image& background, const Image& uiSheet,
                                        uint32_t size);

}  // namespace asset_gen
