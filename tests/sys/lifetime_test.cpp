#include "sys/lifetime.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/machine.h"
#include "platform/pc/pit.h"
#include "platform/pc/ports.h"
#include "support/machine_fixture.h"
#include "support/temp_dir.h"
#include "sys/keyboard.h"
#include "sys/pool.h"
#include "sys/timer.h"

namespace {

std::vector<std::string> calls;

void Eoi(CpuRegisters&) {
    PortOut(0x20, 0x20);
}
void VideoBios(CpuRegisters& regs) {
    calls.push_back("int10 " + std::to_string(regs.eax));
}
void Shutdown1() {
    calls.push_back("exit routine");
}

class LifetimeTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        LifetimeResetForTest();
        TimerResetForTesting();
        KeyboardResetForTest();
        calls.clear();
        // What the BIOS leaves in place before the program starts.
        CpuSetVector(0x08, Eoi);
        CpuSetVector(0x09, Eoi);
        CpuSetVector(0x10, VideoBios);
    }
    void TearDown() override {
        LifetimeResetForTest();
        TimerResetForTesting();
        KeyboardResetForTest();
        PoolRelease();
        MachineTest::TearDown();
    }
    void SetEnvironment(std::vector<const char*> entries) {
        entries.push_back(nullptr);
        DosSetEnvironment(entries.data());
    }
};

TEST_F(LifetimeTest, DebugModeFollowsTheQtxdebugVariable) {
    struct Case {
        std::vector<const char*> environment;
        bool debug;
    } cases[] = {
        {{"QTXDEBUG=1"}, true},
        {{"QTXDEBUG   =1"}, true},
        {{"QTXDEBUG=10"}, true},
        {{"QTXDEBUG=A"}, true},    // 65 - 48 = 17: the digits are not checked
        {{"QTXDEBUG=1 2"}, true},  // the value ends at the first space
        {{"QTXDEBUG=0"}, false},
        {{"QTXDEBUG=256"}, false},  // modulo 256
        {{"QTXDEBUG=512"}, false},
        {{"QTXDEBUG="}, false},
        {{"QTXDEBUG= 1"}, false},
        {{"qtxdebug=1"}, false},
        {{"QTXDEBUGGER=1"}, false},
        {{"QTXDEBUG"}, false},
        {{"PATH=/bin", "QTXDEBUGX=1", "QTXDEBUG=3"}, true},  // non-matching entries skipped
        {{"QTXDEBUG=0", "QTXDEBUG=1"}, false},               // the first matching entry decides
        {{}, false},
    };
    for (const Case& c : cases) {
        SetEnvironment(c.environment);
        EXPECT_EQ(DebugModeRequested(), c.debug)
            << (c.environment.empty() ? "(empty)" : c.environment.back());
    }
}

TEST_F(LifetimeTest, TheHookIsSkippedInDebugMode) {
    SetEnvironment({"QTXDEBUG=1"});
    EXPECT_FALSE(TerminationHookInstall());
    EXPECT_EQ(ExtenderTerminationCallback(), nullptr);
    EXPECT_FALSE(TerminationHookRemove());

    SetEnvironment({"QTXDEBUG=0"});
    EXPECT_TRUE(TerminationHookInstall());
    EXPECT_EQ(ExtenderTerminationCallback(), &TerminationCallback);
    EXPECT_TRUE(TerminationHookRemove());
    EXPECT_EQ(ExtenderTerminationCallback(), nullptr);
}

TEST_F(LifetimeTest, ForcedEndsRunTheExitRoutineOnceThenOnlyTheMinimum) {
    PortOut(0x43, 0x36);
    PortOut(0x40, 0xAE);
    PortOut(0x40, 0x4D);
    TerminationCallback();  // before SetExitRoutine: the minimum
    EXPECT_EQ(calls, std::vector<std::string>{"int10 3"});
    EXPECT_EQ(PitPeriod(), 65536u);

    calls.clear();
    SetExitRoutine(Shutdown1);
    TerminationCallback();
    TerminationCallback();
    EXPECT_EQ(calls, (std::vector<std::string>{"exit routine", "int10 3"}));
}

