#include "sys/timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/pc/cpu.h"
#include "platform/pc/dpmi.h"
#include "platform/pc/pic.h"
#include "platform/pc/pit.h"
#include "platform/pc/ports.h"

namespace {

constexpr uint8_t kTimerVector = 0x08;
constexpr uint32_t kStandardPeriod = 65536;

// Counters shared with ticks that run on the timer thread in the real-time test.
std::atomic<int> previousCalls{0};
std::atomic<int> callbackCalls{0};

// Stands in for the machine's BIOS timer handler: the "previous handler" the service chains to.
void FakeBiosTimer(CpuRegisters&) {
    previousCalls.fetch_add(1);
    PortOut(0x20, 0x20);
}

// A previous handler that leaves the acknowledgement to whoever called it.
void SilentBiosTimer(CpuRegisters&) {
    previousCalls.fetch_add(1);
}

void CountingCallback() {
    callbackCalls.fetch_add(1);
}

// What the installer's OnTick does to the counter (its fade step aside).
void OnTickLike() {
    TickCount.fetch_add(1);
}

// Raises vector 8 again from inside the tick, once per tick, as a tick getting in while one is
// processed would.
bool reentering = false;
void ReenteringCallback() {
    callbackCalls.fetch_add(1);
    if (reentering) return;
    reentering = true;
    CpuRegisters regs;
    CpuInterrupt(kTimerVector, regs);
    reentering = false;
}

// The tick programmed into the 8254 directly, to see whether the service touches it.
void ProgramPit(uint32_t count) {
    PortOut(0x43, 0x36);
    PortOut(0x40, static_cast<uint8_t>(count & 0xFF));
    PortOut(0x40, static_cast<uint8_t>(count >> 8));
}

uint8_t PicMask() {
    return PortIn(0x21);
}

// The ticks among the next `count` (numbered from 1) on which the previous handler ran.
std::vector<int> ChainedTicks(int count) {
    std::vector<int> chained;
    for (int tick = 1; tick <= count; ++tick) {
        int before = previousCalls.load();
        PitVirtualTick();
        if (previousCalls.load() > before) chained.push_back(tick);
    }
    return chained;
}

void Ticks(int count) {
    for (int i = 0; i < count; ++i) PitVirtualTick();
}

// The order start-up uses.
void StartAsStartUp(TickCallback callback, uint32_t rate) {
    ASSERT_TRUE(TimerInstall());
    TimerEnableRateMode();
    TimerSetTickCallback(callback);
    TimerSetRate(rate);
}

class TimerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetMachine();
        CpuSetVector(kTimerVector, FakeBiosTimer);
        PitStartVirtual();
    }
    void TearDown() override { ResetMachine(); }

    static void ResetMachine() {
        PitReset();  // first: stops the timer thread
        CpuReset();
        PicReset();
        DpmiReset();
        TimerResetForTesting();
        previousCalls = 0;
        callbackCalls = 0;
        reentering = false;
    }
};

// ---- Rates and periods ----

struct RateCase {
    uint32_t rate;
    uint32_t stored;  // 0 stands for 65536
    uint32_t programmed;
};

class TimerRateTest : public TimerTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(TimerRateTest, StoresAndProgramsThePeriod) {
    const RateCase& c = GetParam();
    StartAsStartUp(CountingCallback, c.rate);
    EXPECT_EQ(TimerStateForTesting().period, c.stored);
    EXPECT_EQ(PitPeriod(), c.programmed);
}

INSTANTIATE_TEST_SUITE_P(Rates, TimerRateTest,
                         ::testing::Values(RateCase{60, 19886, 19886},        //
                                           RateCase{19, 62798, 62798},        //
                                           RateCase{18, 0, kStandardPeriod},  //
                                           RateCase{17, 0, kStandardPeriod},  //
                                           RateCase{0, 0, kStandardPeriod},   //
                                           RateCase{1193180, 1, 1}));

// ---- Chaining to the previous handler ----

struct PacingCase {
    uint32_t rate;  // 0: rate mode without TimerSetRate
    int chainsIn60;
    std::vector<int> firstChains;
};

class TimerPacingTest : public TimerTest, public ::testing::WithParamInterface<PacingCase> {};

