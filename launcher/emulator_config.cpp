#include "launcher/emulator_config.h"

namespace {

// DOSBox 0.74 overflows a buffer of its own when asked to mount a host path of 239 bytes or
// more; a margin below that keeps the other emulators' limits clear too.
constexpr size_t kMaxMountPathBytes = 200;

bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

// DOS names as the installer creates them, and nothing the emulator's shell would read as
// redirection, a variable or a second command.
bool IsPlainDosDirectory(const std::string& directory) {
    if (directory.empty() || directory[0] != '\\') return false;
    for (char c : directory) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '\\' || c == '_' || c == '-';
        if (!plain) return false;
    }
    return true;
}

bool MountLine(const EmulatorMount& mount, std::string* line, std::string* error) {
    if (mount.letter < 'A' || mount.letter > 'Y') {
        // Z: is the emulator's own drive, holding its built-in commands.
        *error = std::string("drive ") + mount.letter + ": cannot be mounted in DOSBox";
        return false;
    }
    std::string quoted;
    if (!QuoteEmulatorPath(mount.hostPath, &quoted, error)) {
        *error = std::string("drive ") + mount.letter + ": " + *error;
        return false;
    }
    switch (mount.kind) {
        case MountKind::kFixed:
            *line = std::string("mount ") + mount.letter + " " + quoted;
            break;
        case MountKind::kCdRomDirectory:
            *line = std::string("mount ") + mount.letter + " " + quoted + " -t cdrom";
            break;
        case MountKind::kCdRomImage:
            *line = std::string("imgmount ") + mount.letter + " " + quoted + " -t iso";
            break;
    }
    return true;
}

}  // namespace

bool QuoteEmulatorPath(const std::string& path, std::string* quoted, std::string* error) {
    if (path.empty() || path[0] != '/') {
        *error = "'" + path + "' is not an absolute path";
        return false;
    }
    if (path.size() > kMaxMountPathBytes) {
        *error = path + " is longer than " + std::to_string(kMaxMountPathBytes) +
                 " bytes, more than DOSBox can mount";
        return false;
    }
    std::string out = "\"";
    for (char c : path) {
        if (c == '"') {
            *error = path + " holds a double quote, which a DOSBox mount line cannot carry";
            return false;
        }
        if (IsControl(static_cast<unsigned char>(c))) {
            *error =
                "the path holds a control character (a line break or tab), which a DOSBox "
                "configuration line cannot carry";
            return false;
        }
        // The [autoexec] lines run as a batch file, where %NAME% is a variable and %% a percent.
        if (c == '%') out += '%';
        out += c;
    }
    *quoted = out + "\"";
    return true;
}

bool BuildEmulatorConfig(const EmulatorSession& session, EmulatorEntry entry, std::string* text,
                         std::string* error) {
    if (!IsPlainDosDirectory(session.directory)) {
        *error = "the install directory " + session.directory + " is not a plain DOS path";
        return false;
    }
    bool driveMounted = false;
    std::string mounts;
    for (const EmulatorMount& mount : session.mounts) {
        std::string line;
        if (!MountLine(mount, &line, error)) return false;
        mounts += line + "\n";
        driveMounted = driveMounted || mount.letter == session.drive;
    }
    if (!driveMounted) {
        *error = std::string("the install drive ") + session.drive + ": is not mounted";
        return false;
    }
    bool setup = entry == EmulatorEntry::kSetup;
    std::string out;
    out += setup ? "# Morvante: the hardware setup.\n" : "# Morvante: the game.\n";
    out +=
        "# Written by morvante-install at each installation, in the format DOSBox, DOSBox Staging\n"
        "# and DOSBox-X read (dosbox -conf FILE); an installation replaces it.\n"
        "\n"
        "[autoexec]\n";
    out += mounts;
    out += std::string(1, session.drive) + ":\n";
    out += "cd " + session.directory + "\n";
    // A batch file run from a batch file never returns to it unless called.
    out += setup ? "SETUP.EXE\n" : "CALL MORVANTE.BAT\n";
    out += "exit\n";
    *text = out;
    return true;
}
