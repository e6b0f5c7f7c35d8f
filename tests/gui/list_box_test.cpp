#include "gui/list_box.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "assets/assets.h"
#include "gfx/font.h"
#include "gfx/image.h"
#include "gfx/pointer.h"
#include "gfx/surface.h"
#include "gui/widget.h"
#include "platform/pc/mouse_driver.h"
#include "platform/pc/pit.h"
#include "support/grey_background.h"
#include "support/machine_fixture.h"
#include "support/program_services.h"
#include "sys/pool.h"
#include "sys/timer.h"

namespace {

// The drive screen's list: five rows.
constexpr int32_t kLeft = 60;
constexpr int32_t kTop = 70;
constexpr int32_t kWidth = 200;
constexpr int32_t kHeight = 50;

// Centres of the scroll column's parts.
constexpr int32_t kScrollX = kLeft + kWidth - 5;
constexpr int32_t kUpArrowY = kTop + 5;
constexpr int32_t kDownArrowY = kTop + kHeight - 5;

constexpr uint8_t kUntouched = 250;  // no tinted pixel over the test background is this
constexpr int kShadeRed = 4;
constexpr int kShadeWhite = 5;
constexpr int kShadeOutline = 7;
constexpr char kItemGlyph = 'M';

uint32_t OffsetAt(int32_t x, int32_t y) {
    return static_cast<uint32_t>(y) * kScreenWidth + static_cast<uint32_t>(x);
}

// The shade of the tinted pixel at (x, y), or -1 when nothing tinted was drawn there.
int ShadeAt(int32_t x, int32_t y) {
    uint32_t offset = OffsetAt(x, y);
    int shade = Screen()[offset] - 33 - 9 * BackgroundImage.pixels[offset];
    return shade >= 0 && shade <= 8 ? shade : -1;
}

std::set<int> ShadesIn(int32_t x, int32_t y, int32_t width, int32_t height) {
    std::set<int> shades;
    for (int32_t row = y; row < y + height; ++row)
        for (int32_t column = x; column < x + width; ++column) shades.insert(ShadeAt(column, row));
    return shades;
}

// True when nothing was drawn outside the rectangle.
bool UntouchedOutside(int32_t x, int32_t y, int32_t width, int32_t height) {
    for (int32_t row = 0; row < static_cast<int32_t>(kScreenHeight); ++row)
        for (int32_t column = 0; column < static_cast<int32_t>(kScreenWidth); ++column) {
            bool inside = column >= x && column < x + width && row >= y && row < y + height;
            if (!inside && Screen()[OffsetAt(column, row)] != kUntouched) return false;
        }
    return true;
}

std::vector<uint8_t> ScreenCopy() {
    return std::vector<uint8_t>(Screen(), Screen() + kSurfaceBytes);
}

// Item i of a test list is i + 1 copies of one glyph, so a row's ink tells which item it shows.
std::string Items(int32_t count) {
    std::string items;
    for (int32_t i = 0; i < count; ++i)
        items += std::string(static_cast<size_t>(i + 1), kItemGlyph) + "\n";
    return items;
}

int InkPerGlyph() {
    int ink = 0;
    for (uint8_t bits : GlyphBitmaps[static_cast<uint8_t>(kItemGlyph)]) ink += std::popcount(bits);
    return ink;
}

// What a row shows: the number of glyphs of its text and their tint (0 for an empty row).
struct RowText {
    int glyphs;
    int tint;
    bool operator==(const RowText&) const = default;
};

std::ostream& operator<<(std::ostream& out, const RowText& row) {
    return out << "{" << row.glyphs << " glyphs, tint " << row.tint << "}";
}

// A row in two tints, or with ink that is not a whole number of glyphs, shows as -1.
RowText ShownInRow(int32_t r) {
    int red = 0, white = 0;
    for (int32_t y = kTop + 3 + 9 * r; y < kTop + 11 + 9 * r; ++y)
        for (int32_t x = kLeft + 3; x < kLeft + kWidth - 13; ++x) {
            red += ShadeAt(x, y) == kShadeRed;
            white += ShadeAt(x, y) == kShadeWhite;
        }
    if (red != 0 && white != 0) return {-1, -1};
    const int ink = red + white;
    const int glyphs = ink % InkPerGlyph() == 0 ? ink / InkPerGlyph() : -1;
    if (red != 0) return {glyphs, 28};
    if (white != 0) return {glyphs, 29};
    return {0, 0};
}

std::vector<RowText> ShownRows() {
    std::vector<RowText> rows;
    for (int32_t r = 0; r < 5; ++r) rows.push_back(ShownInRow(r));
    return rows;
}

bool ShowsSprite(int sprite, int32_t x, int32_t y) {
    const Sprite& s = SpriteTable[sprite];
    for (uint32_t row = 0; row < s.height; ++row)
        for (uint32_t column = 0; column < s.width; ++column) {
            uint8_t tint = s.pixels[row * kScreenWidth + column];
            if (tint == 0) continue;
            if (ShadeAt(x + static_cast<int32_t>(column), y + static_cast<int32_t>(row)) !=
                tint - 24)
                return false;
        }
    return true;
}

bool ShowsUpArrow(int sprite) {
    return ShowsSprite(sprite, kLeft + kWidth - 10, kTop + 1);
}

bool ShowsDownArrow(int sprite) {
    return ShowsSprite(sprite, kLeft + kWidth - 10, kTop + kHeight - 10);
}

// The thumb's rows inside the track, found by its left outline in the track's third column.
struct Span {
    int32_t top;
    int32_t height;
    bool operator==(const Span&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Span& span) {
    return out << "{top " << span.top << ", height " << span.height << "}";
}

Span ThumbSpan() {
    const int32_t x = kLeft + kWidth - 9;
    Span span{-1, 0};
    for (int32_t y = kTop + 11; y <= kTop + kHeight - 12; ++y) {
        if (ShadeAt(x, y) != kShadeOutline) continue;
        if (span.top < 0) span.top = y;
        if (y != span.top + span.height) return {-2, -2};  // not one run
        ++span.height;
    }
    return span;
}

// ---- The machine's clock and mouse, scripted per tick ----

// Each service point of a busy loop is one tick; a test's script runs on every tick and what it
// does with the mouse is delivered at once.
uint32_t ticks = 0;
std::function<void(uint32_t tick)> script;
constexpr uint32_t kGiveUp = 5000;  // a loop that never returns must not hang the run

void OnTick() {
    TickCount.fetch_add(1);
    ++ticks;
    if (script) script(ticks);
    if (ticks == kGiveUp) MouseHostButton(0, false);
    MouseService();
}

void PressAt(int32_t x, int32_t y) {
    MouseHostMoveTo(x, y);
    MouseHostButton(0, true);
    MouseService();
}

void ReleaseOnTick(uint32_t release) {
    script = [release](uint32_t tick) {
        if (tick == release) MouseHostButton(0, false);
    };
}

std::pair<int32_t, int32_t> PointerPosition() {
    int32_t x = -1, y = -1;
    GetPointerPosition(&x, &y);
    return {x, y};
}

// The pointer callbacks' notes, with those of a ListBox callback in the same list.
std::vector<std::string>& events = PointerCalls;

// What a click's callback saw when it ran.
struct CallbackSight {
    int32_t selected;
    RowText selectedRow;
};
std::vector<CallbackSight> callbackSights;
void RecordCallback(ListBox* box) {
    events.push_back("callback");
    callbackSights.push_back({box->selected, ShownInRow(box->selected - box->first)});
}

class ListBoxTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        TimerResetForTesting();
        ticks = 0;
        script = nullptr;
        events.clear();
        callbackSights.clear();
        ASSERT_TRUE(PoolInit(262144));

