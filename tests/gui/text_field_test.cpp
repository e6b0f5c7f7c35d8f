#include "gui/text_field.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/assets.h"
#include "gfx/font.h"
#include "gfx/image.h"
#include "gfx/pointer.h"
#include "gfx/surface.h"
#include "platform/pc/keyboard_controller.h"
#include "support/grey_background.h"
#include "support/machine_fixture.h"
#include "sys/keyboard.h"
#include "sys/timer.h"

namespace {

constexpr uint8_t kUntouched = 250;  // an index nothing writes in these tests
constexpr int kTextShade = kTintWhite - 24;
constexpr uint8_t kPathMode = 1;
constexpr uint8_t kAnyText = 0;

// The directory screen's field: box x 20..299, y 92..107, text from (24, 97).
constexpr uint32_t kX = 160, kY = 100, kWidth = 280, kHeight = 16;
constexpr uint32_t kMinLen = 3, kMaxLen = 34;

using Pixels = std::set<std::pair<uint32_t, uint32_t>>;

int ShadeAt(const uint8_t* surface, uint32_t x, uint32_t y) {
    return surface[y * kScreenWidth + x] - 33 - 9 * GreyAt(x, y);
}

Pixels PixelsOfShade(const uint8_t* surface, int shade) {
    Pixels pixels;
    for (uint32_t y = 0; y < kScreenHeight; ++y)
        for (uint32_t x = 0; x < kScreenWidth; ++x)
            if (ShadeAt(surface, x, y) == shade) pixels.insert({x, y});
    return pixels;
}

Pixels RectPixels(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    Pixels pixels;
    for (uint32_t r = 0; r < height; ++r)
        for (uint32_t c = 0; c < width; ++c) pixels.insert({x + c, y + r});
    return pixels;
}

// Presses and releases the key that gives each character on a US keyboard (Shift where
// needed); '\b' is Backspace, '\r' Enter. The keyboard service queues the codes; a Shift
// press queues a 0 of its own, which the field takes as no key.
void Type(std::string_view keys) {
    constexpr uint8_t kLeftShift = 0x2A;
    for (char key : keys) {
        KeyStroke stroke{};
        ASSERT_TRUE(KeyboardKeyForCharacter(KeyboardLayoutFor(KeyboardLayout::kUs),
                                            static_cast<uint8_t>(key), &stroke))
            << int{key};
        bool shift = stroke.modifier == KeyModifier::kShift;
        if (shift) KbcQueueKey(kLeftShift, false, false);
        KbcQueueKey(stroke.scan, stroke.extended, false);
        KbcQueueKey(stroke.scan, stroke.extended, true);
        if (shift) KbcQueueKey(kLeftShift, false, true);
        KbcService();
    }
}

bool KeysWaiting() {
    const KeyboardState& keyboard = KeyboardStateForTest();
    return keyboard.queueHead != keyboard.queueTail;
}

class TextFieldTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        MouseResetForTest();
        KeyboardResetForTest();
        ASSERT_TRUE(KeyboardInstall());
        BuildFont();
        backBuffer.assign(kSurfaceBytes, kUntouched);
        BackBuffer = backBuffer.data();
        std::memset(Screen(), kUntouched, kSurfaceBytes);
        SelectBackBuffer();
    }
    void TearDown() override {
        KeyboardRemove();
        KeyboardResetForTest();
        TickCount = 0;
        BackBuffer = nullptr;
        DrawTarget = Screen();
        MachineTest::TearDown();
    }

    void Open(const char* start, uint32_t maxLen = kMaxLen) {
        std::memset(text, 0, sizeof text);
        std::strncpy(text, start, sizeof text - 1);
        OpenTextField(kX, kY, kWidth, kHeight, text, kTintWhite, kFieldRaised, kMinLen, maxLen);
    }

    // One poll of the directory screen; true when Enter submitted.
    bool Poll(uint8_t pathMode = kPathMode) {
        return PollTextField(kX, kY, kWidth, kHeight, text, kTintWhite, kFieldRaised, kMinLen,
                             kMaxLen, pathMode) == 1;
    }

    // Polls until every queued code has been taken; true when one of the polls submitted.
    bool PollAll(uint8_t pathMode = kPathMode) {
        bool submitted = false;
        for (int polls = 0; KeysWaiting() && polls < 1000; ++polls) submitted |= Poll(pathMode);
        EXPECT_FALSE(KeysWaiting());
        return submitted;
    }

    char text[kFieldTextBytes] = {};
    GreyBackground greyBackground_;
    std::vector<uint8_t> backBuffer;
};

