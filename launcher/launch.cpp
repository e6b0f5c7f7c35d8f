#include "launcher/launch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/app_main.h"
#include "app/install_set.h"
#include "app/unattended.h"
#include "launcher/hand_off.h"
#include "platform/dos/dos.h"
#include "platform/host/headless.h"
#include "platform/host/script.h"
#include "platform/host/shots.h"
#include "platform/host/window.h"
#include "platform/machine.h"
#include "platform/pc/dpmi.h"
#include "platform/pc/keyb.h"
#include "platform/pc/mouse_driver.h"
#include "sys/keyboard.h"

extern char** environ;

namespace {

bool TypeResolver(char character, ScriptKeyStroke* stroke) {
    KeyStroke key;
    if (!KeyboardKeyForCharacter(KeyboardLayoutFor(KeybLayout()), static_cast<uint8_t>(character),
                                 &key))
        return false;
    stroke->scan = key.scan;
    stroke->extended = key.extended;
    switch (key.modifier) {
        case KeyModifier::kNone:
            stroke->modifierScan = 0;
            break;
        case KeyModifier::kShift:
            stroke->modifierScan = 0x2A;
            break;
        case KeyModifier::kCtrl:
            stroke->modifierScan = 0x1D;
            break;
        case KeyModifier::kAlt:
            stroke->modifierScan = 0x38;
            break;
        case KeyModifier::kAltGr:
            stroke->modifierScan = 0x38;
            stroke->modifierExtended = true;
            break;
    }
    return true;
}

bool MakeDirectories(const std::string& dir, std::string* error) {
    std::error_code code;
    std::filesystem::create_directories(dir, code);
    if (code) {
        *error = "cannot create " + dir + ": " + code.message();
        return false;
    }
    return true;
}

// Whether drive `letter` holds any of the files the game installs from its medium's top
// directory. A medium that holds none is not the game's: the install would "complete" having
// copied nothing, and the default medium is whatever directory the user is in.
bool HoldsGameFiles(char letter) {
    for (NameList list = CommonFiles; *list != nullptr; ++list)
        if (std::strpbrk(*list, "\\*?") == nullptr && DosDriveHolds(letter, *list)) return true;
    return false;
}

std::string NotADirectory(const DriveOption& drive) {
    return "drive " + std::string(1, drive.letter) + ": " + drive.dir + " is not a directory";
}

bool IsDirectory(const std::string& path) {
    std::error_code code;
    return std::filesystem::is_directory(path, code);
}

// The pictures' directory must take new files; a wrong one would otherwise show only when the
// first picture is due, after the run has started.
bool CheckShotsDirectory(const std::string& dir, std::string* error) {
    if (!IsDirectory(dir)) {
        *error = "pictures cannot be written to " + dir + ": it is not a directory (--shots)";
        return false;
    }
    if (access(dir.c_str(), W_OK | X_OK) != 0) {
        *error =
            "pictures cannot be written to " + dir + ": " + std::strerror(errno) + " (--shots)";
        return false;
    }
    return true;
}

// The install directory's path is written to the --cwd-file at the very end, after a whole
// install: a file that cannot be written there should not be found out only then.
bool CheckCwdFile(const std::string& file, std::string* error) {
    std::filesystem::path path(file);
    std::string dir = path.has_parent_path() ? path.parent_path().string() : ".";
    if (IsDirectory(file) || !IsDirectory(dir) || access(dir.c_str(), W_OK | X_OK) != 0) {
        *error = "--cwd-file " + file + " cannot be written";
        return false;
    }
    return true;
}

bool TakesShots(const Script& script) {
    for (const ScriptStep& step : script.steps)
        if (step.op == ScriptOp::kShot) return true;
    return false;
}

// The fixed drives of a run: those given, or else C: on the default directory.
std::vector<DriveOption> FixedDrives(const LaunchOptions& options) {
    if (!options.drives.empty()) return options.drives;
    DriveOption drive;
    drive.letter = 'C';
    drive.dir = DefaultDriveDirectory();
    return {drive};
}

// The medium's letter: the one given, or the first after the last fixed drive; 0 when none is
// left after Z:.
char MediumLetter(const LaunchOptions& options, const std::vector<DriveOption>& drives) {
    if (options.mediumDrive) return options.mediumDrive;
    char last = 0;
    for (const DriveOption& drive : drives) last = std::max(last, drive.letter);
    return last < 'Z' ? static_cast<char>(last + 1) : 0;
}

std::string MediumDirectory(const LaunchOptions& options) {
    return options.medium.empty() ? "." : options.medium;
}

// Puts the medium, a directory or a disc, at drive `letter`; reads it without changing anything.
// `sheet`, when given, gets the CUE sheet the emulator is to mount in place of an image.
bool MapMedium(char letter, const std::string& medium, std::string* error,
               std::string* sheet = nullptr) {
    std::string reason;
    if (IsDirectory(medium) ? DosMapDrive(letter, medium, DriveKind::kCdRom)
                            : DosMapImage(letter, medium, &reason, sheet))
        return true;
    *error = "medium " + medium + " is not a directory or a disc image that can be read: " + reason;
    return false;
}

}  // namespace

