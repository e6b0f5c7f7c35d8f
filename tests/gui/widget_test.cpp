#include "gui/widget.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "assets/assets.h"
#include "gfx/font.h"
#include "gfx/pointer.h"
#include "gfx/surface.h"
#include "platform/pc/mouse_driver.h"
#include "support/grey_background.h"
#include "support/machine_fixture.h"

namespace {

constexpr uint8_t kUntouched = 250;  // an index no primitive writes in these tests
constexpr char kBlock[] = "\xDB";    // a solid 8 x 8 glyph: its pixels show the label's place

using Pixels = std::set<std::pair<uint32_t, uint32_t>>;

Pixels RectPixels(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    Pixels pixels;
    for (uint32_t r = 0; r < height; ++r)
        for (uint32_t c = 0; c < width; ++c) pixels.insert({x + c, y + r});
    return pixels;
}

int callbackRuns = 0;
void CountRun(uintptr_t) {
    ++callbackRuns;
}

Widget Make(int32_t cx, int32_t cy, int32_t width, int32_t height, const char* label,
            uint8_t kind) {
    return Widget{nullptr,    nullptr,  cx,       cy, width, height, label,
                  kTintWhite, kTintRed, CountRun, 0,  kind,  0};
}

// Draws into a Surface of known contents over a background of known grey levels, so that the
// shade of every tinted pixel can be read back.
class WidgetTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        MouseResetForTest();
        BuildFont();
        surface.assign(kSurfaceBytes, kUntouched);
        DrawTarget = surface.data();
        ClearWidgets();
        callbackRuns = 0;
    }
    void TearDown() override {
        ClearWidgets();
        DrawTarget = Screen();
        MouseResetForTest();
        MachineTest::TearDown();
    }

    // The shade of the tinted pixel at (x, y), -1 if untouched.
    int ShadeAt(uint32_t x, uint32_t y) const {
        uint8_t pixel = surface[y * kScreenWidth + x];
        return pixel == kUntouched ? -1 : pixel - 33 - 9 * GreyAt(x, y);
    }
    Pixels PixelsOfShade(int shade) const {
        Pixels pixels;
        for (uint32_t y = 0; y < kScreenHeight; ++y)
            for (uint32_t x = 0; x < kScreenWidth; ++x)
                if (ShadeAt(x, y) == shade) pixels.insert({x, y});
        return pixels;
    }
    Pixels Touched() const {
        Pixels pixels;
        for (uint32_t y = 0; y < kScreenHeight; ++y)
            for (uint32_t x = 0; x < kScreenWidth; ++x)
                if (ShadeAt(x, y) != -1) pixels.insert({x, y});
        return pixels;
    }

    std::vector<uint8_t> surface;
    GreyBackground greyBackground_;
};

TEST_F(WidgetTest, AfterClearWidgetsPollingFindsNothingToRun) {
    MouseDriverInstall(true);
    ASSERT_EQ(MouseInit(), 0xFFFFu);
    Widget spot = Make(160, 100, 40, 40, nullptr, kWidgetHotspot);
    AddWidget(&spot);
    MouseHostMoveTo(160, 100);
    MouseHostButton(0, true);
    ClearWidgets();
    EXPECT_EQ(WidgetList, nullptr);
    EXPECT_EQ(PollWidgets(), 0);
    EXPECT_EQ(callbackRuns, 0);
    EXPECT_EQ(spot.hovered, 0);
}

TEST_F(WidgetTest, AddWidgetLinksTheNewestFirstAndForgetsTheLastScreensHover) {
    Widget a = Make(40, 40, 20, 20, nullptr, kWidgetHotspot);
    Widget b = Make(80, 40, 20, 20, nullptr, kWidgetHotspot);
    Widget c = Make(120, 40, 20, 20, nullptr, kWidgetHotspot);
    // Left over from an earlier screen, where c was added before a.
    a.next = &c;
    a.hovered = b.hovered = c.hovered = 1;
    AddWidget(&a);
    AddWidget(&b);
    AddWidget(&c);
    EXPECT_EQ(WidgetList, &c);
    EXPECT_EQ(c.next, &b);
    EXPECT_EQ(b.next, &a);
    EXPECT_EQ(a.next, nullptr);
    EXPECT_EQ(b.prev, &c);
    EXPECT_EQ(a.prev, &b);
    EXPECT_EQ(a.hovered + b.hovered + c.hovered, 0);
}

TEST_F(WidgetTest, AFaceIsARaisedBoxWithItsLabelCentredAndAHotspotDrawsNothing) {
    Widget spot = Make(200, 50, 40, 16, kBlock, kWidgetHotspot);
    AddWidget(&spot);
    EXPECT_TRUE(Touched().empty());

    Widget face = Make(100, 50, 40, 16, kBlock, kWidgetFace);
    AddWidget(&face);
    EXPECT_EQ(Touched(), RectPixels(80, 42, 40, 16));
    EXPECT_EQ(ShadeAt(81, 43), 3) << "top-left bevel of a raised box";
    EXPECT_EQ(ShadeAt(118, 56), 0) << "bottom-right bevel of a raised box";
    // 8 x 6 as measured, centred on (100, 50): the cell starts at (96, 47).
    EXPECT_EQ(PixelsOfShade(kTintWhite - 24), RectPixels(96, 47, 8, 8));

    Widget bare = Make(100, 150, 40, 16, nullptr, kWidgetFace);
    AddWidget(&bare);
    EXPECT_EQ(Touched().size(), 2u * 40 * 16);
    EXPECT_EQ(PixelsOfShade(kTintWhite - 24).size(), 64u) << "only the first face's label";
}

TEST_F(WidgetTest, AMultiLineLabelIsOneBlockWhoseLinesStartAtItsLeftEdge) {
    // The error panel's shape: a line, an empty line, a narrower line.
    const char label[] = "\xDB\xDB\n\n\xDB";
    Widget panel = Make(160, 100, 300, 60, label, kWidgetFace);
    panel.callback = nullptr;
    AddWidget(&panel);
    // The block is 16 x 18, centred on (160, 100): left 152, top 91; lines 6 rows apart.
    Pixels expected = RectPixels(152, 91, 16, 8);
    expected.merge(RectPixels(152, 103, 8, 8));
    EXPECT_EQ(PixelsOfShade(kTintWhite - 24), expected);
}

}  // namespace
