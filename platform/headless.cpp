/*
 * Builds a windowless backend that plays a script into the machine. HeadlessBackend keeps a
 * ScriptRunner whose sink queues keys on the keyboard controller and ends the run on close, and
 * the returned Pump steps it once for each tick.
 */
#include "platform/headless.h"

#include <memory>

#include "platform/kbc.h"

namespace {

std::unique_ptr<ScriptRunner> runner;
std::string shotDirectory = ".";

void Key(uint8_t scan, bool extended, bool released) {
    KbcQueueKey(scan, extended, released);
}

// The pointer, the buttons and the pictures come with the mouse driver and the display.
void Move(int, int) {}
void Button(int, bool) {}
void Shot(const std::string&) {}

void Close() {
    MachineRequestTermination(kMachineClosedStatus);
}

// Only a call with tick set advances the script. When no runner is left, the run ends as a close
// would end it.
void Pump(bool tick) {
    if (!tick) return;
    if (runner)
        runner->Tick();
    else
        Close();
}

void Shutdown() {
    runner.reset();
}

}  // namespace

// Replaces any runner from an earlier call. The backend has no wait hook.
MachineBackend HeadlessBackend(Script script) {
    runner = std::make_unique<ScriptRunner>(std::move(script),
                                            ScriptSink{Key, Move, Button, Shot, Close});
    return MachineBackend{Pump, nullptr, Shutdown};
}

void HeadlessSetShotDirectory(const std::string& dir) {
    shotDirectory = dir;
}
