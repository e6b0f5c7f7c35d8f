/*
 * Tests the palette code: the tinted palettes derived from the interface sheet, greyscale
 * conversion of an image, and fades stepped into the VGA DAC. The tint tests load a known sheet
 * into PanelPalette, call BuildTintPalettes, and compare both global palettes, restoring them
 * afterwards. The fade tests write and read DAC entries through the VGA ports around StartFade and
 * FadeTick, and check FadeState directly. The wait tests route the machine's timer interrupt to
 * FadeTick, first with virtual ticks and then with a real timer thread, while WaitFade blocks on
 * the main flow.
 */
#include "gfx/palette.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <vector>

#include "platform/pc/cpu.h"
#include "platform/pc/pit.h"
#include "platform/pc/ports.h"
#include "platform/pc/vga.h"
#include "support/machine_fixture.h"

namespace {

using Rgb = std::array<uint8_t, 3>;

// ---- Derived palettes ----

// The UiPalette as the interface sheet carries it.
void LoadUiPalette(uint8_t* palette) {
    // Entries 0..22 are greys with all three components equal, 23..32 are the bases, and 33..255
    // are filled with 47, so the untouched tail 240..255 has known contents to compare against.
    static const uint8_t kGreys[23] = {0,  1,  2,  3,  4,  6,  7,  9,  10, 11, 13, 14,
                                       16, 17, 18, 20, 21, 23, 24, 25, 27, 28, 30};
    static const Rgb kBases[10] = {{63, 63, 63}, {0, 0, 23}, {0, 0, 36},   {2, 2, 49},
                                   {6, 6, 63},   {63, 0, 0}, {63, 63, 63}, {0, 57, 0},
                                   {0, 0, 0},    {63, 63, 0}};  // entries 23..32
    for (int e = 0; e < 23; ++e) std::memset(palette + 3 * e, kGreys[e], 3);
    for (int e = 0; e < 10; ++e) std::memcpy(palette + 3 * (23 + e), kBases[e].data(), 3);
    std::memset(palette + 3 * 33, 47, 3 * (256 - 33));
}

Rgb EntryOf(const uint8_t* palette, int entry) {
    return {palette[3 * entry], palette[3 * entry + 1], palette[3 * entry + 2]};
}

// There are 23 greys and 9 shades starting at entry 33; grey 22 shade 8 gives 33 + 198 + 8 = 239,
// so entries 240..255 lie outside every tint.
int TintEntry(int grey, int shade) {
    return 33 + 9 * grey + shade;
}

class TintPaletteTest : public ::testing::Test {
  protected:
    // The palettes are globals shared with other tests, so both are saved here and put back in
    // TearDown. The tints can only come from the sheet copied into PanelPalette, so that copy must
    // happen before BuildTintPalettes.
    void SetUp() override {
        std::memcpy(savedPanel, PanelPalette, 768);
        std::memcpy(savedBackdrop, BackdropPalette, 768);
        LoadUiPalette(ui);
        std::memcpy(PanelPalette, ui, 768);
        BuildTintPalettes();
    }
    void TearDown() override {
        std::memcpy(PanelPalette, savedPanel, 768);
        std::memcpy(BackdropPalette, savedBackdrop, 768);
    }
    uint8_t ui[768];
    uint8_t savedPanel[768];
    uint8_t savedBackdrop[768];
};

// Shade s takes base entry 24 + s. For shades 0..3 the expected values are halfway points: grey 30
// with blue 23 gives (30 + 23) / 2 = 26. For shades 4..8 they sit a quarter of the way from the
// base toward the grey: 30 / 4 = 7 and 63 − 33 / 4 = 54, with fractions dropped.
TEST_F(TintPaletteTest, BlendsGreyWithEachShade) {
    EXPECT_EQ(EntryOf(PanelPalette, TintEntry(0, 0)), (Rgb{0, 0, 11}));
    const Rgb kOverGrey22[9] = {{15, 15, 26}, {15, 15, 33}, {16, 16, 39}, {18, 18, 46}, {54, 7, 7},
                                {54, 54, 54}, {7, 50, 7},   {7, 7, 7},    {54, 54, 7}};
    for (int s = 0; s < 9; ++s)
        EXPECT_EQ(EntryOf(PanelPalette, TintEntry(22, s)), kOverGrey22[s]) << "shade " << s;
}

TEST_F(TintPaletteTest, LeavesTheBaseColoursAndTheUnusedTailAlone) {
    EXPECT_EQ(0, std::memcmp(PanelPalette, ui, 3 * 33));
    EXPECT_EQ(0, std::memcmp(PanelPalette + 3 * 240, ui + 3 * 240, 3 * 16));
}

// The backdrop keeps the same bases and tail, but every tint entry holds its plain grey. Drawing
// the same pixel indices with it therefore shows the grey under any shade.
TEST_F(TintPaletteTest, BackdropShowsPlainGreyUnderEveryTint) {
    EXPECT_EQ(0, std::memcmp(BackdropPalette, PanelPalette, 3 * 33));
    EXPECT_EQ(0, std::memcmp(BackdropPalette + 3 * 240, PanelPalette + 3 * 240, 3 * 16));
    for (int g = 0; g < 23; ++g)
        for (int s = 0; s < 9; ++s)
            EXPECT_EQ(EntryOf(BackdropPalette, TintEntry(g, s)), EntryOf(ui, g))
                << "grey " << g << " shade " << s;
}

// ---- Grey conversion ----

struct GreyCase {
    Rgb colour;
    uint32_t percent;
    uint8_t grey;
};

class ConvertToGreyTest : public ::testing::TestWithParam<GreyCase> {};

// Only palette entry 7 is set, and every pixel is 7, so each converted pixel must become the
// case's grey. With a 3 x 2 image, pixels 0..5 are converted and pixel 6 must keep its 7. The
// palette must come back byte for byte.
TEST_P(ConvertToGreyTest, ConvertsOnlyTheImagesPixels) {
    static Image image;  // 64 KiB: too big for the stack
    const GreyCase& c = GetParam();
    std::memset(&image, 0, sizeof image);
    image.width = 3;
    image.height = 2;
    std::memcpy(image.palette + 3 * 7, c.colour.data(), 3);
    std::memset(image.pixels, 7, sizeof image.pixels);
    uint8_t palette[768];
    std::memcpy(palette, image.palette, 768);

    ConvertToGrey(image, c.percent);

    for (int i = 0; i < 6; ++i) EXPECT_EQ(image.pixels[i], c.grey) << "pixel " << i;
    EXPECT_EQ(image.pixels[6], 7);  // past width x height
    EXPECT_EQ(0, std::memcmp(palette, image.palette, 768));
}

// With 63 in one channel at 100 percent, the cases give 18, 37 and 6. For 63 on all channels that
// sums to 61, and at 37 percent, 61 x 37 / 100 = 22.57 becomes 22. The result ranges over the 23
// grey entries 0..22.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertToGreyTest,
    ::testing::Values(GreyCase{{63, 63, 63}, 37, 22},  // the brightest grey level
                      GreyCase{{0, 0, 0}, 37, 0},      //
                      GreyCase{{10, 20, 30}, 37, 6},   // 3 + 11 + 3 = 17
                      GreyCase{{3, 1, 9}, 100, 0},     // each third rounded down on its own
                      GreyCase{{63, 0, 0}, 100, 18}, GreyCase{{0, 63, 0}, 100, 37},
                      GreyCase{{0, 0, 63}, 100, 6}));

