#include "tools/asset_gen/icons.h"

#include <cstring>

#include "tools/asset_gen/image_io.h"

namespace asset_gen {

namespace {

// The square of the background that holds the fortress, its flag and the top of the cliff.
constexpr uint32_t kCropX = 0;
constexpr uint32_t kCropY = 6;
constexpr uint32_t kCropSize = 128;

// The pointer sprite's place in the interface sheet, and the arrow's extent inside it.
constexpr uint32_t kPointerX = 64;
constexpr uint32_t kPointerY = 0;
constexpr uint32_t kPointerSize = 16;

// The background's colour at a pixel, 8 bits a component.
void Colour(const Image& image, uint32_t x, uint32_t y, uint32_t rgb[3]) {
    uint8_t index = image.pixels[y * 320 + x];
    for (int c = 0; c < 3; ++c) rgb[c] = Widen6To8(image.palette[index * 3 + c]);
}

}  // namespace

std::vector<uint8_t> BuildGameIcon(const Image& background, uint32_t size) {
    const uint32_t step = kCropSize / size;  // each icon pixel averages step x step pixels
    std::vector<uint8_t> rgb(size * size * 3);
    for (uint32_t y = 0; y < size; ++y) {
        for (uint32_t x = 0; x < size; ++x) {
            uint32_t sum[3] = {0, 0, 0};
            for (uint32_t dy = 0; dy < step; ++dy) {
                for (uint32_t dx = 0; dx < step; ++dx) {
                    uint32_t colour[3];
                    Colour(background, kCropX + x * step + dx, kCropY + y * step + dy, colour);
                    for (int c = 0; c < 3; ++c) sum[c] += colour[c];
                }
            }
            for (int c = 0; c < 3; ++c)
                rgb[(y * size + x) * 3 + c] = static_cast<uint8_t>(sum[c] / (step * step));
        }
    }
    return rgb;
}

// The pointer, scaled up without smoothing into the lower right quarter, with a dark edge so
// that it stands out from the sky.
std::vector<uint8_t> BuildInstallerIcon(const Image& background, const Image& uiSheet,
                                        uint32_t size) {
    std::vector<uint8_t> rgb = BuildGameIcon(background, size);
    const uint32_t scale = size / 32;  // 1 at 32 pixels, 4 at 128
    const uint32_t left = size / 2, top = size / 2 - scale * 2;
    auto opaque = [&](int32_t px, int32_t py) {
        if (px < 0 || py < 0 || px >= int32_t(kPointerSize) || py >= int32_t(kPointerSize))
            return false;
        return uiSheet.pixels[(kPointerY + py) * 320 + kPointerX + px] != 0;
    };
    for (uint32_t y = top; y < size; ++y) {
        for (uint32_t x = left; x < size; ++x) {
            int32_t px = int32_t((x - left) / scale), py = int32_t((y - top) / scale);
            bool edge = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) edge = edge || opaque(px + dx, py + dy);
            uint8_t* pixel = &rgb[(y * size + x) * 3];
            if (opaque(px, py)) {
                uint8_t index = uiSheet.pixels[(kPointerY + py) * 320 + kPointerX + px];
                for (int c = 0; c < 3; ++c) pixel[c] = Widen6To8(uiSheet.palette[index * 3 + c]);
            } else if (edge) {
                std::memset(pixel, 0, 3);
            }
        }
    }
    return rgb;
}

}  // namespace asset_gen
