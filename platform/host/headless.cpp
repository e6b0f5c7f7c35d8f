/*
 * Two headless backends share one count of idle service points. The scripted one steps a
 * ScriptRunner at each one and ends the run when there is no runner. The input-free one only
 * counts them. Both print the count through MachineTrace at shutdown.
 */
#include "platform/host/headless.h"

#include <cstdio>
#include <memory>

#include "platform/host/script_sink.h"

namespace {

std::unique_ptr<ScriptRunner> runner;
// Ticks of the script that have passed: how much of it the run used.
uint64_t ticks = 0;

// A non-idle call neither counts nor steps the script.
void Pump(bool idle) {
    if (!idle) return;
    ++ticks;
    if (runner)
        runner->Tick();
    else
        MachineRequestTermination(kMachineClosedStatus);
}

void CountTick(bool idle) {
    if (idle) ++ticks;
}

void Shutdown() {
    // 32 bytes is room for "ticks " (6), the at most 20 digits of a 64-bit count, and the
    // terminator.
    char line[32];
    std::snprintf(line, sizeof line, "ticks %llu", static_cast<unsigned long long>(ticks));
    MachineTrace(line);
    runner.reset();
}

}  // namespace

MachineBackend HeadlessBackend(Script script) {
    runner = std::make_unique<ScriptRunner>(std::move(script), MachineScriptSink());
    return MachineBackend{Pump, nullptr, Shutdown};
}

MachineBackend HeadlessBackendWithoutInput() {
    runner.reset();
    return MachineBackend{CountTick, nullptr, Shutdown};
}
