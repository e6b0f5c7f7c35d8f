// The DOS emulator's configuration for an installation: the file DOSBox, DOSBox Staging and
// DOSBox-X all read, whose [autoexec] lines mount the drives as the installer saw them, enter
// the install directory and run one program of the game.
#pragma once

#include <string>
#include <vector>

enum class MountKind {
    kFixed,           // a host directory as a hard disk
    kCdRomDirectory,  // a host directory as a CD-ROM drive
    kCdRomImage,      // an ISO image or a CUE sheet as a CD-ROM drive
};

struct EmulatorMount {
    char letter = 0;       // A..Z
    std::string hostPath;  // absolute
    MountKind kind = MountKind::kFixed;
};

struct EmulatorSession {
    std::vector<EmulatorMount> mounts;
    char drive = 0;         // the install drive, made current
    std::string directory;  // the install directory on it, from the root: "\MORVANTE"
};

enum class EmulatorEntry {
    kSetup,  // the hardware setup, SETUP.EXE
    kGame,   // the game, MORVANTE.BAT
};

// The configuration text that runs `entry` of the installation and leaves the emulator after it.
// False, with the reason in `error`, when a path cannot be written into the file so that the
// emulator reads it back unchanged; nothing is produced half-quoted.
bool BuildEmulatorConfig(const EmulatorSession& session, EmulatorEntry entry, std::string* text,
                         std::string* error);

// `path` as the quoted argument of a mount line: "/a b/100%%". False with the reason when it
// cannot be one.
bool QuoteEmulatorPath(const std::string& path, std::string* quoted, std::string* error);
