#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "assets/assets.h"
#include "gfx/font.h"
#include "gfx/pointer.h"
#include "gfx/surface.h"
#include "gui/widget.h"
#include "platform/machine.h"
#include "platform/pc/mouse_driver.h"
#include "support/grey_background.h"
#include "support/machine_fixture.h"
#include "support/program_services.h"

namespace {

constexpr uint8_t kUntouched = 250;  // an index no primitive writes in these tests
constexpr char kBlock[] = "\xDB";    // a solid 8 x 8 glyph: its pixels show the label's place
constexpr int kNormalShade = kTintWhite - 24;
constexpr int kHoverShade = kTintRed - 24;

using Pixels = std::set<std::pair<uint32_t, uint32_t>>;
using Picture = std::vector<uint8_t>;

Pixels RectPixels(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    Pixels pixels;
    for (uint32_t r = 0; r < height; ++r)
        for (uint32_t c = 0; c < width; ++c) pixels.insert({x + c, y + r});
    return pixels;
}

int ShadeAt(const Picture& picture, uint32_t x, uint32_t y) {
    uint8_t pixel = picture[y * kScreenWidth + x];
    return pixel == kUntouched ? -1 : pixel - 33 - 9 * GreyAt(x, y);
}

Pixels PixelsOfShade(const Picture& picture, int shade) {
    Pixels pixels;
    for (uint32_t y = 0; y < kScreenHeight; ++y)
        for (uint32_t x = 0; x < kScreenWidth; ++x)
            if (ShadeAt(picture, x, y) == shade) pixels.insert({x, y});
    return pixels;
}

Pixels Differences(const Picture& before, const Picture& after) {
    Pixels pixels;
    for (uint32_t i = 0; i < kSurfaceBytes; ++i)
        if (before[i] != after[i]) pixels.insert({i % kScreenWidth, i / kScreenWidth});
    return pixels;
}

// Which box covers a rectangle, read from two bevel pixels.
std::string BoxLook(const Picture& picture, uint32_t left, uint32_t top, uint32_t width,
                    uint32_t height) {
    int topLeft = ShadeAt(picture, left + 1, top + 1);
    int bottomRight = ShadeAt(picture, left + width - 2, top + height - 2);
    if (topLeft == 3 && bottomRight == 0) return "raised";
    if (topLeft == 0 && bottomRight == 3) return "sunken";
    return "neither";
}

Picture ScreenNow() {
    return Picture(Screen(), Screen() + kSurfaceBytes);
}

// What happened, in order: the pointer callbacks, the service points, the widget callbacks.
std::vector<std::string> events;
void Note(const std::string& what) {
    events.push_back(what);
}
std::string At(const char* what, int32_t x, int32_t y) {
    return std::string(what) + " " + std::to_string(x) + "," + std::to_string(y);
}
void PointerSaveNoted(int32_t x, int32_t y) {
    Note(At("save", x, y));
}
void PointerEraseNoted() {
    Note("erase");
}
void PointerDrawNoted(int32_t x, int32_t y) {
    Note(At("draw", x, y));
}
void PointerMoveNoted(int32_t x, int32_t y) {
    Note(At("move", x, y));
}

// The host side of the machine: each service point counts, and a test may act at one (as a
// user would between two polls, or while a button is held).
int servicePoints = 0;
std::function<void(int)> atServicePoint;
void Pump(bool) {
    ++servicePoints;
    Note("service " + std::to_string(servicePoints));
    if (atServicePoint) atServicePoint(servicePoints);
}

std::vector<uintptr_t> clicks;  // callbackArg of every callback run
void Clicked(uintptr_t argument) {
    clicks.push_back(argument);
    Note("callback " + std::to_string(argument));
}

Widget Make(uint8_t kind, int32_t cx, int32_t cy, int32_t width, int32_t height,
            uintptr_t argument) {
    return Widget{nullptr,    nullptr,  cx,      cy, width, height,  kBlock,
                  kTintWhite, kTintRed, Clicked, 0,  kind,  argument};
}

// A live screen: the mouse found, the pointer (drawn by callbacks that only take notes) in its
// range, DrawTarget on the screen, the screen's widgets drawn straight onto it.
class EventLoopTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        MachineStart(MachineMode::kHeadless, MachineBackend{Pump, nullptr, nullptr});
        ASSERT_NO_FATAL_FAILURE(StartPointer());
        SetPointerCallbacks(PointerSaveNoted, PointerEraseNoted, PointerDrawNoted,
                            PointerMoveNoted);
        BuildFont();
        std::memset(Screen(), kUntouched, kSurfaceBytes);
        SelectScreen();
        ClearWidgets();
        events.clear();
        clicks.clear();
        servicePoints = 0;
        atServicePoint = nullptr;
    }
    void TearDown() override {
        ClearWidgets();
        atServicePoint = nullptr;
        MachineStart(MachineMode::kHeadless, MachineBackend{});
        MouseResetForTest();
        MachineTest::TearDown();
    }

    // Puts the pointer at (x, y) at once, as if the user had moved there before the poll.
    static void PointerTo(int x, int y) {
        MouseHostMoveTo(x, y);
        MouseService();
    }
    static void Left(bool down) { MouseHostButton(0, down); }
    // Lets go of the left button at the service point `when` (counted from the test's start).
    static void ReleaseAt(int when) {
        atServicePoint = [when](int now) {
            if (now == when) Left(false);
        };
    }

    GreyBackground greyBackground_;
};

