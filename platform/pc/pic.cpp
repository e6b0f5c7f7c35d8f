#include "platform/pc/pic.h"

#include <array>
#include <cstddef>

#include "platform/pc/cpu.h"

namespace {

constexpr uint8_t kEoi = 0x20;

// All fields are guarded by the CPU's interrupt lock.
struct PicState {
    uint8_t requests = 0;   // IRR
    uint8_t inService = 0;  // ISR
    uint8_t mask = 0;       // IMR: everything enabled, as the BIOS leaves it
    bool handlerRunning = false;
    std::array<uint32_t, 8> lost{};
};

PicState pic;

int NextDeliverable() {
    uint8_t ready = pic.requests & static_cast<uint8_t>(~pic.mask);
    for (int irq = 0; irq < 8; ++irq) {
        uint8_t bit = static_cast<uint8_t>(1u << irq);
        if (pic.inService & bit) return -1;  // a higher-priority IRQ is in service
        if (ready & bit) return irq;
    }
    return -1;
}

// Runs every deliverable request, one handler at a time. A handler never starts while another
// runs (the CPU clears IF on entry); requests raised meanwhile are picked up when it returns.
void Deliver() {
    if (pic.handlerRunning) return;
    for (int irq = NextDeliverable(); irq >= 0; irq = NextDeliverable()) {
        uint8_t bit = static_cast<uint8_t>(1u << irq);
        pic.requests &= static_cast<uint8_t>(~bit);
        pic.inService |= bit;
        pic.handlerRunning = true;
        CpuRegisters regs;
        CpuInterrupt(static_cast<uint8_t>(0x08 + irq), regs);
        pic.handlerRunning = false;
    }
}

}  // namespace

void PicRaiseIrq(int irq) {
    if (irq < 0 || irq > 7) return;
    InterruptsDisabled off;
    uint8_t bit = static_cast<uint8_t>(1u << irq);
    if (pic.requests & bit) {
        ++pic.lost[static_cast<size_t>(irq)];
        return;
    }
    pic.requests |= bit;
    Deliver();
}

uint8_t PicReadPort(uint16_t port) {
    InterruptsDisabled off;
    return port == 0x21 ? pic.mask : pic.requests;
}

void PicWritePort(uint16_t port, uint8_t value) {
    InterruptsDisabled off;
    if (port == 0x21) {
        pic.mask = value;
    } else if (port == 0x20 && value == kEoi) {
        for (int irq = 0; irq < 8; ++irq) {
            uint8_t bit = static_cast<uint8_t>(1u << irq);
            if (pic.inService & bit) {
                pic.inService &= static_cast<uint8_t>(~bit);
                break;
            }
        }
    }
    Deliver();
}

uint32_t PicLostRequests(int irq) {
    InterruptsDisabled off;
    return irq >= 0 && irq < 8 ? pic.lost[static_cast<size_t>(irq)] : 0;
}

void PicReset() {
    InterruptsDisabled off;
    pic = PicState{};
}