// ---- The DAC and fades ----

Rgb ReadDac(uint8_t entry) {
    // These are the standard VGA DAC ports: 0x3C7 sets the read index, 0x3C8 sets the write index,
    // and each access to 0x3C9 moves one component, advancing through red, green and blue.
    PortOut(0x3C7, entry);
    Rgb rgb;
    for (uint8_t& c : rgb) c = PortIn(0x3C9);
    return rgb;
}

void WriteDac(uint8_t entry, Rgb rgb) {
    PortOut(0x3C8, entry);
    for (uint8_t c : rgb) PortOut(0x3C9, c);
}

bool FadeActive() {
    return FadeStateForTesting().fadeActive.load() != 0;
}

class FadeTest : public MachineTest {
  protected:
    // The fade state is reset on both sides, so a fade left running by one test cannot tick into
    // the next.
    void SetUp() override {
        MachineTest::SetUp();
        FadeResetForTesting();
    }
    void TearDown() override {
        FadeResetForTesting();
        MachineTest::TearDown();
    }
};

// Colours are held as 16.16 fixed point, and each tick adds the step. After k ticks the DAC shows
// the integer part of 206438 x k / 65536; k = 7 gives 1445066 / 65536 = 22.05, so 22. After 20
// ticks the sum would only reach 62.99, so the last tick must write the target itself.
TEST_F(FadeTest, UpInTwentyStepsReachesTheExactTargetOnTheLastTick) {
    WriteDac(5, {0, 0, 0});
    const uint8_t target[3] = {63, 63, 63};
    StartFade(5, 1, target, 20);
    EXPECT_EQ(FadeStateForTesting().step[0], 206438);  // 63 x 65536 / 20, truncated

    // Integer parts of 206,438 x k / 65536 for k = 1..19.
    const std::vector<uint8_t> kExpected = {3,  6,  9,  12, 15, 18, 22, 25, 28, 31,
                                            34, 37, 40, 44, 47, 50, 53, 56, 59};
    std::vector<uint8_t> shown;
    for (int tick = 1; tick <= 19; ++tick) {
        FadeTick();
        shown.push_back(ReadDac(5)[0]);
        EXPECT_TRUE(FadeActive());
    }
    EXPECT_EQ(shown, kExpected);
    FadeTick();
    EXPECT_EQ(ReadDac(5), (Rgb{63, 63, 63}));
    EXPECT_FALSE(FadeActive());
    WriteDac(5, {1, 2, 3});
    FadeTick();  // idle: a tick changes nothing
    EXPECT_EQ(ReadDac(5), (Rgb{1, 2, 3}));
}