// ---- What keys do ----

struct EditCase {
    const char* name;
    uint8_t pathMode;
    const char* start;
    const char* keys;
    const char* expected;
    bool submitted;
};

class EditRuleTest : public TextFieldTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditRuleTest, KeysChangeTheTextOnlyAsTheRulesAllow) {
    const EditCase& c = GetParam();
    Open(c.start);
    Type(c.keys);
    EXPECT_EQ(PollAll(c.pathMode), c.submitted);
    EXPECT_STREQ(text, c.expected);
    EXPECT_EQ(FieldState.curLen, std::strlen(c.expected));
}

constexpr char k34[] = "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDD";
static_assert(sizeof k34 - 1 == kMaxLen);

INSTANTIATE_TEST_SUITE_P(
    Keys, EditRuleTest,
    ::testing::Values(
        EditCase{"ninth_character_of_a_name", kPathMode, "C:\\MORVANTE", "X", "C:\\MORVANTE",
                 false},
        EditCase{"backslash_starts_a_new_name", kPathMode, "C:\\MORVANTE", "X\\X",
                 "C:\\MORVANTE\\X", false},
        EditCase{"backslash_after_backslash", kPathMode, "C:\\GAMES", "\\\\A", "C:\\GAMES\\A",
                 false},
        EditCase{"dot_space_hyphen_underscore", kPathMode, "C:\\A", ". -_", "C:\\A", false},
        EditCase{"tab_and_escape_ignored", kPathMode, "C:\\A", "\t\x1b", "C:\\A", false},
        EditCase{"lower_case_and_digits_kept", kPathMode, "C:\\", "games2", "C:\\games2", false},
        EditCase{"full_field_refuses", kPathMode, k34, "X", k34, false},
        EditCase{"full_field_backspace", kPathMode, k34, "\bX",
                 "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDX", false},
        EditCase{"backspace_stops_at_the_drive", kPathMode, "C:\\AB", "\b\b\b\b", "C:\\", false},
        EditCase{"enter_on_the_drive_refused", kPathMode, "C:\\", "\r", "C:\\", false},
        EditCase{"enter_after_one_letter", kPathMode, "C:\\", "A\r", "C:\\A", true},
        EditCase{"enter_after_a_trailing_backslash", kPathMode, "C:\\GAMES\\X", "\b\r",
                 "C:\\GAMES\\", true},
        EditCase{"any_text_takes_any_printable", kAnyText, "C:\\", ". -_", "C:\\. -_", false},
        EditCase{"any_text_submits_at_any_length", kAnyText, "C:", "\r", "C:", true}),
    [](const ::testing::TestParamInfo<EditCase>& test) { return test.param.name; });

TEST_F(TextFieldTest, KeysTypedAheadWaitAndAreTakenOnePerPoll) {
    Open("C:\\");
    Type("abc");
    for (const char* expected : {"C:\\a", "C:\\ab", "C:\\abc", "C:\\abc"}) {
        Poll();
        EXPECT_STREQ(text, expected);
    }
}

// ---- The caret ----

struct CaretStep {
    uint32_t ticks;       // TickCount before the poll
    const char* keys;     // typed before the poll
    const char* display;  // what the poll draws, null for nothing
    uint32_t ticksAfter;
};

