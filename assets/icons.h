// The game's icon for its desktop menu entry, as PNG files in several sizes (generated at build
// time from the program's pictures; docs/assets.md).
#pragma once

#include <cstddef>
#include <cstdint>

struct IconPicture {
    uint32_t size;  // pixels a side
    const uint8_t* png;
    size_t bytes;
};

extern const IconPicture GameIcons[];
extern const size_t GameIconCount;
