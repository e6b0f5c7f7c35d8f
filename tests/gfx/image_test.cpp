/*
 * Tests the image primitives by drawing into a guarded buffer that DrawTarget points at, then
 * reading back raw indices or tint shades. A tinted pixel is decoded as index = 33 + 9 x grey +
 * shade, where grey is GreyAt of the same pixel, so each expectation names a shade whatever the
 * background. Tests also count every changed pixel, and TearDown checks the bytes either side of
 * the Surface, so a write outside the intended rectangle or outside the screen fails.
 * ButtonFaceTest swaps in a one-pixel A glyph for labels and restores the font tables afterwards.
 */
#include "gfx/image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "assets/assets.h"
#include "gfx/font.h"
#include "gfx/surface.h"
#include "support/grey_background.h"

namespace {

constexpr uint8_t kUntouched = 250;  // an index no primitive writes in these tests
constexpr uint32_t kGuard = 4096;    // bytes either side of the Surface that must stay intact
constexpr int kNone = -1;            // shade grid: pixel left as it was

// A 64,000-byte Surface with guard bands around it, and a background of known grey levels.
class DrawTest : public ::testing::Test {
  protected:
    // Fills the whole buffer, guards included, with kUntouched, so ChangedPixels counts exactly
    // what the call under test wrote.
    void SetUp() override {
        memory.assign(kSurfaceBytes + 2 * kGuard, kUntouched);
        savedTarget = DrawTarget;
        DrawTarget = Surface();
    }
    // EXPECT rather than ASSERT, so DrawTarget is restored even when a guard byte changed.
    void TearDown() override {
        EXPECT_TRUE(GuardsIntact());
        DrawTarget = savedTarget;
    }

    uint8_t* Surface() { return memory.data() + kGuard; }
    uint8_t At(uint32_t x, uint32_t y) { return Surface()[y * kScreenWidth + x]; }

    // The shade of the tinted pixel at (x, y), kNone if untouched.
    int ShadeAt(uint32_t x, uint32_t y) {
        uint8_t pixel = At(x, y);
        // Example: index 238 over grey 22 gives 238 - 33 - 198 = 7.
        return pixel == kUntouched ? kNone : pixel - 33 - 9 * GreyAt(x, y);
    }

    // The shades of a rectangle, one row per vector.
    std::vector<std::vector<int>> Shades(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
        std::vector<std::vector<int>> rows(height);
        for (uint32_t r = 0; r < height; ++r)
            for (uint32_t c = 0; c < width; ++c) rows[r].push_back(ShadeAt(x + c, y + r));
        return rows;
    }

    uint32_t ChangedPixels() {
        uint32_t changed = 0;
        for (uint32_t i = 0; i < kSurfaceBytes; ++i) changed += Surface()[i] != kUntouched;
        return changed;
    }

    bool GuardsIntact() {
        for (uint32_t i = 0; i < kGuard; ++i)
            if (memory[i] != kUntouched || memory[kGuard + kSurfaceBytes + i] != kUntouched)
                return false;
        return true;
    }