        ASSERT_NO_FATAL_FAILURE(StartPointer());
        SetPointerPosition(10, 10);

        BuildFont();
        savedTarget = DrawTarget;
        DrawTarget = Screen();
        std::memset(Screen(), kUntouched, kSurfaceBytes);
        ClearWidgets();

        ASSERT_NO_FATAL_FAILURE(StartInstallerClock(OnTick));
    }

    void TearDown() override {
        StopInstallerClock();
        script = nullptr;
        ClearWidgets();
        MouseResetForTest();
        PoolRelease();
        DrawTarget = savedTarget;
        MachineTest::TearDown();
    }

    void Create(int32_t count, int32_t selected, int32_t height = kHeight) {
        items = Items(count);
        box = ListBox{};
        box.left = kLeft;
        box.top = kTop;
        box.width = kWidth;
        box.height = height;
        box.count = count;
        box.selected = selected;
        box.items = items.c_str();
        CreateListBox(&box);
        ticks = 0;
    }

    uintptr_t Arg() { return reinterpret_cast<uintptr_t>(&box); }

    ListBox box{};
    std::string items;
    GreyBackground greyBackground_;
    uint8_t* savedTarget = nullptr;
};

// ---- Creation ----

struct CreateCase {
    int32_t height;
    int32_t selected;
    uint32_t rows;
    int32_t roundedHeight;
    int32_t first;
};

