/*
 * Routes each port read or write to the first device whose inclusive range holds the port,
 * searching the fixed board devices before those attached at run time. Every access, attach and
 * reset runs with interrupts disabled. A port no device claims reads as FFh and drops writes.
 */
#include "platform/pc/ports.h"

#include <vector>

#include "platform/pc/cpu.h"
#include "platform/pc/keyboard_controller.h"
#include "platform/pc/pic.h"
#include "platform/pc/pit.h"

namespace {

const PortDevice kBoardDevices[] = {
    {0x20, 0x21, PicReadPort, PicWritePort},
    {0x40, 0x43, PitReadPort, PitWritePort},
    {0x60, 0x61, KbcReadPort, KbcWritePort},
};

std::vector<PortDevice> attached;

// A board range wins over any attached range that overlaps it, and among attached devices the one
// attached first wins.
const PortDevice* Find(uint16_t port) {
    for (const PortDevice& device : kBoardDevices)
        if (port >= device.first && port <= device.last) return &device;
    for (const PortDevice& device : attached)
        if (port >= device.first && port <= device.last) return &device;
    return nullptr;
}

}  // namespace

uint8_t PortIn(uint16_t port) {
    InterruptsDisabled off;
    const PortDevice* device = Find(port);
    return device ? device->read(port) : 0xFF;
}

void PortOut(uint16_t port, uint8_t value) {
    InterruptsDisabled off;
    if (const PortDevice* device = Find(port)) device->write(port, value);
}

void PortAttach(const PortDevice& device) {
    InterruptsDisabled off;
    attached.push_back(device);
}

void PortsReset() {
    InterruptsDisabled off;
    attached.clear();
}
