// The record of a completed installation: every file it wrote (with its size and SHA-256, so a
// file the player changed afterwards can be told from the install's own), the directories it
// created, and what the hand-off added (the emulator's configuration, the menu entry and its
// icons). One per user, beside the emulator's configuration; the last completed install's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ManifestDrive {
    char letter = 0;
    std::string root;  // the host directory behind the drive, absolute
};

enum class ManifestKind {
    kFile,       // a file of the install, on a drive
    kDirectory,  // a directory the install created, on a drive
    kConfig,     // the emulator's configuration
    kEntry,      // the menu entry
    kIcon,       // an icon of the menu entry
};

struct ManifestItem {
    ManifestKind kind = ManifestKind::kFile;
    std::string dosPath;  // files and directories: "C:\\MORVANTE\\SETUP.EXE"
    std::string hostPath;
    uint64_t size = 0;   // everything but directories
    std::string sha256;  // 64 lower-case hex digits; everything but directories
};

struct Manifest {
    std::vector<ManifestDrive> drives;
    std::vector<ManifestItem> items;  // directories before what they hold
};

// $XDG_CONFIG_HOME/morvante/install.manifest.
std::string ManifestPath();

// The SHA-256 of a host file and its size; false when it cannot be read (or is a symbolic link).
bool HashFile(const std::string& path, uint64_t* size, std::string* sha256);
// The same of an open file, read from where it stands to its end.
bool HashDescriptor(int fd, uint64_t* size, std::string* sha256);

// The manifest's text, and back. Fields are separated by tabs; a tab, a line feed, a carriage
// return or a backslash in a path is written as \t, \n, \r or \\. Parsing is false, with the
// line and what is wrong, for anything but a whole manifest.
std::string FormatManifest(const Manifest& manifest);
bool ParseManifest(const std::string& text, Manifest* manifest, std::string* error);

// Writes the manifest at `path` as a temporary beside it, synced, renamed over the previous one,
// then the directory synced: after a crash it is the old manifest or the new, whole.
bool WriteManifest(const std::string& path, const Manifest& manifest, std::string* error);

// A reinstall into the place of the previous install finds its directories made already, and
// may leave files of it it does not write again (another language's): the new manifest takes
// over from the previous one its directories that hold the new install directory or lie in it,
// and its files in that directory that are still as that install wrote them, so that a removal
// takes the whole of both. The install directory is the one holding the new PATH.MV.
void CarryOverPrevious(const Manifest& previous, Manifest* next);

// An item of the kind, with the size and hash of the host file; false when it cannot be read.
bool HashedItem(ManifestKind kind, const std::string& dosPath, const std::string& hostPath,
                ManifestItem* item);