// Division truncates toward zero, so a falling step is never larger in size than a rising one.
TEST_F(FadeTest, StepsDownAreTruncatedTowardZero) {
    WriteDac(0, {63, 0, 10});
    const uint8_t target[3] = {0, 63, 3};
    StartFade(0, 1, target, 20);
    const FadeState& fade = FadeStateForTesting();
    EXPECT_EQ(fade.step[0], -206438);  // not -206439, as rounding down would give
    EXPECT_EQ(fade.step[1], 206438);
    EXPECT_EQ(fade.step[2], -22937);  // -7 x 65536 / 20 = -22937.6
    EXPECT_EQ(fade.current[0], 63 * 65536);
}

// The target holds one RGB triple per entry, in entry order, starting at the first entry faded.
TEST_F(FadeTest, OnlyTheFadedEntriesChangeInRgbOrder) {
    for (int e = 8; e <= 13; ++e) WriteDac(static_cast<uint8_t>(e), {9, 9, 9});
    const uint8_t target[6] = {1, 2, 3, 4, 5, 6};
    StartFade(10, 2, target, 1);
    FadeTick();
    EXPECT_EQ(ReadDac(9), (Rgb{9, 9, 9}));
    EXPECT_EQ(ReadDac(10), (Rgb{1, 2, 3}));
    EXPECT_EQ(ReadDac(11), (Rgb{4, 5, 6}));
    EXPECT_EQ(ReadDac(12), (Rgb{9, 9, 9}));
    EXPECT_FALSE(FadeActive());  // one step: the first tick ends it
}

// A zero-step call is ignored. The running fade keeps its target and its 5 − 2 = 3 remaining
// ticks.
TEST_F(FadeTest, ZeroStepsLeavesARunningFadeUntouched) {
    WriteDac(0, {0, 0, 0});
    const uint8_t target[3] = {50, 50, 50};
    const uint8_t other[3] = {7, 7, 7};
    StartFade(0, 1, target, 5);
    FadeTick();
    FadeTick();
    Rgb shown = ReadDac(0);

    StartFade(0, 1, other, 0);

    EXPECT_TRUE(FadeActive());
    EXPECT_EQ(FadeStateForTesting().ticksLeft, 3u);
    EXPECT_EQ(FadeStateForTesting().target[0], 50);
    EXPECT_EQ(ReadDac(0), shown);
    for (int i = 0; i < 3; ++i) FadeTick();
    EXPECT_EQ(ReadDac(0), (Rgb{50, 50, 50}));
}

