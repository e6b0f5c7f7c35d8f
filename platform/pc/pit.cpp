#include "platform/pc/pit.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/pc/cpu.h"
#include "platform/pc/pic.h"

namespace {

using Clock = std::chrono::steady_clock;

struct PitState {
    std::atomic<uint32_t> period{65536};
    std::atomic<uint32_t> generation{0};  // bumped on every reprogramming
    uint8_t lowByte = 0;
    bool expectHigh = false;
    bool virtualClock = false;
};

PitState pit;
void (*tickObserver)() = nullptr;

// When the timer thread raises its next IRQ 0, for a waiter that sleeps until then (steady clock,
// nanoseconds); the largest value while no thread runs.
constexpr int64_t kNoTick = INT64_MAX;
std::atomic<int64_t> nextTickDue{kNoTick};

std::thread timerThread;
std::mutex threadMutex;
std::condition_variable threadWake;
bool threadStop = false;

Clock::duration PeriodDuration(uint32_t clocks) {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::nanoseconds(static_cast<int64_t>(clocks) * 1'000'000'000LL / kPitClockHz));
}

void TimerThreadMain() {
    uint32_t generation = pit.generation.load();
    Clock::duration period = PeriodDuration(pit.period.load());
    Clock::time_point start = Clock::now();
    uint64_t tick = 1;
    std::unique_lock<std::mutex> lock(threadMutex);
    while (!threadStop) {
        Clock::time_point deadline = start + period * static_cast<int64_t>(tick);
        nextTickDue.store(std::chrono::nanoseconds(deadline.time_since_epoch()).count());
        bool woken = threadWake.wait_until(
            lock, deadline, [&] { return threadStop || pit.generation.load() != generation; });
        if (threadStop) break;
        if (woken) {
            // Reprogrammed: the new count starts from now, as on the 8254.
            generation = pit.generation.load();
            period = PeriodDuration(pit.period.load());
            start = Clock::now();
            tick = 1;
            continue;
        }
        lock.unlock();
        PicRaiseIrq(0);
        if (tickObserver) tickObserver();
        lock.lock();
        ++tick;
        Clock::time_point now = Clock::now();
        if (now >= start + period * static_cast<int64_t>(tick)) {
            // Fell behind (a slow handler, a descheduled thread): skip to the next future tick.
            tick = static_cast<uint64_t>((now - start) / period) + 1;
        }
    }
    nextTickDue.store(kNoTick);
}

}  // namespace

uint8_t PitReadPort(uint16_t) {
    return 0;
}

void PitWritePort(uint16_t port, uint8_t value) {
    InterruptsDisabled off;
    if (port == 0x43) {
        // Only channel 0 with low/high access is used; any command restarts the byte order.
        pit.expectHigh = false;
        return;
    }
    if (port != 0x40) return;
    if (!pit.expectHigh) {
        pit.lowByte = value;
        pit.expectHigh = true;
        return;
    }
    pit.expectHigh = false;
    uint32_t count = static_cast<uint32_t>(pit.lowByte) | (static_cast<uint32_t>(value) << 8);
    pit.period.store(count == 0 ? 65536 : count);
    {
        // Under the thread's mutex, so the running thread cannot miss the change between
        // checking it and going to sleep.
        std::lock_guard<std::mutex> lock(threadMutex);
        pit.generation.fetch_add(1);
    }
    threadWake.notify_all();
}

uint32_t PitPeriod() {
    return pit.period.load();
}

std::chrono::steady_clock::time_point PitNextTickDue() {
    int64_t due = nextTickDue.load();
    if (due == kNoTick) return std::chrono::steady_clock::time_point::max();
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(due)));
}

void PitSetTickObserver(void (*observer)()) {
    tickObserver = observer;
}

void PitStartRealTime() {
    PitStop();
    pit.virtualClock = false;
    threadStop = false;
    timerThread = std::thread(TimerThreadMain);
}

void PitStartVirtual() {
    PitStop();
    pit.virtualClock = true;
}

void PitVirtualTick() {
    if (pit.virtualClock) PicRaiseIrq(0);
}

void PitStop() {
    if (timerThread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(threadMutex);
            threadStop = true;
        }
        threadWake.notify_all();
        timerThread.join();
    }
    pit.virtualClock = false;
}

void PitReset() {
    PitStop();
    InterruptsDisabled off;
    pit.period.store(65536);
    pit.generation.fetch_add(1);
    pit.lowByte = 0;
    pit.expectHigh = false;
    tickObserver = nullptr;
}