// What the exit routines of the forced-end tests did, noted as it happens (they end in a child
// process that exits).
std::string notesFile;
void Note(const std::string& what) {
    std::ofstream(notesFile, std::ios::app) << what << '\n';
}
std::vector<std::string> Notes() {
    std::ifstream in(notesFile);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}
void NotingVideoBios(CpuRegisters& regs) {
    Note("int10 " + std::to_string(regs.eax));
}
void NotedExitRoutine() {
    Note("exit routine");
}

// An exit routine that is asked for a second end while it runs, and then reaches a service
// point (as the shutdown's own DOS calls do).
void ShutdownEndedAgain() {
    Note("shutdown begins");
    MachineRequestTermination(128 + SIGINT);
    DosGetCurrentDrive();
    Note("shutdown ends");
}

TEST_F(LifetimeTest, ASecondForcedEndWaitsForTheShutdownThenRunsOnlyTheMinimum) {
    TempDir dir;
    notesFile = dir / "notes.txt";
    EXPECT_EXIT(
        {
            TerminationHookInstall();
            SetExitRoutine(ShutdownEndedAgain);
            MachineStart(MachineMode::kHeadless, MachineBackend{});
            CpuSetVector(0x10, NotingVideoBios);
            MachineRequestTermination(128 + SIGTERM);
            MachineServicePoint();
            std::_Exit(99);
        },
        ::testing::ExitedWithCode(128 + SIGTERM), "");
    EXPECT_EQ(Notes(), (std::vector<std::string>{"shutdown begins", "shutdown ends", "int10 3"}));
}

// Every orderly way out removes the hook, then shuts down, then exits with its own status. A
// signal that comes meanwhile waits for the exit: the shutdown runs whole, the status stays the
// program's (a completed install is still 0, its directory written to the cwd file), and no exit
// routine runs, not even the minimal one.
TEST_F(LifetimeTest, ASignalDuringTheOrderlyEndWaitsForItAndTheProgramsStatusStands) {
    for (int status : {0, 1}) {
        TempDir dir;
        notesFile = dir / "notes.txt";
        std::string cwdFile = dir / "cwd.txt";
        ASSERT_TRUE(DosMapDrive('C', dir.path(), DriveKind::kFixed));
        EXPECT_EXIT(
            {
                TerminationHookInstall();
                SetExitRoutine(NotedExitRoutine);
                MachineStart(MachineMode::kHeadless, MachineBackend{});
                MachineSetCwdFile(cwdFile);
                CpuSetVector(0x10, NotingVideoBios);
                DosSelectDrive(2);
                TerminationHookRemove();
                Note("shutdown begins");
                raise(SIGTERM);
                DosGetCurrentDrive();  // a service point of the shutdown
                raise(SIGINT);
                DosGetCurrentDrive();
                Note("shutdown ends");
                DosExit(static_cast<uint8_t>(status));
            },
            ::testing::ExitedWithCode(status), "")
            << status;
        EXPECT_EQ(Notes(), (std::vector<std::string>{"shutdown begins", "shutdown ends"}))
            << status;
        std::ifstream cwd(cwdFile);
        std::string written;
        std::getline(cwd, written);
        EXPECT_EQ(written, status == 0 ? std::filesystem::canonical(dir.path()).string() : "")
            << status;
    }
}

// The host asked while the shutdown runs, and a shutdown that makes a DOS call.
bool shuttingDown = false;
void NotingPump(bool) {
    if (shuttingDown) Note("host asked");
}
void NotingShutdown() {
    shuttingDown = true;
    Note("shutdown begins");
    DosGetCurrentDrive();
    Note("shutdown ends");
}

