/*
 * Checks the program's own keyboard interrupt handler on the emulated PC. KeyboardInstall takes
 * vector 09h from the BIOS, picks a layout table from what KEYB reports, and locks its state and
 * tables. Each byte the keyboard controller then delivers is translated, by scan code, E0 prefix
 * and held modifiers, into a code in a ring queue that KeyboardGetKey empties. Press and Release
 * run the controller's service at once, so the translation is done when they return.
 * KeyboardKeyForCharacter runs a table backwards, and the last tests type its answers back through
 * the handler.
 */
#include "sys/keyboard.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "platform/pc/cpu.h"
#include "platform/pc/dpmi.h"
#include "platform/pc/keyb.h"
#include "platform/pc/keyboard_controller.h"
#include "platform/pc/pic.h"
#include "platform/pc/ports.h"
#include "platform/pc/real_mode.h"

namespace {

using enum KeyboardLayout;

// The BIOS's keyboard handler, as far as the tests need one: it takes the byte and records it.
std::vector<uint8_t> BiosBytes;

// Stands in for the BIOS at vector 09h so the tests can see which bytes reach it. It sends
// end-of-interrupt to the PIC, then reads the byte from the controller's data port.
void BiosKeyboardHandler(CpuRegisters&) {
    PortOut(0x20, 0x20);
    BiosBytes.push_back(PortIn(0x60));
}

// Modifier keys a case holds down, as bits.
enum Held : unsigned {
    kNothing = 0,
    kLShift = 1u << 0,
    kRShift = 1u << 1,
    kLCtrl = 1u << 2,
    kRCtrl = 1u << 3,
    kLAlt = 1u << 4,
    kAltGr = 1u << 5,
};

struct Key {
    uint8_t scan;
    bool extended;
};

// The keys for the Held bits in the same order; right Ctrl and AltGr are the E0-prefixed forms of
// 1Dh and 38h.
constexpr Key kHeldKeys[] = {{0x2A, false}, {0x36, false}, {0x1D, false},
                             {0x1D, true},  {0x38, false}, {0x38, true}};

// Queues the key on the emulated controller and services it at once, so the handler has run before
// the call returns.
void Press(uint8_t scan, bool extended = false) {
    KbcQueueKey(scan, extended, false);
    KbcService();
}

void Release(uint8_t scan, bool extended = false) {
    KbcQueueKey(scan, extended, true);
    KbcService();
}

// Raw bytes, for sequences Press cannot build, such as a lone E0 followed by a release byte.
void SendBytes(std::initializer_list<uint8_t> bytes) {
    for (uint8_t byte : bytes) KbcQueueByte(byte);
    KbcService();
}

// Only presses, never releases: the keys stay down, and the codes they queue are left for the
// caller to drop.
void Hold(unsigned held) {
    for (unsigned bit = 0; bit < std::size(kHeldKeys); ++bit) {
        if (held & (1u << bit)) Press(kHeldKeys[bit].scan, kHeldKeys[bit].extended);
    }
}

// Every code waiting, 0 codes included: KeyboardGetKey alone cannot tell a queued 0 from an
// empty queue.
std::vector<uint32_t> TakeQueued() {
    const KeyboardState& state = KeyboardStateForTest();
    // Head minus tail modulo the slot count, relying on unsigned wrap: with S slots, head 3 and
    // tail S-2 give 5 waiting.
    uint32_t waiting = (state.queueHead - state.queueTail + kKeyQueueSlots) % kKeyQueueSlots;
    std::vector<uint32_t> codes;
    for (uint32_t i = 0; i < waiting; ++i) codes.push_back(KeyboardGetKey());
    return codes;
}

// Presses and releases a key with its modifier held; the codes it queued, the modifier's own
// code left out.
std::vector<uint32_t> Stroke(uint8_t scan, bool extended, KeyModifier modifier) {
    // The rows are the keys Held calls left Shift, left Ctrl, left Alt and AltGr. Their own queued
    // codes (0, or 3800h for AltGr) are dropped by the first TakeQueued.
    static constexpr Key kModifierKey[] = {
        {0x00, false}, {0x2A, false}, {0x1D, false}, {0x38, false}, {0x38, true},
    };  // indexed by KeyModifier
    const Key& held = kModifierKey[static_cast<int>(modifier)];
    bool holds = modifier != KeyModifier::kNone;
    if (holds) Press(held.scan, held.extended);
    // Drops the modifier's code and anything queued earlier, so the result holds only what the
    // stroke itself added.
    TakeQueued();
    Press(scan, extended);
    Release(scan, extended);
    if (holds) Release(held.scan, held.extended);
    return TakeQueued();
}

// A reset of just the keyboard path plus real mode, without DOS, PIT or VGA. Vector 09h is pointed
// at the recording BIOS handler, so every test starts with the BIOS owning the keyboard.
void ResetMachine() {
    CpuReset();
    PicReset();
    KbcReset();
    RealModeReset();
    KeybReset();
    DpmiReset();
    KeyboardResetForTest();
    BiosBytes.clear();
    CpuSetVector(0x09, BiosKeyboardHandler);
}

void InstallWith(KeyboardLayout layout) {
    // kUs loads no KEYB at all; install then falls back to the default table, which
    // LayoutFollowsKeyb expects for kUs.
    if (layout != kUs) KeybLoad(layout);
    ASSERT_TRUE(KeyboardInstall());
}

class KeyboardTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetMachine(); }
};

