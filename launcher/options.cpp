#include "launcher/options.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/app_main.h"
#include "app/install_set.h"
#include "platform/dos.h"
#include "platform/dpmi.h"
#include "platform/headless.h"
#include "platform/keyb.h"
#include "platform/machine.h"
#include "platform/mouse.h"
#include "platform/script.h"
#include "platform/shots.h"
#include "platform/window.h"
#include "sys/keyboard.h"

extern char** environ;

namespace {

const char kUsage[] =
    "Usage: morvante-install [options]\n"
    "Installs Morvante from its medium to a fixed drive, in a 320x200 window.\n"
    "\n"
    "Options:\n"
    "  --medium DIR        the installer's medium (default: the current directory); it is the\n"
    "                      current drive at start, a CD-ROM drive, at the first letter after\n"
    "                      the last fixed drive (D: with the default drives)\n"
    "  --medium-drive L    put the medium at drive letter L instead\n"
    "  --drive L=DIR[,freesize=K]\n"
    "                      a fixed drive L on host directory DIR (repeatable); freesize caps\n"
    "                      the free space it reports at K KiB. Default: C: on\n"
    "                      $XDG_DATA_HOME/morvante/drive_c, created on first use\n"
    "  --headless          no window; input from --script, pictures on request\n"
    "  --script FILE       input from FILE, in the window or headless\n"
    "  --shots DIR         where the script's `shot` writes pictures (default: .)\n"
    "  --no-mouse          run as if no mouse driver were installed\n"
    "  --keyboard NAME     keyboard layout us, gb, fr, de, es or it (default: the host's)\n"
    "  --dpmi-memory N     bytes of memory the DPMI host grants at most\n"
    "  --cwd-file FILE     after a completed install, write the install directory's path\n"
    "                      to FILE (a shell can cd there; the process itself ends in it)\n"
    "  --scale N           window scale factor 1..16 (default: the largest that fits)\n"
    "  --fullscreen        start in full screen (Alt+Enter toggles)\n"
    "  --help              show this help and exit\n"
    "  --version           show the version and exit\n"
    "\n"
    "Exit status: 0 installation complete; 1 aborted or not installed; 2 bad options or\n"
    "script, or a medium without the game's files; 128+N ended by signal N.\n";

bool ParseUnsigned(const std::string& text, uint64_t max, uint64_t* value) {
    if (text.empty() || text.size() > 20) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    errno = 0;
    unsigned long long number = std::strtoull(text.c_str(), nullptr, 10);
    if (errno != 0 || number > max) return false;
    *value = number;
    return true;
}

bool ParseLetter(const std::string& text, char* letter) {
    if (text.size() != 1 && !(text.size() == 2 && text[1] == ':')) return false;
    char c = text[0];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') return false;
    *letter = c;
    return true;
}

bool ParseDrive(const std::string& text, DriveOption* drive, std::string* error) {
    size_t equals = text.find('=');
    if (equals == std::string::npos || !ParseLetter(text.substr(0, equals), &drive->letter)) {
        *error = "--drive takes L=DIR[,freesize=K], e.g. C=/srv/dos/c";
        return false;
    }
    drive->dir = text.substr(equals + 1);
    const std::string kFree = ",freesize=";
    size_t cap = drive->dir.rfind(kFree);
    if (cap != std::string::npos) {
        std::string number = drive->dir.substr(cap + kFree.size());
        drive->dir.resize(cap);
        if (!ParseUnsigned(number, UINT64_MAX / 1024, &drive->freeCapKiB) ||
            drive->freeCapKiB == 0) {
            *error = "freesize takes a number of KiB above 0, not '" + number + "'";
            return false;
        }
    }
    if (drive->dir.empty()) {
        *error = "--drive " + text + ": no directory";
        return false;
    }
    return true;
}

// Fixed drives and the medium must not share a letter.
bool CheckLetters(const LaunchOptions& options, std::string* error) {
    bool used[26] = {};
    for (const DriveOption& drive : options.drives) {
        if (used[drive.letter - 'A']) {
            *error = std::string("drive ") + drive.letter + ": is given twice";
            return false;
        }
        used[drive.letter - 'A'] = true;
    }
    if (options.mediumDrive && used[options.mediumDrive - 'A']) {
        *error = std::string("the medium cannot be drive ") + options.mediumDrive +
                 ":, a fixed drive has that letter";
        return false;
    }
    return true;
}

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

// Whether `dir` holds any of the files the game installs from its medium's top directory, named
// as DOS names them (any case). A directory that holds none is not the medium: the install would
// "complete" having copied nothing, and the default medium is whatever directory the user is in.
bool HoldsGameFiles(const std::string& dir) {
    std::error_code code;
    for (const auto& entry : std::filesystem::directory_iterator(dir, code)) {
        std::string name = entry.path().filename().string();
        for (NameList list = CommonFiles; *list != nullptr; ++list)
            if (std::strpbrk(*list, "\\*?") == nullptr && strcasecmp(name.c_str(), *list) == 0)
                return true;
    }
    return false;
}

}  // namespace

const char* LaunchUsage() {
    return kUsage;
}

const char* LaunchVersion() {
    return "morvante-install " MORV_VERSION "\n";
}

std::string DefaultDriveDirectory() {
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (data && *data == '/') {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : ".") + "/.local/share";
    }
    return base + "/morvante/drive_c";
}

