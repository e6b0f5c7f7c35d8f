/*
 * Takes over IRQ 1 so that each scan-code byte from the controller updates the key-down tables and
 * the modifier bits. For a press, it also queues the active layout's code, which the main flow
 * drains with KeyboardGetKey. KeyboardInstall picks the layout from KEYB while the BIOS still owns
 * the keyboard, then masks IRQ 1, locks the state and tables, swaps the vector and unmasks.
 * KeyboardRemove undoes this inside the same masked window. Keyboard is shared between the handler
 * and the main flow: only the handler writes the slots, queueHead and the key tables, and only the
 * main flow writes queueTail.
 */
#include "sys/keyboard.h"

#include <memory>

#include "platform/dos/dos.h"
#include "platform/pc/dpmi.h"
#include "platform/pc/ports.h"
#include "platform/pc/real_mode.h"
#include "sys/port_numbers.h"

namespace {

constexpr uint8_t kKeyboardVector = 0x09;
constexpr uint8_t kIrq1Mask = 0x02;
constexpr uint8_t kKbcAcknowledge = 0x80;

// Bits 0 to 7 of keyFlags are rewritten on every byte; the E0 pending bits 8 and 9 lie above them
// and survive.
constexpr uint16_t kModifierBits = 0x00FF;

constexpr uint8_t kScanLeftShift = 0x2A;
constexpr uint8_t kScanRightShift = 0x36;
constexpr uint8_t kScanAlt = 0x38;
constexpr uint8_t kScanCtrl = 0x1D;

// KEYB's installation check on the multiplex interrupt.
constexpr uint8_t kMultiplexVector = 0x2F;
constexpr uint16_t kKeybInstallCheck = 0xAD80;
constexpr uint8_t kKeybInstalled = 0xFF;
constexpr uint16_t kKeybLayoutOffset = 0x16;

// constinit gives Keyboard its initial values before any code runs, so the handler and the locked
// range never meet an unconstructed object.
constinit KeyboardState Keyboard;

const KeyLayout& ChooseLayout() {
    RealModeRegisters regs;
    regs.eax = kKeybInstallCheck;
    // A failed call, or any AL other than FFh, is taken as KEYB being absent, and the US table
    // serves.
    if (!DpmiSimulateRealModeInterrupt(kMultiplexVector, regs) ||
        (regs.eax & 0xFF) != kKeybInstalled) {
        return KeyLayouts.defaultLayout;
    }
    // The sum wraps within 16 bits: DI = FFF0h reads from ES:0006h.
    uint16_t offset = static_cast<uint16_t>(regs.edi + kKeybLayoutOffset);
    uint8_t first = *RealModePointer(regs.es, offset);
    uint8_t second = *RealModePointer(regs.es, static_cast<uint16_t>(offset + 1));
    if (first == 'U' && second == 'K') return KeyLayouts.british;
    if (first == 'F' && second == 'R') return KeyLayouts.french;
    if (first == 'G' && second == 'R') return KeyLayouts.german;
    if (first == 'I' && second == 'T') return KeyLayouts.italian;
    if (first == 'S' && second == 'P') return KeyLayouts.spanish;
    // Any two letters not listed above also fall back to the US table.
    return KeyLayouts.defaultLayout;
}

void MaskKeyboardIrq() {
    // Setting bit 1 of the mask holds IRQ 1 off while the vector and the locks change, so no key
    // reaches a half-installed handler.
    PortOut(kPicMaskPort, PortIn(kPicMaskPort) | kIrq1Mask);
}

void UnmaskKeyboardIrq() {
    PortOut(kPicMaskPort, static_cast<uint8_t>(PortIn(kPicMaskPort) & ~kIrq1Mask));
}

// What the handler touches at interrupt time: its state and the tables. Its code belongs to the
// program image, which start-up locks as a whole.
LinearAddress StateStart() {
    return reinterpret_cast<LinearAddress>(&Keyboard);
}
LinearAddress TablesStart() {
    return reinterpret_cast<LinearAddress>(&KeyLayouts);
}

bool LockInterruptMemory() {
    if (!DpmiLockLinearRegion(TablesStart(), sizeof(KeyLayouts))) return false;
    // If the state cannot be locked, the tables are unlocked again, so a failed install leaves
    // nothing locked.
    if (!DpmiLockLinearRegion(StateStart(), sizeof(Keyboard))) {
        DpmiUnlockLinearRegion(TablesStart(), sizeof(KeyLayouts));
        return false;
    }
    return true;
}

void UnlockInterruptMemory() {
    DpmiUnlockLinearRegion(TablesStart(), sizeof(KeyLayouts));
    DpmiUnlockLinearRegion(StateStart(), sizeof(Keyboard));
}

void RecordKeyDown(uint8_t byte) {
    if (byte == kScanPrefixE0) {
        Keyboard.keyFlags |= kKeyFlagE0ForKeyDown;
        return;
    }
    uint8_t* table =
        (Keyboard.keyFlags & kKeyFlagE0ForKeyDown) ? Keyboard.keyDownE0 : Keyboard.keyDown;
    // The low 7 bits pick the entry and the release bit picks the value: E0 then B8h clears
    // keyDownE0[38h], which RecomputeModifiers reads as AltGr.
    table[byte & 0x7F] = (byte & kScanReleaseBit) ? 0 : 1;
    Keyboard.keyFlags &= static_cast<uint16_t>(~kKeyFlagE0ForKeyDown);
}

void RecomputeModifiers() {
    // Built from the tables each time, so the bits always match the key-down state after the byte
    // just recorded.
    uint16_t modifiers = 0;
    if (Keyboard.keyDown[kScanLeftShift]) modifiers |= kKeyFlagLeftShift;
    if (Keyboard.keyDown[kScanRightShift]) modifiers |= kKeyFlagRightShift;
    if (Keyboard.keyDown[kScanAlt]) modifiers |= kKeyFlagLeftAlt;
    if (Keyboard.keyDownE0[kScanAlt]) modifiers |= kKeyFlagAltGr;
    if (Keyboard.keyDown[kScanCtrl]) modifiers |= kKeyFlagLeftCtrl;
    if (Keyboard.keyDownE0[kScanCtrl]) modifiers |= kKeyFlagRightCtrl;
    Keyboard.keyFlags = static_cast<uint16_t>((Keyboard.keyFlags & ~kModifierBits) | modifiers);
}

int ChooseColumn(uint16_t flags) {
    // The order settles combined modifiers: an E0 key always uses the E0 column, Shift beats Ctrl
    // and Alt, and Ctrl+Alt uses Ctrl. Only AltGr without Shift, Ctrl or Left Alt reaches the
    // AltGr column.
    if (flags & kKeyFlagE0ForTranslation) return kKeyColumnE0;
    if ((flags & kModifierBits) == 0) return kKeyColumnPlain;
    if (flags & (kKeyFlagLeftShift | kKeyFlagRightShift)) return kKeyColumnShift;
    if (flags & (kKeyFlagLeftCtrl | kKeyFlagRightCtrl)) return kKeyColumnCtrl;
    if (flags & kKeyFlagLeftAlt) return kKeyColumnAlt;
    return kKeyColumnAltGr;
}

void QueueKey(uint16_t code) {
    uint32_t head = Keyboard.queueHead.load(std::memory_order_acquire);
    uint32_t next = (head + 1) % kKeyQueueSlots;
    // When the queue is full, the new code is dropped and the waiting ones are kept.
    if (next == Keyboard.queueTail.load(std::memory_order_acquire)) return;
    Keyboard.queue[head] = code;
    // The release store publishes the slot written above before KeyboardGetKey can see the new
    // head.
    Keyboard.queueHead.store(next, std::memory_order_release);
}

// Translates one byte into the queue. E0 prefixes and releases only settle the pending prefix.
void TranslateByte(uint8_t byte) {
    if (byte == kScanPrefixE0) {
        Keyboard.keyFlags |= kKeyFlagE0ForTranslation;
        return;
    }
    if (byte & kScanReleaseBit) {
        // A release yields no code but still ends any pending E0, so E0 B8h does not leave the
        // next press read in the E0 column.
        Keyboard.keyFlags &= static_cast<uint16_t>(~kKeyFlagE0ForTranslation);
        return;
    }
    // Modifiers were already recomputed for this byte, so a modifier's own press is looked up with
    // itself held: Left Shift (2Ah) reads the Shift column.
    int column = ChooseColumn(Keyboard.keyFlags);
    Keyboard.keyFlags &= static_cast<uint16_t>(~kKeyFlagE0ForTranslation);
    // Scan codes 59h..7Fh (the Windows and menu keys among them) have no row; we let them yield
    // nothing rather than a code the consumer would have to filter out.
    if (byte >= kKeyLayoutRows) return;
    QueueKey(Keyboard.activeLayout->codes[byte][column]);
}

// IRQ 1. Never chains to the previous handler: while installed, nothing reaches the BIOS
// keyboard buffer or its shift state.
void KeyboardInterrupt(CpuRegisters&) {
    PortOut(kPicCommandPort, kEndOfInterrupt);
    uint8_t byte = PortIn(kKbcDataPort);
    // RecordKeyDown and TranslateByte each keep their own E0 flag, so both see the prefix set by
    // the byte before.
    RecordKeyDown(byte);
    RecomputeModifiers();
    TranslateByte(byte);
    uint8_t control = PortIn(kKbcControlPort);
    // Bit 7 of the control port is raised and then dropped, and the other bits are written back as
    // they were read.
    PortOut(kKbcControlPort, control | kKbcAcknowledge);
    PortOut(kKbcControlPort, static_cast<uint8_t>(control & ~kKbcAcknowledge));
}

}  // namespace

