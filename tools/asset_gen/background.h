// The BackgroundImage: a fortress on a sea cliff under a stormy night sky, painted in code and
// reduced to its own 256-colour palette.
#pragma once

#include <cstdint>
#include <string>

#include "assets/image_format.h"

namespace asset_gen {

// Paints the picture and quantises it to a palette of 6-bit components in which every one of
// the 256 entries is used by at least one pixel. The same bytes on every run and machine.
// Fails only if the picture has too few distinct colours to fill the palette.
bool BuildBackground(Image* image, std::string* error);

// What the program does to the picture at start-up: each pixel p becomes L * percent / 100
// with L = R * 30 / 100 + G * 59 / 100 + B * 11 / 100 of palette entry p.
void ToGreyLevels(const Image& image, unsigned percent, uint8_t levels[320 * 200]);

}  // namespace asset_gen
