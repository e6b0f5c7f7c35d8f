// The launcher's command line: how the machine is set up before the program starts (the
// program itself takes no arguments).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DriveOption {
    char letter = 0;
    std::string dir;
    uint64_t freeCapKiB = 0;  // 0: no cap
};

// Whether the DOS emulator starts on the hardware setup after a completed install.
enum class HandOff { kDefault, kOn, kOff };  // kDefault: in a window, not headless

struct LaunchOptions {
    std::string medium;    // a directory or a disc; empty: the current directory
    char mediumDrive = 0;  // 0: the first letter after the last fixed drive
    std::vector<DriveOption> drives;
    bool headless = false;
    std::string script;
    std::string shots;  // empty: the current directory
    bool noMouse = false;
    std::string keyboard;     // empty: the host's layout
    uint32_t dpmiMemory = 0;  // 0: the host's default
    std::string cwdFile;
    HandOff handOff = HandOff::kDefault;
    std::string emulator;  // empty: the first found on PATH
    int scale = 0;         // 0: the largest that fits the screen
    bool fullscreen = false;
};

enum class ParseOutcome { kRun, kHelp, kVersion, kError };

ParseOutcome ParseLaunchOptions(int argc, const char* const* argv, LaunchOptions* options,
                                std::string* error);

const char* LaunchUsage();
const char* LaunchVersion();

// The default fixed drive C: $XDG_DATA_HOME/morvante/drive_c (or ~/.local/share/...).
std::string DefaultDriveDirectory();

// Why the medium cannot have drive letter `letter`: a fixed drive has it.
std::string MediumLetterTaken(char letter);
