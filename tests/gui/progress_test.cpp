#include "gui/progress.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "assets/assets.h"
#include "gfx/font.h"
#include "gfx/image.h"
#include "gfx/pointer.h"
#include "gfx/surface.h"
#include "support/grey_background.h"
#include "support/machine_fixture.h"

namespace {

constexpr uint8_t kUntouched = 250;  // an index nothing writes in these tests
constexpr int kFillShade = kTintRed - 24;
constexpr int kTextShade = kTintWhite - 24;
constexpr uint32_t kMegabyte = 1024 * 1024;

using Pixels = std::set<std::pair<uint32_t, uint32_t>>;
using Picture = std::vector<uint8_t>;

int ShadeAt(const uint8_t* surface, uint32_t x, uint32_t y) {
    return surface[y * kScreenWidth + x] - 33 - 9 * GreyAt(x, y);
}

// Pixels of one shade within a rectangle.
Pixels PixelsOfShade(const uint8_t* surface, int shade, uint32_t left, uint32_t top, uint32_t width,
                     uint32_t height) {
    Pixels pixels;
    for (uint32_t y = top; y < top + height; ++y)
        for (uint32_t x = left; x < left + width; ++x)
            if (ShadeAt(surface, x, y) == shade) pixels.insert({x, y});
    return pixels;
}

// The bar's box: centre, size, and where it lies.
struct Bar {
    uint32_t x, y, width, height;
    uint32_t Left() const { return x - width / 2; }
    uint32_t Top() const { return y - height / 2; }
};

constexpr Bar kInstallBar = {160, 100, 260, 16};  // x 30..289, y 92..107

class ProgressTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        MouseResetForTest();  // no mouse: the pointer's hide and show do nothing
        BuildFont();
        backBuffer.assign(kSurfaceBytes, kUntouched);
        BackBuffer = backBuffer.data();
        std::memset(Screen(), kUntouched, kSurfaceBytes);
        DrawTarget = Screen();
    }
    void TearDown() override {
        BackBuffer = nullptr;
        DrawTarget = Screen();
        MachineTest::TearDown();
    }

    // The bar's picture in the BackBuffer matches the background outside the box, and the
    // screen shows the box's rows of it and nothing else.
    void ExpectOnlyTheBarsRowsPresented(const Bar& bar) {
        for (uint32_t y = 0; y < kScreenHeight; ++y) {
            bool boxRow = y >= bar.Top() && y < bar.Top() + bar.height;
            for (uint32_t x = 0; x < kScreenWidth; ++x) {
                bool inBox = boxRow && x >= bar.Left() && x < bar.Left() + bar.width;
                uint32_t i = y * kScreenWidth + x;
                if (!inBox) {
                    ASSERT_EQ(BackBuffer[i], GreyAt(x, y)) << x << "," << y;
                }
                ASSERT_EQ(Screen()[i], boxRow ? BackBuffer[i] : kUntouched) << x << "," << y;
            }
        }
        EXPECT_EQ(DrawTarget, Screen());
    }

    // The fill's width, read on its top row (above the text), and checked to be one solid
    // run from the box's inner left edge over the full inner height.
    uint32_t FillWidth(const Bar& bar) {
        uint32_t left = bar.Left() + 2;
        uint32_t top = bar.Top() + 2;
        Pixels row = PixelsOfShade(BackBuffer, kFillShade, bar.Left(), top, bar.width, 1);
        uint32_t width = static_cast<uint32_t>(row.size());
        EXPECT_EQ(row, PixelsOfShade(BackBuffer, kFillShade, left, top, width, 1));
        Pixels column = PixelsOfShade(BackBuffer, kFillShade, left, bar.Top(), 1, bar.height);
        EXPECT_EQ(column.size(), width > 0 ? bar.height - 4 : 0);
        return width;
    }

    GreyBackground greyBackground_;
    std::vector<uint8_t> backBuffer;
};

// What a text centred on the bar looks like, drawn alone.
Pixels TextPixels(const Bar& bar, const char* text) {
    Picture scratch(kSurfaceBytes, kUntouched);
    uint8_t* previous = DrawTarget;
    DrawTarget = scratch.data();
    DrawTextCentredTinted(bar.x, bar.y, text, kTintWhite);
    DrawTarget = previous;
    return PixelsOfShade(scratch.data(), kTextShade, 0, 0, kScreenWidth, kScreenHeight);
}