bool CheckLaunchOptions(const LaunchOptions& options, std::string* error) {
    if (options.headless && options.script.empty()) {
        *error = "--headless needs --script FILE: without a window, input comes only from a script";
        return false;
    }
    if (!options.shots.empty() && !CheckShotsDirectory(options.shots, error)) return false;
    if (!options.cwdFile.empty() && !CheckCwdFile(options.cwdFile, error)) return false;
    // The default drive C: is made on first use; a drive the user names must be there.
    for (const DriveOption& drive : options.drives) {
        if (!IsDirectory(drive.dir)) {
            *error = NotADirectory(drive);
            return false;
        }
    }
    std::vector<DriveOption> drives = FixedDrives(options);
    char medium = MediumLetter(options, drives);
    if (medium == 0) {
        *error = "no drive letter is left for the medium after Z:";
        return false;
    }
    for (const DriveOption& drive : drives) {
        if (drive.letter == medium) {
            *error = MediumLetterTaken(medium);
            return false;
        }
    }
    std::string mediumDir = MediumDirectory(options);
    if (!MapMedium(medium, mediumDir, error)) return false;
    if (!HoldsGameFiles(medium)) {
        *error = "medium " + mediumDir +
                 " holds none of the game's files (SETUP.EXE, MV.EXE, ...): give the CD's "
                 "directory or its image with --medium";
        return false;
    }
    return true;
}

int Launch(const LaunchOptions& options, std::string* error) {
    if (!CheckLaunchOptions(options, error)) return 2;

    // The layout comes from the host's keymap in a window (there is none headless), unless
    // the user names one. A script's `type` needs it.
    KeyboardLayout layout = KeyboardLayout::kUs;
    const bool windowless = options.headless || options.unattended;
    if (!windowless && !WindowPrepare(&layout, error)) return 2;
    if (!options.keyboard.empty()) KeybParseLayout(options.keyboard.c_str(), &layout);
    KeybLoad(layout);
    ScriptSetTypeResolver(TypeResolver);
    Script script;
    if (!options.script.empty() && !ScriptLoad(options.script, &script, error)) return 2;
    if (options.shots.empty() && TakesShots(script) && !CheckShotsDirectory(".", error)) return 2;

    // Everything is checked: only now is anything made on disk.
    DosSetEnvironment(environ);
    std::vector<DriveOption> drives = FixedDrives(options);
    if (options.drives.empty() && !MakeDirectories(drives.front().dir, error)) return 2;
    for (const DriveOption& drive : drives) {
        if (!DosMapDrive(drive.letter, drive.dir, DriveKind::kFixed, drive.freeCapKiB)) {
            *error = NotADirectory(drive);
            return 2;
        }
    }
    char medium = MediumLetter(options, drives);
    std::string mediumDir = MediumDirectory(options);
    HandOffPlan handOff;
    if (!MapMedium(medium, mediumDir, error, &handOff.mediumSheet)) return 2;
    DosSelectDrive(static_cast<uint8_t>(medium - 'A'));

    for (const DriveOption& drive : drives)
        handOff.drives.push_back({drive.letter, drive.dir, MountKind::kFixed});
    handOff.drives.push_back({medium, mediumDir, MediumMountKind(mediumDir)});
    handOff.start =
        options.handOff == HandOff::kOn || (options.handOff == HandOff::kDefault && !windowless);
    handOff.emulator = options.emulator;
    HandOffPrepare(handOff);

    if (options.dpmiMemory) DpmiSetMemoryLimit(options.dpmiMemory);
    if (!options.cwdFile.empty()) MachineSetCwdFile(options.cwdFile);
    MouseDriverInstall(!options.noMouse);
    ShotSetDirectory(options.shots.empty() ? "." : options.shots);

    if (options.unattended) {
        MachineStart(MachineMode::kHeadless, HeadlessBackendWithoutInput());
        UnattendedAnswers answers;
        answers.language = options.language;
        answers.destination = options.destination.c_str();
        answers.overwrite = options.overwrite;
        AppUnattended(answers);
    }
    if (options.headless) {
        MachineStart(MachineMode::kHeadless, HeadlessBackend(std::move(script)));
    } else {
        WindowOptions window;
        window.title = "Morvante Install Utility";
        window.scale = options.scale;
        window.fullscreen = options.fullscreen;
        MachineStart(MachineMode::kWindow,
                     WindowBackend(window, std::move(script), !options.script.empty()));
    }
    AppMain();
}
