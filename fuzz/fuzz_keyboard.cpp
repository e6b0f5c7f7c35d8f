// The keyboard interrupt on any stream of set-1 bytes, for each of the six layouts: the bytes
// go into the 8042 stand-in in batches, each batch is delivered through IRQ 1 to the keyboard
// service's handler, and the main flow reads the queue now and then.
//
// Input: a byte choosing the layout, one for the batch size (1..80; the controller keeps 64 and
// drops the rest), one for how many keys the main flow reads after each batch (7: all of them),
// then the bytes the keyboard sends.
//
// Checked against a model of the service written from its documented rules: the key-down
// tables, the pending E0 prefixes, the modifier bits, the number of codes waiting (never more
// than 127, indices inside the 128 slots) and every code read, in order, with 0 once the queue
// is empty. The controller never holds more than 64 bytes and delivers everything it holds.
#include <cstring>
#include <deque>

#include "fuzz/fuzz_support.h"
#include "platform/machine.h"
#include "platform/pc/cpu.h"
#include "platform/pc/dpmi.h"
#include "platform/pc/keyb.h"
#include "platform/pc/keyboard_controller.h"
#include "platform/pc/pic.h"
#include "support/keyboard_reset.h"
#include "sys/keyboard.h"

namespace {

constexpr KeyboardLayout kLayouts[] = {KeyboardLayout::kUs, KeyboardLayout::kGb,
                                       KeyboardLayout::kFr, KeyboardLayout::kDe,
                                       KeyboardLayout::kEs, KeyboardLayout::kIt};
constexpr size_t kControllerBytes = 64;
constexpr size_t kMaxBatch = 80;
constexpr uint8_t kReadAll = 7;
constexpr uint16_t kDefinedFlags = kKeyFlagLeftShift | kKeyFlagRightShift | kKeyFlagLeftAlt |
                                   kKeyFlagAltGr | kKeyFlagLeftCtrl | kKeyFlagRightCtrl |
                                   kKeyFlagE0ForTranslation | kKeyFlagE0ForKeyDown;

struct Model {
    const KeyLayout* layout;
    bool e0ForTranslation = false;
    bool e0ForKeyDown = false;
    uint8_t keyDown[128] = {};
    uint8_t keyDownE0[128] = {};
    std::deque<uint16_t> queue;

    uint16_t Modifiers() const {
        return static_cast<uint16_t>((keyDown[0x2A] ? 1 : 0) | (keyDown[0x36] ? 2 : 0) |
                                     (keyDown[0x38] ? 4 : 0) | (keyDownE0[0x38] ? 8 : 0) |
                                     (keyDown[0x1D] ? 16 : 0) | (keyDownE0[0x1D] ? 32 : 0));
    }

    int Column() const {
        uint16_t modifiers = Modifiers();
        if (e0ForTranslation) return kKeyColumnE0;
        if (modifiers == 0) return kKeyColumnPlain;
        if (modifiers & (1 | 2)) return kKeyColumnShift;
        if (modifiers & (16 | 32)) return kKeyColumnCtrl;
        if (modifiers & 4) return kKeyColumnAlt;
        return kKeyColumnAltGr;
    }

    void Receive(uint8_t byte) {
        if (byte == kScanPrefixE0) {
            e0ForKeyDown = true;
            e0ForTranslation = true;
            return;
        }
        (e0ForKeyDown ? keyDownE0 : keyDown)[byte & 0x7F] = (byte & kScanReleaseBit) ? 0 : 1;
        e0ForKeyDown = false;
        if (byte & kScanReleaseBit) {
            e0ForTranslation = false;
            return;
        }
        int column = Column();
        e0ForTranslation = false;
        if (byte < kKeyLayoutRows && queue.size() < kKeyQueueSlots - 1)
            queue.push_back(layout->codes[byte][column]);
    }
};

void CheckState(const Model& model) {
    const KeyboardState& state = KeyboardStateForTest();
    uint32_t head = state.queueHead;
    uint32_t tail = state.queueTail;
    FUZZ_CHECK(head < kKeyQueueSlots && tail < kKeyQueueSlots);
    uint32_t waiting = (head - tail + kKeyQueueSlots) % kKeyQueueSlots;
    FUZZ_CHECK(waiting <= kKeyQueueSlots - 1);
    FUZZ_CHECK(waiting == model.queue.size());
    FUZZ_CHECK((state.keyFlags & ~kDefinedFlags) == 0);
    FUZZ_CHECK((state.keyFlags & 0xFF) == model.Modifiers());
    FUZZ_CHECK(((state.keyFlags & kKeyFlagE0ForTranslation) != 0) == model.e0ForTranslation);
    FUZZ_CHECK(((state.keyFlags & kKeyFlagE0ForKeyDown) != 0) == model.e0ForKeyDown);
    FUZZ_CHECK(std::memcmp(state.keyDown, model.keyDown, sizeof model.keyDown) == 0);
    FUZZ_CHECK(std::memcmp(state.keyDownE0, model.keyDownE0, sizeof model.keyDownE0) == 0);
    FUZZ_CHECK(state.activeLayout == model.layout);
}

void ReadKey(Model& model) {
    uint32_t code = KeyboardGetKey();
    if (model.queue.empty()) {
        FUZZ_CHECK(code == 0);
        return;
    }
    FUZZ_CHECK(code == model.queue.front());
    model.queue.pop_front();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    MachineReset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    KeyboardLayout layout = kLayouts[input.Byte() % std::size(kLayouts)];
    size_t batch = 1 + input.Byte() % kMaxBatch;
    uint8_t reads = input.Byte() % (kReadAll + 1);

    ResetKeyboardPath();
    if (layout != KeyboardLayout::kUs) KeybLoad(layout);
    FUZZ_CHECK(KeyboardInstall());
    Model model;
    model.layout = &KeyboardLayoutFor(layout);
    CheckState(model);

    while (!input.Empty()) {
        for (size_t i = 0; i < batch && !input.Empty(); ++i) {
            uint8_t byte = input.Byte();
            if (static_cast<size_t>(KbcPendingBytes()) < kControllerBytes) model.Receive(byte);
            KbcQueueByte(byte);
            FUZZ_CHECK(static_cast<size_t>(KbcPendingBytes()) <= kControllerBytes);
        }
        KbcService();
        FUZZ_CHECK(KbcPendingBytes() == 0);
        CheckState(model);
        size_t toRead = reads == kReadAll ? model.queue.size() + 1 : reads;
        for (size_t i = 0; i < toRead; ++i) ReadKey(model);
        CheckState(model);
    }
    KeyboardRemove();
    return 0;
}
