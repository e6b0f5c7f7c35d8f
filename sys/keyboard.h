// Keyboard service: takes IRQ 1 away from the BIOS, keeps the key-down state, translates key
// presses through the layout KEYB had loaded and queues 16-bit key codes for the main flow.
//
// Key code: a character (code page 437) in the low byte with the high byte 0, or a scan code in
// the high byte with the low byte 0 (F1 = 3B00h, Up on the cursor block = C800h). 0 means "no
// code"; it is queued like any other, and KeyboardGetKey cannot tell it from an empty queue.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/pc/cpu.h"
#include "platform/pc/keyb.h"

// ---- Layout tables ----

// One row per scan code 00h..58h; codes above have no row.
constexpr int kKeyLayoutRows = 0x59;

// Columns of a row, in table order.
enum KeyColumn : int {
    kKeyColumnPlain,
    kKeyColumnShift,
    kKeyColumnCtrl,
    kKeyColumnAlt,
    kKeyColumnE0,
    kKeyColumnAltGr,
    kKeyColumnCount
};

struct KeyLayout {
    uint16_t codes[kKeyLayoutRows][kKeyColumnCount];
};

// The six tables live in one record so a single locked range covers everything the interrupt
// handler can read.
struct KeyLayoutSet {
    KeyLayout defaultLayout;  // US keyboards, and any layout KEYB names that is not below
    KeyLayout british;
    KeyLayout french;
    KeyLayout german;
    KeyLayout spanish;
    KeyLayout italian;
};

extern const KeyLayoutSet KeyLayouts;

// The table for the machine's layout enum (kUs is the default table).
const KeyLayout& KeyboardLayoutFor(KeyboardLayout id);

// ---- Reverse lookup (the machine's script command `type`) ----

enum class KeyModifier : uint8_t { kNone, kShift, kCtrl, kAlt, kAltGr };

struct KeyStroke {
    uint8_t scan;
    bool extended;         // sent with an E0 prefix
    KeyModifier modifier;  // held while the key is pressed
};

// The key that yields `character` on `layout`. The first column that has it wins: Plain, then
// Shift, then AltGr, then Ctrl, then Alt (then E0); within a column the lowest scan code. False
// when no key yields it, and always for 0, which means "no code".
bool KeyboardKeyForCharacter(const KeyLayout& layout, uint8_t character, KeyStroke* stroke);

// ---- The service ----

constexpr uint32_t kKeyQueueSlots = 128;

// Set-1 scan code bytes: the prefix of the extended keys, and the bit that marks a release.
constexpr uint8_t kScanPrefixE0 = 0xE0;
constexpr uint8_t kScanReleaseBit = 0x80;

// Bits of KeyboardState::keyFlags.
constexpr uint16_t kKeyFlagLeftShift = 1u << 0;
constexpr uint16_t kKeyFlagRightShift = 1u << 1;
constexpr uint16_t kKeyFlagLeftAlt = 1u << 2;
constexpr uint16_t kKeyFlagAltGr = 1u << 3;
constexpr uint16_t kKeyFlagLeftCtrl = 1u << 4;
constexpr uint16_t kKeyFlagRightCtrl = 1u << 5;
constexpr uint16_t kKeyFlagE0ForTranslation = 1u << 8;  // an E0 prefix waiting for translation
constexpr uint16_t kKeyFlagE0ForKeyDown = 1u << 9;      // the same for the key-down tables

struct KeyboardState {
    uint32_t installed = 0;
    InterruptHandler previousHandler = nullptr;
    // The interrupt handler is the only writer of the slots and of queueHead, the main flow the
    // only writer of queueTail. Empty when equal; full when advancing queueHead would make them
    // equal, so at most 127 codes wait.
    uint16_t queue[kKeyQueueSlots] = {};
    std::atomic<uint32_t> queueHead{1};
    std::atomic<uint32_t> queueTail{1};
    uint16_t keyFlags = 0;        // kKeyFlag... bits
    uint8_t keyDown[128] = {};    // plain scan codes
    uint8_t keyDownE0[128] = {};  // scan codes that came after E0
    const KeyLayout* activeLayout = &KeyLayouts.defaultLayout;
};

// True when installed; false when the memory could not be locked (the BIOS keeps the keyboard).
bool KeyboardInstall();
// Gives the keyboard back to the previous handler if installed.
void KeyboardRemove();
// The oldest queued key code, zero-extended; 0 when the queue is empty.
uint32_t KeyboardGetKey();

// ---- Test hooks ----

// Puts the service back to its program-start state (not installed, queue empty, all keys up).
// Does not touch the machine: reset the machine first.
void KeyboardResetForTest();
const KeyboardState& KeyboardStateForTest();