// kUs, and any value not listed, gets the default table.
const KeyLayout& KeyboardLayoutFor(KeyboardLayout id) {
    switch (id) {
        case KeyboardLayout::kGb:
            return KeyLayouts.british;
        case KeyboardLayout::kFr:
            return KeyLayouts.french;
        case KeyboardLayout::kDe:
            return KeyLayouts.german;
        case KeyboardLayout::kEs:
            return KeyLayouts.spanish;
        case KeyboardLayout::kIt:
            return KeyLayouts.italian;
        case KeyboardLayout::kUs:
            break;
    }
    return KeyLayouts.defaultLayout;
}

bool KeyboardKeyForCharacter(const KeyLayout& layout, uint8_t character, KeyStroke* stroke) {
    struct Choice {
        int column;
        KeyModifier modifier;
        bool extended;
    };
    // AltGr before Ctrl and Alt: on the national layouts it is how characters are meant to be
    // typed, while Ctrl and Alt columns mostly repeat the Shift column.
    static constexpr Choice kPreference[] = {
        {kKeyColumnPlain, KeyModifier::kNone, false},
        {kKeyColumnShift, KeyModifier::kShift, false},
        {kKeyColumnAltGr, KeyModifier::kAltGr, false},
        {kKeyColumnCtrl, KeyModifier::kCtrl, false},
        {kKeyColumnAlt, KeyModifier::kAlt, false},
        {kKeyColumnE0, KeyModifier::kNone, true},
    };
    if (character == 0) return false;
    // Columns form the outer loop, so a character in the Plain column at row 30h beats the same
    // character in the Shift column at row 10h.
    for (const Choice& choice : kPreference) {
        for (int scan = 0; scan < kKeyLayoutRows; ++scan) {
            if (layout.codes[scan][choice.column] == character) {
                *stroke = {static_cast<uint8_t>(scan), choice.extended, choice.modifier};
                return true;
            }
        }
    }
    return false;
}

