// The destination path check and the text field's key handling, with the machine set up as the
// tests set it up: typed keys go through the keyboard controller and the keyboard service into
// the queue the field takes them from.
//
// Input: a flags byte (bit 0 path mode, bits 1-3 keyboard layout, bit 4 steps through
// PollTextField rather than EditTextField, bit 5 a sunken box), minLen, maxLen, the starting
// text (up to a 0 byte, at most 255 bytes), then one byte per key: 0 lets 11 ticks pass, any
// other byte types the character of that code when the layout has a key for it, else presses
// and releases that scan code (E0-prefixed when bit 7 is set).
//
// Checked against a model written from the field's rules: after every step the text, curLen,
// the submitted flag, whether a redraw was asked for and what it shows. IsValidPath agrees with
// its rules on the starting text and on every text the model tries. Drawing stays in its
// Surfaces and nothing reads past the caller's 256 bytes (ASan).
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "gfx/font.h"
#include "gfx/image.h"
#include "gui/text_field.h"
#include "platform/machine.h"
#include "platform/pc/keyboard_controller.h"
#include "support/keyboard_reset.h"
#include "sys/keyboard.h"
#include "sys/timer.h"

namespace {

// The directory screen's field.
constexpr uint32_t kX = 160, kY = 100, kWidth = 280, kHeight = 16;
constexpr uint8_t kTint = kTintWhite;
constexpr uint8_t kSunken = 1;

constexpr uint32_t kBackspace = 8;
constexpr uint32_t kEnter = 13;
constexpr uint32_t kDrivePrefix = 3;
constexpr uint32_t kBlinkTicks = 20;
constexpr uint32_t kTicksPerPause = 11;

constexpr KeyboardLayout kLayouts[] = {KeyboardLayout::kUs, KeyboardLayout::kGb,
                                       KeyboardLayout::kFr, KeyboardLayout::kDe,
                                       KeyboardLayout::kEs, KeyboardLayout::kIt};

// The path rules: after the drive letter and colon only letters, digits and single
// backslashes, and names of at most 8 characters; the empty text is invalid.
bool ValidPathRule(std::string_view text) {
    if (text.empty()) return false;
    std::string_view rest = text.size() > 2 ? text.substr(2) : std::string_view{};
    size_t name = 0;
    for (size_t i = 0; i < rest.size(); ++i) {
        char c = rest[i];
        if (c == '\\') {
            if (i + 1 < rest.size() && rest[i + 1] == '\\') return false;
            name = 0;
            continue;
        }
        bool letterOrDigit =
            (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!letterOrDigit || ++name > 8) return false;
    }
    return true;
}

uint32_t MaxLenFrom(uint8_t byte) {
    // Small values as they are; the top few stand for the lengths around the field's limits.
    constexpr uint32_t kSpecial[] = {kFieldMaxChars, kFieldMaxChars + 1, kFieldTextBytes, 100000,
                                     UINT32_MAX};
    constexpr uint8_t kFirstSpecial = 256 - std::size(kSpecial);
    return byte < kFirstSpecial ? byte : kSpecial[byte - kFirstSpecial];
}

struct Model {
    std::string text;
    uint32_t minLen;
    uint32_t maxLen;
    bool pathMode;
    uint8_t caretOn = 0;
};

bool KeysWaiting() {
    const KeyboardState& keyboard = KeyboardStateForTest();
    return keyboard.queueHead != keyboard.queueTail;
}

uint32_t NextKey() {
    const KeyboardState& keyboard = KeyboardStateForTest();
    return KeysWaiting() ? keyboard.queue[keyboard.queueTail] : 0;
}

// Applies one key to the model; true when the text changed.
bool ModelKey(Model& model, uint32_t key, bool* submitted) {
    *submitted = false;
    if (key >= 32 && key <= 127) {
        if (model.text.size() >= std::min<uint32_t>(model.maxLen, kFieldMaxChars)) return false;
        std::string candidate = model.text + static_cast<char>(key);
        bool valid = ValidPathRule(candidate);
        FUZZ_CHECK(IsValidPath(candidate.c_str()) == valid);
        if (model.pathMode && !valid) return false;
        model.text = candidate;
        return true;
    }
    if (key == kBackspace) {
        if (model.text.size() <= model.minLen) return false;
        model.text.pop_back();
        return true;
    }
    if (key == kEnter) *submitted = !model.pathMode || model.text.size() > kDrivePrefix;
    return false;
}

struct Field {
    char text[kFieldTextBytes];
    bool viaPoll;
    uint8_t style;
};

void Step(Field& field, Model& model) {
    bool expectSubmitted;
    bool edited = ModelKey(model, NextKey(), &expectSubmitted);
    bool expectRedraw = edited || TickCount.load() > kBlinkTicks;
    bool wasValid = ValidPathRule(field.text);

    bool submitted;
    bool redrawn;
    if (field.viaPoll) {
        uint8_t caretBefore = FieldState.caretOn;
        submitted = PollTextField(kX, kY, kWidth, kHeight, field.text, kTint, field.style,
                                  model.minLen, model.maxLen, model.pathMode) == 1;
        redrawn = FieldState.caretOn != caretBefore;
    } else {
        uint8_t flag = 0;
        const char* display = EditTextField(field.text, model.pathMode, &flag);
        FUZZ_CHECK(display == nullptr || display == FieldState.FieldDisplay);
        submitted = flag == 1;
        FUZZ_CHECK(flag <= 1);
        redrawn = display != nullptr;
    }

    FUZZ_CHECK(std::memchr(field.text, 0, kFieldTextBytes) != nullptr);
    FUZZ_CHECK(std::string_view(field.text) == model.text);
    FUZZ_CHECK(FieldState.curLen == model.text.size());
    FUZZ_CHECK(submitted == expectSubmitted);
    FUZZ_CHECK(redrawn == expectRedraw);
    if (model.pathMode && wasValid && !model.text.empty()) FUZZ_CHECK(IsValidPath(field.text) == 1);
    if (redrawn) {
        model.caretOn = static_cast<uint8_t>(1 - model.caretOn);
        std::string shown = model.text.substr(0, kFieldMaxChars) + (model.caretOn ? '_' : ' ');
        FUZZ_CHECK(FieldState.caretOn == model.caretOn);
        FUZZ_CHECK(std::string_view(FieldState.FieldDisplay) == shown);
    }
}

// The modifier held while a character's key is pressed, as scan code and E0 prefix.
void PressModifier(KeyModifier modifier, bool released) {
    switch (modifier) {
        case KeyModifier::kShift:
            KbcQueueKey(0x2A, false, released);
            break;
        case KeyModifier::kCtrl:
            KbcQueueKey(0x1D, false, released);
            break;
        case KeyModifier::kAlt:
            KbcQueueKey(0x38, false, released);
            break;
        case KeyModifier::kAltGr:
            KbcQueueKey(0x38, true, released);
            break;
        case KeyModifier::kNone:
            break;
    }
}

void TypeByte(const KeyLayout& layout, uint8_t byte) {
    KeyStroke stroke{};
    if (KeyboardKeyForCharacter(layout, byte, &stroke)) {
        PressModifier(stroke.modifier, false);
        KbcQueueKey(stroke.scan, stroke.extended, false);
        KbcQueueKey(stroke.scan, stroke.extended, true);
        PressModifier(stroke.modifier, true);
    } else {
        bool extended = (byte & 0x80) != 0;
        KbcQueueKey(byte & 0x7F, extended, false);
        KbcQueueKey(byte & 0x7F, extended, true);
    }
    KbcService();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    MachineReset();
    BuildFont();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static auto backBuffer = NewSurface(0);
    FuzzInput input(data, size);
    uint8_t flags = input.Byte();
    Model model;
    model.pathMode = (flags & 1) != 0;
    KeyboardLayout layout = kLayouts[((flags >> 1) & 7) % std::size(kLayouts)];
    Field field{};
    field.viaPoll = (flags & 0x10) != 0;
    field.style = (flags & 0x20) ? kSunken : kFieldRaised;
    model.minLen = input.Byte();
    model.maxLen = MaxLenFrom(input.Byte());
    std::string_view start = input.Text(kFieldTextBytes - 1);
    std::memcpy(field.text, start.data(), start.size());
    model.text = start;
    FUZZ_CHECK(IsValidPath(field.text) == ValidPathRule(start));

    ResetKeyboardPath();
    if (layout != KeyboardLayout::kUs) KeybLoad(layout);
    FUZZ_CHECK(KeyboardInstall());
    BackBuffer = backBuffer.get();
    DrawTarget = BackBuffer;

    OpenTextField(kX, kY, kWidth, kHeight, field.text, kTint, field.style, model.minLen,
                  model.maxLen);
    FUZZ_CHECK(FieldState.curLen == model.text.size());
    const KeyLayout& keys = KeyboardLayoutFor(layout);
    while (!input.Empty()) {
        uint8_t byte = input.Byte();
        if (byte == 0) {
            TickCount += kTicksPerPause;
            Step(field, model);
            continue;
        }
        TypeByte(keys, byte);
        while (KeysWaiting()) Step(field, model);
    }
    KeyboardRemove();
    DrawTarget = Screen();
    BackBuffer = nullptr;
    return 0;
}
