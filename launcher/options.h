// The launcher's command line: how the machine is set up before the program starts (the
// program itself takes no arguments).
//
// Every option is one row of the table in options.cpp: its name, the form of its value, its
// line in --help and the function that takes its value. To add an option:
//   1. give LaunchOptions a field for it, its default meaning "not given";
//   2. add its row to kOptions in options.cpp (the help line says what it does and what the
//      default is; --help is made from these rows);
//   3. document it in docs/morvante-install.1 and in README.md's option table: a unit test
//      (tests/launcher/documentation_test.cpp) fails until both name it, with the same value form;
//   4. what can only be judged on disk or against other options goes into CheckLaunchOptions,
//      what the option does into Launch (launcher/launch.cpp).
#pragma once

#include <cstdint>
#include <span>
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
    bool unattended = false;  // install from the answers below, without a window or a script
    int language = -1;        // a LanguageId; -1: not given
    std::string destination;  // a DOS path; empty: not given
    bool overwrite = false;
    bool uninstall = false;  // remove the last completed install instead of installing
    bool ask = false;        // with uninstall: ask Yes or No in a message box first
};

enum class ParseOutcome { kRun, kHelp, kVersion, kError };

// One option of the command line. Its value comes as the next word or after "=" in the same
// word (--shots=out); an option without a value form refuses one given after "=".
struct LaunchOptionRow {
    const char* name;      // "--medium"
    const char* argument;  // the value's form, "DIR|IMAGE"; nullptr: the option takes none
    // What the option does, one sentence for --help (wrapped there). nullptr: the option is
    // listed on the line of the one before it, whose sentence covers both.
    const char* help;
    // Stores the value (empty for an option without one) in `options`, or says in `error` what
    // is wrong with it. nullptr for an option that ends the command line.
    bool (*take)(const std::string& value, LaunchOptions* options, std::string* error);
    ParseOutcome outcome = ParseOutcome::kRun;  // kHelp, kVersion: the command line ends here
};

// Every option, in the order --help lists them.
std::span<const LaunchOptionRow> LaunchOptionTable();

ParseOutcome ParseLaunchOptions(int argc, const char* const* argv, LaunchOptions* options,
                                std::string* error);

const char* LaunchUsage();
const char* LaunchVersion();

// The default fixed drive C: $XDG_DATA_HOME/morvante/drive_c (or ~/.local/share/...).
std::string DefaultDriveDirectory();

// Why the medium cannot have drive letter `letter`: a fixed drive has it.
std::string MediumLetterTaken(char letter);