TEST_F(TextFieldTest, TheCaretFlipsEvery21TicksAndAtOnceAfterAnAcceptedEdit) {
    Open("C:\\");
    EXPECT_EQ(FieldState.caretOn, 0);
    EXPECT_EQ(TickCount.load(), 0u);
    const CaretStep steps[] = {
        {20, "", nullptr, 20},  // not yet
        {21, "", "C:\\_", 0},   // shown
        {21, "", "C:\\ ", 0},   // hidden
        {5, "a", "C:\\a_", 0},  // an edit redraws at once, flipping the caret
        {5, ".", nullptr, 5},   // a refused key changes nothing
        {5, "\b", "C:\\ ", 0},  // Backspace is an edit too
        {5, "\b", nullptr, 5},  // but not at the drive
        {5, "\r", nullptr, 5},  // Enter is no edit
    };
    for (const CaretStep& step : steps) {
        SCOPED_TRACE(std::string("keys '") + step.keys + "' at " + std::to_string(step.ticks));
        TickCount = step.ticks;
        Type(step.keys);
        uint8_t submitted = 0;
        const char* display = EditTextField(text, kPathMode, &submitted);
        if (step.display == nullptr) {
            EXPECT_EQ(display, nullptr);
        } else {
            EXPECT_EQ(display, FieldState.FieldDisplay);
            EXPECT_STREQ(display, step.display);
        }
        EXPECT_EQ(TickCount.load(), step.ticksAfter);
    }
}

// ---- Pictures ----

TEST_F(TextFieldTest, TheFaceIsABoxWithTheTextFromItsLeftEdgePlusFour) {
    struct StyleCase {
        uint8_t style;
        int topLeftBevel;  // shade of the box's pixel (1, 1)
    } styles[] = {{kFieldRaised, 3}, {1, 0}, {2, 0}};
    for (const StyleCase& s : styles) {
        std::fill(backBuffer.begin(), backBuffer.end(), kUntouched);
        DrawFieldFace(kX, kY, kWidth, kHeight, "\xDB", kTintWhite, s.style);  // a solid cell
        EXPECT_EQ(ShadeAt(BackBuffer, 21, 93), s.topLeftBevel) << int{s.style};
        EXPECT_EQ(PixelsOfShade(BackBuffer, kTextShade), RectPixels(24, 97, 8, 8));
    }
}

TEST_F(TextFieldTest, OpeningDrawsTheTextWithoutACaretIntoTheDrawTarget) {
    Open("\xDB");
    EXPECT_EQ(PixelsOfShade(BackBuffer, kTextShade), RectPixels(24, 97, 8, 8));
    EXPECT_EQ(BackBuffer[0], kUntouched) << "the screen composes the rest";
    EXPECT_EQ(Screen()[kY * kScreenWidth + kX], kUntouched);
    EXPECT_EQ(FieldState.curLen, 1u);
    EXPECT_EQ(FieldState.minLen, kMinLen);
    EXPECT_EQ(FieldState.maxLen, kMaxLen);
}

TEST_F(TextFieldTest, ARedrawPresentsTheFieldsRowsAndNothingElse) {
    Open("C:\\");
    std::fill(backBuffer.begin(), backBuffer.end(), kUntouched);
    SelectScreen();
    Poll();  // no key, no blink: nothing drawn
    EXPECT_EQ(backBuffer, std::vector<uint8_t>(kSurfaceBytes, kUntouched));
    Type("a");
    Poll();
    for (uint32_t y = 0; y < kScreenHeight; ++y) {
        bool fieldRow = y >= 92 && y < 108;
        for (uint32_t x = 0; x < kScreenWidth; ++x) {
            uint32_t i = y * kScreenWidth + x;
            if (!fieldRow || x < 20 || x >= 300) {
                ASSERT_EQ(BackBuffer[i], GreyAt(x, y)) << x << "," << y;
            }
            ASSERT_EQ(Screen()[i], fieldRow ? BackBuffer[i] : kUntouched) << x << "," << y;
        }
    }
    EXPECT_EQ(DrawTarget, Screen());
}