TEST_F(ListBoxTest, CreationRoundsTheHeightAndScrollsTheSelectionIntoView) {
    const CreateCase cases[] = {
        // height  selected  rows  rounded  first
        {50, 0, 5, 50, 0},   //
        {50, 4, 5, 50, 0},   // the bottom row of the first page
        {50, 5, 5, 50, 1},   // below it: shown in the bottom row
        {50, 7, 5, 50, 3},   //
        {50, 9, 5, 50, 5},   //
        {50, -1, 5, 50, 0},  // no selection: the top
        {49, 4, 4, 41, 1},   //
        {23, 1, 2, 23, 0},   //
        {22, 2, 1, 14, 2},   //
        {14, 0, 1, 14, 0},   // the smallest box
    };
    for (const CreateCase& c : cases) {
        std::memset(Screen(), kUntouched, kSurfaceBytes);
        ClearWidgets();
        Create(10, c.selected, c.height);
        // Low boxes have no room for a track: nothing may spill out of them.
        EXPECT_TRUE(UntouchedOutside(kLeft, kTop, kWidth, c.roundedHeight)) << c.height;
        EXPECT_EQ(box.rows, c.rows) << c.height << "/" << c.selected;
        EXPECT_EQ(box.height, c.roundedHeight) << c.height << "/" << c.selected;
        EXPECT_EQ(box.first, c.first) << c.height << "/" << c.selected;
        // Showing the screen again creates the box again on the same record.
        ClearWidgets();
        CreateListBox(&box);
        EXPECT_EQ(box.height, c.roundedHeight) << c.height << "/" << c.selected;
        EXPECT_EQ(box.first, c.first) << c.height << "/" << c.selected;
    }
}

TEST_F(ListBoxTest, HotspotsAreAddedAfterTheScreensWidgetsAndCarryTheBox) {
    Widget button{};
    AddWidget(&button);
    Create(10, 0);

    struct Expected {
        Widget* spot;
        int32_t cx, cy, width, height;
        WidgetCallback callback;
    } expected[] = {
        // newest first, as the event loop walks them
        {box.trackSpot, 255, 95, 10, 30, ListTrackDrag},
        {box.downSpot, 255, 115, 10, 10, ListScrollDown},
        {box.upSpot, 255, 75, 10, 10, ListScrollUp},
        {box.areaSpot, 155, 95, 190, 50, ListClick},
    };
    Widget* walk = WidgetList;
    for (const Expected& e : expected) {
        ASSERT_NE(e.spot, nullptr);
        ASSERT_EQ(walk, e.spot);
        EXPECT_EQ(e.spot->cx, e.cx);
        EXPECT_EQ(e.spot->cy, e.cy);
        EXPECT_EQ(e.spot->width, e.width);
        EXPECT_EQ(e.spot->height, e.height);
        EXPECT_EQ(e.spot->callback, e.callback);
        EXPECT_EQ(e.spot->callbackArg, Arg());
        EXPECT_EQ(e.spot->kind, kWidgetHotspot);
        EXPECT_EQ(e.spot->label, nullptr);
        EXPECT_EQ(e.spot->tint, 29u);
        EXPECT_EQ(e.spot->hoverTint, 28u);
        EXPECT_EQ(e.spot->hovered, 0);
        walk = walk->next;
    }
    EXPECT_EQ(walk, &button);
}