TEST_P(TimerPacingTest, PreviousHandlerRunsOncePer65536Clocks) {
    const PacingCase& c = GetParam();
    ASSERT_TRUE(TimerInstall());
    TimerEnableRateMode();
    TimerSetTickCallback(CountingCallback);
    if (c.rate != 0) TimerSetRate(c.rate);

    std::vector<int> chained = ChainedTicks(60);
    EXPECT_EQ(static_cast<int>(chained.size()), c.chainsIn60);
    chained.resize(std::min(chained.size(), c.firstChains.size()));
    EXPECT_EQ(chained, c.firstChains);
    EXPECT_EQ(callbackCalls.load(), 60);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, TimerPacingTest,
    ::testing::Values(PacingCase{60, 18, {4, 7, 10, 14, 17, 20, 24}},
                      PacingCase{120, 9, {7, 14, 20, 27, 33, 40, 47, 53, 60}},
                      PacingCase{19, 57, {2, 3, 4, 5, 6, 7, 8}},
                      PacingCase{18, 60, {1, 2, 3, 4, 5, 6, 7}},   // 65536 clocks: every tick
                      PacingCase{0, 60, {1, 2, 3, 4, 5, 6, 7}}));  // no rate set yet: the same

TEST_F(TimerTest, PassThroughChainsEveryTickAndNeverCallsBack) {
    ASSERT_TRUE(TimerInstall());
    TimerSetTickCallback(CountingCallback);
    TimerSetRate(60);
    EXPECT_EQ(PitPeriod(), 19886u);  // reprogrammed in pass-through mode as well
    EXPECT_EQ(ChainedTicks(20).size(), 20u);
    EXPECT_EQ(callbackCalls.load(), 0);

    // Rate mode then takes the period already set.
    TimerEnableRateMode();
    EXPECT_EQ(PitPeriod(), 19886u);
    EXPECT_EQ(ChainedTicks(7), (std::vector<int>{4, 7}));
    EXPECT_EQ(callbackCalls.load(), 7);
}

TEST_F(TimerTest, AccumulatorCarriesOverAReinstall) {
    StartAsStartUp(CountingCallback, 60);
    EXPECT_TRUE(ChainedTicks(3).empty());
    TimerRemove();
    StartAsStartUp(CountingCallback, 60);
    EXPECT_EQ(ChainedTicks(1), (std::vector<int>{1}));  // the fourth tick at 60 Hz
}

TEST_F(TimerTest, TicksAreAcknowledgedByTheServiceItself) {
    CpuSetVector(kTimerVector, SilentBiosTimer);
    StartAsStartUp(CountingCallback, 18);  // every tick chains
    Ticks(10);
    EXPECT_EQ(callbackCalls.load(), 10);
    EXPECT_EQ(previousCalls.load(), 10);
    EXPECT_EQ(PicLostRequests(0), 0u);
}

TEST_F(TimerTest, EmptyVectorAtInstallIsNotCalled) {
    CpuSetVector(kTimerVector, nullptr);
    StartAsStartUp(CountingCallback, 18);
    Ticks(10);
    EXPECT_EQ(callbackCalls.load(), 10);
    TimerRemove();
    EXPECT_EQ(CpuGetVector(kTimerVector), nullptr);
}

TEST_F(TimerTest, TickThatGetsInWhileOneRunsIsDropped) {
    StartAsStartUp(ReenteringCallback, 18);  // every processed tick chains once
    Ticks(5);
    EXPECT_EQ(callbackCalls.load(), 5);
    EXPECT_EQ(previousCalls.load(), 5);
    EXPECT_EQ(TimerStateForTesting().busy, 0u);
}

TEST_F(TimerTest, CallbackCountsTicksAsOnTickDoes) {
    StartAsStartUp(OnTickLike, 60);
    Ticks(7);
    EXPECT_EQ(TickCount.load(), 7u);
    TickCount.store(0);  // a waiter starting a pause of 15 ticks
    Ticks(15);
    EXPECT_EQ(TickCount.load(), 15u);
}

// ---- Install and remove ----

TEST_F(TimerTest, InstallHooksIrq0AndRemoveGivesEverythingBack) {
    ProgramPit(1000);
    PortOut(0x21, 0xBB);  // IRQ 0 masked among others
    ASSERT_TRUE(TimerInstall());
    TimerState state = TimerStateForTesting();
    EXPECT_EQ(state.installed, 0xFFFFFFFFu);
    EXPECT_EQ(state.timerMode, kTimerPassThrough);
    EXPECT_EQ(state.previousHandler, FakeBiosTimer);
    EXPECT_NE(CpuGetVector(kTimerVector), FakeBiosTimer);
    EXPECT_EQ(PitPeriod(), kStandardPeriod);
    EXPECT_EQ(PicMask(), 0xBA);
    EXPECT_EQ(DpmiLockedRegions(), 1);

    TimerEnableRateMode();
    TimerSetTickCallback(CountingCallback);
    TimerSetRate(60);
    EXPECT_EQ(TimerStateForTesting().timerMode, kTimerRateMode);
    TimerRemove();
    EXPECT_EQ(TimerStateForTesting().installed, 0u);
    EXPECT_EQ(CpuGetVector(kTimerVector), FakeBiosTimer);
    EXPECT_EQ(PitPeriod(), kStandardPeriod);
    EXPECT_EQ(PicMask(), 0xBA);
    EXPECT_EQ(DpmiLockedRegions(), 0);  // the host unlocks only the exact range locked

    Ticks(5);
    EXPECT_EQ(previousCalls.load(), 5);
    EXPECT_EQ(callbackCalls.load(), 0);
}