TEST_F(FadeTest, ZeroStepsWhileIdleStartsNothing) {
    WriteDac(0, {4, 4, 4});
    const uint8_t target[3] = {40, 40, 40};
    StartFade(0, 1, target, 0);
    EXPECT_FALSE(FadeActive());
    FadeTick();
    EXPECT_EQ(ReadDac(0), (Rgb{4, 4, 4}));
}

// The new fade starts from the 30 on show, not from 0 or 60, so its step is (0 − 30) / 3 = −10.
TEST_F(FadeTest, ReplacingAFadeStartsFromTheColoursShownThen) {
    WriteDac(0, {0, 0, 0});
    const uint8_t up[3] = {60, 60, 60};
    StartFade(0, 1, up, 10);  // 6 per tick
    for (int i = 0; i < 5; ++i) FadeTick();
    ASSERT_EQ(ReadDac(0)[0], 30);

    const uint8_t down[3] = {0, 0, 0};
    StartFade(0, 1, down, 3);
    std::vector<uint8_t> shown;
    for (int i = 0; i < 3; ++i) {
        FadeTick();
        shown.push_back(ReadDac(0)[0]);
    }
    EXPECT_EQ(shown, (std::vector<uint8_t>{20, 10, 0}));
    EXPECT_FALSE(FadeActive());
}

// A fade lasts as many ticks as asked, even when every step is 0.
TEST_F(FadeTest, FadingToTheColoursShownStillTakesAllSteps) {
    WriteDac(3, {40, 41, 42});
    const uint8_t same[3] = {40, 41, 42};
    StartFade(3, 1, same, 4);
    for (int i = 0; i < 3; ++i) {
        FadeTick();
        EXPECT_TRUE(FadeActive()) << "tick " << i + 1;
        EXPECT_EQ(ReadDac(3), (Rgb{40, 41, 42}));
    }
    FadeTick();
    EXPECT_FALSE(FadeActive());
}

TEST_F(FadeTest, TheTargetIsCopiedAtTheStart) {
    WriteDac(0, {0, 0, 0});
    uint8_t target[3] = {20, 30, 40};
    StartFade(0, 1, target, 2);
    std::memset(target, 63, sizeof target);
    FadeTick();
    // Each tick adds half the difference from the copied target: 20 / 2 = 10, 30 / 2 = 15, 40 / 2
    // = 20.
    EXPECT_EQ(ReadDac(0), (Rgb{10, 15, 20}));
    FadeTick();
    EXPECT_EQ(ReadDac(0), (Rgb{20, 30, 40}));
}

// Entries 250 + 10 would run past 255, so only entries 250..255 fade: 6 entries of 3 bytes, 18 in
// all.
TEST_F(FadeTest, AFadePastTheLastEntryStopsThere) {
    WriteDac(0, {5, 5, 5});
    std::vector<uint8_t> target(3 * 10, 33);
    StartFade(250, 10, target.data(), 1);
    EXPECT_EQ(FadeStateForTesting().count, 3u * 6);
    FadeTick();
    EXPECT_EQ(ReadDac(255), (Rgb{33, 33, 33}));
    EXPECT_EQ(ReadDac(0), (Rgb{5, 5, 5}));  // the DAC index would have wrapped round to 0
}

TEST_F(FadeTest, SetPaletteWritesFromTheFirstEntry) {
    const uint8_t colours[6] = {1, 2, 3, 4, 5, 6};
    WriteDac(7, {9, 9, 9});
    EXPECT_EQ(SetPalette(5, 2, colours), 1u);
    EXPECT_EQ(ReadDac(5), (Rgb{1, 2, 3}));
    EXPECT_EQ(ReadDac(6), (Rgb{4, 5, 6}));
    EXPECT_EQ(ReadDac(7), (Rgb{9, 9, 9}));
    EXPECT_EQ(SetPalette(7, 0, colours), 1u);  // no entries: nothing written, still success
    EXPECT_EQ(ReadDac(7), (Rgb{9, 9, 9}));
}

