/*
 * Parses the launcher's command line against one table of option rows, each pairing a name and a
 * value form with a help sentence and a function that stores the value into LaunchOptions.
 * ParseLaunchOptions splits each word into a name and a value, finds the name's row and calls the
 * row's function. Once every word is taken, it checks the options against each other: drive
 * letters first, then modes. The same table builds --help. MakeUsage walks the rows, folds each
 * row without help into the line of the row before, adds the script commands, and wraps every
 * sentence from column 22 within 80 characters.
 */
#include "launcher/options.h"

#include <cerrno>
#include <cstdlib>
#include <iterator>

#include "app/unattended.h"
#include "launcher/xdg.h"
#include "platform/host/script.h"
#include "platform/pc/keyb.h"

namespace {

// Accepts only plain decimal digits, so a sign, spaces or "0x", which strtoull itself would take,
// are refused. At most 20 digits are allowed, the length of UINT64_MAX; a 20-digit number that
// still overflows, such as "99999999999999999999", is caught through errno. The result must not
// exceed `max`, and on failure *value is left untouched.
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

// Takes "c", "C" or "c:" alike and yields 'C'. The result is always 'A'..'Z', which CheckLetters
// relies on to index its 26 slots.
bool ParseLetter(const std::string& text, char* letter) {
    if (text.size() != 1 && !(text.size() == 2 && text[1] == ':')) return false;
    char c = text[0];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') return false;
    *letter = c;
    return true;
}

// The letter is whatever precedes the first '=', so a directory may itself hold '='. The cap is
// split off at the last ",freesize=". Example: "C=/srv/dos/c,freesize=2048" gives 'C',
// "/srv/dos/c" and 2048 KiB.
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
        // The limit is UINT64_MAX / 1024, so the KiB count times 1024 still fits in 64 bits. 0 is
        // refused because DriveOption reads 0 as no cap.
        if (!ParseUnsigned(number, UINT64_MAX / 1024, &drive->freeCapKiB) ||
            drive->freeCapKiB == 0) {
            *error = "freesize takes a number of KiB above 0, not '" + number + "'";
            return false;
        }
    }
    // Checked after the cap has been cut off, so "C=,freesize=8" is refused here as well.
    if (drive->dir.empty()) {
        *error = "--drive " + text + ": no directory";
        return false;
    }
    return true;
}

