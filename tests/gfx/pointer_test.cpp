#include "gfx/pointer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/surface.h"
#include "platform/pc/mouse_driver.h"
#include "support/machine_fixture.h"
#include "support/program_services.h"

namespace {

std::vector<std::string>& drawn = PointerCalls;

class MouseTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        drawn.clear();
        ASSERT_NO_FATAL_FAILURE(StartPointer());
        SetPointerPosition(160, 100);
        SetPointerCallbacks(NotePointerSave, NotePointerErase, NotePointerDraw, NotePointerMove);
    }
    void TearDown() override {
        MouseResetForTest();
        MachineTest::TearDown();
    }
    // Motion as the driver reports it, delivered as at a service point.
    void Mickeys(int dx, int dy) {
        MouseHostMotion(dx, dy);
        MouseService();
    }
    std::pair<int32_t, int32_t> Position() {
        int32_t x = -1, y = -1;
        GetPointerPosition(&x, &y);
        return {x, y};
    }
};

TEST_F(MouseTest, NoDriverMeansNoMouseAndInertOperations) {
    MouseResetForTest();
    MouseDriverInstall(false);
    EXPECT_EQ(MouseInit(), 0u);
    int32_t x = 7, y = 7;
    GetPointerPosition(&x, &y);
    EXPECT_EQ(x, 7);  // left unwritten
    ShowPointer();
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(GetMouseButtons(), 0u);
}

TEST_F(MouseTest, TwoMickeysMakeAPixelAndOddOnesRoundDown) {
    struct Case {
        int dx, dy;
        std::pair<int32_t, int32_t> expected;
    } cases[] = {
        {2, 0, {161, 100}},  {-2, 0, {159, 100}}, {1, 0, {160, 100}},  // one mickey right: nothing
        {-1, 0, {159, 100}},                                           // one mickey left: a pixel
        {0, 1, {160, 100}},  {0, -1, {160, 99}},  {40, -20, {180, 90}},
    };
    for (const Case& c : cases) {
        SetPointerPosition(160, 100);
        Mickeys(c.dx, c.dy);
        EXPECT_EQ(Position(), c.expected) << c.dx << "," << c.dy;
    }
}

TEST_F(MouseTest, ThePointerStaysInsideItsRange) {
    Mickeys(-1000, -1000);
    EXPECT_EQ(Position(), std::make_pair(0, 0));
    Mickeys(2, 2);  // back from the edge at once
    EXPECT_EQ(Position(), std::make_pair(1, 1));
    Mickeys(5000, 5000);
    EXPECT_EQ(Position(), std::make_pair(318, 198));
    SetPointerPosition(400, 50);
    EXPECT_EQ(Position(), std::make_pair(318, 50));
    SetPointerPosition(static_cast<uint32_t>(-5), 50);  // negative as unsigned
    EXPECT_EQ(Position(), std::make_pair(318, 50));
    MouseHostMoveTo(123, 45);
    MouseService();
    EXPECT_EQ(Position(), std::make_pair(123, 45));
}

TEST_F(MouseTest, ShowAndHideAreIdempotentAndOrdered) {
    ShowPointer();
    ShowPointer();
    HidePointer();
    HidePointer();
    EXPECT_EQ(drawn, (std::vector<std::string>{"save 160,100", "draw 160,100", "erase"}));
}

TEST_F(MouseTest, AFrozenPointerMovesItsPositionButNotItsImage) {
    ShowPointer();
    drawn.clear();
    SetPointerVisibleFlag(0x100);  // only the low byte counts: 0
    Mickeys(10, 0);
    EXPECT_EQ(Position(), std::make_pair(165, 100));
    HidePointer();
    EXPECT_TRUE(drawn.empty());
    SetPointerVisibleFlag(1);
    Mickeys(10, 0);
    HidePointer();
    EXPECT_EQ(drawn, (std::vector<std::string>{"move 170,100", "erase"}));
}

TEST_F(MouseTest, ButtonsFollowLeftAndRightButNotMiddle) {
    MouseHostButton(0, true);
    MouseService();
    EXPECT_EQ(GetMouseButtons(), 1u);
    MouseHostButton(1, true);
    MouseService();
    EXPECT_EQ(GetMouseButtons(), 3u);
    MouseHostButton(2, true);  // middle: not in the handler's mask
    MouseService();
    EXPECT_EQ(GetMouseButtons(), 3u);
    MouseHostButton(0, false);
    MouseHostButton(1, false);
    MouseService();  // one button change a service point
    MouseService();
    EXPECT_EQ(GetMouseButtons(), 4u);  // the driver's state, with the middle button still held
}

// A quick click reaches the machine as a press and a release at once: the program must get to
// see the press at one service point before the release at the next.
TEST_F(MouseTest, AQuickClickIsSeenPressedBeforeReleased) {
    MouseHostMoveTo(40, 50);
    MouseHostButton(0, true);
    MouseHostButton(0, false);
    MouseService();
    EXPECT_EQ(Position(), std::make_pair(40, 50));
    EXPECT_EQ(GetMouseButtons(), 1u);
    MouseService();
    EXPECT_EQ(GetMouseButtons(), 0u);
}

TEST_F(MouseTest, SaveUnderClipsAtTheRightAndBottomEdges) {
    std::vector<uint8_t> surface(kSurfaceBytes);
    for (size_t i = 0; i < surface.size(); ++i) surface[i] = static_cast<uint8_t>(i * 31);
    std::vector<uint8_t> original = surface;
    uint8_t* previous = DrawTarget;
    DrawTarget = surface.data();
    SaveUnder(310, 190, 16, 16);
    for (uint32_t y = 180; y < 200; ++y)
        for (uint32_t x = 300; x < 320; ++x) surface[y * 320 + x] = 0xEE;
    RestoreUnder();
    for (uint32_t y = 180; y < 200; ++y) {
        for (uint32_t x = 300; x < 320; ++x) {
            bool saved = x >= 310 && y >= 190;
            EXPECT_EQ(surface[y * 320 + x], saved ? original[y * 320 + x] : 0xEE) << x << "," << y;
        }
    }
    RestoreUnder();  // the same rectangle again
    EXPECT_EQ(surface[199 * 320 + 319], original[199 * 320 + 319]);
    DrawTarget = previous;
}

TEST_F(MouseTest, ShutdownHidesAndUnhooks) {
    ShowPointer();
    drawn.clear();
    MouseShutdown();
    EXPECT_EQ(drawn, std::vector<std::string>{"erase"});
    Mickeys(10, 10);  // no handler any more
    EXPECT_EQ(Mouse.x, 160);
}

}  // namespace