// ---- Translation: layouts, columns and the E0 prefix ----

struct TranslationCase {
    KeyboardLayout layout;
    // Held bits to press before the key.
    unsigned held;
    uint8_t scan;
    bool extended;
    // The one code the press must queue.
    uint32_t expected;
    const char* what;
};

// gtest calls this to print a parameter, so a failure shows the case's description instead of raw
// bytes.
void PrintTo(const TranslationCase& c, std::ostream* os) {
    *os << c.what;
}

class KeyboardTranslationTest : public KeyboardTest,
                                public ::testing::WithParamInterface<TranslationCase> {};

TEST_P(KeyboardTranslationTest, PressYieldsTheLayoutsCode) {
    const TranslationCase& c = GetParam();
    InstallWith(c.layout);
    Hold(c.held);
    TakeQueued();  // the modifiers' own codes
    Press(c.scan, c.extended);
    // Exactly one code: a press that queued two entries, or none, fails as well.
    EXPECT_EQ(TakeQueued(), std::vector<uint32_t>{c.expected});
}

// clang-format off
const TranslationCase kTranslationCases[] = {
    // Default table: columns.
    {kUs,      kNothing,        0x1E, false, 'a',    "plain letter"},
    {kUs,      kLShift,         0x1E, false, 'A',    "left Shift"},
    {kUs,      kRShift,         0x1E, false, 'A',    "right Shift"},
    {kUs,      kLCtrl,          0x10, false, 'Q',    "left Ctrl gives the Ctrl column"},
    {kUs,      kRCtrl,          0x03, false, 0x5C,   "right Ctrl counts as Ctrl"},
    {kUs,      kLAlt,           0x02, false, 0x7800, "Alt with the top row"},
    {kUs,      kAltGr,          0x3B, false, 0x6800, "AltGr column"},
    {kUs,      kLShift,         0x3B, false, 0x5400, "Shift+F1"},
    {kUs,      kLCtrl,          0x3B, false, 0x5E00, "Ctrl+F1"},
    {kUs,      kLAlt,           0x3B, false, 0x6800, "Alt+F1"},
    {kUs,      kLCtrl,          0x47, false, 0x7700, "Ctrl+Home on the keypad"},
    {kUs,      kNothing,        0x56, false, 0x5C,   "key left of Z"},
    {kUs,      kNothing,        0x2B, false, 0x5C,   "US key above Enter"},
    {kUs,      kLShift,         0x2B, false, 0x7C,   "US Shift bar"},
    {kUs,      kNothing,        0x57, false, 0xFE00, "F11"},
    {kUs,      kNothing,        0x58, false, 0xFF00, "F12"},
    // Precedence: Shift > Ctrl > Alt > AltGr.
    {kUs,      kLShift | kLCtrl,         0x3B, false, 0x5400, "Shift beats Ctrl"},
    {kUs,      kRShift | kRCtrl | kLAlt, 0x03, false, 0x40,   "Shift beats Ctrl and Alt"},
    {kUs,      kLCtrl | kLAlt,           0x3B, false, 0x5E00, "Ctrl beats Alt"},
    {kUs,      kRCtrl | kAltGr,          0x03, false, 0x5C,   "Ctrl beats AltGr"},
    {kDe,  kLAlt | kAltGr,           0x10, false, 0x1000, "Alt beats AltGr"},
    // The E0 prefix selects its own column, whatever is held.
    {kUs,      kNothing,        0x1C, true,  0x1C00, "keypad Enter"},
    {kUs,      kNothing,        0x1C, false, 0x0D,   "main Enter"},
    {kUs,      kNothing,        0x48, true,  0xC800, "cursor Up"},
    {kUs,      kNothing,        0x48, false, 0x4800, "keypad 8"},
    {kUs,      kLShift,         0x48, true,  0xC800, "Shift does not change cursor Up"},
    {kUs,      kNothing,        0x35, true,  0x3500, "keypad /"},
    // British: the default table but for the key beside Enter.
    {kGb,      kNothing,        0x2B, false, '#',    "UK key beside Enter"},
    {kGb,      kLShift,         0x2B, false, 0x7C,   "UK Shift of the key beside Enter"},
    {kGb,      kNothing,        0x56, false, 0x5C,   "UK key left of Z"},
    {kGb,      kLShift,         0x03, false, 0x40,   "UK row kept from the default"},
    // French.
    {kFr,  kNothing,        0x10, false, 'a',    "FR A where the Q is"},
    {kFr,  kNothing,        0x1E, false, 'q',    "FR Q where the A is"},
    {kFr,  kNothing,        0x2C, false, 'w',    "FR W where the Z is"},
    {kFr,  kNothing,        0x11, false, 'z',    "FR Z where the W is"},
    {kFr,  kNothing,        0x27, false, 'm',    "FR M"},
    {kFr,  kNothing,        0x02, false, '&',    "FR unshifted top row"},
    {kFr,  kLShift,         0x02, false, '1',    "FR digits need Shift"},
    {kFr,  kNothing,        0x03, false, 0x82,   "FR e acute"},
    {kFr,  kAltGr,          0x0B, false, 0x40,   "FR AltGr+0 at sign"},
    {kFr,  kAltGr,          0x09, false, 0x5C,   "FR AltGr+8 backslash"},
    {kFr,  kAltGr,          0x02, false, 0,      "FR replaced row drops the default AltGr code"},
    {kFr,  kLAlt,           0x2C, false, 'W',    "FR Alt column of a replaced row"},
    {kFr,  kNothing,        0x3B, false, 0x3B00, "FR row kept from the default"},
    {kFr,  kNothing,        0x29, false, 0xFD,   "FR superscript two left of 1"},
    {kFr,  kNothing,        0x2B, false, 0x2A,   "FR asterisk beside Enter"},
    // German.
    {kDe,  kNothing,        0x15, false, 'z',    "DE Z where the Y is"},
    {kDe,  kNothing,        0x2C, false, 'y',    "DE Y where the Z is"},
    {kDe,  kAltGr,          0x10, false, 0x40,   "DE AltGr+Q at sign"},
    {kDe,  kAltGr,          0x0C, false, 0x5C,   "DE AltGr backslash"},
    {kDe,  kLShift,         0x03, false, 0x22,   "DE Shift+2 quote"},
    {kDe,  kNothing,        0x1A, false, 0x81,   "DE u umlaut"},
    {kDe,  kAltGr,          0x56, false, 0x7C,   "DE AltGr bar"},
    {kDe,  kLCtrl,          0x56, false, '>',    "DE Ctrl column of the 102nd key"},
    {kDe,  kNothing,        0x2D, false, 'x',    "DE row kept from the default"},
    {kDe,  kNothing,        0x29, false, '^',    "DE caret left of 1"},
    {kDe,  kLShift,         0x29, false, 0xF8,   "DE degree left of 1"},
    {kDe,  kNothing,        0x2B, false, '#',    "DE hash beside Enter"},
    // Spanish.
    {kEs, kNothing,        0x27, false, 0xA4,   "ES n tilde"},
    {kEs, kLShift,         0x27, false, 0xA5,   "ES N tilde"},
    {kEs, kAltGr,          0x03, false, 0x40,   "ES AltGr+2 at sign"},
    {kEs, kAltGr,          0x02, false, 0x7C,   "ES AltGr+1 bar"},
    {kEs, kNothing,        0x0D, false, 0xAD,   "ES inverted exclamation"},
    {kEs, kLAlt,           0x1A, false, '{',    "ES Alt brace"},
    {kEs, kAltGr,          0x1A, false, '[',    "ES AltGr bracket"},
    {kEs, kNothing,        0x56, false, '<',    "ES 102nd key"},
    {kEs, kNothing,        0x29, false, 0xA7,   "ES masculine ordinal left of 1"},
    {kEs, kLShift,         0x29, false, 0xA6,   "ES feminine ordinal left of 1"},
    {kEs, kAltGr,          0x29, false, 0x5C,   "ES AltGr backslash left of 1"},
    {kEs, kNothing,        0x2B, false, 0x87,   "ES c cedilla beside Enter"},
    // Italian.
    {kIt, kNothing,        0x27, false, 0x95,   "IT o grave"},
    {kIt, kAltGr,          0x27, false, 0x40,   "IT AltGr at sign"},
    {kIt, kAltGr,          0x28, false, '#',    "IT AltGr hash"},
    {kIt, kNothing,        0x1A, false, 0x8A,   "IT e grave"},
    {kIt, kLShift,         0x0D, false, '^',    "IT Shift caret"},
    {kIt, kNothing,        0x35, false, '-',    "IT minus"},
    {kIt, kNothing,        0x35, true,  0x3500, "IT keypad / unchanged"},
    {kIt, kAltGr,          0x02, false, 0x7800, "IT row kept from the default"},
    {kIt, kNothing,        0x10, false, 'q',    "IT letters as the default"},
    {kIt, kNothing,        0x29, false, 0x5C,   "IT backslash left of 1"},
    {kIt, kLShift,         0x29, false, 0x7C,   "IT bar left of 1"},
    {kIt, kNothing,        0x2B, false, 0x97,   "IT u grave beside Enter"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Layouts, KeyboardTranslationTest, ::testing::ValuesIn(kTranslationCases));

TEST_F(KeyboardTest, ModifierAloneQueuesItsOwnEntry) {
    InstallWith(kUs);
    const struct {
        Key key;
        uint32_t expected;
        const char* what;
    } kCases[] = {
        {{0x2A, false}, 0, "left Shift"},    {{0x36, false}, 0, "right Shift"},
        {{0x1D, false}, 0, "left Ctrl"},     {{0x38, false}, 0, "left Alt"},
        {{0x3A, false}, 0, "Caps Lock"},     {{0x1D, true}, 0x1D00, "right Ctrl"},
        {{0x38, true}, 0x3800, "right Alt"},
    };
    // Left-hand modifiers and Caps Lock queue 0, while right Ctrl and right Alt queue their scan
    // code in the high byte. TakeQueued is needed to see the zeros, and a release must queue
    // nothing.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Press(c.key.scan, c.key.extended);
        EXPECT_EQ(TakeQueued(), std::vector<uint32_t>{c.expected});
        Release(c.key.scan, c.key.extended);
        EXPECT_TRUE(TakeQueued().empty());
    }
}