// While another writer holds dacBusy, SetPalette returns 0, writes nothing and leaves the flag
// set. Once the flag is clear, the write succeeds and the flag is back at 0 afterwards.
TEST_F(FadeTest, SetPaletteIsRefusedWhileTheDacIsBusy) {
    const uint8_t colours[3] = {1, 2, 3};
    WriteDac(0, {9, 9, 9});
    SetDacBusyForTesting(1);
    EXPECT_EQ(SetPalette(0, 1, colours), 0u);
    EXPECT_EQ(ReadDac(0), (Rgb{9, 9, 9}));
    EXPECT_EQ(FadeStateForTesting().dacBusy, 1u);  // still the other writer's
    SetDacBusyForTesting(0);
    EXPECT_EQ(SetPalette(0, 1, colours), 1u);
    EXPECT_EQ(FadeStateForTesting().dacBusy, 0u);
}

// ---- Waiting, with ticks delivered by the machine's timer ----

std::atomic<int> ticksSeen{0};

// The handler sends an end-of-interrupt to the master PIC (0x20 to port 0x20); without it, no
// further timer interrupt would be delivered.
void FadeTimerInterrupt(CpuRegisters&) {
    FadeTick();
    ticksSeen.fetch_add(1);
    PortOut(0x20, 0x20);
}

class WaitFadeTest : public FadeTest {
  protected:
    void SetUp() override {
        FadeTest::SetUp();
        ticksSeen = 0;
        // Vector 8 is IRQ 0, the PIT timer, so every timer tick advances the fade.
        CpuSetVector(0x08, FadeTimerInterrupt);
    }
};

TEST_F(WaitFadeTest, ReturnsOnceTheTicksHaveRun) {
    PitStartVirtual();  // each idle point is one tick
    WaitFade();
    EXPECT_EQ(ticksSeen.load(), 0);  // nothing running: returns at once

    WriteDac(0, {0, 0, 0});
    const uint8_t target[3] = {63, 32, 1};
    StartFade(0, 1, target, 20);
    // Twenty steps take exactly twenty ticks, and the last one writes the target.
    WaitFade();
    EXPECT_EQ(ticksSeen.load(), 20);
    EXPECT_EQ(ReadDac(0), (Rgb{63, 32, 1}));
}

// Fades started and waited for on the main flow while a real timer thread ticks (and, under
// ThreadSanitizer, shows that nothing is shared without the lock or an atomic).
TEST_F(WaitFadeTest, FadesAgainstARealTimerThreadEndOnTheirTargets) {
    constexpr uint16_t kPeriod = 1193;  // about 1 kHz
    // Control word 0x36 programs PIT channel 0 for low byte then high byte, mode 3. The divisor
    // 1193 against the 1193182 Hz input gives about 1000 ticks a second.
    PortOut(0x43, 0x36);
    PortOut(0x40, kPeriod & 0xFF);
    PortOut(0x40, kPeriod >> 8);
    PitStartRealTime();

    std::vector<uint8_t> black(768, 0);
    std::vector<uint8_t> target(768);
    for (int round = 0; round < 8; ++round) {
        for (size_t i = 0; i < target.size(); ++i)
            target[i] = static_cast<uint8_t>((i + 7 * round) % 64);
        StartFade(0, 256, target.data(), 5);
        if (round % 2 == 0) {
            // Replace the fade part-way; the running one must not leave anything behind.
            StartFade(0, 256, black.data(), 3);
            StartFade(0, 256, target.data(), 4);
        }
        // Every fade replaced part-way must still end with all 768 DAC bytes on the last target.
        WaitFade();
        uint8_t dac[768];
        VgaSnapshot(nullptr, dac);
        EXPECT_EQ(0, std::memcmp(dac, target.data(), 768)) << "round " << round;
        // Resetting to black gives each round a known start. This call succeeding also shows that
        // no busy flag is left set once the fade is idle.
        EXPECT_EQ(SetPalette(0, 256, black.data()), 1u);
    }
    PitStop();
}

}  // namespace
