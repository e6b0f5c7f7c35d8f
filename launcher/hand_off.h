// What follows a completed installation on Linux: the DOS emulator's configuration of the
// installed game, its desktop menu entry, and the hand-off to the hardware setup that the last
// screen announces. The DOS program itself starts nothing; the launcher does this as the
// process ends, once the installer's window is gone.
#pragma once

#include <string>
#include <vector>

#include "launcher/emulator_config.h"

// The DOS emulator as it is started, by the hand-off and by the menu entry alike: the program,
// then the arguments that come before the emulator's own.
struct EmulatorCommand {
    std::vector<std::string> argv;  // {"/usr/bin/dosbox"}; empty: none found
    std::string flatpak;            // a Flatpak's ID, run as {"/usr/bin/flatpak", "run", ID}
};

struct HandOffPlan {
    std::vector<EmulatorMount> drives;  // the fixed drives and the medium, as the machine has them
    bool start = false;                 // start the emulator on the hardware setup
    std::string emulator;               // --emulator CMD; empty: as FindEmulator looks
    // A CUE sheet the emulator mounts in place of the medium's image, written beside the
    // configuration; empty: it mounts the image as it is.
    std::string mediumSheet;
};

// Makes the plan what happens when the process ends with status 0. Looks the emulator up now,
// from the directory the user started in.
void HandOffPrepare(const HandOffPlan& plan);

// How the emulator mounts the medium: a directory as a CD-ROM drive, anything else (an ISO
// image, a CUE sheet) as a disc image.
MountKind MediumMountKind(const std::string& medium);

// Where the emulator's configuration files go: $XDG_CONFIG_HOME/morvante (~/.config/morvante).
std::string EmulatorConfigDirectory();

// The emulator to start: `requested` looked up on PATH (or taken as a path when it holds a
// "/"); without one the first of dosbox-staging, dosbox-x and dosbox on PATH, then the first
// Flatpak of DOSBox Staging or DOSBox-X that `flatpak info` knows. Empty when there is none.
EmulatorCommand FindEmulator(const std::string& requested);

// A Flatpak sees the home folder only: when a drive, the medium or the configuration directory
// lies outside `home`, one line that says which and gives the `flatpak override` command that
// lets app `appId` see them (drives writable, the medium read-only). Empty when it sees them
// all. Paths are taken as they are: canonical ones, like `home`.
std::string FlatpakAccessAdvice(const std::string& appId, const std::string& home,
                                const std::vector<EmulatorMount>& mounts,
                                const std::string& configDirectory);

// `word` quoted for a POSIX shell, for commands the user is told to type.
std::string ShellQuoted(const std::string& word);
