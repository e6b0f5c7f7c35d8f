#include "platform/pc/keyboard_controller.h"

#include <cstddef>
#include <deque>

#include "platform/pc/cpu.h"
#include "platform/pc/pic.h"

namespace {

constexpr size_t kKeyboardBuffer = 64;

// Guarded by the CPU's interrupt lock.
struct KbcState {
    std::deque<uint8_t> bytes;  // front() is the output buffer while `outputFull`
    bool outputFull = false;
    uint8_t portB = 0;
};

KbcState kbc;

void RaiseIfWaiting() {
    if (!kbc.outputFull && !kbc.bytes.empty()) {
        kbc.outputFull = true;
        PicRaiseIrq(1);
    }
}

}  // namespace

void KbcQueueByte(uint8_t byte) {
    InterruptsDisabled off;
    if (kbc.bytes.size() < kKeyboardBuffer) kbc.bytes.push_back(byte);
}

void KbcQueueKey(uint8_t scan, bool extended, bool released) {
    InterruptsDisabled off;
    // A key's bytes go in together or not at all, so a full buffer never splits a prefix.
    size_t needed = extended ? 2 : 1;
    if (kbc.bytes.size() + needed > kKeyboardBuffer) return;
    if (extended) kbc.bytes.push_back(0xE0);
    kbc.bytes.push_back(static_cast<uint8_t>((scan & 0x7F) | (released ? 0x80 : 0x00)));
}

void KbcService() {
    InterruptsDisabled off;
    RaiseIfWaiting();
}

uint8_t KbcReadPort(uint16_t port) {
    InterruptsDisabled off;
    if (port == 0x61) return kbc.portB;
    if (port != 0x60 || kbc.bytes.empty()) return 0;
    uint8_t byte = kbc.bytes.front();
    if (kbc.outputFull) {
        kbc.bytes.pop_front();
        kbc.outputFull = false;
        RaiseIfWaiting();
    }
    return byte;
}

void KbcWritePort(uint16_t port, uint8_t value) {
    InterruptsDisabled off;
    if (port == 0x61) kbc.portB = value;
}

int KbcPendingBytes() {
    InterruptsDisabled off;
    return static_cast<int>(kbc.bytes.size());
}

void KbcReset() {
    InterruptsDisabled off;
    kbc = KbcState{};
}