struct ProgressCase {
    const char* name;
    uint32_t total;
    uint32_t done;
    uint32_t fill;     // of at most 256 pixels
    const char* text;  // the percentage
};

class ProgressCaseTest : public ProgressTest, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(ProgressCaseTest, FillsInProportionWithThePercentageInTheMiddle) {
    const ProgressCase& c = GetParam();
    DrawProgress(kInstallBar.x, kInstallBar.y, kInstallBar.width, kInstallBar.height, c.total,
                 c.done);
    EXPECT_EQ(FillWidth(kInstallBar), c.fill);
    EXPECT_EQ(PixelsOfShade(BackBuffer, kTextShade, 0, 0, kScreenWidth, kScreenHeight),
              TextPixels(kInstallBar, c.text));
    ExpectOnlyTheBarsRowsPresented(kInstallBar);
}

constexpr uint32_t k600MB = 600 * kMegabyte;

INSTANTIATE_TEST_SUITE_P(
    Counts, ProgressCaseTest,
    ::testing::Values(ProgressCase{"nothing_copied", 1000, 0, 0, " 0%"},
                      ProgressCase{"one_byte_short", 1000, 999, 255, "99%"},
                      ProgressCase{"all_copied", 1000, 1000, 256, "100%"},
                      // Nothing to copy is as good as everything copied.
                      ProgressCase{"empty_install", 0, 0, 256, "100%"},
                      ProgressCase{"empty_install_bytes_written", 0, 4096, 256, "100%"},
                      // More than measured (a file grew): no further than full.
                      ProgressCase{"past_the_total", 1000, 1500, 256, "100%"},
                      ProgressCase{"far_past_the_total", 1, 0xFFFFFFFFu, 256, "100%"},
                      // Products that overflow 32 bits.
                      ProgressCase{"mb600_one_percent", k600MB, 6 * kMegabyte, 2, " 1%"},
                      ProgressCase{"mb600_quarter", k600MB, 150 * kMegabyte, 64, "25%"},
                      ProgressCase{"mb600_half", k600MB, 300 * kMegabyte, 128, "50%"},
                      ProgressCase{"mb600_one_byte_short", k600MB, k600MB - 1, 255, "99%"},
                      ProgressCase{"mb600_all", k600MB, k600MB, 256, "100%"},
                      ProgressCase{"largest_counts", 0xFFFFFFFFu, 0xFFFFFFFEu, 255, "99%"}),
    [](const ::testing::TestParamInfo<ProgressCase>& test) { return test.param.name; });

TEST_F(ProgressTest, AnyBarPresentsItsOwnRowsOnly) {
    // Odd height: the box's last row is presented too.
    const Bar bar = {100, 20, 60, 21};  // x 70..129, y 10..30
    DrawProgress(bar.x, bar.y, bar.width, bar.height, 10, 5);
    EXPECT_EQ(FillWidth(bar), 28u);
    ExpectOnlyTheBarsRowsPresented(bar);
}

TEST_F(ProgressTest, EachCallRedrawsFromTheBackground) {
    DrawProgress(kInstallBar.x, kInstallBar.y, kInstallBar.width, kInstallBar.height, 100, 90);
    DrawProgress(kInstallBar.x, kInstallBar.y, kInstallBar.width, kInstallBar.height, 100, 10);
    EXPECT_EQ(FillWidth(kInstallBar), 25u);
    EXPECT_EQ(PixelsOfShade(BackBuffer, kTextShade, 0, 0, kScreenWidth, kScreenHeight),
              TextPixels(kInstallBar, "10%"));
    ExpectOnlyTheBarsRowsPresented(kInstallBar);
}

// The install skips a redraw whose look has not changed: that is only sound if the look decides
// the picture. Every step of a copy whose total is not a multiple of anything convenient.
TEST_F(ProgressTest, TheLookDecidesThePicture) {
    constexpr uint32_t kTotal = 7919;  // a prime: fill and percentage change on different steps
    Picture previous;
    ProgressLook previousLook{};
    for (uint32_t done = 0; done <= kTotal; done += 7) {
        DrawProgress(kInstallBar.x, kInstallBar.y, kInstallBar.width, kInstallBar.height, kTotal,
                     done);
        Picture picture(Screen(), Screen() + kSurfaceBytes);
        ProgressLook look = ProgressLookOf(kInstallBar.width, kTotal, done);
        if (done > 0) {
            ASSERT_EQ(look == previousLook, picture == previous) << done;
        }
        previous = std::move(picture);
        previousLook = look;
    }
}

}  // namespace