// ---- Bounds ----

TEST_F(TextFieldTest, TheTextNeverOutgrowsItsBufferWhateverMaxLenSays) {
    Open(std::string(250, 'A').c_str(), 1000);
    Type("bbbbbb");
    PollAll(kAnyText);
    EXPECT_EQ(std::string(text), std::string(250, 'A') + "bbbb");
    EXPECT_EQ(FieldState.curLen, kFieldMaxChars);
    EXPECT_EQ(std::strlen(FieldState.FieldDisplay), kFieldMaxChars + 1) << "text and caret";

    // A caller's text that already fills the buffer is shown cut, and can only shrink.
    Open(std::string(255, 'A').c_str(), 1000);
    Type("b");
    PollAll(kAnyText);
    TickCount = 21;
    Poll(kAnyText);
    EXPECT_EQ(FieldState.curLen, 255u);
    EXPECT_EQ(std::string(FieldState.FieldDisplay), std::string(254, 'A') + "_");
    Type("\b");
    Poll(kAnyText);
    EXPECT_EQ(std::strlen(text), 254u);
}

// ---- The path check ----

// What the field would come to hold when typed into key by key, from its first minLen characters:
// nothing it would refuse along the way, nothing longer than it keeps.
TEST(FieldTakesTypedTest, OnlyWhatTypingCouldGive) {
    struct Case {
        const char* text;
        uint32_t maxLen;
        uint8_t pathMode;
        uint8_t taken;
    } cases[] = {
        {"C:\\", 34, 1, 1},  // the prefix alone: Install takes it
        {"C:\\GAMES\\MV", 34, 1, 1},
        {"C:\\games\\Mv2\\", 34, 1, 1},
        {"C:\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCD", 34, 1, 1},
        {"C:\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDE", 34, 1, 0},  // 35 characters
        {"C:\\MORVANTE1", 34, 1, 0},                            // a ninth character
        {"C:\\MY GAMES", 34, 1, 0},
        {"C:\\A\\\\B", 34, 1, 0},
        {"C:\\A.B", 34, 1, 0},
        {"C:", 34, 1, 0},        // shorter than the prefix the field keeps
        {"C:\\A\tB", 34, 0, 0},  // not a printable key, even without the path check
        {"C:\\A B.C", 34, 0, 1},
        {"C:\\ABCDEF", 6, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FieldTakesTyped(c.text, 3, c.maxLen, c.pathMode), c.taken) << c.text;
}

TEST(IsValidPathTest, NamesOfAtMostEightLettersAndDigitsBetweenSingleBackslashes) {
    struct PathCase {
        const char* path;
        uint8_t valid;
    } cases[] = {
        {"", 0},
        {"C", 1},  // nothing after the drive to check
        {"C:", 1},
        {"C:\\", 1},
        {"C:\\MORVANTE", 1},
        {"C:\\MORVANTE1", 0},
        {"C:\\games\\Save2\\", 1},
        {"C:\\A\\\\B", 0},
        {"C:\\\\", 0},
        {"C:\\A.B", 0},
        {"C:\\A B", 0},
        {"C:\\A-B", 0},
        {"C:\\A_B", 0},
        {"C:\\A\x82", 0},  // above 127
        {"?.\\A", 1},      // the first two characters are not looked at
        {"C\\\\A", 1},     // nor is a backslash there, even one the third follows
        {"C:12345678", 1},
        {"C:123456789", 0},
        {"C:\\12345678\\12345678", 1},
    };
    for (const PathCase& c : cases) EXPECT_EQ(IsValidPath(c.path), c.valid) << c.path;
}

}  // namespace
