#include "launcher/hand_off.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/install.h"
#include "assets/icons.h"
#include "launcher/desktop_entry.h"
#include "launcher/manifest.h"
#include "launcher/notice.h"
#include "launcher/run_report.h"
#include "launcher/xdg.h"
#include "platform/dos/dos.h"
#include "platform/machine.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The emulators looked for, in order of preference: programs on PATH (distribution packages,
// Snap's /snap/bin), then Flatpaks, which PATH does not show; and the one a Debian user is told
// to install.
const char* const kEmulators[] = {"dosbox-staging", "dosbox-x", "dosbox"};
const char* const kFlatpaks[] = {"io.github.dosbox-staging", "com.dosbox_x.DOSBox-X"};
constexpr char kEmulatorPackage[] = "dosbox";

HandOffPlan plan;
EmulatorCommand emulator;  // found at start; empty: none

void Warn(const std::string& message) {
    Notify(NoticeKind::kWarning, message);
}

bool IsExecutableFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

std::string SearchPath(const std::string& name) {
    if (name.empty()) return {};
    if (name.find('/') != std::string::npos) {
        if (!IsExecutableFile(name)) return {};
        std::error_code code;
        fs::path absolute = fs::absolute(name, code);
        return code ? std::string() : absolute.lexically_normal().string();
    }
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        // An empty entry would mean the current directory, which is the install directory by
        // the time the emulator starts: only absolute entries count.
        if (!dir.empty() && dir[0] == '/' && IsExecutableFile(dir + "/" + name))
            return dir + "/" + name;
        start = end + 1;
    }
    return {};
}

