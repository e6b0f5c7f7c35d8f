/*
 * Keeps a zero-filled 1 MiB array as conventional memory, with the interrupt vector table at its
 * start and the BIOS tick count inside it, alongside a table of host functions indexed by vector.
 * Installing a service stores the function and points its vector at a BIOS-segment entry. A
 * simulated interrupt calls the function only while that vector in memory is non-zero.
 */
#include "platform/pc/real_mode.h"

#include <array>
#include <cstring>
#include <vector>

#include "platform/pc/cpu.h"

namespace {

constexpr uint32_t kConventionalBytes = 1u << 20;
constexpr uint16_t kBiosSegment = 0xF000;
constexpr uint32_t kTickCountAddress = 0x0046C;

std::vector<uint8_t>& Memory() {
    static std::vector<uint8_t> memory(kConventionalBytes, 0);
    return memory;
}

std::array<RealModeService, 256> services{};

uint32_t Linear(uint16_t segment, uint16_t offset) {
    // F000:FFFF gives FFFFFh, while FFFF:0010 gives 100000h, which the mask folds to 0.
    return ((static_cast<uint32_t>(segment) << 4) + offset) & (kConventionalBytes - 1);
}

void WriteVector(uint8_t vector, RealModeVector value) {
    // Each table entry is four bytes at vector × 4, offset first, then segment.
    uint8_t* entry = Memory().data() + vector * 4u;
    std::memcpy(entry, &value.offset, 2);
    std::memcpy(entry + 2, &value.segment, 2);
}

}  // namespace

uint8_t* RealModePointer(uint16_t segment, uint16_t offset) {
    return Memory().data() + Linear(segment, offset);
}

RealModeVector RealModeGetVector(uint8_t vector) {
    InterruptsDisabled off;
    RealModeVector value;
    const uint8_t* entry = Memory().data() + vector * 4u;
    std::memcpy(&value.offset, entry, 2);
    std::memcpy(&value.segment, entry + 2, 2);
    return value;
}

void RealModeInstallService(uint8_t vector, RealModeService service) {
    InterruptsDisabled off;
    services[vector] = service;
    // Each service gets its own entry point in the BIOS segment, so the vector is never empty.
    WriteVector(vector, {static_cast<uint16_t>(0x1000 + vector * 16u), kBiosSegment});
}

void RealModeRemoveService(uint8_t vector) {
    InterruptsDisabled off;
    services[vector] = nullptr;
    WriteVector(vector, {});
}

void RealModeInterrupt(uint8_t vector, RealModeRegisters& regs) {
    InterruptsDisabled off;
    RealModeVector entry = RealModeGetVector(vector);
    // A vector zeroed by RealModeRemoveService or RealModeReset returns here with the registers
    // untouched, and a non-zero vector with no stored function does nothing either.
    if (entry.segment == 0 && entry.offset == 0) return;
    if (RealModeService service = services[vector]) service(regs);
}

uint32_t BiosTickCount() {
    InterruptsDisabled off;
    uint32_t count;
    std::memcpy(&count, Memory().data() + kTickCountAddress, 4);
    return count;
}

void BiosAdvanceTickCount() {
    InterruptsDisabled off;
    // The 32-bit count is incremented in place and wraps from FFFFFFFFh to 0.
    uint32_t count = BiosTickCount() + 1;
    std::memcpy(Memory().data() + kTickCountAddress, &count, 4);
}

void RealModeReset() {
    InterruptsDisabled off;
    // Zeroing memory also zeroes the whole vector table, so every vector reads as empty until a
    // service is installed again.
    std::fill(Memory().begin(), Memory().end(), 0);
    services.fill(nullptr);
}
