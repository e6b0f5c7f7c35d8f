/*
 * Binds the sink's five callbacks to the machine: keys go to the keyboard controller's queue, the
 * pointer and buttons to the mouse driver's host calls, shots to ShotTake, and close to a
 * termination request.
 */
#include "platform/host/script_sink.h"

#include "platform/host/shots.h"
#include "platform/pc/keyboard_controller.h"
#include "platform/pc/mouse_driver.h"
#include "platform/services.h"

namespace {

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

}  // namespace

ScriptSink MachineScriptSink() {
    return ScriptSink{Key, Move, Button, Shot, Close};
}