TEST_F(KeyboardTest, ReleasesNeverQueue) {
    InstallWith(kUs);
    Press(0x1E);
    Release(0x1E);
    Press(0x48, true);
    Release(0x48, true);
    Release(0x30);  // a key that was never down
    // Only the two presses come back; the extended release and the release of 30h add nothing.
    EXPECT_EQ(TakeQueued(), (std::vector<uint32_t>{'a', 0xC800}));
}

TEST_F(KeyboardTest, ReleaseClearsPendingPrefix) {
    InstallWith(kUs);
    // E0 AA: the "fake Shift" release a keyboard sends around the cursor block.
    SendBytes({0xE0, 0xAA});
    Press(0x1C);
    // The E0 went with the AAh release, so plain 1Ch gives main Enter (0Dh), not keypad Enter
    // (1C00h).
    EXPECT_EQ(TakeQueued(), std::vector<uint32_t>{0x0D});
}

TEST_F(KeyboardTest, PrefixedReleaseLiftsOnlyTheRightHandKey) {
    InstallWith(kUs);
    // Right Ctrl queues 1D00h and makes 10h give the Ctrl column's 'Q'; once it is released, 10h
    // gives 'q' again.
    Press(0x1D, true);  // right Ctrl
    Press(0x10);
    Release(0x1D, true);
    Press(0x10);
    EXPECT_EQ(TakeQueued(), (std::vector<uint32_t>{0x1D00, 'Q', 'q'}));

    Press(0x1D);          // left Ctrl
    Release(0x1D, true);  // right Ctrl, never pressed: left Ctrl stays down
    Press(0x10);
    // The 0 is left Ctrl's own entry. 'Q' shows left Ctrl was still held after the unmatched
    // right-hand release.
    EXPECT_EQ(TakeQueued(), (std::vector<uint32_t>{0, 'Q'}));
}

