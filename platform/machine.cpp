#include "platform/machine.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/dos/dos.h"
#include "platform/dos/drives.h"
#include "platform/pc/cpu.h"
#include "platform/pc/dpmi.h"
#include "platform/pc/keyb.h"
#include "platform/pc/keyboard_controller.h"
#include "platform/pc/mouse_driver.h"
#include "platform/pc/pic.h"
#include "platform/pc/pit.h"
#include "platform/pc/ports.h"
#include "platform/pc/real_mode.h"
#include "platform/pc/vga.h"
#include "platform/private/core.h"

namespace {

std::string cwdFile;
void (*exitHook)(int status) = nullptr;
std::atomic<int> signalsSeen{0};

// The BIOS's own interrupt handlers, in place before the program hooks anything. The timer
// handler keeps the BIOS tick count, so a program that chains to it can be seen doing so.
void BiosTimerInterrupt(CpuRegisters&) {
    BiosAdvanceTickCount();
    PortOut(0x20, 0x20);
}

void BiosKeyboardInterrupt(CpuRegisters&) {
    PortIn(0x60);  // nothing reads the BIOS buffer here; the byte is only taken
    PortOut(0x20, 0x20);
}

// Only records: everything else happens at the next service point on the main flow.
void OnSignal(int number) {
    int seen = signalsSeen.fetch_add(1) + 1;
    if (seen >= 3) _exit(128 + number);  // the program is not reaching a service point
    MachineSignalled(128 + number);
}

void InstallSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int number : {SIGINT, SIGTERM, SIGHUP}) sigaction(number, &action, nullptr);
}

// Like the DOS shell, the process keeps the current drive and directory it ended in.
void EndInDosDirectory(int status) {
    std::string dir = DriveHostCurrentDirectory(CurrentDriveNumber());
    if (!dir.empty() && chdir(dir.c_str()) != 0) dir.clear();
    if (status == 0 && !cwdFile.empty() && !dir.empty()) {
        std::ofstream out(cwdFile, std::ios::trunc);
        out << dir << '\n';
        if (!out) std::fprintf(stderr, "morvante-install: cannot write %s\n", cwdFile.c_str());
    }
    std::fflush(stdout);
    if (exitHook) exitHook(status);
}

}  // namespace

void MachineStart(MachineMode mode, const MachineBackend& backend) {
    MachineSetHost(mode, backend);
    MachineSetLastStep(EndInDosDirectory);
    CpuSetVector(0x08, BiosTimerInterrupt);
    CpuSetVector(0x09, BiosKeyboardInterrupt);
    VgaInstall();
    InstallSignalHandlers();
    static bool exitHooked = false;
    if (!exitHooked) exitHooked = std::atexit(MachineEndedFromOutside) == 0;
    if (mode == MachineMode::kHeadless)
        PitStartVirtual();
    else
        PitStartRealTime();
}

void MachineSetCwdFile(const std::string& path) {
    cwdFile = path;
}

void MachineSetExitHook(void (*hook)(int status)) {
    exitHook = hook;
}

void MachineReset() {
    PitReset();  // first: stops the timer thread
    CpuReset();
    PicReset();
    KbcReset();
    PortsReset();
    VgaReset();
    VgaInstall();  // the DAC ports and the video BIOS are part of the board
    RealModeReset();
    KeybReset();
    DpmiReset();
    MouseDriverReset();
    DosReset();
}
