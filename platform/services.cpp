#include "platform/services.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "platform/pc/cpu.h"
#include "platform/pc/dpmi.h"
#include "platform/pc/keyboard_controller.h"
#include "platform/pc/mouse_driver.h"
#include "platform/pc/pit.h"
#include "platform/pc/vga.h"
#include "platform/private/core.h"

namespace {

MachineMode mode = MachineMode::kHeadless;
MachineBackend backend{};
void (*lastStep)(int status) = nullptr;

// Status of a platform-forced end that has not been handled yet (0: none).
std::atomic<int> pendingTermination{0};
bool inServicePoint = false;

// Set while the termination callback runs: its own DOS calls are service points too.
bool terminating = false;
// The status of the forced end whose callback runs (0: none).
int forcedStatus = 0;

void RunTerminationCallback() {
    if (TerminationRoutine routine = ExtenderTerminationCallback()) routine();
}

void HandleTermination() {
    // A request that comes while the callback runs waits for it to finish: cutting the
    // shutdown short could leave what its first step removes (a part-copied file) behind. One
    // that comes while the program ends on its own waits the same way, and the program's exit
    // keeps its own status (a completed install stays a success).
    // Every DOS call comes here: the extender is asked only once there is a request.
    if (terminating || pendingTermination.load() == 0 || ExtenderTerminationWithdrawn()) return;
    int status = pendingTermination.exchange(0);
    if (status == 0) return;
    terminating = true;
    forcedStatus = status;
    RunTerminationCallback();
    // The program has swapped its routine for the minimal one by now: a second forced end
    // runs only that.
    if (pendingTermination.exchange(0) != 0) RunTerminationCallback();
    MachineExit(status);
}

// Set when the process is ending: through MachineExit, or from outside the program.
bool ending = false;
// Set when the host is gone from under the program: nothing may be asked of it any more.
bool hostGone = false;

void Service(bool idle) {
    if (hostGone) return;
    if (!inServicePoint) {
        inServicePoint = true;
        if (backend.pump) backend.pump(idle);
        KbcService();
        MouseService();
        if (idle && mode == MachineMode::kHeadless) PitVirtualTick();
        inServicePoint = false;
    }
    HandleTermination();
}

uint64_t serviceCount = 0;  // main flow only

}  // namespace

void MachineSetHost(MachineMode hostMode, const MachineBackend& hostBackend) {
    mode = hostMode;
    backend = hostBackend;
}

void MachineSetLastStep(void (*step)(int status)) {
    lastStep = step;
}

void MachineSignalled(int status) {
    pendingTermination.store(status);
}

// A library may end the process on its own with exit(): Xlib does when the X server goes away
// or the window is destroyed under the program. That is the platform ending the program, so the
// program's termination callback runs as for any forced end (the shutdown removes a part-copied
// file), but with the host left alone: asking anything of it could end the process again, inside
// exit. Then the timer thread is stopped; exit could not destroy it running.
void MachineEndedFromOutside() {
    if (ending) return;
    ending = true;
    hostGone = true;
    VgaSetDisplayHooks({nullptr, nullptr});
    // The timer thread may be waiting for the very context that is ending: it cannot be joined.
    if (CpuInterruptsDisabledHere()) _exit(kMachineClosedStatus);
    if (!terminating) {
        terminating = true;
        // The library may hold locks of its own as it calls exit (Xlib holds its display's when
        // the connection breaks). The callback takes the machine's: it runs on a thread of its
        // own, which holds nothing, as the extender ran it on a stack of its own.
        std::thread(RunTerminationCallback).join();
    }
    PitStop();
}

// Both kinds of waiting end only on a tick or on input, and in a window the wait sleeps until the
// next tick is due: neither spins.
void MachineIdle() {
    MachineWaitForInput();
}

void MachineWaitForInput() {
    if (mode == MachineMode::kWindow && backend.waitForInput && !inServicePoint)
        backend.waitForInput();
    Service(true);
}

void MachineServicePoint() {
    ++serviceCount;
    Service(false);
}

uint64_t MachineServiceCount() {
    return serviceCount;
}

void MachineRequestTermination(int status) {
    int expected = 0;
    pendingTermination.compare_exchange_strong(expected, status);
}

bool MachineEndRequested() {
    return pendingTermination.load() != 0 || forcedStatus != 0;
}

int MachineForcedEndStatus() {
    return forcedStatus;
}

void MachineTrace(const char* event) {
    static const char* path = std::getenv("MORVANTE_TRACE");
    if (path == nullptr || *path == '\0') return;
    // With MORVANTE_TRACE_CLOCK set, each line starts with the monotonic clock in seconds: the
    // copying benchmark times the copy between two lines in a window, where screens take real time.
    static const bool withClock = std::getenv("MORVANTE_TRACE_CLOCK") != nullptr;
    if (FILE* file = std::fopen(path, "a")) {
        if (withClock) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::fprintf(file, "%lld.%09ld ", static_cast<long long>(now.tv_sec), now.tv_nsec);
        }
        std::fprintf(file, "%s\n", event);
        std::fclose(file);
    }
    // With MORVANTE_TRACE_STOP set to an event, the process stops itself (SIGSTOP) the first time
    // that event is traced: a test acts at exactly that moment (sends a signal, changes a file)
    // and lets it go on with SIGCONT, on any machine, however busy. Only the first time: an event
    // that comes again (each copy's temporary made) must not stop a run the test let go on.
    static const char* stopAt = std::getenv("MORVANTE_TRACE_STOP");
    static bool stopped = false;
    if (stopAt != nullptr && !stopped && std::strcmp(stopAt, event) == 0) {
        stopped = true;
        raise(SIGSTOP);
    }
}

void MachineExit(int status) {
    ending = true;
    std::fflush(stdout);
    if (CpuInterruptsDisabledHere()) {
        // Ending from inside a handler: the timer thread may be waiting for this very context,
        // so it cannot be joined. Nothing is left to restore on the host side but the exit.
        _exit(status);
    }
    PitStop();
    if (backend.shutdown) backend.shutdown();
    backend = {};
    if (lastStep) lastStep(status);
    std::exit(status);
}
