// Text drawing at any position, with any bytes: DrawText, DrawTextTinted and the centred
// operations draw into a Surface with nothing around it, so ASan reports any write outside it.
//
// Input: the operation, x and y (16-bit signed, so positions left of and above the Surface
// arrive as callers compute them, modulo 2^32), the colour or tint, then the text.
//
// Each text is drawn twice, over two different fills: a pixel that differs between the two
// results was left alone, one that is the same was written. Checked: every written pixel lies
// in the text's box as MeasureText gives it (so nothing spills into the next row), and holds
// the text's colour or its shadow's. MeasureText and CopyLine agree on the lines.
#include <algorithm>
#include <string_view>

#include "assets/assets.h"
#include "fuzz/fuzz_support.h"
#include "gfx/font.h"
#include "gfx/wrap.h"

namespace {

enum class Operation : uint8_t { kSolid, kTinted, kCentred, kCentredTinted, kLines, kCount };

constexpr uint8_t kFillA = 0x5A;
constexpr uint8_t kFillB = 0xA5;
constexpr uint32_t kGlyphRows = 8;
constexpr uint32_t kShadowOffset = 1;
constexpr uint8_t kShadowColour = 0;
constexpr uint8_t kShadowTint = 31;

struct Call {
    Operation operation;
    uint32_t x;
    uint32_t y;
    uint8_t colour;
    const char* text;
};

void Draw(const Call& call, uint8_t* surface) {
    DrawTarget = surface;
    switch (call.operation) {
        case Operation::kSolid:
            DrawText(call.x, call.y, call.text, call.colour);
            break;
        case Operation::kTinted:
            DrawTextTinted(call.x, call.y, call.text, call.colour);
            break;
        case Operation::kCentred:
            DrawTextCentred(call.x, call.y, call.text, call.colour);
            break;
        case Operation::kCentredTinted:
            DrawTextCentredTinted(call.x, call.y, call.text, call.colour);
            break;
        default:
            break;
    }
}

bool Tinted(Operation operation) {
    return operation == Operation::kTinted || operation == Operation::kCentredTinted;
}

// The box every written pixel must fall in: its top-left (modulo 2^32) and size.
struct Box {
    uint32_t left;
    uint32_t top;
    uint32_t width;
    uint32_t height;
};

// Lines are kLinePitch apart; the last line's glyphs reach 8 rows down and their shadows one
// more. A glyph's art and shadow stay within its advance, except a solid block's shadow, one
// column past it.
Box TextBox(const Call& call) {
    uint32_t width;
    uint32_t height;
    if (call.operation == Operation::kSolid || call.operation == Operation::kTinted) {
        MeasureText(call.text, &width, &height);
        return {call.x, call.y, width + 1, height - kLinePitch + kGlyphRows + kShadowOffset};
    }
    // Centred: each wrapped line is centred on x, the first one's middle row on y.
    MeasureText(WrapText(call.text), &width, &height);
    return {call.x - width / 2, call.y - kLinePitch / 2, width + 1,
            height - kLinePitch + kGlyphRows + kShadowOffset};
}

void CheckPixel(const Call& call, const Box& box, uint32_t offset, uint8_t value) {
    uint32_t x = offset % kScreenWidth;
    uint32_t y = offset / kScreenWidth;
    FUZZ_CHECK(x - box.left < box.width);
    FUZZ_CHECK(y - box.top < box.height);
    if (Tinted(call.operation)) {
        uint8_t grey = BackgroundImage.pixels[offset];
        FUZZ_CHECK(value == static_cast<uint8_t>(9 * grey + call.colour + 9) ||
                   value == static_cast<uint8_t>(9 * grey + kShadowTint + 9));
    } else {
        FUZZ_CHECK(value == call.colour || value == kShadowColour);
    }
}

void CheckDrawing(const Call& call) {
    static auto surfaceA = NewSurface(kFillA);
    static auto surfaceB = NewSurface(kFillB);
    std::fill(surfaceA.get(), surfaceA.get() + kSurfaceBytes, kFillA);
    std::fill(surfaceB.get(), surfaceB.get() + kSurfaceBytes, kFillB);
    Draw(call, surfaceA.get());
    Draw(call, surfaceB.get());
    Box box = TextBox(call);
    for (uint32_t offset = 0; offset < kSurfaceBytes; ++offset)
        if (surfaceA[offset] == surfaceB[offset]) CheckPixel(call, box, offset, surfaceA[offset]);
}

// CopyLine takes the lines apart as MeasureText counts them.
void CheckLines(std::string_view text, const char* copy) {
    auto line = ExactString(text);  // as long as the longest line can be
    size_t lines = 0;
    size_t consumed = 0;
    for (const char* next = copy; next != nullptr; ++lines) {
        const char* after = CopyLine(next, line.get());
        std::string_view got(line.get());
        FUZZ_CHECK(got.find('\n') == std::string_view::npos);
        FUZZ_CHECK(text.substr(consumed, got.size()) == got);
        consumed += got.size() + 1;
        FUZZ_CHECK(after == nullptr || after == copy + consumed);
        next = after;
    }
    uint32_t width;
    uint32_t height;
    MeasureText(copy, &width, &height);
    FUZZ_CHECK(height == kLinePitch * lines);
    FUZZ_CHECK(consumed == text.size() + 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    BuildFont();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    auto operation = static_cast<Operation>(input.Byte() % static_cast<uint8_t>(Operation::kCount));
    uint32_t x = input.Position();
    uint32_t y = input.Position();
    uint8_t colour = input.Byte();
    std::string_view text = input.Rest();
    auto copy = ExactString(text);
    if (operation == Operation::kLines)
        CheckLines(text, copy.get());
    else
        CheckDrawing({operation, x, y, colour, copy.get()});
    return 0;
}