TEST_F(ListBoxTest, ThreeItemsInFiveRowsLeaveTwoEmptyRowsAndNothingToScroll) {
    Create(3, 0);
    EXPECT_EQ(ShownRows(), (std::vector<RowText>{{1, 28}, {2, 29}, {3, 29}, {0, 0}, {0, 0}}));
    for (int32_t r : {3, 4}) {
        // An empty raised box: its bevel shades and nothing else.
        EXPECT_EQ(ShadesIn(kLeft + 3, kTop + 3 + 9 * r, kWidth - 16, 8),
                  (std::set<int>{0, 1, 2, 3}))
            << r;
    }
    EXPECT_EQ(ThumbSpan(), (Span{82, 26}));
    EXPECT_TRUE(ShowsUpArrow(kSpriteScrollUp));
    EXPECT_TRUE(ShowsDownArrow(kSpriteScrollDown));
    EXPECT_EQ(ShadeAt(kLeft + kWidth - 1, kTop + 5), kShadeOutline);  // the outline

    const std::vector<uint8_t> before = ScreenCopy();
    ReleaseOnTick(1);
    PressAt(kScrollX, kUpArrowY);
    ListScrollUp(Arg());
    PressAt(kScrollX, kDownArrowY);
    ListScrollDown(Arg());
    EXPECT_EQ(ticks, 0u);  // neither waited
    PressAt(kScrollX, kTop + kHeight - 11);
    ListTrackDrag(Arg());
    EXPECT_EQ(box.first, 0);
    EXPECT_TRUE(ScreenCopy() == before);
}

TEST_F(ListBoxTest, WithoutPoolMemoryTheBoxIsDrawnButAddsNoHotspots) {
    PoolRelease();
    Create(10, 0);
    EXPECT_EQ(WidgetList, nullptr);
    EXPECT_EQ(box.areaSpot, nullptr);
    EXPECT_EQ(box.trackSpot, nullptr);
    EXPECT_EQ(ShownInRow(0), (RowText{1, 28}));
    EXPECT_EQ(ThumbSpan(), (Span{82, 13}));
}

TEST_F(ListBoxTest, APoolWithRoomForTwoHotspotsGivesNoneAndKeepsNothing) {
    const uint32_t spot = (sizeof(Widget) + 15) & ~15u;
    // 262,128 bytes of data in one block: the filler leaves a block that two hotspots fill.
    ASSERT_NE(PoolAlloc(262128 - 32 - 2 * spot), nullptr);
    const std::vector<PoolBlockInfo> before = PoolBlocksForTesting();
    Create(10, 0);
    EXPECT_EQ(WidgetList, nullptr);
    EXPECT_EQ(box.areaSpot, nullptr);
    EXPECT_EQ(box.upSpot, nullptr);
    EXPECT_EQ(PoolBlocksForTesting(), before);
    EXPECT_TRUE(PoolCheckInvariants());
}

// ---- Rows and thumb ----

struct RowsCase {
    int32_t count;
    int32_t selected;
    int32_t first;  // set after creation; -1 keeps the computed one
    std::vector<RowText> rows;
};