// One row per option, in the order --help lists them. A row whose help is nullptr is printed on
// the line of the row before it. Rows whose outcome is not kRun end parsing before their null take
// could be called.
const LaunchOptionRow kOptions[] = {
    {"--medium", "DIR|IMAGE",
     "the installer's medium: a directory, an ISO image, a CUE sheet or a disc device (default: "
     "the current directory); it is the current drive at start, a CD-ROM drive, at the first "
     "letter after the last fixed drive (D: with the default drives)",
     [](const std::string& value, LaunchOptions* options, std::string*) {
         options->medium = value;
         return true;
     }},
    {"--medium-drive", "L", "put the medium at drive letter L instead",
     [](const std::string& value, LaunchOptions* options, std::string* error) {
         if (ParseLetter(value, &options->mediumDrive)) return true;
         *error = "--medium-drive takes a drive letter A..Z, not '" + value + "'";
         return false;
     }},
    {"--drive", "L=DIR[,freesize=K]",
     "a fixed drive L on host directory DIR (repeatable); freesize caps the free space it "
     "reports at K KiB. Default: C: on $XDG_DATA_HOME/morvante/drive_c, created on first use",
     [](const std::string& value, LaunchOptions* options, std::string* error) {
         DriveOption drive;
         if (!ParseDrive(value, &drive, error)) return false;
         options->drives.push_back(drive);
         return true;
     }},
    {"--headless", nullptr, "no window; input from --script (needed), pictures on request",
     [](const std::string&, LaunchOptions* options, std::string*) {
         options->headless = true;
         return true;
     }},
    {"--script", "FILE", "input from FILE, in the window or headless",
     [](const std::string& value, LaunchOptions* options, std::string*) {
         options->script = value;
         return true;
     }},
    {"--shots", "DIR",
     "where the script's `shot` writes pictures (default: .); it must be a directory that can "
     "be written",
     [](const std::string& value, LaunchOptions* options, std::string*) {
         options->shots = value;
         return true;
     }},
    {"--no-mouse", nullptr, "run as if no mouse driver were installed",
     [](const std::string&, LaunchOptions* options, std::string*) {
         options->noMouse = true;
         return true;
     }},
    {"--keyboard", "NAME", "keyboard layout us, gb, fr, de, es or it (default: the host's)",
     [](const std::string& value, LaunchOptions* options, std::string* error) {
         // The name is only validated here: the string as typed is what gets stored, not the
         // parsed layout.
         KeyboardLayout layout;
         if (!KeybParseLayout(value.c_str(), &layout)) {
             *error = "--keyboard takes us, gb, fr, de, es or it, not '" + value + "'";
             return false;
         }
         options->keyboard = value;
         return true;
     }},
    {"--dpmi-memory", "N", "bytes of memory the DPMI host grants at most",
     [](const std::string& value, LaunchOptions* options, std::string* error) {
         uint64_t number = 0;
         // Bounded by UINT32_MAX, so the narrowing cast below cannot lose bits.
         if (!ParseUnsigned(value, UINT32_MAX, &number)) {
             *error = "--dpmi-memory takes a number of bytes up to 4294967295, not '" + value + "'";
             return false;
         }
         options->dpmiMemory = static_cast<uint32_t>(number);
         return true;
     }},
    {"--cwd-file", "FILE",
     "after a completed install, write the install directory's path to FILE (a shell can cd "
     "there; the process itself ends in it)",
     [](const std::string& value, LaunchOptions* options, std::string*) {
         options->cwdFile = value;
         return true;
     }},
    {"--hand-off", nullptr,
     "after a completed install, start the DOS emulator on the hardware setup (default: in a "
     "window yes, headless no)",
     [](const std::string&, LaunchOptions* options, std::string*) {
         options->handOff = HandOff::kOn;
         return true;
     }},
    {"--no-hand-off", nullptr, nullptr,
     [](const std::string&, LaunchOptions* options, std::string*) {
         options->handOff = HandOff::kOff;
         return true;
     }},
    {"--emulator", "CMD",
     "the DOS emulator, a program name or path (default: the first of dosbox-staging, "
     "dosbox-x, dosbox on PATH, then a Flatpak of DOSBox Staging or DOSBox-X)",
     [](const std::string& value, LaunchOptions* options, std::string* error) {
         if (value.empty()) {
             *error = "--emulator needs a program";
             return false;
         }
         options->emulator = value;
         return true;
     }},
    {"--scale", "N", "window scale factor 1..16 (default: the largest that fits)",
     [](const std::string& value, LaunchOptions* options, std::string* error) {
         uint64_t number = 0;
         // 0 is refused because LaunchOptions reads a scale of 0 as the largest that fits.
         if (!ParseUnsigned(value, 16, &number) || number == 0) {
             *error = "--scale takes a number from 1 to 16, not '" + value + "'";
             return false;
         }
         options->scale = static_cast<int>(number);
         return true;
     }},
    {"--fullscreen", nullptr, "start in full screen (Alt+Enter toggles)",
     [](const std::string&, LaunchOptions* options, std::string*) {
         options->fullscreen = true;
         return true;
     }},
    {"--unattended", nullptr,
     "install without a window or a script, with --language and --destination as the answers; "
     "the drive's free space and the path are checked as the screens check them",
     [](const std::string&, LaunchOptions* options, std::string*) {
         options->unattended = true;
         return true;
     }},
    {"--language", "L",
     "with --unattended: english, french, german, spanish or italian (or en, fr, de, es, it)",
     [](const std::string& value, LaunchOptions* options, std::string* error) {
         LanguageId language = kEnglish;
         if (!ParseLanguageName(value.c_str(), &language)) {
             *error =
                 "--language takes english, french, german, spanish or italian (or en, fr, "
                 "de, es, it), not '" +
                 value + "'";
             return false;
         }
         // The field stays -1 until a LanguageId is stored here; that is how CheckModes tells
         // whether --language was given.
         options->language = language;
         return true;
     }},
    {"--destination", "PATH",
     "with --unattended: the install directory as the directory screen would take it typed, "
     "e.g. 'C:\\GAMES\\MV' (names of at most 8 letters or digits)",
     [](const std::string& value, LaunchOptions* options, std::string* error) {
         if (value.empty()) {
             *error = "--destination needs a DOS path, e.g. 'C:\\GAMES\\MV'";
             return false;
         }
         options->destination = value;
         return true;
     }},
    {"--overwrite", nullptr,
     "with --unattended: install into a directory that exists already (without it that stops "
     "the install)",
     [](const std::string&, LaunchOptions* options, std::string*) {
         options->overwrite = true;
         return true;
     }},
    {"--uninstall", nullptr,
     "remove the last completed install: its unchanged files, the directories it created, the "
     "DOS emulator's configuration, the menu entry and icons; files you changed or added stay "
     "and are listed",
     [](const std::string&, LaunchOptions* options, std::string*) {
         options->uninstall = true;
         return true;
     }},
    {"--ask", nullptr,
     "with --uninstall: ask Yes or No in a message box first (the menu entry's action)",
     [](const std::string&, LaunchOptions* options, std::string*) {
         options->ask = true;
         return true;
     }},
    {"--help", nullptr, "show this help and exit", nullptr, ParseOutcome::kHelp},
    {"-h", nullptr, nullptr, nullptr, ParseOutcome::kHelp},
    {"--version", nullptr, "show the version and exit", nullptr, ParseOutcome::kVersion},
};

