#include "platform/host/headless.h"

#include <cstdio>
#include <memory>

#include "platform/host/shots.h"
#include "platform/pc/keyboard_controller.h"
#include "platform/pc/mouse_driver.h"

namespace {

std::unique_ptr<ScriptRunner> runner;
// Ticks of the script that have passed: how much of it the run used.
uint64_t ticks = 0;

void Key(uint8_t scan, bool extended, bool released) {
    KbcQueueKey(scan, extended, released);
}

void Move(int x, int y) {
    MouseHostMoveTo(x, y);
}
void Button(int button, bool down) {
    MouseHostButton(button, down);
}
void Shot(const std::string& name) {
    ShotTake(name);
}

void Close() {
    MachineRequestTermination(kMachineClosedStatus);
}

void Pump(bool idle) {
    if (!idle) return;
    ++ticks;
    if (runner)
        runner->Tick();
    else
        Close();
}

void CountTick(bool idle) {
    if (idle) ++ticks;
}

void Shutdown() {
    char line[32];
    std::snprintf(line, sizeof line, "ticks %llu", static_cast<unsigned long long>(ticks));
    MachineTrace(line);
    runner.reset();
}

}  // namespace

MachineBackend HeadlessBackend(Script script) {
    runner = std::make_unique<ScriptRunner>(std::move(script),
                                            ScriptSink{Key, Move, Button, Shot, Close});
    return MachineBackend{Pump, nullptr, Shutdown};
}

MachineBackend HeadlessBackendWithoutInput() {
    runner.reset();
    return MachineBackend{CountTick, nullptr, Shutdown};
}