TEST_F(ListBoxTest, RowsShowTheItemsFromFirstWithTheSelectedOneInRed) {
    const RowsCase cases[] = {
        {10, 2, -1, {{1, 29}, {2, 29}, {3, 28}, {4, 29}, {5, 29}}},
        {10, 7, -1, {{4, 29}, {5, 29}, {6, 29}, {7, 29}, {8, 28}}},  // first 3
        {10, 9, 8, {{9, 29}, {10, 28}, {0, 0}, {0, 0}, {0, 0}}},     // past the end
        {1, 0, -1, {{1, 28}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {0, 0, -1, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},  // no fixed drive at all
    };
    for (const RowsCase& c : cases) {
        Create(c.count, c.selected);
        if (c.first >= 0) {
            box.first = c.first;
            DrawListRows(&box);
        }
        EXPECT_EQ(ShownRows(), c.rows) << c.count << "/" << c.selected << "/" << c.first;
    }
}

struct ThumbCase {
    int32_t count;
    int32_t first;
    Span thumb;
};

TEST_F(ListBoxTest, ThumbLengthAndPlaceFollowCountAndFirst) {
    // The track is 26 pixels: thumb = 5 x 26 / count, at least 6, at most 26, truncated; its
    // top moves (26 - thumb) / (count - 5) per item, truncated toward zero.
    const ThumbCase cases[] = {
        {0, 0, {82, 26}},  {1, 0, {82, 26}},   {3, 0, {82, 26}},   {5, 0, {82, 26}},
        {6, 1, {86, 21}},  {7, 2, {89, 18}},   {10, 0, {82, 13}},  {10, 1, {84, 13}},
        {10, 2, {87, 13}}, {10, 3, {89, 13}},  {10, 4, {92, 13}},  {10, 5, {95, 13}},
        {26, 0, {82, 6}},  {26, 20, {101, 6}}, {26, 21, {102, 6}},
    };
    for (const ThumbCase& c : cases) {
        std::memset(Screen(), kUntouched, kSurfaceBytes);
        box = ListBox{};
        box.left = kLeft;
        box.top = kTop;
        box.width = kWidth;
        box.height = kHeight;
        box.rows = 5;
        box.count = c.count;
        box.first = c.first;
        DrawListThumb(&box);
        EXPECT_EQ(ThumbSpan(), c.thumb) << c.count << "/" << c.first;
    }
}

// ---- Clicking an item ----

struct ClickCase {
    int32_t count;
    int32_t selected;  // before the click; sets first
    int32_t y;
    int32_t expected;  // -1: the click does nothing
};

TEST_F(ListBoxTest, AClickSelectsTheRowUnderThePointer) {
    const ClickCase cases[] = {
        {10, 4, kTop, 0},        // the two pixel rows above row 0 belong to it
        {10, 4, kTop + 1, 0},    //
        {10, 4, kTop + 2, 0},    //
        {10, 4, kTop + 10, 0},   //
        {10, 4, kTop + 11, 1},   //
        {10, 4, kTop + 46, 4},   // the selected item again
        {10, 4, kTop + 47, -1},  // the bottom three pixel rows: no row
        {10, 4, kTop + 49, -1},  //
        {10, 7, kTop + 20, 5},   // first 3
        {3, 1, kTop + 20, 2},    //
        {3, 1, kTop + 29, -1},   // below the last item
    };
    for (const ClickCase& c : cases) {
        Create(c.count, c.selected);
        box.callback = RecordCallback;
        callbackSights.clear();
        const std::vector<uint8_t> before = ScreenCopy();
        ReleaseOnTick(2);
        PressAt(kLeft + 50, c.y);
        ListClick(Arg());
        const bool hit = c.expected >= 0;
        EXPECT_EQ(box.selected, hit ? c.expected : c.selected) << c.count << "/" << c.y;
        EXPECT_EQ(callbackSights.size(), hit ? 1u : 0u) << c.count << "/" << c.y;
        EXPECT_EQ(ticks, hit ? 2u : 0u) << c.count << "/" << c.y;  // waits only after a hit
        if (hit) {
            EXPECT_EQ(ShownInRow(c.expected - box.first).tint, 28) << c.count << "/" << c.y;
        } else {
            EXPECT_TRUE(ScreenCopy() == before) << c.count << "/" << c.y;
        }
        MouseHostButton(0, false);
        MouseService();
    }
}

TEST_F(ListBoxTest, TheCallbackRunsBeforeTheRedrawWhichHappensEvenForTheSameItem) {
    Create(10, 0);
    box.callback = RecordCallback;
    ReleaseOnTick(1);
    PressAt(kLeft + 50, kTop + 22);  // row 2
    ListClick(Arg());
    ASSERT_EQ(callbackSights.size(), 1u);
    EXPECT_EQ(callbackSights[0].selected, 2);
    EXPECT_EQ(callbackSights[0].selectedRow, (RowText{3, 29}));  // not yet redrawn
    EXPECT_EQ(ShownRows(), (std::vector<RowText>{{1, 29}, {2, 29}, {3, 28}, {4, 29}, {5, 29}}));

    // A damaged row comes back when the already selected item is clicked again.
    const std::vector<uint8_t> drawn = ScreenCopy();
    Screen()[OffsetAt(kLeft + 20, kTop + 24)] = kUntouched;
    ticks = 0;
    ReleaseOnTick(1);
    PressAt(kLeft + 50, kTop + 22);
    ListClick(Arg());
    EXPECT_EQ(callbackSights.size(), 2u);
    EXPECT_TRUE(ScreenCopy() == drawn);
}

TEST_F(ListBoxTest, AClickFreezesThePointerUntilTheReleaseAndPutsItBack) {
    Create(10, 0);
    box.callback = RecordCallback;
    SetPointerCallbacks(NotePointerSave, NotePointerErase, NotePointerDraw, NotePointerMove);
    PressAt(100, 90);
    ShowPointer();
    events.clear();
    script = [](uint32_t tick) {
        if (tick == 1) MouseHostMoveTo(150, 20);
        if (tick == 3) MouseHostButton(0, false);
    };
    ListClick(Arg());
    EXPECT_EQ(box.selected, 2);
    EXPECT_EQ(events, (std::vector<std::string>{"callback", "erase", "save 100,90", "draw 100,90",
                                                "erase", "save 100,90", "draw 100,90"}));
    EXPECT_EQ(PointerPosition(), std::make_pair(100, 90));
}

// ---- The arrows ----

TEST_F(ListBoxTest, HoldingTheDownArrowRepeatsAfter81TicksThenEvery16) {
    Create(10, 0);
    std::vector<int32_t> firstAfter;  // firstAfter[n]: first once n ticks have passed
    bool pressedWhileHeld = false;
    script = [&](uint32_t tick) {
        firstAfter.push_back(box.first);
        if (tick == 20) MouseHostMoveTo(30, 30);
        if (tick == 199) pressedWhileHeld = ShowsDownArrow(kSpriteScrollDownPressed);
        if (tick == 200) MouseHostButton(0, false);
    };
    PressAt(kScrollX, kDownArrowY);
    ListScrollDown(Arg());

    EXPECT_EQ(ticks, 200u);  // back as soon as the button is up
    ASSERT_EQ(firstAfter.size(), 200u);
    const struct {
        size_t after;
        int32_t first;
    } timeline[] = {
        {0, 1},   {80, 1},  {81, 2},  {96, 2},  {97, 3},  {112, 3},
        {113, 4}, {128, 4}, {129, 5}, {145, 5}, {199, 5},  // the end of the list
    };
    for (const auto& point : timeline)
        EXPECT_EQ(firstAfter[point.after], point.first) << "after " << point.after << " ticks";
    EXPECT_TRUE(pressedWhileHeld);
    EXPECT_TRUE(ShowsDownArrow(kSpriteScrollDown));
    EXPECT_FALSE(ShowsDownArrow(kSpriteScrollDownPressed));
    EXPECT_EQ(ShownInRow(0), (RowText{6, 29}));
    EXPECT_EQ(ThumbSpan(), (Span{95, 13}));
    EXPECT_EQ(PointerPosition(), std::make_pair(kScrollX, kDownArrowY));
}

struct ArrowCase {
    bool up;
    int32_t selected;  // sets first
    uint32_t release;  // the tick on which the button goes up
    int32_t first;
};

TEST_F(ListBoxTest, AnArrowStepsAtOnceAndRepeatsWhileHeld) {
    const ArrowCase cases[] = {
        {false, 0, 1, 1},  {false, 0, 81, 1},   // the release on tick 81 beats the repeat due
        {false, 0, 82, 2}, {false, 0, 200, 5},  //
        {true, 9, 1, 4},   {true, 9, 82, 3},   {true, 9, 200, 0},  // from first 5
    };
    for (const ArrowCase& c : cases) {
        Create(10, c.selected);
        ReleaseOnTick(c.release);
        const int32_t y = c.up ? kUpArrowY : kDownArrowY;
        PressAt(kScrollX, y);
        if (c.up)
            ListScrollUp(Arg());
        else
            ListScrollDown(Arg());
        EXPECT_EQ(box.first, c.first) << c.up << "/" << c.release;
        EXPECT_EQ(ticks, c.release) << c.up << "/" << c.release;
        EXPECT_EQ(ShownInRow(0).glyphs, c.first + 1) << c.up << "/" << c.release;
        EXPECT_TRUE(c.up ? ShowsUpArrow(kSpriteScrollUp) : ShowsDownArrow(kSpriteScrollDown));
    }
}

TEST_F(ListBoxTest, TheUpArrowAtTheTopDoesNothingOnEveryPollWhileHeld) {
    Create(10, 0);
    const std::vector<uint8_t> before = ScreenCopy();
    PressAt(kScrollX, kUpArrowY);
    for (int poll = 1; poll <= 3; ++poll) {
        EXPECT_EQ(PollWidgets(), 1) << poll;            // the callback ran, and returned at once
        EXPECT_EQ(ticks, static_cast<uint32_t>(poll));  // only the poll's own tick
    }
    EXPECT_EQ(box.first, 0);
    EXPECT_TRUE(ScreenCopy() == before);
}

// ---- Dragging in the track ----

struct DragCase {
    int32_t count;
    int32_t selected;  // sets first
    int32_t y;
    int32_t first;
};

TEST_F(ListBoxTest, DraggingMapsThePointersHeightToFirst) {
    // The track starts at y 80; first = ((y - 80) - thumb / 2) x count / 26, in 0 .. count - 5.
    const DragCase cases[] = {
        {10, 7, 60, 0},   {10, 7, 80, 0},  {10, 7, 89, 0},  {10, 0, 90, 1},  {10, 0, 95, 3},
        {10, 0, 99, 4},   {10, 0, 100, 5}, {10, 0, 109, 5}, {10, 0, 150, 5}, {26, 0, 95, 12},
        {26, 0, 109, 21}, {26, 21, 80, 0}, {3, 0, 109, 0},  {0, 0, 109, 0},  // an empty list stays
                                                                             // at its top
    };
    for (const DragCase& c : cases) {
        Create(c.count, c.selected);
        ReleaseOnTick(1);
        PressAt(kScrollX, c.y);
        ListTrackDrag(Arg());
        EXPECT_EQ(box.first, c.first) << c.count << "/" << c.y;
        EXPECT_EQ(ticks, 1u) << c.count << "/" << c.y;
        if (c.count > 0) {
            EXPECT_EQ(ShownInRow(0).glyphs, c.first + 1) << c.count << "/" << c.y;
        }
    }
}

TEST_F(ListBoxTest, ADragFollowsThePointerUntilTheReleaseAndLeavesItThere) {
    Create(10, 0);
    std::vector<int32_t> firstAt;
    script = [&](uint32_t tick) {
        firstAt.push_back(box.first);
        if (tick == 1) MouseHostMoveTo(kScrollX, 150);  // below the box: the end
        if (tick == 2) MouseHostMoveTo(40, 60);         // above it: the top
        if (tick == 3) MouseHostMoveTo(40, 95);         // moved and released together
        if (tick == 3) MouseHostButton(0, false);
    };
    PressAt(kScrollX, 95);
    ListTrackDrag(Arg());
    EXPECT_EQ(firstAt, (std::vector<int32_t>{3, 5, 0}));
    EXPECT_EQ(box.first, 3);
    EXPECT_EQ(ticks, 3u);
    EXPECT_EQ(ThumbSpan(), (Span{89, 13}));
    EXPECT_EQ(PointerPosition(), std::make_pair(40, 95));
}

TEST_F(ListBoxTest, ADragWithTheButtonAlreadyUpReturnsAtOnce) {
    Create(10, 0);
    MouseHostMoveTo(kScrollX, 109);
    MouseService();
    ListTrackDrag(Arg());
    EXPECT_EQ(box.first, 0);
    EXPECT_EQ(ticks, 0u);
}

// ---- Drawing with the pointer on the screen ----

// Every scenario ends with the pointer visible; hidden again, the screen must be exactly what
// the same run draws without a pointer: nothing was drawn under a visible pointer image.
struct PointerScenario {
    const char* name;
    int32_t x, y;  // the press
    uint32_t release;
    void (*callback)(uintptr_t);
};

TEST_F(ListBoxTest, NoDrawingIsDoneUnderTheVisiblePointer) {
    const PointerScenario scenarios[] = {
        {"click", kLeft + 6, kTop + 13, 3, ListClick},
        {"down arrow", kScrollX - 4, kDownArrowY - 4, 100, ListScrollDown},
        {"track", kScrollX - 4, kTop + 29, 2, ListTrackDrag},
    };
    for (const PointerScenario& s : scenarios) {
        std::vector<uint8_t> pictures[2];
        for (int withPointer = 0; withPointer < 2; ++withPointer) {
            MouseResetForTest();
            ASSERT_EQ(MouseInit(), 0xFFFFu);
            SetPointerRange(319, 199);
            if (withPointer)
                SetPointerCallbacks(PointerSave, PointerErase, PointerDraw, PointerMove);
            std::memset(Screen(), kUntouched, kSurfaceBytes);
            ClearWidgets();
            Create(10, 0);
            PressAt(s.x, s.y);
            ShowPointer();
            ReleaseOnTick(s.release);
            s.callback(Arg());
            HidePointer();
            pictures[withPointer] = ScreenCopy();
        }
        EXPECT_TRUE(pictures[0] == pictures[1]) << s.name;
    }
}

}  // namespace
