// A one-line keyboard text field: printable keys are appended at the end, Backspace takes the
// last character away down to a protected prefix, Enter submits. A blinking underscore after
// the text is the caret. In path mode every keystroke is checked, so that the text is always a
// DOS path of names of at most 8 letters and digits, and Enter needs more than the drive
// prefix ("C:\").
//
// The field is not a Widget: its screen opens it while composing and polls it after every
// PollWidgets call. It edits the caller's 256-byte, NUL-terminated text in place. There is one
// field at a time; its state is static, and the caret blink is timed with TickCount, which the
// field resets and reads.
//
// Whatever maxLen says, the text never grows past 254 characters, so the caller's 256 bytes and
// FieldDisplay (text, caret, NUL) always hold it; a longer starting text is shown cut to 254.
#pragma once

#include <cstdint>

constexpr uint32_t kFieldTextBytes = 256;
constexpr uint32_t kFieldMaxChars = kFieldTextBytes - 2;  // room for the caret and the NUL

constexpr uint8_t kFieldRaised = 0;  // any other style is sunken

struct TextField {
    uint32_t curLen;  // characters in the text, kept in step with it by every edit
    uint32_t minLen;  // Backspace stops here
    uint32_t maxLen;  // characters are appended only below this
    uint8_t caretOn;  // 1: underscore after the text, 0: space
    char FieldDisplay[kFieldTextBytes];  // the text as last drawn, then the caret
};

extern TextField FieldState;

// Starts the field on `text` (caret off, TickCount 0) and draws it with no caret into the
// current DrawTarget.
void OpenTextField(uint32_t x, uint32_t y, uint32_t width, uint32_t height, char* text,
                   uint8_t tint, uint8_t style, uint32_t minLen, uint32_t maxLen);

// One editing step and, when it asks for one, a redraw of the field's rows on the screen.
// 1 when Enter submitted the text. minLen and maxLen are those given to OpenTextField; the
// arguments here are not used.
uint8_t PollTextField(uint32_t x, uint32_t y, uint32_t width, uint32_t height, char* text,
                      uint8_t tint, uint8_t style, uint32_t minLen, uint32_t maxLen,
                      uint8_t pathMode);

// Takes at most one key from the keyboard queue and applies it. Returns FieldDisplay when the
// field must be redrawn (an edit was accepted, or the caret's 21 ticks are up), else null;
// *submitted is 1 when Enter was accepted.
const char* EditTextField(char* text, uint8_t pathMode, uint8_t* submitted);

// 1 when the field, opened on the first `minLen` characters of `text`, would come to hold the
// whole of it as typed key by key: every further character a printable key that the field keeps
// (within maxLen, and a valid path at each step in path mode). Nothing is shortened or mended.
uint8_t FieldTakesTyped(const char* text, uint32_t minLen, uint32_t maxLen, uint8_t pathMode);

// 1 when everything after the first two characters (drive letter and colon, not looked at) is
// backslashes, digits and letters, no two backslashes in a row and no name over 8 characters.
// The empty text is invalid.
uint8_t IsValidPath(const char* text);

// The field's picture: a box (raised for style 0, else sunken) centred on (x, y), and the text
// left-aligned from (x - width/2 + 4, y - 3).
void DrawFieldFace(uint32_t x, uint32_t y, uint32_t width, uint32_t height, const char* text,
                   uint8_t tint, uint8_t style);