// Xlib ends the process with exit() when the X server goes away: the shutdown runs as for any
// forced end, without asking the host for anything (that could end the process again, in exit).
TEST_F(LifetimeTest, AnExitFromOutsideTheProgramRunsTheShutdownWithoutTheHost) {
    TempDir dir;
    notesFile = dir / "notes.txt";
    EXPECT_EXIT(
        {
            TerminationHookInstall();
            SetExitRoutine(NotingShutdown);
            MachineStart(MachineMode::kHeadless, MachineBackend{NotingPump, nullptr, nullptr});
            std::exit(1);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(Notes(), (std::vector<std::string>{"shutdown begins", "shutdown ends"}));
}

TEST_F(LifetimeTest, TheCriticalErrorHandlerAnswersAndIsRemoved) {
    CriticalErrorRemove();  // never installed: nothing to put back
    EXPECT_EQ(CpuGetVector(0x24), nullptr);

    CriticalErrorInstall(5);
    EXPECT_EQ(CriticalErrorAnswer(), 1u);
    ASSERT_NE(CpuGetVector(0x24), nullptr);
    CpuRegisters regs;
    regs.eax = 0x0102;  // AH: writing, AL: drive C
    CpuInterrupt(0x24, regs);
    EXPECT_EQ(regs.eax, 0x0101u);

    CriticalErrorRemove();
    EXPECT_EQ(CpuGetVector(0x24), nullptr);
}

// Records, at each step of the shutdown it is called in, what is still installed.
std::string Installed() {
    std::string state;
    state += CpuGetVector(0x08) == Eoi ? "-timer" : "+timer";
    state += CpuGetVector(0x09) == Eoi ? " -keyboard" : " +keyboard";
    state += CpuGetVector(0x24) == nullptr ? " -criterr" : " +criterr";
    return state;
}
void ReleaseBackBuffer() {
    calls.push_back("backbuffer: " + Installed());
}
void MouseShutdown() {
    calls.push_back("mouse: " + Installed());
}
void RestoreVideo() {
    calls.push_back("video: " + Installed());
}

TEST_F(LifetimeTest, ShutdownUndoesWhatStartUpDidInItsOrder) {
    SetShutdownSteps({ReleaseBackBuffer, MouseShutdown, RestoreVideo, nullptr});
    CriticalErrorInstall(1);
    KeyboardInstall();
    Lifetime.keyboardStarted = 1;
    TimerInstall();
    Lifetime.timerStarted = 1;
    ASSERT_TRUE(PoolInit(262144));
    Lifetime.imageLocked = 1;
    uintptr_t start;
    uint32_t length;
    ProgramImageRange(&start, &length);
    MemoryLock(start, length);
    Lifetime.mousePresent = 1;
    Lifetime.videoSaved = 1;

    Shutdown();
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "backbuffer: +timer +keyboard +criterr",
                         "mouse: -timer +keyboard +criterr",
                         "video: -timer -keyboard -criterr",
                     }));
    EXPECT_EQ(DpmiLockedRegions(), 0);
    EXPECT_EQ(DpmiAllocatedBytes(), 0u);
}

TEST_F(LifetimeTest, ShutdownAfterAStartUpThatStoppedAtThePool) {
    SetShutdownSteps({ReleaseBackBuffer, MouseShutdown, RestoreVideo, nullptr});
    Lifetime.videoSaved = 1;
    CriticalErrorInstall(1);
    KeyboardInstall();
    Lifetime.keyboardStarted = 1;
    TimerInstall();
    Lifetime.timerStarted = 1;
    DpmiSetMemoryLimit(1000);
    ASSERT_FALSE(PoolInit(262144));

    Shutdown();
    EXPECT_EQ(calls, (std::vector<std::string>{"backbuffer: +timer +keyboard +criterr",
                                               "video: -timer -keyboard -criterr"}));
    EXPECT_EQ(DpmiLockedRegions(), 0);
}

TEST_F(LifetimeTest, ShutdownWithNothingStartedTouchesNothing) {
    SetShutdownSteps({nullptr, MouseShutdown, RestoreVideo, nullptr});
    Shutdown();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(CpuGetVector(0x08), Eoi);
}

TEST_F(LifetimeTest, FatalErrorRestoresPrintsTwoLineEndsAndExitsWithOne) {
    TempDir dir;
    std::string out = dir / "stdout.txt";
    EXPECT_EXIT(
        {
            if (!std::freopen(out.c_str(), "w", stdout)) std::_Exit(99);
            SetShutdownSteps({nullptr, nullptr, RestoreVideo, nullptr});
            Lifetime.videoSaved = 1;
            FatalError("ERROR: You must install a mouse driver to run this program!");
        },
        ::testing::ExitedWithCode(1), "");
    std::ifstream in(out);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "ERROR: You must install a mouse driver to run this program!\n\n");
}

}  // namespace