ParseOutcome ParseLaunchOptions(int argc, const char* const* argv, LaunchOptions* options,
                                std::string* error) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool inlineValue = false;
        if (arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos) {
            value = arg.substr(arg.find('=') + 1);
            arg.resize(arg.find('='));
            inlineValue = true;
        }
        auto needValue = [&]() {
            if (inlineValue) return true;
            if (i + 1 >= argc) {
                *error = arg + " needs a value";
                return false;
            }
            value = argv[++i];
            return true;
        };
        auto noValue = [&]() {
            if (!inlineValue) return true;
            *error = arg + " takes no value";
            return false;
        };
        uint64_t number = 0;
        if (arg == "--help" || arg == "-h") {
            return ParseOutcome::kHelp;
        } else if (arg == "--version") {
            return ParseOutcome::kVersion;
        } else if (arg == "--medium") {
            if (!needValue()) return ParseOutcome::kError;
            options->medium = value;
        } else if (arg == "--medium-drive") {
            if (!needValue()) return ParseOutcome::kError;
            if (!ParseLetter(value, &options->mediumDrive)) {
                *error = "--medium-drive takes a drive letter A..Z, not '" + value + "'";
                return ParseOutcome::kError;
            }
        } else if (arg == "--drive") {
            DriveOption drive;
            if (!needValue() || !ParseDrive(value, &drive, error)) return ParseOutcome::kError;
            options->drives.push_back(drive);
        } else if (arg == "--headless") {
            if (!noValue()) return ParseOutcome::kError;
            options->headless = true;
        } else if (arg == "--script") {
            if (!needValue()) return ParseOutcome::kError;
            options->script = value;
        } else if (arg == "--shots") {
            if (!needValue()) return ParseOutcome::kError;
            options->shots = value;
        } else if (arg == "--no-mouse") {
            if (!noValue()) return ParseOutcome::kError;
            options->noMouse = true;
        } else if (arg == "--keyboard") {
            KeyboardLayout layout;
            if (!needValue()) return ParseOutcome::kError;
            if (!KeybParseLayout(value.c_str(), &layout)) {
                *error = "--keyboard takes us, gb, fr, de, es or it, not '" + value + "'";
                return ParseOutcome::kError;
            }
            options->keyboard = value;
        } else if (arg == "--dpmi-memory") {
            if (!needValue()) return ParseOutcome::kError;
            if (!ParseUnsigned(value, UINT32_MAX, &number)) {
                *error =
                    "--dpmi-memory takes a number of bytes up to 4294967295, not '" + value + "'";
                return ParseOutcome::kError;
            }
            options->dpmiMemory = static_cast<uint32_t>(number);
        } else if (arg == "--cwd-file") {
            if (!needValue()) return ParseOutcome::kError;
            options->cwdFile = value;
        } else if (arg == "--scale") {
            if (!needValue()) return ParseOutcome::kError;
            if (!ParseUnsigned(value, 16, &number) || number == 0) {
                *error = "--scale takes a number from 1 to 16, not '" + value + "'";
                return ParseOutcome::kError;
            }
            options->scale = static_cast<int>(number);
        } else if (arg == "--fullscreen") {
            if (!noValue()) return ParseOutcome::kError;
            options->fullscreen = true;
        } else {
            *error = "unknown option '" + std::string(argv[i]) + "'";
            return ParseOutcome::kError;
        }
    }
    return CheckLetters(*options, error) ? ParseOutcome::kRun : ParseOutcome::kError;
}

int Launch(const LaunchOptions& options, std::string* error) {
    DosSetEnvironment(environ);

    std::vector<DriveOption> drives = options.drives;
    if (drives.empty()) {
        DriveOption drive;
        drive.letter = 'C';
        drive.dir = DefaultDriveDirectory();
        if (!MakeDirectories(drive.dir, error)) return 2;
        drives.push_back(drive);
    }
    char last = 0;
    for (const DriveOption& drive : drives) {
        if (!DosMapDrive(drive.letter, drive.dir, DriveKind::kFixed, drive.freeCapKiB)) {
            *error =
                "drive " + std::string(1, drive.letter) + ": " + drive.dir + " is not a directory";
            return 2;
        }
        last = std::max(last, drive.letter);
    }
    char medium = options.mediumDrive ? options.mediumDrive : static_cast<char>(last + 1);
    if (medium > 'Z') {
        *error = "no drive letter is left for the medium after " + std::string(1, last) + ":";
        return 2;
    }
    for (const DriveOption& drive : drives) {
        if (drive.letter == medium) {
            *error = std::string("the medium cannot be drive ") + medium + ":";
            return 2;
        }
    }
    std::string mediumDir = options.medium.empty() ? "." : options.medium;
    if (!DosMapDrive(medium, mediumDir, DriveKind::kCdRom)) {
        *error = "medium " + mediumDir + " is not a directory";
        return 2;
    }
    if (!HoldsGameFiles(mediumDir)) {
        *error = "medium " + mediumDir +
                 " holds none of the game's files (SETUP.EXE, MV.EXE, ...): give the CD's "
                 "directory with --medium";
        return 2;
    }
    DosSelectDrive(static_cast<uint8_t>(medium - 'A'));

    if (options.dpmiMemory) DpmiSetMemoryLimit(options.dpmiMemory);
    if (!options.cwdFile.empty()) MachineSetCwdFile(options.cwdFile);
    MouseDriverInstall(!options.noMouse);
    ShotSetDirectory(options.shots);

    // The layout comes from the host's keymap in a window (there is none headless), unless
    // the user names one.
    KeyboardLayout layout = KeyboardLayout::kUs;
    if (!options.headless && !WindowPrepare(&layout, error)) return 2;
    if (!options.keyboard.empty()) KeybParseLayout(options.keyboard.c_str(), &layout);
    KeybLoad(layout);

    ScriptSetTypeResolver(TypeResolver);
    Script script;
    if (!options.script.empty() && !ScriptLoad(options.script, &script, error)) return 2;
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
