#include "launcher/options.h"

#include <cerrno>
#include <cstdlib>

#include "launcher/xdg.h"
#include "platform/pc/keyb.h"

namespace {

const char kUsage[] =
    "Usage: morvante-install [options]\n"
    "Installs Morvante from its medium to a fixed drive, in a 320x200 window.\n"
    "\n"
    "Options:\n"
    "  --medium DIR|IMAGE  the installer's medium: a directory, an ISO image, a CUE sheet or a\n"
    "                      disc device (default: the current directory); it is the\n"
    "                      current drive at start, a CD-ROM drive, at the first letter after\n"
    "                      the last fixed drive (D: with the default drives)\n"
    "  --medium-drive L    put the medium at drive letter L instead\n"
    "  --drive L=DIR[,freesize=K]\n"
    "                      a fixed drive L on host directory DIR (repeatable); freesize caps\n"
    "                      the free space it reports at K KiB. Default: C: on\n"
    "                      $XDG_DATA_HOME/morvante/drive_c, created on first use\n"
    "  --headless          no window; input from --script (needed), pictures on request\n"
    "  --script FILE       input from FILE, in the window or headless\n"
    "  --shots DIR         where the script's `shot` writes pictures (default: .); it must\n"
    "                      be a directory that can be written\n"
    "  --no-mouse          run as if no mouse driver were installed\n"
    "  --keyboard NAME     keyboard layout us, gb, fr, de, es or it (default: the host's)\n"
    "  --dpmi-memory N     bytes of memory the DPMI host grants at most\n"
    "  --cwd-file FILE     after a completed install, write the install directory's path\n"
    "                      to FILE (a shell can cd there; the process itself ends in it)\n"
    "  --hand-off, --no-hand-off\n"
    "                      after a completed install, start the DOS emulator on the hardware\n"
    "                      setup (default: in a window yes, headless no)\n"
    "  --emulator CMD      the DOS emulator (default: the first of dosbox-staging, dosbox-x,\n"
    "                      dosbox on PATH)\n"
    "  --scale N           window scale factor 1..16 (default: the largest that fits)\n"
    "  --fullscreen        start in full screen (Alt+Enter toggles)\n"
    "  --help              show this help and exit\n"
    "  --version           show the version and exit\n"
    "\n"
    "Script commands (one a line, # starts a comment, time in ticks of 1/60 s):\n"
    "  wait N      move X Y    click X Y   press, release (left button), rpress, rrelease\n"
    "  key NAME    down NAME   up NAME     type TEXT   shot NAME   close\n"
    "  Key names: A..Z, 0..9, Enter, Backspace, Space, Escape, Backslash, Tab, F1..F12, Up,\n"
    "  Down, Left, Right, KpEnter, Less, Shift, Ctrl, Alt, AltGr, RCtrl, ...\n"
    "\n"
    "Exit status: 0 installation complete; 1 aborted or not installed; 2 bad options or\n"
    "script, a medium without the game's files, or no display for the window; 128+N ended\n"
    "by signal N.\n";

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
        *error = MediumLetterTaken(options.mediumDrive);
        return false;
    }
    return true;
}

}  // namespace

std::string MediumLetterTaken(char letter) {
    return std::string("the medium cannot be drive ") + letter + ":, a fixed drive has that letter";
}

const char* LaunchUsage() {
    return kUsage;
}

const char* LaunchVersion() {
    return "morvante-install " MORV_VERSION "\n";
}

std::string DefaultDriveDirectory() {
    return XdgDataHome() + "/morvante/drive_c";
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
        } else if (arg == "--hand-off" || arg == "--no-hand-off") {
            if (!noValue()) return ParseOutcome::kError;
            options->handOff = arg == "--hand-off" ? HandOff::kOn : HandOff::kOff;
        } else if (arg == "--emulator") {
            if (!needValue()) return ParseOutcome::kError;
            if (value.empty()) {
                *error = "--emulator needs a program";
                return ParseOutcome::kError;
            }
            options->emulator = value;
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
