#include "gui/text_field.h"

#include <algorithm>
#include <cstring>

#include "assets/assets.h"
#include "gfx/font.h"
#include "gfx/image.h"
#include "gfx/surface.h"
#include "sys/keyboard.h"
#include "sys/timer.h"

TextField FieldState{};

namespace {

constexpr uint32_t kBackspace = 8;
constexpr uint32_t kEnter = 13;
constexpr uint32_t kFirstPrintable = 32;
constexpr uint32_t kLastPrintable = 127;

constexpr uint32_t kDrivePrefix = 3;    // "C:\": a path must be longer to be submitted
constexpr uint32_t kBlinkTicks = 20;    // the caret flips once TickCount passes this
constexpr uint32_t kMaxNameLength = 8;  // DOS names in a path
constexpr uint32_t kTextInset = 4;      // the text's distance from the box's left edge
constexpr uint32_t kTextRaise = 3;      // half a text line: the text is centred on y

// The caller's buffer is 256 bytes; a text without a NUL in it counts as 255 characters.
uint32_t TextLength(const char* text) {
    return static_cast<uint32_t>(std::find(text, text + kFieldTextBytes - 1, '\0') - text);
}

bool IsNameCharacter(uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Whether the field keeps a key that made the text `text`, `length` characters long: the check
// runs on the text as it would be after the keystroke.
bool KeepsKey(const char* text, uint32_t length, uint32_t maxLen, uint8_t pathMode) {
    return length <= std::min(maxLen, kFieldMaxChars) && (!pathMode || IsValidPath(text));
}

void Append(char* text, uint8_t pathMode, char c) {
    TextField& field = FieldState;
    if (field.curLen >= std::min(field.maxLen, kFieldMaxChars)) return;
    text[field.curLen] = c;
    text[field.curLen + 1] = '\0';
    // A refused key leaves no trace.
    if (!KeepsKey(text, field.curLen + 1, field.maxLen, pathMode)) {
        text[field.curLen] = '\0';
        return;
    }
    ++field.curLen;
    TickCount = kBlinkTicks + 1;  // redraw in this very call
}

void Erase(char* text) {
    TextField& field = FieldState;
    if (field.curLen <= field.minLen) return;
    --field.curLen;
    text[field.curLen] = '\0';
    TickCount = kBlinkTicks + 1;
}

const char* Blink(const char* text) {
    TextField& field = FieldState;
    if (TickCount.load() <= kBlinkTicks) return nullptr;
    TickCount = 0;
    field.caretOn = static_cast<uint8_t>(1 - field.caretOn);
    uint32_t shown = std::min(field.curLen, kFieldMaxChars);
    std::memcpy(field.FieldDisplay, text, shown);
    field.FieldDisplay[shown] = field.caretOn ? '_' : ' ';
    field.FieldDisplay[shown + 1] = '\0';
    return field.FieldDisplay;
}

}  // namespace

void OpenTextField(uint32_t x, uint32_t y, uint32_t width, uint32_t height, char* text,
                   uint8_t tint, uint8_t style, uint32_t minLen, uint32_t maxLen) {
    FieldState.curLen = TextLength(text);
    FieldState.minLen = minLen;
    FieldState.maxLen = maxLen;
    FieldState.caretOn = 0;
    TickCount = 0;
    DrawFieldFace(x, y, width, height, text, tint, style);
}

uint8_t PollTextField(uint32_t x, uint32_t y, uint32_t width, uint32_t height, char* text,
                      uint8_t tint, uint8_t style, uint32_t, uint32_t, uint8_t pathMode) {
    uint8_t submitted = 0;
    const char* display = EditTextField(text, pathMode, &submitted);
    if (display != nullptr) {
        SelectBackBuffer();
        DrawImage(BackgroundImage, 0, 0);
        DrawFieldFace(x, y, width, height, display, tint, style);
        SelectScreen();
        // top + height is y + height / 2 for the even heights in use, and still takes in the
        // bottom row of a box of odd height.
        uint32_t top = y - height / 2;
        PresentRows(top, top + height);
    }
    return submitted;
}

const char* EditTextField(char* text, uint8_t pathMode, uint8_t* submitted) {
    *submitted = 0;
    uint32_t key = KeyboardGetKey();
    if (key >= kFirstPrintable && key <= kLastPrintable) {
        Append(text, pathMode, static_cast<char>(key));
    } else if (key == kBackspace) {
        Erase(text);
    } else if (key == kEnter) {
        // The text was checked key by key; only its length is left to look at.
        if (!pathMode || FieldState.curLen > kDrivePrefix) *submitted = 1;
    }
    return Blink(text);
}

uint8_t FieldTakesTyped(const char* text, uint32_t minLen, uint32_t maxLen, uint8_t pathMode) {
    size_t length = std::strlen(text);
    if (length < minLen || length > kFieldMaxChars) return 0;
    char typed[kFieldTextBytes];
    std::memcpy(typed, text, minLen);
    for (size_t i = minLen; i < length; ++i) {
        uint8_t c = static_cast<uint8_t>(text[i]);
        if (c < kFirstPrintable || c > kLastPrintable) return 0;
        typed[i] = text[i];
        typed[i + 1] = '\0';
        if (!KeepsKey(typed, static_cast<uint32_t>(i + 1), maxLen, pathMode)) return 0;
    }
    return 1;
}

uint8_t IsValidPath(const char* text) {
    size_t length = std::strlen(text);
    if (length == 0) return 0;
    uint32_t nameLength = 0;
    for (size_t i = 2; i < length; ++i) {
        uint8_t c = static_cast<uint8_t>(text[i]);
        if (c == '\\') {
            if (text[i + 1] == '\\') return 0;
            nameLength = 0;
        } else if (!IsNameCharacter(c) || ++nameLength > kMaxNameLength) {
            return 0;
        }
    }
    return 1;
}

void DrawFieldFace(uint32_t x, uint32_t y, uint32_t width, uint32_t height, const char* text,
                   uint8_t tint, uint8_t style) {
    uint32_t left = x - width / 2;
    uint32_t top = y - height / 2;
    if (style == kFieldRaised)
        DrawRaisedBox(left, top, width, height);
    else
        DrawSunkenBox(left, top, width, height);
    DrawTextTinted(left + kTextInset, y - kTextRaise, text, tint);
}