    std::vector<uint8_t> memory;
    uint8_t* savedTarget = nullptr;
    GreyBackground greyBackground_;
};

// ---- Bevelled boxes ----

struct BoxCase {
    const char* name;
    bool sunken;
    uint32_t width;
    uint32_t height;
    // The expected shades, with kNone for each untouched pixel.
    std::vector<std::vector<int>> shades;  // with a ring of untouched pixels around the box
};

void PrintTo(const BoxCase& c, std::ostream* os) {
    *os << c.name;
}

class BoxTest : public DrawTest, public ::testing::WithParamInterface<BoxCase> {};

// Every pixel of the box is written, interior included, and none in the one-pixel ring around it.
TEST_P(BoxTest, DrawsTheBevelPatternAndNothingAround) {
    const BoxCase& c = GetParam();
    if (c.sunken)
        DrawSunkenBox(40, 30, c.width, c.height);
    else
        DrawRaisedBox(40, 30, c.width, c.height);
    EXPECT_EQ(Shades(39, 29, c.width + 2, c.height + 2), c.shades);
    EXPECT_EQ(ChangedPixels(), c.width * c.height);
}

constexpr int _ = kNone;
// The outer ring is shade 7. Inside it a raised box has 3 at top-left, 2 along the top and left, 1
// in the middle and at the top-right and bottom-left, and 0 along the bottom and right; a sunken
// box mirrors this, with 0 top and left, 2 bottom and right, and 3 at bottom-right.
INSTANTIATE_TEST_SUITE_P(Boxes, BoxTest,
                         ::testing::Values(BoxCase{"Raised4x4",
                                                   false,
                                                   4,
                                                   4,
                                                   {{_, _, _, _, _, _},
                                                    {_, 7, 7, 7, 7, _},
                                                    {_, 7, 3, 1, 7, _},
                                                    {_, 7, 1, 0, 7, _},
                                                    {_, 7, 7, 7, 7, _},
                                                    {_, _, _, _, _, _}}},
                                           BoxCase{"Raised7x6",
                                                   false,
                                                   7,
                                                   6,
                                                   {{_, _, _, _, _, _, _, _, _},
                                                    {_, 7, 7, 7, 7, 7, 7, 7, _},
                                                    {_, 7, 3, 2, 2, 2, 1, 7, _},
                                                    {_, 7, 2, 1, 1, 1, 0, 7, _},
                                                    {_, 7, 2, 1, 1, 1, 0, 7, _},
                                                    {_, 7, 1, 0, 0, 0, 0, 7, _},
                                                    {_, 7, 7, 7, 7, 7, 7, 7, _},
                                                    {_, _, _, _, _, _, _, _, _}}},
                                           BoxCase{"Sunken5x5",
                                                   true,
                                                   5,
                                                   5,
                                                   {{_, _, _, _, _, _, _},
                                                    {_, 7, 7, 7, 7, 7, _},
                                                    {_, 7, 0, 0, 1, 7, _},
                                                    {_, 7, 0, 1, 2, 7, _},
                                                    {_, 7, 1, 2, 3, 7, _},
                                                    {_, 7, 7, 7, 7, 7, _},
                                                    {_, _, _, _, _, _, _}}},
                                           BoxCase{
                                               "Sunken6x6",
                                               true,
                                               6,
                                               6,
                                               {{_, _, _, _, _, _, _, _},
                                                {_, 7, 7, 7, 7, 7, 7, _},
                                                {_, 7, 0, 0, 0, 1, 7, _},
                                                {_, 7, 0, 1, 1, 2, 7, _},
                                                {_, 7, 0, 1, 1, 2, 7, _},
                                                {_, 7, 1, 2, 2, 3, 7, _},
                                                {_, 7, 7, 7, 7, 7, 7, _},
                                                {_, _, _, _, _, _, _, _}}}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- Frames and fills ----

TEST_F(DrawTest, TintFrameDrawsOnlyTheOutline) {
    // A red frame takes shade 4; its inside stays untouched.
    DrawTintFrame(10, 10, 5, 4, kTintRed);
    EXPECT_EQ(Shades(9, 9, 7, 6), (std::vector<std::vector<int>>{{_, _, _, _, _, _, _},
                                                                 {_, 4, 4, 4, 4, 4, _},
                                                                 {_, 4, _, _, _, 4, _},
                                                                 {_, 4, _, _, _, 4, _},
                                                                 {_, 4, 4, 4, 4, 4, _},
                                                                 {_, _, _, _, _, _, _}}));
}

TEST_F(DrawTest, FillTintCoversTheRectangleOnly) {
    // A yellow fill takes shade 8 over columns 100..102 and rows 50..51.
    FillTint(100, 50, 3, 2, kTintYellow);
    EXPECT_EQ(Shades(99, 49, 5, 4),
              (std::vector<std::vector<int>>{
                  {_, _, _, _, _}, {_, 8, 8, 8, _}, {_, 8, 8, 8, _}, {_, _, _, _, _}}));
}

TEST_F(DrawTest, FillTintOfZeroWidthOrHeightWritesNothing) {
    FillTint(100, 50, 0, 10, kTintRed);
    FillTint(100, 50, 10, 0, kTintRed);
    EXPECT_EQ(ChangedPixels(), 0u);
}

TEST_F(DrawTest, ShadeSevenOverGrey22IsIndex238) {
    BackgroundImage.pixels[7 * kScreenWidth + 5] = 22;
    // 33 + 9 x 22 + 7 = 238, black taking shade 7.
    FillTint(5, 7, 1, 1, kTintBlack);
    EXPECT_EQ(At(5, 7), 238);
}

// ---- Sprites ----

// A sheet with rows 320 bytes long holding one 16 x 16 sprite of non-zero pixels.
struct Sheet {
    // Only the top-left 16 x 16 of a screen-sized buffer is set, so sprite rows stay 320 bytes
    // apart.
    Sheet() : pixels(kSurfaceBytes, 0) {
        for (uint32_t r = 0; r < 16; ++r)
            for (uint32_t c = 0; c < 16; ++c) pixels[r * kScreenWidth + c] = Value(c, r);
    }
    // Values run 1..211 and are never zero, so every sprite pixel is opaque unless a test clears
    // it.
    static uint8_t Value(uint32_t c, uint32_t r) { return static_cast<uint8_t>(1 + c + 13 * r); }
    Sprite sprite() const { return Sprite{16, 16, pixels.data()}; }
    std::vector<uint8_t> pixels;
};

struct ClipCase {
    uint32_t x;
    uint32_t y;
    uint32_t width;  // the part that is drawn
    uint32_t height;
};

class SpriteClipTest : public DrawTest, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(SpriteClipTest, CopiesOnlyThePartInsideTheSurface) {
    const ClipCase& c = GetParam();
    Sheet sheet;
    DrawSprite(sheet.sprite(), c.x, c.y);
    // Each kept pixel must match the sprite's own column and row, so clipping cuts the ends of
    // rows rather than shifting them.
    for (uint32_t r = 0; r < c.height; ++r)
        for (uint32_t col = 0; col < c.width; ++col)
            ASSERT_EQ(At(c.x + col, c.y + r), Sheet::Value(col, r)) << col << "," << r;
    EXPECT_EQ(ChangedPixels(), c.width * c.height);
}

// At (318, 198) only 2 x 2 remain; at (304, 184) the sprite ends exactly at 320 x 200 and is drawn
// whole.
INSTANTIATE_TEST_SUITE_P(Edges, SpriteClipTest,
                         ::testing::Values(ClipCase{100, 100, 16, 16},  // wholly inside
                                           ClipCase{318, 198, 2, 2},    // bottom-right corner
                                           ClipCase{310, 50, 10, 16},   // right edge
                                           ClipCase{0, 190, 16, 10},    // bottom edge
                                           ClipCase{304, 184, 16, 16}));

TEST_F(DrawTest, SpritesLeaveTransparentPixelsAlone) {
    Sheet sheet;
    // A diagonal of transparent pixels through the sprite, and tints elsewhere.
    for (uint32_t r = 0; r < 16; ++r)
        for (uint32_t c = 0; c < 16; ++c)
            sheet.pixels[r * kScreenWidth + c] =
                c == r ? 0 : static_cast<uint8_t>(24 + (c + r) % 9);

    // Indices 24..32 read back as shades (c + r) mod 9; the zero diagonal leaves its pixels
    // untouched.
    DrawSpriteTinted(sheet.sprite(), 20, 40);
    for (uint32_t r = 0; r < 16; ++r)
        for (uint32_t c = 0; c < 16; ++c) {
            int expected = c == r ? kNone : static_cast<int>((c + r) % 9);
            ASSERT_EQ(ShadeAt(20 + c, 40 + r), expected) << c << "," << r;
        }

    // Resets the whole buffer, guards included, so the count for DrawSprite starts from nothing.
    std::memset(memory.data(), kUntouched, memory.size());
    DrawSprite(sheet.sprite(), 20, 40);
    // (25, 45) is sprite column 5, row 5, on the transparent diagonal; (26, 45) is column 6, row
    // 5, copied raw as 24 + 11 mod 9 = 26.
    EXPECT_EQ(At(25, 45), kUntouched);
    EXPECT_EQ(At(26, 45), 24 + (6 + 5) % 9);
    EXPECT_EQ(ChangedPixels(), 16u * 15);
}

TEST_F(DrawTest, SpriteTableViewsTheUiSheet) {
    // Offsets into UiSheet use 320-byte rows: the pointer at column 64 of row 0, the Italian flag
    // at row 154, column 74.
    EXPECT_EQ(SpriteTable[kSpritePointer].pixels, UiSheet.pixels + 64);
    EXPECT_EQ(SpriteTable[kSpritePointer].width, 16u);
    EXPECT_EQ(SpriteTable[kSpriteFlagItalian].pixels, UiSheet.pixels + 154 * 320 + 74);
    EXPECT_EQ(SpriteTable[kSpriteFlagItalian].height, 30u);
}

// ---- Whole images ----

TEST_F(DrawTest, DrawImageCopiesRowsOfTheImagesOwnWidth) {
    // Static because an Image holds a screen-sized pixel array.
    static Image image;
    image.width = 3;
    image.height = 2;
    for (uint8_t i = 0; i < 6; ++i) image.pixels[i] = static_cast<uint8_t>(i + 1);
    // The 3 x 2 image is read three pixels a row, while its rows land 320 apart on the Surface.
    DrawImage(image, 5, 7);
    EXPECT_EQ((std::vector<uint8_t>{At(5, 7), At(6, 7), At(7, 7), At(5, 8), At(6, 8), At(7, 8)}),
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(ChangedPixels(), 6u);
}

TEST_F(DrawTest, DrawImageOfAFullPictureFillsTheSurface) {
    static Image image;
    image.width = 320;
    image.height = 200;
    // Values cycle through 0..250, so a row copied to the wrong place would not compare equal.
    for (uint32_t i = 0; i < kSurfaceBytes; ++i) image.pixels[i] = static_cast<uint8_t>(i % 251);
    DrawImage(image, 0, 0);
    EXPECT_EQ(0, std::memcmp(Surface(), image.pixels, kSurfaceBytes));
}

// ---- Button faces ----

class ButtonFaceTest : public DrawTest {
  protected:
    void SetUp() override {
        DrawTest::SetUp();
        std::memcpy(savedBitmaps, GlyphBitmaps, sizeof GlyphBitmaps);
        std::memcpy(savedWidths, GlyphWidths, sizeof GlyphWidths);
        // Only A changes: blank but for the top-left pixel and 7 wide, so a label of A measures 7
        // x 6.
        std::memset(GlyphBitmaps['A'], 0, 8);
        GlyphBitmaps['A'][0] = 0x80;  // one pixel at the cell's top-left
        GlyphWidths['A'] = 7;
    }
    void TearDown() override {
        std::memcpy(GlyphBitmaps, savedBitmaps, sizeof GlyphBitmaps);
        std::memcpy(GlyphWidths, savedWidths, sizeof GlyphWidths);
        DrawTest::TearDown();
    }
    uint8_t savedBitmaps[256][8];
    uint8_t savedWidths[256];
};

TEST_F(ButtonFaceTest, OddWidthBoxStartsHalfTheWidthRoundedDownLeftOfTheCentre) {
    // A 61 x 20 face centred on (100, 50) spans columns 70..130 and rows 40..59: half of 61
    // rounded down is 30.
    DrawButtonFace(100, 50, 61, 20, nullptr, kTintWhite, 0);
    EXPECT_EQ(ShadeAt(69, 40), kNone);
    EXPECT_EQ(ShadeAt(70, 40), 7);
    EXPECT_EQ(ShadeAt(130, 59), 7);
    EXPECT_EQ(ShadeAt(131, 59), kNone);
    EXPECT_EQ(ShadeAt(70, 39), kNone);
    EXPECT_EQ(ShadeAt(71, 41), 3);  // raised
    EXPECT_EQ(ChangedPixels(), 61u * 20);
}

TEST_F(ButtonFaceTest, PressedFlagDrawsTheSunkenBoxAndTheLabelIsCentred) {
    DrawButtonFace(100, 50, 61, 20, "A", kTintRed, 1);
    EXPECT_EQ(ShadeAt(71, 41), 0);  // sunken
    // "A" measures 7 x 6: its cell starts at (100 - 3, 50 - 3).
    EXPECT_EQ(ShadeAt(97, 47), 4);
    // The label's glyph takes the red tint, shade 4, and its shadow shade 7; (96, 47) beside it is
    // the face interior, shade 1.
    EXPECT_EQ(ShadeAt(98, 48), 7);  // its shadow, over the face
    EXPECT_EQ(ShadeAt(96, 47), 1);
}

// ---- Calls that reach past the Surface ----

TEST_F(DrawTest, BoxesPastTheEdgesStopAtThem) {
    // Only the top-left 20 x 10 of the 40 x 20 box is on screen; (319, 199) is its column 19, row
    // 9, interior shade 1 as in the full box.
    DrawRaisedBox(300, 190, 40, 20);
    EXPECT_EQ(ShadeAt(300, 190), 7);
    EXPECT_EQ(ShadeAt(301, 191), 3);
    EXPECT_EQ(ShadeAt(319, 199), 1);  // inner column, middle row of the full box
    // Nothing wraps onto the start of the next row.
    for (uint32_t x = 0; x < 20; ++x) EXPECT_EQ(ShadeAt(x, 191), kNone) << x;
    EXPECT_EQ(ChangedPixels(), 20u * 10);
}

TEST_F(DrawTest, NothingIsWrittenOutsideTheSurface) {
    static Image image;
    image.width = 320;
    image.height = 200;
    Sheet sheet;
    // Each call here extends past an edge of the Surface or starts beyond it; the sprites at (320,
    // 0) and (0, 200) lie wholly outside.
    DrawImage(image, 100, 150);
    DrawSunkenBox(0, 199, 320, 30);
    DrawTintFrame(250, 100, 200, 200, kTintRed);
    FillTint(319, 0, 1000, 1000, kTintRed);
    DrawSprite(sheet.sprite(), 320, 0);
    DrawSpriteTinted(sheet.sprite(), 0, 200);
    DrawButtonFace(10, 10, 100, 100, nullptr, kTintRed, 0);
    // TearDown checks the guard bands.
    EXPECT_EQ(At(0, 0), kUntouched);
}

}  // namespace