TEST_F(KeyboardTest, ScanCodesWithoutRowYieldNothing) {
    InstallWith(kUs);
    Press(0x59);
    Press(0x7F);
    Press(0x5B, true);  // left Windows key; takes the pending prefix with it
    Press(0x1C);
    // 59h and 7Fh have no row and queue nothing. 1Ch still gives main Enter, so the E0 before 5Bh
    // was used up.
    EXPECT_EQ(TakeQueued(), std::vector<uint32_t>{0x0D});
}

// ---- The queue ----

TEST_F(KeyboardTest, EmptyQueueGivesZero) {
    // Asking before any install also gives 0.
    EXPECT_EQ(KeyboardGetKey(), 0u);
    InstallWith(kUs);
    EXPECT_EQ(KeyboardGetKey(), 0u);
    Press(0x1E);
    EXPECT_EQ(KeyboardGetKey(), uint32_t{'a'});
    EXPECT_EQ(KeyboardGetKey(), 0u);
}

TEST_F(KeyboardTest, QueueHolds127AndDropsWhenFull) {
    InstallWith(kUs);
    // 127 entries fill the queue. The 128th press is dropped, and taking one entry frees room for
    // exactly one more.
    for (int i = 0; i < 127; ++i) Press(0x1E);  // 'a'
    Press(0x30);                                // 'b': lost
    EXPECT_EQ(KeyboardGetKey(), uint32_t{'a'});
    Press(0x2E);  // 'c': room again
    // 126 'a' remain after the one taken, then the 'c'.
    std::vector<uint32_t> expected(126, 'a');
    expected.push_back('c');
    EXPECT_EQ(TakeQueued(), expected);
    EXPECT_EQ(KeyboardGetKey(), 0u);
}