TEST_F(TimerTest, SecondInstallKeepsCallbackAndRate) {
    StartAsStartUp(CountingCallback, 60);
    EXPECT_TRUE(TimerInstall());
    EXPECT_EQ(TimerStateForTesting().previousHandler, FakeBiosTimer);
    EXPECT_EQ(TimerStateForTesting().timerMode, kTimerRateMode);
    EXPECT_EQ(PitPeriod(), 19886u);
    EXPECT_EQ(DpmiLockedRegions(), 1);
    EXPECT_EQ(ChainedTicks(60).size(), 18u);
    EXPECT_EQ(callbackCalls.load(), 60);
}

TEST_F(TimerTest, RemoveWhenNotInstalledChangesNothing) {
    auto expectRemoveIsANoOp = [](const char* when) {
        ProgramPit(1000);
        PortOut(0x21, 0x02);
        TimerRemove();
        EXPECT_EQ(PitPeriod(), 1000u) << when;
        EXPECT_EQ(PicMask(), 0x02) << when;
        EXPECT_EQ(CpuGetVector(kTimerVector), FakeBiosTimer) << when;
        EXPECT_EQ(DpmiLockedRegions(), 0) << when;
    };
    expectRemoveIsANoOp("before any install");
    StartAsStartUp(CountingCallback, 60);
    TimerRemove();
    expectRemoveIsANoOp("after a remove");
}

TEST_F(TimerTest, CallsBeforeInstallLeaveNoTrace) {
    ProgramPit(1000);
    TimerSetRate(60);
    TimerSetTickCallback(CountingCallback);
    TimerEnableRateMode();
    EXPECT_EQ(PitPeriod(), 1000u);
    EXPECT_EQ(CpuGetVector(kTimerVector), FakeBiosTimer);

    ASSERT_TRUE(TimerInstall());
    TimerEnableRateMode();
    EXPECT_EQ(PitPeriod(), kStandardPeriod);  // the rate set earlier was not remembered
    EXPECT_EQ(TimerStateForTesting().period, 0u);
    Ticks(5);
    EXPECT_EQ(callbackCalls.load(), 0);  // nor the callback
    EXPECT_EQ(previousCalls.load(), 5);
}

TEST_F(TimerTest, LockFailureLeavesThePlatformHandlerInPlace) {
    ProgramPit(1000);
    PortOut(0x21, 0x03);
    DpmiRefuseLocks(true);
    EXPECT_FALSE(TimerInstall());
    EXPECT_EQ(PicMask(), 0x02);  // IRQ 0 unmasked again
    EXPECT_EQ(CpuGetVector(kTimerVector), FakeBiosTimer);
    EXPECT_EQ(TimerStateForTesting().installed, 0u);

    TimerEnableRateMode();
    TimerSetTickCallback(CountingCallback);
    TimerSetRate(60);
    EXPECT_EQ(PitPeriod(), 1000u);
    Ticks(5);
    EXPECT_EQ(previousCalls.load(), 5);
    EXPECT_EQ(callbackCalls.load(), 0);
    TimerRemove();
    EXPECT_EQ(DpmiLockedRegions(), 0);

    DpmiRefuseLocks(false);
    EXPECT_TRUE(TimerInstall());
}

// ---- Real time ----

// Ticks on the machine's timer thread while the main flow reprograms and removes the service.
TEST_F(TimerTest, RealTimeTicksAdvanceTheCounter) {
    StartAsStartUp(OnTickLike, 60);
    PitStartRealTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    TimerSetRate(60);
    uint32_t ticks = TickCount.load();
    TimerRemove();
    PitStop();
    EXPECT_GE(ticks, 5u);                // about 18 are due; only the lower bound matters
    EXPECT_GE(previousCalls.load(), 1);  // 5 ticks at 19886 clocks carry once
}

}  // namespace
