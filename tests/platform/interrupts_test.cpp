// The board's interrupt path: devices raise lines on the 8259, which runs handlers one at a
// time and holds a request of a line that is in service.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/pc/cpu.h"
#include "platform/pc/dpmi.h"
#include "platform/pc/keyb.h"
#include "platform/pc/keyboard_controller.h"
#include "platform/pc/pic.h"
#include "platform/pc/pit.h"
#include "platform/pc/ports.h"
#include "platform/pc/real_mode.h"
#include "support/machine_fixture.h"

namespace {

// Every handler appends to this list, so tests check both how many handlers ran and in what order.
// SetUp clears it.
std::vector<int> trace;

void Eoi() {
    // Writing 20h to the 8259's command port is the non-specific EOI. It ends the in-service line
    // with the highest priority.
    PortOut(0x20, 0x20);
}

void TimerWithEoi(CpuRegisters&) {
    trace.push_back(0);
    Eoi();
}

void TimerWithoutEoi(CpuRegisters&) {
    trace.push_back(0);
}

// Reads the scan code as a keyboard handler must, acknowledging first.
void KeyboardHandler(CpuRegisters&) {
    Eoi();
    trace.push_back(PortIn(0x60));
}

// A handler that raises its own line again: the request is latched, not nested.
void Reentrant(CpuRegisters&) {
    trace.push_back(1);
    Eoi();
    // The line is raised again only on the first pass (size 1). This gives 1, 2 from the first
    // run, then 1, 2 from the latched request once the handler returns.
    if (trace.size() < 3) PicRaiseIrq(0);
    trace.push_back(2);
}

class InterruptsTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        // trace is global, so it is cleared here so that no test sees another's entries.
        trace.clear();
    }
};

TEST_F(InterruptsTest, UnmaskedRequestsRunTheirVectorAndMaskedOnesWait) {
    CpuSetVector(0x08, TimerWithEoi);
    PicRaiseIrq(0);
    EXPECT_EQ(trace.size(), 1u);
    // Bit 0 of the mask register at port 21h masks IRQ 0, so this request is latched, not run.
    PortOut(0x21, 0x01);
    PicRaiseIrq(0);
    EXPECT_EQ(trace.size(), 1u);
    PortOut(0x21, 0x00);  // unmasking delivers the latched request
    EXPECT_EQ(trace.size(), 2u);
    // Reading port 21h returns the mask as last written.
    EXPECT_EQ(PortIn(0x21), 0x00);
}

TEST_F(InterruptsTest, WithoutEoiTheLineStaysInServiceAndOneRequestIsHeld) {
    CpuSetVector(0x08, TimerWithoutEoi);
    // The first request runs, and with no EOI, IRQ 0 stays in service.
    PicRaiseIrq(0);
    PicRaiseIrq(0);  // held
    PicRaiseIrq(0);  // lost: one is held already
    EXPECT_EQ(trace.size(), 1u);
    // Each line holds at most one request while it is in service, and counts the extra ones as
    // lost.
    EXPECT_EQ(PicLostRequests(0), 1u);
    Eoi();  // the held one runs now
    // The held request runs, and it too leaves IRQ 0 in service.
    EXPECT_EQ(trace.size(), 2u);
}

TEST_F(InterruptsTest, HandlersNeverNest) {
    CpuSetVector(0x08, Reentrant);
    PicRaiseIrq(0);
    EXPECT_EQ(trace, (std::vector<int>{1, 2, 1, 2}));
}

TEST_F(InterruptsTest, KeyboardBytesArriveOneInterruptEach) {
    CpuSetVector(0x09, KeyboardHandler);
    // The arguments are: scan code, extended (E0 prefix), release (bit 7 set, so 1Ch becomes 9Ch).
    KbcQueueKey(0x1C, true, false);  // keypad Enter: E0 1C
    KbcQueueKey(0x1C, true, true);   // E0 9C
    KbcQueueKey(0x1E, false, false);
    EXPECT_TRUE(trace.empty());  // nothing moves until a service point
    // Each byte raises IRQ 1 (vector 9) on its own, and each waits for the handler's EOI before
    // the next.
    KbcService();
    EXPECT_EQ(trace, (std::vector<int>{0xE0, 0x1C, 0xE0, 0x9C, 0x1E}));
    EXPECT_EQ(KbcPendingBytes(), 0);
}

TEST_F(InterruptsTest, TheKeyboardBufferDropsWholeKeysWhenFull) {
    // Each key is 2 bytes, so 64 bytes is 32 whole keys. Every even entry being E0 shows that no
    // key was split.
    for (int i = 0; i < 40; ++i) KbcQueueKey(0x48, true, false);  // 80 bytes asked, 64 kept
    EXPECT_EQ(KbcPendingBytes(), 64);
    CpuSetVector(0x09, KeyboardHandler);
    KbcService();
    ASSERT_EQ(trace.size(), 64u);
    for (size_t i = 0; i < trace.size(); i += 2) EXPECT_EQ(trace[i], 0xE0);
}

TEST_F(InterruptsTest, TimerPeriodIsProgrammedLowByteFirst) {
    EXPECT_EQ(PitPeriod(), 65536u);
    // Command 36h selects channel 0, with the count written low byte then high byte.
    PortOut(0x43, 0x36);
    PortOut(0x40, 0xAE);  // 19886 = 4DAEh
    PortOut(0x40, 0x4D);
    EXPECT_EQ(PitPeriod(), 19886u);
    PortOut(0x43, 0x36);
    // A count of 0 means 65536, the longest period.
    PortOut(0x40, 0);
    PortOut(0x40, 0);
    EXPECT_EQ(PitPeriod(), 65536u);
}