TEST_F(KeyboardTest, CodesAreZeroExtended) {
    InstallWith(kUs);
    Press(0x48, true);
    // The 16-bit code C800h arrives with its upper 16 bits clear, not sign-extended.
    EXPECT_EQ(KeyboardGetKey(), 0x0000C800u);
}

// ---- Layout choice ----

TEST_F(KeyboardTest, LayoutFollowsKeyb) {
    const struct {
        KeyboardLayout loaded;
        const KeyLayout* table;
        uint8_t scan;  // a key whose code tells the table from all the others
        uint32_t code;
    } kCases[] = {
        {kUs, &KeyLayouts.defaultLayout, 0x2B, 0x5C}, {kGb, &KeyLayouts.british, 0x2B, '#'},
        {kFr, &KeyLayouts.french, 0x27, 'm'},         {kDe, &KeyLayouts.german, 0x27, 0x94},
        {kEs, &KeyLayouts.spanish, 0x27, 0xA4},       {kIt, &KeyLayouts.italian, 0x27, 0x95},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.loaded));
        // Reset for each case, so every install starts on a machine with only this layout's KEYB
        // loaded and nothing installed.
        ResetMachine();
        InstallWith(c.loaded);
        EXPECT_EQ(KeyboardStateForTest().activeLayout, c.table);
        // KeyboardLayoutFor must name the same table the install picked.
        EXPECT_EQ(&KeyboardLayoutFor(c.loaded), c.table);
        Press(c.scan);
        EXPECT_EQ(KeyboardGetKey(), c.code);
    }
}

TEST_F(KeyboardTest, KeybThatDoesNotAnswerGivesDefault) {
    KeybLoad(kUs);  // the multiplex service is there but does not claim AD80h
    ASSERT_TRUE(KeyboardInstall());
    EXPECT_EQ(KeyboardStateForTest().activeLayout, &KeyLayouts.defaultLayout);
}

TEST_F(KeyboardTest, UnknownLayoutNameGivesDefault) {
    KeybLoad(kFr);
    RealModeRegisters regs;
    regs.eax = 0xAD80;
    // Interrupt 2Fh with AX AD80h is the KEYB query; AL FFh means KEYB answered, and ES:DI points
    // at its data.
    RealModeInterrupt(0x2F, regs);
    ASSERT_EQ(regs.eax & 0xFF, 0xFFu);
    *RealModePointer(regs.es, static_cast<uint16_t>(regs.edi + 0x16)) = 'B';
    *RealModePointer(regs.es, static_cast<uint16_t>(regs.edi + 0x17)) = 'E';
    // With 'B' and 'E' written at 16h and 17h past ES:DI, the layout name is one the install does
    // not know, so it falls back to the default table.
    ASSERT_TRUE(KeyboardInstall());
    EXPECT_EQ(KeyboardStateForTest().activeLayout, &KeyLayouts.defaultLayout);
}