// ---- Hit testing ----

struct HitCase {
    int32_t width, height;
    int x, y;
    bool inside;
};

TEST_F(EventLoopTest, LeftAndTopEdgesAreInsideRightAndBottomEdgesOutside) {
    const HitCase cases[] = {
        // 40 x 16 at (100, 50): x 80..119, y 42..57.
        {40, 16, 80, 50, true},
        {40, 16, 79, 50, false},
        {40, 16, 119, 50, true},
        {40, 16, 120, 50, false},
        {40, 16, 100, 42, true},
        {40, 16, 100, 41, false},
        {40, 16, 100, 57, true},
        {40, 16, 100, 58, false},
        // Odd sizes: the halves round toward zero, 41 x 15 covers x 80..119, y 43..56.
        {41, 15, 80, 50, true},
        {41, 15, 120, 50, false},
        {41, 15, 100, 43, true},
        {41, 15, 100, 42, false},
        {41, 15, 100, 56, true},
        {41, 15, 100, 57, false},
    };
    Left(true);
    for (const HitCase& c : cases) {
        ClearWidgets();
        Widget spot = Make(kWidgetHotspot, 100, 50, c.width, c.height, 1);
        AddWidget(&spot);
        clicks.clear();
        PointerTo(c.x, c.y);
        SCOPED_TRACE(At("pointer", c.x, c.y) + " size " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        EXPECT_EQ(PollWidgets(), c.inside ? 1 : 0);
        EXPECT_EQ(spot.hovered, c.inside ? 1 : 0);
        EXPECT_EQ(clicks.size(), c.inside ? 1u : 0u);
    }
}

// ---- Order, levels and buttons ----

TEST_F(EventLoopTest, OnlyTheNewerOfTwoOverlappingWidgetsIsClickedAndTheOlderKeepsItsHover) {
    Widget older = Make(kWidgetHotspot, 100, 50, 40, 16, 1);  // x 80..119
    Widget newer = Make(kWidgetHotspot, 110, 50, 40, 16, 2);  // x 90..129
    AddWidget(&older);
    AddWidget(&newer);
    PointerTo(105, 50);
    EXPECT_EQ(PollWidgets(), 0);
    EXPECT_EQ(older.hovered, 1);
    EXPECT_EQ(newer.hovered, 1);

    PointerTo(125, 50);  // now over the newer one alone
    Left(true);
    EXPECT_EQ(PollWidgets(), 1);
    EXPECT_EQ(clicks, std::vector<uintptr_t>{2});
    EXPECT_EQ(older.hovered, 1) << "the walk ended at the newer widget";

    Left(false);
    EXPECT_EQ(PollWidgets(), 0);
    EXPECT_EQ(older.hovered, 0);

    PointerTo(105, 50);
    Left(true);
    EXPECT_EQ(PollWidgets(), 1);
    EXPECT_EQ(clicks, (std::vector<uintptr_t>{2, 2}));
}

TEST_F(EventLoopTest, AHeldHotspotRunsItsCallbackOnEveryPollAndDrawsNothing) {
    Widget spot = Make(kWidgetHotspot, 100, 50, 40, 16, 7);
    AddWidget(&spot);
    Picture before = ScreenNow();
    PointerTo(100, 50);
    Left(true);
    for (int poll = 0; poll < 3; ++poll) EXPECT_EQ(PollWidgets(), 1);
    EXPECT_EQ(clicks, (std::vector<uintptr_t>{7, 7, 7}));
    Left(false);
    EXPECT_EQ(PollWidgets(), 0);
    EXPECT_EQ(clicks.size(), 3u);
    EXPECT_EQ(ScreenNow(), before);
}

TEST_F(EventLoopTest, TheRightButtonDoesNothing) {
    Widget face = Make(kWidgetFace, 100, 50, 40, 16, 1);
    Widget spot = Make(kWidgetHotspot, 200, 50, 40, 16, 2);
    AddWidget(&face);
    AddWidget(&spot);
    MouseHostButton(1, true);
    for (int x : {100, 200}) {
        PointerTo(x, 50);
        EXPECT_EQ(PollWidgets(), 0);
    }
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(BoxLook(ScreenNow(), 80, 42, 40, 16), "raised");
}

TEST_F(EventLoopTest, APressThatStartsOutsideClicksTheButtonItIsDraggedOnto) {
    Widget face = Make(kWidgetFace, 100, 50, 40, 16, 1);
    AddWidget(&face);
    PointerTo(10, 10);
    Left(true);
    EXPECT_EQ(PollWidgets(), 0);
    PointerTo(100, 50);
    ReleaseAt(3);  // the first turn of the wait for the release
    EXPECT_EQ(PollWidgets(), 1);
    EXPECT_EQ(clicks, std::vector<uintptr_t>{1});
}

// ---- Hover and press pictures ----

TEST_F(EventLoopTest, HoverRecoloursTheLabelOfAFaceAndNothingElse) {
    Widget face = Make(kWidgetFace, 100, 50, 40, 16, 1);
    face.hovered = 1;  // from an earlier screen: adding it forgets that
    Widget spot = Make(kWidgetHotspot, 200, 50, 40, 16, 2);
    Widget panel = Make(kWidgetFace, 160, 150, 100, 40, 3);
    panel.callback = nullptr;
    AddWidget(&panel);
    AddWidget(&face);
    AddWidget(&spot);
    Picture composed = ScreenNow();

    PointerTo(100, 50);
    EXPECT_EQ(PollWidgets(), 0);
    Picture hovered = ScreenNow();
    EXPECT_EQ(Differences(composed, hovered), RectPixels(96, 47, 8, 8));
    EXPECT_EQ(PixelsOfShade(hovered, kHoverShade), RectPixels(96, 47, 8, 8));

    PointerTo(0, 0);
    EXPECT_EQ(PollWidgets(), 0);
    EXPECT_EQ(ScreenNow(), composed);
    EXPECT_EQ(face.hovered, 0);

    PointerTo(200, 50);
    EXPECT_EQ(PollWidgets(), 0);
    EXPECT_EQ(spot.hovered, 1);
    EXPECT_EQ(ScreenNow(), composed);

    // A panel has no callback: not hovered, not pressed, never redrawn.
    PointerTo(160, 150);
    Left(true);
    EXPECT_EQ(PollWidgets(), 0);
    EXPECT_EQ(panel.hovered, 0);
    EXPECT_EQ(ScreenNow(), composed);
    EXPECT_TRUE(clicks.empty());
}

TEST_F(EventLoopTest, AHeldFaceButtonIsSunkenWithItsPointerFrozenUntilTheRelease) {
    Widget face = Make(kWidgetFace, 100, 50, 40, 16, 1);
    AddWidget(&face);
    PointerTo(101, 51);
    ShowPointer();
    events.clear();
    Picture held;
    atServicePoint = [&held](int now) {
        if (now != 2) return;  // the first turn of the wait for the release
        held = ScreenNow();
        MouseHostMoveTo(10, 10);  // the user moves away while still holding the button
        Left(false);
    };
    Left(true);
    EXPECT_EQ(PollWidgets(), 1);

    ASSERT_FALSE(held.empty());
    EXPECT_EQ(BoxLook(held, 80, 42, 40, 16), "sunken");
    EXPECT_EQ(PixelsOfShade(held, kHoverShade), RectPixels(97, 48, 8, 8)) << "one right, down";
    Picture released = ScreenNow();
    EXPECT_EQ(BoxLook(released, 80, 42, 40, 16), "raised");
    EXPECT_EQ(PixelsOfShade(released, kHoverShade), RectPixels(96, 47, 8, 8));
    EXPECT_TRUE(PixelsOfShade(released, kNormalShade).empty());

    int32_t x = 0, y = 0;
    GetPointerPosition(&x, &y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(101, 51));
    EXPECT_EQ(face.hovered, 1);
    // Every drawing between a hide and a show; no pointer motion drawn while held; the frozen
    // image taken away and the pointer drawn again at the press point before the callback.
    const std::vector<std::string> expected = {
        "service 1",  "erase",       "save 101,51", "draw 101,51",  // hover
        "erase",      "save 101,51", "draw 101,51",                 // held
        "service 2",  "erase",       "save 101,51", "draw 101,51",  // released
        "callback 1",
    };
    EXPECT_EQ(events, expected);
}

// A callback may end the screen, rebuild the list and even free the Widget that ran it.
void ReplaceScreen(uintptr_t argument) {
    delete reinterpret_cast<Widget*>(argument);
    ClearWidgets();
    static Widget next = Make(kWidgetHotspot, 100, 50, 40, 16, 9);
    AddWidget(&next);
}

TEST_F(EventLoopTest, NothingOfTheWidgetOrTheListIsTouchedAfterTheCallback) {
    auto* face = new Widget(Make(kWidgetFace, 100, 50, 40, 16, 0));
    face->callback = ReplaceScreen;
    face->callbackArg = reinterpret_cast<uintptr_t>(face);
    Widget older = Make(kWidgetHotspot, 100, 50, 40, 16, 1);  // under it, never reached
    AddWidget(&older);
    AddWidget(face);
    PointerTo(100, 50);
    ReleaseAt(2);
    Left(true);
    EXPECT_EQ(PollWidgets(), 1);
    ASSERT_NE(WidgetList, nullptr);
    EXPECT_EQ(WidgetList->callbackArg, 9u);
    EXPECT_EQ(WidgetList->hovered, 0);
    EXPECT_EQ(WidgetList->next, nullptr);
    EXPECT_EQ(older.hovered, 0);
    EXPECT_TRUE(clicks.empty());
}

}  // namespace