// Runs `argv` with no input and its output dropped, and waits for it: its exit status, or -1
// when it could not run or ended by a signal.
int RunQuietly(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    int result = posix_spawn(&child, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) return -1;
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The home folder as a Flatpak sees it: $HOME (the user database's when unset), canonical.
std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    std::string path = home != nullptr && home[0] == '/' ? home : "";
    if (path.empty()) {
        struct passwd* user = getpwuid(getuid());
        if (user != nullptr && user->pw_dir != nullptr) path = user->pw_dir;
    }
    std::error_code code;
    fs::path canonical = fs::canonical(path, code);
    return code ? path : canonical.string();
}

bool IsInside(const std::string& path, const std::string& folder) {
    std::string prefix = folder;
    while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
    if (path == prefix || prefix == "/") return true;
    return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
           path[prefix.size()] == '/';
}

// Written beside, then renamed over the old one: a reader never sees half a file, and a failed
// write leaves the old file whole.
bool WriteWhole(const std::string& path, const void* data, size_t size, std::string* error) {
    std::error_code code;
    fs::create_directories(fs::path(path).parent_path(), code);
    std::string temporary = path + "." + std::to_string(getpid()) + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        out.close();
        if (!out) {
            *error = "cannot write " + temporary + ": " + std::strerror(errno);
            fs::remove(temporary, code);
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        fs::remove(temporary, code);
        return false;
    }
    return true;
}

bool WriteText(const std::string& path, const std::string& text, std::string* error) {
    return WriteWhole(path, text.data(), text.size(), error);
}

std::string SetupConfigPath() {
    return EmulatorConfigDirectory() + "/setup.conf";
}

std::string GameConfigPath() {
    return EmulatorConfigDirectory() + "/game.conf";
}

// This program, as the menu entry's Uninstall action starts it; empty when it cannot be told.
std::string InstallerPath() {
    std::error_code code;
    fs::path self = fs::read_symlink("/proc/self/exe", code);
    return code ? std::string() : self.string();
}

std::string MediumSheetPath() {
    return EmulatorConfigDirectory() + "/medium.cue";
}

std::string DesktopEntryPath() {
    return XdgDataHome() + "/applications/morvante.desktop";
}

// The command the menu entry starts: the emulator found, or the one the user is told to install.
std::vector<std::string> MenuEmulator() {
    return emulator.argv.empty() ? std::vector<std::string>{kEmulatorPackage} : emulator.argv;
}

// The emulator's command on one of its configuration files.
std::vector<std::string> EmulatorOn(std::vector<std::string> command, const std::string& config) {
    command.push_back("-conf");
    command.push_back(config);
    return command;
}

// Both configuration files, or neither: a file left from an earlier installation would start
// the emulator on drives that no longer hold the game.
bool WriteConfigs(const EmulatorSession& session) {
    std::string setup, game, error;
    std::error_code code;
    bool built = BuildEmulatorConfig(session, EmulatorEntry::kSetup, &setup, &error) &&
                 BuildEmulatorConfig(session, EmulatorEntry::kGame, &game, &error);
    bool sheet = plan.mediumSheet.empty() ? (fs::remove(MediumSheetPath(), code), true)
                                          : WriteText(MediumSheetPath(), plan.mediumSheet, &error);
    if (built && sheet && WriteText(SetupConfigPath(), setup, &error) &&
        WriteText(GameConfigPath(), game, &error))
        return true;
    Warn("the DOS emulator's configuration is not written: " + error);
    fs::remove(MediumSheetPath(), code);
    fs::remove(SetupConfigPath(), code);
    fs::remove(GameConfigPath(), code);
    fs::remove(DesktopEntryPath(), code);
    return false;
}

std::string IconPath(const IconPicture& icon) {
    std::string size = std::to_string(icon.size);
    return XdgDataHome() + "/icons/hicolor/" + size + "x" + size + "/apps/morvante.png";
}

void WriteMenuEntry() {
    std::string error;
    for (size_t i = 0; i < GameIconCount; ++i) {
        const IconPicture& icon = GameIcons[i];
        if (!WriteWhole(IconPath(icon), icon.png, icon.bytes, &error)) Warn(error);
    }
    DesktopEntry entry;
    entry.name = "Morvante";
    entry.comment = "Play Morvante in a DOS emulator";
    entry.icon = "morvante";
    entry.command = EmulatorOn(MenuEmulator(), GameConfigPath());
    entry.categories = "Game;";
    // What games' launchers offer as "Configure": sound and video, chosen again.
    entry.actions.push_back(
        {"setup", "Hardware setup", EmulatorOn(MenuEmulator(), SetupConfigPath())});
    // Removal asks first: a menu item is easily clicked by mistake.
    std::string self = InstallerPath();
    if (!self.empty())
        entry.actions.push_back({"uninstall", "Uninstall", {self, "--uninstall", "--ask"}});
    std::string text;
    if (!BuildDesktopEntry(entry, &text, &error) || !WriteText(DesktopEntryPath(), text, &error)) {
        Warn("no menu entry for the game: " + error);
        std::error_code code;
        fs::remove(DesktopEntryPath(), code);
    }
}

// Runs the emulator on the hardware setup and waits for it. Like system(), the installer
// ignores the terminal's interrupt while the emulator has it.
void StartEmulator() {
    std::string config = SetupConfigPath();
    if (emulator.argv.empty()) {
        std::string wanted = plan.emulator.empty()
                                 ? "no DOS emulator found"
                                 : "the DOS emulator " + plan.emulator + " is not found";
        Warn(wanted + ": install one (sudo apt install " + kEmulatorPackage +
             "), then run the hardware setup with: " + kEmulatorPackage + " -conf " +
             ShellQuoted(config));
        return;
    }
    std::vector<std::string> command = EmulatorOn(emulator.argv, config);
    std::vector<char*> argv;
    for (std::string& arg : command) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, number);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    struct sigaction ignore = {};
    struct sigaction oldInterrupt = {};
    struct sigaction oldQuit = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &oldInterrupt);
    sigaction(SIGQUIT, &ignore, &oldQuit);
    pid_t child = 0;
    int result = posix_spawn(&child, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (result != 0) {
        Warn("cannot start " + command[0] + ": " + std::strerror(result));
    } else {
        MachineTrace("emulator started");
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        MachineTrace("emulator ended");
    }
    sigaction(SIGINT, &oldInterrupt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
}

// The manifest of the install just completed: what the program's DOS calls left on the fixed
// drives, then what the hand-off wrote. Written last, so that it names only what is there.
void RecordInstall() {
    Manifest manifest;
    for (const EmulatorMount& mount : plan.drives)
        if (mount.kind == MountKind::kFixed)
            manifest.drives.push_back({mount.letter, mount.hostPath});
    auto onFixedDrive = [&](char letter) {
        for (const ManifestDrive& drive : manifest.drives)
            if (drive.letter == letter) return true;
        return false;
    };
    for (const DosMadeEntry& made : DosMadeEntries()) {
        if (!onFixedDrive(made.letter)) continue;
        ManifestItem item;
        if (made.directory) {
            item.kind = ManifestKind::kDirectory;
            item.dosPath = made.dosPath;
            item.hostPath = made.hostPath;
        } else if (!HashedItem(ManifestKind::kFile, made.dosPath, made.hostPath, &item)) {
            Warn("cannot read back " + made.hostPath + " for the install's manifest");
            continue;
        }
        manifest.items.push_back(item);
    }
    auto written = [&](ManifestKind kind, const std::string& path) {
        ManifestItem item;
        if (HashedItem(kind, {}, path, &item)) manifest.items.push_back(item);
    };
    if (!plan.mediumSheet.empty()) written(ManifestKind::kConfig, MediumSheetPath());
    written(ManifestKind::kConfig, SetupConfigPath());
    written(ManifestKind::kConfig, GameConfigPath());
    written(ManifestKind::kEntry, DesktopEntryPath());
    for (size_t i = 0; i < GameIconCount; ++i) written(ManifestKind::kIcon, IconPath(GameIcons[i]));
    std::string error, text;
    Manifest previous;
    std::ifstream in(ManifestPath(), std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (ParseManifest(text, &previous, &error)) CarryOverPrevious(previous, &manifest);
    if (!WriteManifest(ManifestPath(), manifest, &error))
        Warn(error + ": --uninstall will not be able to remove this install");
}

void AtExit(int status) {
    ReportRun(status);
    // A completed install ended by a signal on its last screen keeps the signal's status, and is
    // still an install the game can be started from.
    if (status != 0 && !InstallComplete) return;
    uint8_t drive = DosGetCurrentDrive();
    EmulatorSession session;
    session.mounts = plan.drives;
    // The disc the installer read, as a sheet the emulator reads.
    if (!plan.mediumSheet.empty())
        for (EmulatorMount& mount : session.mounts)
            if (mount.kind == MountKind::kCdRomImage) mount.hostPath = MediumSheetPath();
    session.drive = static_cast<char>('A' + drive);
    session.directory = DosCurrentDirectory(drive);
    bool configured = WriteConfigs(session);
    if (configured) WriteMenuEntry();
    RecordInstall();
    if (!configured) return;
    if (!emulator.flatpak.empty()) {
        std::string advice = FlatpakAccessAdvice(emulator.flatpak, HomeFolder(), plan.drives,
                                                 EmulatorConfigDirectory());
        if (!advice.empty()) Warn(advice);
    }
    // A signal or a closed window during the installer's own end asked for an end: the install
    // is complete and its files are written, but the emulator is not started on top of that.
    if (plan.start && status == 0 && !MachineEndRequested()) StartEmulator();
}

}  // namespace

void HandOffPrepare(const HandOffPlan& newPlan) {
    plan = newPlan;
    for (EmulatorMount& mount : plan.drives) {
        std::error_code code;
        fs::path canonical = fs::canonical(mount.hostPath, code);
        if (!code) mount.hostPath = canonical.string();
    }
    emulator = FindEmulator(plan.emulator);
    MachineSetExitHook(AtExit);
}

MountKind MediumMountKind(const std::string& medium) {
    std::error_code code;
    return fs::is_directory(medium, code) ? MountKind::kCdRomDirectory : MountKind::kCdRomImage;
}

std::string EmulatorConfigDirectory() {
    return XdgConfigHome() + "/morvante";
}

EmulatorCommand FindEmulator(const std::string& requested) {
    if (!requested.empty()) {
        std::string found = SearchPath(requested);
        return found.empty() ? EmulatorCommand{} : EmulatorCommand{{found}, {}};
    }
    for (const char* name : kEmulators) {
        std::string found = SearchPath(name);
        if (!found.empty()) return {{found}, {}};
    }
    std::string flatpak = SearchPath("flatpak");
    if (flatpak.empty()) return {};
    for (const char* app : kFlatpaks) {
        if (RunQuietly({flatpak, "info", app}) == 0) return {{flatpak, "run", app}, app};
    }
    return {};
}

std::string FlatpakAccessAdvice(const std::string& appId, const std::string& home,
                                const std::vector<EmulatorMount>& mounts,
                                const std::string& configDirectory) {
    std::vector<std::string> outside, grants;
    auto grant = [&](const std::string& option) {
        for (const std::string& known : grants) {
            if (known == option) return;
        }
        grants.push_back(option);
    };
    for (const EmulatorMount& mount : mounts) {
        if (IsInside(mount.hostPath, home)) continue;
        std::string letter = std::string(1, mount.letter) + ":";
        bool medium = mount.kind != MountKind::kFixed;
        outside.push_back((medium ? "the medium at " : "drive ") + letter + " (" + mount.hostPath +
                          ")");
        if (IsInside(mount.hostPath, "/dev")) {
            grant("--device=all");  // a disc drive
        } else if (mount.kind == MountKind::kCdRomImage) {
            // A CUE sheet's BIN lies beside it: the image's whole folder.
            grant("--filesystem=" + fs::path(mount.hostPath).parent_path().string() + ":ro");
        } else {
            grant("--filesystem=" + mount.hostPath + (medium ? ":ro" : ""));
        }
    }
    if (!IsInside(configDirectory, home)) {
        outside.push_back("its configuration (" + configDirectory + ")");
        grant("--filesystem=" + configDirectory + ":ro");
    }
    if (outside.empty()) return {};
    std::string list;
    for (size_t i = 0; i < outside.size(); ++i) {
        list += (i == 0 ? "" : i + 1 == outside.size() ? " and " : ", ") + outside[i];
    }
    std::string command = "flatpak override --user";
    for (const std::string& option : grants) command += " " + ShellQuoted(option);
    return "the Flatpak " + appId + " sees only your home folder, and " + list +
           (outside.size() == 1 ? " lies" : " lie") + " outside it; let it see " +
           (outside.size() == 1 ? "it" : "them") + " with: " + command + " " + appId;
}

std::string ShellQuoted(const std::string& word) {
    bool plain = !word.empty();
    for (char c : word) {
        bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    std::strchr("/._-+=:,@%", c) != nullptr;
        plain = plain && safe;
    }
    if (plain) return word;
    std::string out = "'";
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}