TEST_F(InterruptsTest, TheVirtualClockTicksOnlyWhenAsked) {
    CpuSetVector(0x08, TimerWithEoi);
    // Before PitStartVirtual, ticks are ignored.
    PitVirtualTick();  // not started: nothing
    PitStartVirtual();
    for (int i = 0; i < 5; ++i) PitVirtualTick();
    EXPECT_EQ(trace.size(), 5u);
    // The clock is stopped so later tests see no IRQ 0 from it.
    PitStop();
}

// This is atomic because the test thread polls the count while the real-time clock raises the
// ticks.
std::atomic<int> realTicks{0};
void CountTick(CpuRegisters&) {
    realTicks.fetch_add(1);
    Eoi();
}

TEST_F(InterruptsTest, TheRealTimeClockRaisesIrq0AtTheProgrammedRate) {
    realTicks = 0;
    CpuSetVector(0x08, CountTick);
    PortOut(0x43, 0x36);
    PortOut(0x40, 0xAE);
    PortOut(0x40, 0x4D);
    PitStartRealTime();
    // The deadline bounds the wait, so a clock that never ticks fails the test instead of hanging
    // it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (realTicks.load() < 6 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    PitStop();
    int stopped = realTicks.load();
    EXPECT_GE(stopped, 6);
    // A tick that arrived after PitStop would show up within this wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(realTicks.load(), stopped);  // no tick after the clock stopped
}

TEST_F(InterruptsTest, UnknownPortsFloat) {
    // A read from a port with no device returns all ones.
    EXPECT_EQ(PortIn(0x378), 0xFF);
    PortOut(0x378, 0x55);  // ignored
}

TEST_F(InterruptsTest, KeybAnswersTheMultiplexCheckOnlyForNationalLayouts) {
    struct Case {
        KeyboardLayout layout;
        const char* letters;
    } cases[] = {{KeyboardLayout::kGb, "UK"},
                 {KeyboardLayout::kFr, "FR"},
                 {KeyboardLayout::kDe, "GR"},
                 {KeyboardLayout::kEs, "SP"},
                 {KeyboardLayout::kIt, "IT"}};
    for (const Case& c : cases) {
        KeybLoad(c.layout);
        RealModeRegisters regs;
        // AX=AD80h on INT 2Fh is the KEYB installation check. An installed layout answers AL=FFh
        // and points ES:DI at its data.
        regs.eax = 0xAD80;
        ASSERT_TRUE(DpmiSimulateRealModeInterrupt(0x2F, regs));
        EXPECT_EQ(regs.eax & 0xFF, 0xFFu);
        // The two-letter layout code sits at offsets 16h and 17h of that data.
        const uint8_t* data = RealModePointer(regs.es, static_cast<uint16_t>(regs.edi));
        EXPECT_EQ(data[0x16], c.letters[0]);
        EXPECT_EQ(data[0x17], c.letters[1]);
    }
    KeybLoad(KeyboardLayout::kUs);
    RealModeRegisters regs;
    regs.eax = 0xAD80;
    DpmiSimulateRealModeInterrupt(0x2F, regs);
    // With the US layout, nothing answers and EAX is left as it was.
    EXPECT_EQ(regs.eax, 0xAD80u);
}

TEST_F(InterruptsTest, EmptyRealModeVectorsDoNothing) {
    // Segment 0 marks an unset real-mode vector. Calling through one leaves the registers
    // unchanged.
    EXPECT_EQ(DpmiGetRealModeVector(0x33).segment, 0);
    RealModeRegisters regs;
    regs.eax = 0x1234;
    DpmiSimulateRealModeInterrupt(0x33, regs);
    EXPECT_EQ(regs.eax, 0x1234u);
}

TEST_F(InterruptsTest, DpmiMemoryRespectsTheGrantLimit) {
    DpmiSetMemoryLimit(100000);
    LinearAddress address;
    uint32_t handle, second;
    // 131072 exceeds the 100000-byte limit on its own.
    EXPECT_FALSE(DpmiAllocateMemoryBlock(131072, &address, &handle));
    ASSERT_TRUE(DpmiAllocateMemoryBlock(65536, &address, &handle));
    // Blocks start on 4096-byte page boundaries.
    EXPECT_EQ(address % 4096, 0u);
    // 65536 plus another 65536 is 131072, which is over the limit.
    EXPECT_FALSE(DpmiAllocateMemoryBlock(65536, &address, &second));
    EXPECT_TRUE(DpmiFreeMemoryBlock(handle));
    // A handle can be freed only once.
    EXPECT_FALSE(DpmiFreeMemoryBlock(handle));
    EXPECT_EQ(DpmiAllocatedBytes(), 0u);
}

TEST_F(InterruptsTest, LocksAreCountedAndCanBeRefused) {
    EXPECT_TRUE(DpmiLockLinearRegion(0x1000, 16));
    EXPECT_EQ(DpmiLockedRegions(), 1);
    // An unlock must match the locked region exactly. A longer length over the same start is
    // refused, and the region stays locked.
    EXPECT_FALSE(DpmiUnlockLinearRegion(0x1000, 32));
    EXPECT_TRUE(DpmiUnlockLinearRegion(0x1000, 16));
    DpmiRefuseLocks(true);
    EXPECT_FALSE(DpmiLockLinearRegion(0x1000, 16));
    LinearAddress start;
    uint32_t length;
    // Program image bounds are reported even while locks are refused.
    DpmiProgramImage(&start, &length);
    EXPECT_NE(start, 0u);
    EXPECT_GT(length, 0u);
}

}  // namespace
