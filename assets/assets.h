// The program's three pictures, generated at build time from the sources in this directory
// (see tools/asset_gen).
#pragma once

#include <cstdint>

#include "assets/image_format.h"

// A full-colour picture using all 256 indices; turned into grey levels once at start-up.
extern Image BackgroundImage;
// The scale of that conversion (percent of the luminance): it gives the 23 grey levels 0..22 the
// tinted palettes are built on (the asset generator's previews show the picture so too).
constexpr uint32_t kBackgroundGreyPercent = 37;
// The sprite art in Tint values, with the UiPalette as its palette.
extern const Image UiSheet;
// White glyph art (index 23) on index 0: 4 rows of 40 cells of 8 x 8, codes 32..191.
extern const Image FontSheet;