TEST_F(KeyboardTest, LayoutIsReadOnceAtInstall) {
    InstallWith(kFr);
    KeybLoad(kDe);
    Press(0x15);
    EXPECT_EQ(KeyboardGetKey(), uint32_t{'y'});  // German would give 'z'
}

// ---- The path's characters, typed as a person types them ----

// Each keyboard as its legends show it, written independently of the tables: where its letters
// are, what the digits on the top row need, and the keys that carry "\\" and ":". Whoever sits
// at that keyboard with its layout loaded must get each character from the key with its legend.
TEST_F(KeyboardTest, EveryPathCharacterComesFromTheKeyWithItsLegend) {
    using enum KeyModifier;
    struct LegendKey {
        uint8_t scan;
        KeyModifier modifier;
    };
    const struct {
        KeyboardLayout layout;
        const char* letterRows[3];  // the rows that start at scan 10h, 1Eh and 2Ch
        KeyModifier digits;         // the digits are on 02h..0Bh
        LegendKey backslash;
        LegendKey colon;
    } kKeyboards[] = {
        {kUs, {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"}, kNone, {0x2B, kNone}, {0x27, kShift}},
        {kGb, {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"}, kNone, {0x56, kNone}, {0x27, kShift}},
        {kFr, {"AZERTYUIOP", "QSDFGHJKLM", "WXCVBN"}, kShift, {0x09, kAltGr}, {0x34, kNone}},
        {kDe, {"QWERTZUIOP", "ASDFGHJKL", "YXCVBNM"}, kNone, {0x0C, kAltGr}, {0x34, kShift}},
        {kEs, {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"}, kNone, {0x29, kAltGr}, {0x34, kShift}},
        {kIt, {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"}, kNone, {0x29, kNone}, {0x34, kShift}},
    };
    // Scan code of each row's first letter. A letter's scan is its row start plus its position: FR
    // 'M', at position 9 of the second row, gives 1Eh + 9 = 27h.
    constexpr uint8_t kRowStarts[] = {0x10, 0x1E, 0x2C};
    for (const auto& keyboard : kKeyboards) {
        SCOPED_TRACE(static_cast<int>(keyboard.layout));
        ResetMachine();
        InstallWith(keyboard.layout);
        int letters = 0;
        for (int row = 0; row < 3; ++row) {
            for (const char* legend = keyboard.letterRows[row]; *legend; ++legend, ++letters) {
                SCOPED_TRACE(*legend);
                auto scan =
                    static_cast<uint8_t>(kRowStarts[row] + (legend - keyboard.letterRows[row]));
                uint32_t upper = static_cast<uint8_t>(*legend);
                // Shift must give the legend's capital, and no modifier its lower-case letter.
                EXPECT_EQ(Stroke(scan, false, kShift), std::vector<uint32_t>{upper});
                EXPECT_EQ(Stroke(scan, false, kNone), std::vector<uint32_t>{upper - 'A' + 'a'});
            }
        }
        // 26 catches a row string that is short or too long.
        EXPECT_EQ(letters, 26);
        for (uint32_t digit = 0; digit < 10; ++digit) {
            // Digits 1..9 sit on 02h..0Ah and 0 on 0Bh: digit 3 gives 01h + 3 = 04h.
            auto scan = static_cast<uint8_t>(digit == 0 ? 0x0B : 0x01 + digit);
            EXPECT_EQ(Stroke(scan, false, keyboard.digits), std::vector<uint32_t>{'0' + digit});
        }
        // Backslash and colon must come from the key and modifier that carry their legend on this
        // keyboard.
        EXPECT_EQ(Stroke(keyboard.backslash.scan, false, keyboard.backslash.modifier),
                  std::vector<uint32_t>{'\\'});
        EXPECT_EQ(Stroke(keyboard.colon.scan, false, keyboard.colon.modifier),
                  std::vector<uint32_t>{':'});
    }
}

// ---- Install and remove ----

TEST_F(KeyboardTest, InstallTakesTheKeyboardAndRemoveGivesItBack) {
    // State the install must preserve: IRQs masked by other code, and the other bits of port 61h.
    PortOut(0x21, 0x81);  // IRQ 0 and 7 masked by someone else
    PortOut(0x61, 0x03);  // timer gate and speaker bits
    ASSERT_TRUE(KeyboardInstall());
    EXPECT_EQ(KeyboardStateForTest().installed, 1u);
    EXPECT_NE(CpuGetVector(0x09), BiosKeyboardHandler);
    // Bit 1 is already clear in 81h, so the mask must read back unchanged.
    EXPECT_EQ(PortIn(0x21), 0x81);
    // The two regions are the state and the layout tables, as InstallLocksStateAndTables shows.
    EXPECT_EQ(DpmiLockedRegions(), 2);

    Press(0x1E);
    Press(0x30);
    EXPECT_TRUE(BiosBytes.empty()) << "the BIOS handler is never chained";
    EXPECT_EQ(PortIn(0x61), 0x03) << "the acknowledge pulse leaves the other bits alone";

    KeyboardRemove();
    EXPECT_EQ(KeyboardStateForTest().installed, 0u);
    // Remove restores vector 09h, leaves the mask as it found it, and unlocks both regions.
    EXPECT_EQ(CpuGetVector(0x09), BiosKeyboardHandler);
    EXPECT_EQ(PortIn(0x21), 0x81);
    EXPECT_EQ(DpmiLockedRegions(), 0);

    Press(0x2E);
    EXPECT_EQ(BiosBytes, std::vector<uint8_t>{0x2E});
    EXPECT_EQ(TakeQueued(), (std::vector<uint32_t>{'a', 'b'})) << "remove keeps the queue";

    // A second remove is harmless and keeps the BIOS handler in place.
    KeyboardRemove();
    EXPECT_EQ(CpuGetVector(0x09), BiosKeyboardHandler);
}

TEST_F(KeyboardTest, InstallLocksStateAndTables) {
    ASSERT_TRUE(KeyboardInstall());
    const KeyboardState& state = KeyboardStateForTest();
    // Unlocking exactly the state and the tables succeeds and leaves none locked, so those were
    // the two regions the install locked.
    EXPECT_TRUE(DpmiUnlockLinearRegion(reinterpret_cast<LinearAddress>(&state), sizeof(state)));
    EXPECT_TRUE(
        DpmiUnlockLinearRegion(reinterpret_cast<LinearAddress>(&KeyLayouts), sizeof(KeyLayouts)));
    EXPECT_EQ(DpmiLockedRegions(), 0);
}

TEST_F(KeyboardTest, RemoveWithoutInstallLeavesEverything) {
    // Without an install, remove must touch neither vector 09h nor the mask; here IRQ 1 is masked
    // beforehand.
    PortOut(0x21, 0x02);
    KeyboardRemove();
    EXPECT_EQ(CpuGetVector(0x09), BiosKeyboardHandler);
    EXPECT_EQ(PortIn(0x21), 0x02);
}

TEST_F(KeyboardTest, LockFailureLeavesTheKeyboardToTheBios) {
    // With locks refused, install returns false and undoes its steps: the BIOS keeps vector 09h,
    // IRQ 1 is unmasked, and keys reach the BIOS rather than the queue.
    DpmiRefuseLocks(true);
    EXPECT_FALSE(KeyboardInstall());
    EXPECT_EQ(KeyboardStateForTest().installed, 0u);
    EXPECT_EQ(CpuGetVector(0x09), BiosKeyboardHandler);
    EXPECT_EQ(PortIn(0x21) & 0x02, 0) << "IRQ 1 unmasked again";

    Press(0x1E);
    EXPECT_EQ(BiosBytes, std::vector<uint8_t>{0x1E});
    EXPECT_EQ(KeyboardGetKey(), 0u);
    KeyboardRemove();
    EXPECT_EQ(CpuGetVector(0x09), BiosKeyboardHandler);
}

// ---- Reverse lookup for typing text ----

struct StrokeCase {
    KeyboardLayout layout;
    uint8_t character;
    uint8_t scan;
    KeyModifier modifier;
};

TEST(KeyboardReverseLookup, PicksThePreferredKey) {
    using enum KeyModifier;
    // clang-format off
    const StrokeCase kCases[] = {
        {kUs,      '\\', 0x2B, kNone},   // plain 2Bh and 56h beat Ctrl+2; the lower wins
        {kUs,      'a',  0x1E, kNone},
        {kUs,      'A',  0x1E, kShift},  // Shift beats Ctrl
        {kUs,      '@',  0x03, kShift},
        {kUs,      '#',  0x04, kShift},
        {kGb,      '#',  0x2B, kNone},   // plain 2Bh beats Shift+3
        {kGb,      '\\', 0x56, kNone},
        {kUs,      0x0D, 0x1C, kNone},
        {kFr,  'a',  0x10, kNone},
        {kFr,  '1',  0x02, kShift},
        {kFr,  '@',  0x0B, kAltGr},
        {kFr,  '\\', 0x09, kAltGr},
        {kEs,  '\'', 0x0C, kNone},   // plain on 0Ch, 1Ah and 28h: the lowest scan code
        {kEs,  '\\', 0x29, kAltGr},  // AltGr beats Ctrl+2
        {kIt,  '\\', 0x29, kNone},
        {kDe,  '@',  0x10, kAltGr},
        {kDe,  'y',  0x2C, kNone},
        {kDe,  '\\', 0x0C, kAltGr},
        {kDe,  '|',  0x56, kAltGr},
        {kEs, '@',  0x03, kAltGr},
        {kEs, '|',  0x02, kAltGr},
        {kIt, '@',  0x27, kAltGr},
        {kIt, '#',  0x28, kAltGr},
    };
    // clang-format on
    for (const StrokeCase& c : kCases) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(c.layout) << " char " << static_cast<int>(c.character));
        KeyStroke stroke{};
        ASSERT_TRUE(KeyboardKeyForCharacter(KeyboardLayoutFor(c.layout), c.character, &stroke));
        EXPECT_EQ(stroke.scan, c.scan);
        // Every preferred stroke in these cases is unprefixed.
        EXPECT_FALSE(stroke.extended);
        EXPECT_EQ(stroke.modifier, c.modifier);
    }
}

TEST(KeyboardReverseLookup, MissingCharactersAreNotFound) {
    KeyStroke stroke{};
    // 0 is never found, even though tables hold 0 in places such as the French AltGr column of
    // 02h; E1h is in no column of the default table.
    EXPECT_FALSE(KeyboardKeyForCharacter(KeyLayouts.defaultLayout, 0, &stroke));
    EXPECT_FALSE(KeyboardKeyForCharacter(KeyLayouts.defaultLayout, 0xE1, &stroke));
}

TEST(KeyboardReverseLookup, ColumnPreferenceOrder) {
    // One character placed in every column of a made-up table, least preferred first; each
    // step adds a column that must win over everything placed before.
    const struct {
        uint8_t scan;
        int column;
        bool extended;
        KeyModifier modifier;
    } kSteps[] = {
        {0x40, kKeyColumnE0, true, KeyModifier::kNone},
        {0x30, kKeyColumnAlt, false, KeyModifier::kAlt},
        {0x31, kKeyColumnCtrl, false, KeyModifier::kCtrl},
        {0x32, kKeyColumnAltGr, false, KeyModifier::kAltGr},
        {0x33, kKeyColumnShift, false, KeyModifier::kShift},
        {0x34, kKeyColumnPlain, false, KeyModifier::kNone},
    };
    // All zero to start, so 'x' exists only where a step placed it.
    KeyLayout layout{};
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.column);
        // From the third step on, each new column sits on a higher scan code than those before it,
        // so it wins by column rank alone over the lower scan code. The E0 column answers with
        // extended set and no modifier.
        layout.codes[step.scan][step.column] = 'x';
        KeyStroke stroke{};
        ASSERT_TRUE(KeyboardKeyForCharacter(layout, 'x', &stroke));
        EXPECT_EQ(stroke.scan, step.scan);
        EXPECT_EQ(stroke.extended, step.extended);
        EXPECT_EQ(stroke.modifier, step.modifier);
    }
}

// Whatever the lookup answers must be what the interrupt handler produces for that stroke.
TEST(KeyboardReverseLookup, StrokesTypeTheirCharacter) {
    for (KeyboardLayout id : {kUs, kGb, kFr, kDe, kEs, kIt}) {
        ResetMachine();
        InstallWith(id);
        // Starts at 1 because 0 is never found. Each stroke found must queue just that character,
        // with Stroke dropping the modifier's own code.
        for (int character = 1; character < 256; ++character) {
            KeyStroke stroke{};
            if (!KeyboardKeyForCharacter(KeyboardLayoutFor(id), static_cast<uint8_t>(character),
                                         &stroke)) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << static_cast<int>(id) << " char " << character);
            EXPECT_EQ(Stroke(stroke.scan, stroke.extended, stroke.modifier),
                      std::vector<uint32_t>{static_cast<uint32_t>(character)});
        }
    }
}

}  // namespace