bool KeyboardInstall() {
    // Cleared first, so that after a failed lock KeyboardRemove does nothing.
    Keyboard.installed = 0;
    Keyboard.activeLayout = &ChooseLayout();
    MaskKeyboardIrq();
    if (!LockInterruptMemory()) {
        UnmaskKeyboardIrq();
        return false;
    }
    // Kept for KeyboardRemove, which puts it back.
    Keyboard.previousHandler = DosGetVector(kKeyboardVector);
    DosSetVector(kKeyboardVector, KeyboardInterrupt);
    UnmaskKeyboardIrq();
    Keyboard.installed = 1;
    return true;
}

void KeyboardRemove() {
    if (!Keyboard.installed) return;
    // Masked again so that no IRQ 1 arrives while the old vector returns. The unlock comes after
    // the vector swap, so the handler is off before its data may be paged out.
    MaskKeyboardIrq();
    DosSetVector(kKeyboardVector, Keyboard.previousHandler);
    UnlockInterruptMemory();
    UnmaskKeyboardIrq();
    // A second remove must not put back a vector that someone may have set since.
    Keyboard.installed = 0;
}

uint32_t KeyboardGetKey() {
    uint32_t tail = Keyboard.queueTail.load(std::memory_order_acquire);
    // The acquire on queueHead pairs with the handler's release store, so the slot read next holds
    // the queued code.
    if (Keyboard.queueHead.load(std::memory_order_acquire) == tail) return 0;
    uint16_t code = Keyboard.queue[tail];
    // The tail moves on only after the slot is read, so the handler cannot reuse that slot early.
    Keyboard.queueTail.store((tail + 1) % kKeyQueueSlots, std::memory_order_release);
    return code;
}

void KeyboardResetForTest() {
    // Destroying and reconstructing applies the member initialisers: head and tail back at 1, all
    // keys up, and the default table active.
    std::destroy_at(&Keyboard);
    std::construct_at(&Keyboard);
}

const KeyboardState& KeyboardStateForTest() {
    return Keyboard;
}