const char kUsageHead[] =
    "Usage: morvante-install [options]\n"
    "Installs Morvante from its medium to a fixed drive, in a 320x200 window.\n"
    "\n"
    "Options:\n";

const char kScriptHead[] =
    "\n"
    "Script commands (one a line, # starts a comment, time in ticks of 1/60 s):\n";

const char kUsageTail[] =
    "  Key names: A..Z, 0..9, Enter, Backspace, Space, Escape, Backslash, Tab,\n"
    "  F1..F12, Up, Down, Left, Right, KpEnter, Less, Shift, Ctrl, Alt, AltGr,\n"
    "  RCtrl, ...\n"
    "\n"
    "Unattended, e.g. in a launcher's install script (progress on stdout):\n"
    "  morvante-install --medium /media/cdrom --unattended --language german \\\n"
    "    --destination 'C:\\GAMES\\MV' --overwrite || exit 1\n"
    "  morvante-install --uninstall\n"
    "\n"
    "Exit status: 0 installation complete (with --uninstall: removed); 1 aborted or\n"
    "not installed (too little space, an existing directory without --overwrite, a\n"
    "failed copy; with --uninstall: nothing to remove); 2 bad options or script, an\n"
    "unattended answer the screens would refuse, a medium without the game's files,\n"
    "or no display for the window; 128+N ended by signal N.\n";

// --help's layout: the options from the second column, what they do from kHelpColumn, lines of
// at most kHelpWidth characters.
constexpr size_t kHelpColumn = 22;
constexpr size_t kHelpWidth = 80;

std::string OptionForm(const LaunchOptionRow& option) {
    std::string form = option.name;
    if (option.argument) form += std::string(" ") + option.argument;
    return form;
}

// One option's entry: its forms, then its sentence wrapped at word boundaries.
void AppendHelpEntry(const std::string& forms, const std::string& help, std::string* text) {
    std::string line = "  " + forms;
    // A form that would leave fewer than two spaces before column 22 gets a line of its own, and
    // its sentence starts on the line below. Example: "  --medium DIR|IMAGE" is 20 characters and
    // still fits; "  --drive L=DIR[,freesize=K]" does not.
    if (line.size() + 2 > kHelpColumn) {
        *text += line + "\n";
        line.clear();
    }
    line.resize(kHelpColumn, ' ');
    for (size_t start = 0; start < help.size();) {
        size_t end = help.find(' ', start);
        if (end == std::string::npos) end = help.size();
        std::string word = help.substr(start, end - start);
        start = end + 1;
        // Breaks only when the line already holds a word past the indent. A word longer than the
        // remaining width therefore goes onto a line alone rather than forcing endless breaks.
        if (line.size() > kHelpColumn && line.size() + 1 + word.size() > kHelpWidth) {
            *text += line + "\n";
            line.assign(kHelpColumn, ' ');
        }
        if (line.size() > kHelpColumn) line += ' ';
        line += word;
    }
    *text += line + "\n";
}

std::string MakeUsage() {
    std::string text = kUsageHead;
    for (size_t i = 0; i < std::size(kOptions); ++i) {
        if (kOptions[i].help == nullptr) continue;  // listed with the option before it
        std::string forms = OptionForm(kOptions[i]);
        // Gathers the help-less rows that follow, giving forms such as "--hand-off, --no-hand-off"
        // and "--help, -h".
        for (size_t j = i + 1; j < std::size(kOptions) && kOptions[j].help == nullptr; ++j)
            forms += ", " + OptionForm(kOptions[j]);
        AppendHelpEntry(forms, kOptions[i].help, &text);
    }
    text += kScriptHead;
    // The script commands come from the script module's table; a command whose argument string is
    // empty is listed by its name alone.
    for (const ScriptCommandRow& command : kScriptCommands)
        AppendHelpEntry(command.argument[0] ? std::string(command.name) + " " + command.argument
                                            : std::string(command.name),
                        command.help, &text);
    return text + kUsageTail;
}

const LaunchOptionRow* FindOption(const std::string& name) {
    for (const LaunchOptionRow& option : kOptions)
        if (name == option.name) return &option;
    return nullptr;
}

// Fixed drives and the medium must not share a letter.
bool CheckLetters(const LaunchOptions& options, std::string* error) {
    // ParseLetter guarantees 'A'..'Z', so letter - 'A' is 0..25. Only the --drive options actually
    // given are checked here; a mediumDrive of 0 means the default letter and is skipped.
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

// The unattended install's answers come with it and only with it; removal takes none of them.
bool CheckModes(const LaunchOptions& options, std::string* error) {
    // Any one of the three answers counts as given, so --overwrite alone is enough to require
    // --unattended.
    const bool answered =
        options.language >= 0 || !options.destination.empty() || options.overwrite;
    // The checks run in this order and only the first conflict is reported. For example,
    // --uninstall --unattended reports the uninstall message, not the missing answers.
    if (options.uninstall &&
        (options.unattended || answered || !options.script.empty() || options.headless)) {
        *error = "--uninstall takes no install options";
        return false;
    }
    if (options.ask && !options.uninstall) {
        *error = "--ask goes with --uninstall";
        return false;
    }
    if (!options.unattended) {
        if (!answered) return true;
        *error = "--language, --destination and --overwrite go with --unattended";
        return false;
    }
    if (!options.script.empty()) {
        *error = "--unattended takes its answers from the options, not from --script";
        return false;
    }
    // --overwrite stays optional with --unattended, but both the language and the destination are
    // required.
    if (options.language < 0 || options.destination.empty()) {
        *error = "--unattended needs --language L and --destination PATH";
        return false;
    }
    return true;
}

}  // namespace

std::span<const LaunchOptionRow> LaunchOptionTable() {
    return kOptions;
}

const char* LaunchUsage() {
    // Built on the first call; the static keeps the returned pointer valid for the rest of the
    // program.
    static const std::string usage = MakeUsage();
    return usage.c_str();
}

const char* LaunchVersion() {
    // MORV_VERSION must expand to a string literal, which is joined to its neighbours at compile
    // time.
    return "morvante-install " MORV_VERSION "\n";
}

std::string DefaultDriveDirectory() {
    return XdgDataHome() + "/morvante/drive_c";
}

std::string MediumLetterTaken(char letter) {
    return std::string("the medium cannot be drive ") + letter + ":, a fixed drive has that letter";
}

ParseOutcome ParseLaunchOptions(int argc, const char* const* argv, LaunchOptions* options,
                                std::string* error) {
    // Words are taken left to right, and a later value replaces an earlier one, except for
    // --drive, whose values accumulate. Parsing stops at the first bad word.
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        std::string value;
        size_t equals = name.find('=');
        // Only words that begin with "--" may carry "=VALUE": "--shots=out" splits into "--shots"
        // and "out", while "-h=x" is an unknown option.
        bool inlineValue = name.rfind("--", 0) == 0 && equals != std::string::npos;
        if (inlineValue) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        const LaunchOptionRow* option = FindOption(name);
        if (option == nullptr) {
            *error = "unknown option '" + std::string(argv[i]) + "'";
            return ParseOutcome::kError;
        }
        // This returns before the no-value check, so "--help=x" still shows help. "--help" also
        // ends parsing even when bad words follow it; a bad word before it is reported instead.
        if (option->outcome != ParseOutcome::kRun) return option->outcome;
        if (option->argument == nullptr && inlineValue) {
            *error = name + " takes no value";
            return ParseOutcome::kError;
        }
        if (option->argument != nullptr && !inlineValue) {
            if (i + 1 >= argc) {
                *error = name + " needs a value";
                return ParseOutcome::kError;
            }
            // The next word is taken whatever it looks like, so "--medium --drive" makes "--drive"
            // the medium.
            value = argv[++i];
        }
        if (!option->take(value, options, error)) return ParseOutcome::kError;
    }
    // CheckLetters runs first and && stops at the first failure, so error holds a single message.
    return CheckLetters(*options, error) && CheckModes(*options, error) ? ParseOutcome::kRun
                                                                        : ParseOutcome::kError;
}
