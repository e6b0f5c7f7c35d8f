/*
 * Reads the manifest of the last completed install and refuses it whole unless Plausible accepts
 * every drive root and item path. It then optionally asks the player and removes items in two
 * passes. The first pass removes files, configuration, the menu entry and icons, each only while
 * its size and SHA-256 still match. The second removes directories in reverse manifest order,
 * inner before outer. Drive items are reached by descriptor from their drive root without
 * following links, and every step records into one shared Outcome that Report prints after the
 * manifest itself is unlinked.
 */
#include "launcher/uninstall.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/manifest.h"
#include "launcher/notice.h"
#include "platform/host/message_box.h"

namespace {

// A descriptor closed when it goes out of scope.
class Descriptor {
  public:
    // -1 means no descriptor; the destructor closes only non-negative values, so a failed open
    // needs no check before destruction.
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    // The source is left at -1 so exactly one of the two objects closes the descriptor.
    Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    // Swapping hands the old descriptor to `other`, which closes it when destroyed: in OpenParent,
    // `at = Descriptor(openat(...))` closes the previous directory once the temporary dies.
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

  private:
    int fd_;
};

// Splits on '/', keeping empty pieces for doubled slashes: "a//b" gives {"a", "", "b"}, while a
// trailing slash adds nothing, so "a/" gives {"a"} and "" gives {}.
std::vector<std::string> Components(const std::string& path) {
    std::vector<std::string> parts;
    std::stringstream in(path);
    std::string part;
    while (std::getline(in, part, '/')) parts.push_back(part);
    return parts;
}

// Names below a directory that stay below it: no "", ".", "..".
bool PlainNames(const std::vector<std::string>& names) {
    // An empty list is refused, so a path naming no entry at all never counts as plain.
    if (names.empty()) return false;
    for (const std::string& name : names)
        if (name.empty() || name == "." || name == "..") return false;
    return true;
}

// Needs a leading '/' and at least one more character, so "/" alone is refused here; Plausible
// allows "/" separately as a drive root. "/a/../b" and "/a//b" fail on their ".." and "" names.
bool PlainAbsolute(const std::string& path) {
    if (path.size() < 2 || path[0] != '/') return false;
    std::vector<std::string> parts = Components(path.substr(1));
    return PlainNames(parts);
}

// "/a/b" gives "/a", "/a" gives "/", and a string without a slash also gives "/".
std::string DirectoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

// With no slash, rfind yields npos and npos + 1 wraps to 0, so the whole string is returned.
std::string BaseNameOf(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The DOS path must begin with a letter and ':'; the first drive whose letter equals that
// character exactly is returned, otherwise null.
const ManifestDrive* DriveOf(const Manifest& manifest, const ManifestItem& item) {
    if (item.dosPath.size() < 2 || item.dosPath[1] != ':') return nullptr;
    for (const ManifestDrive& drive : manifest.drives)
        if (drive.letter == item.dosPath[0]) return &drive;
    return nullptr;
}

// The item's names below its drive's root; empty when it does not lie below it.
std::vector<std::string> BelowRoot(const ManifestDrive& drive, const std::string& hostPath) {
    // A root of "/" becomes "" so the prefix tested is "/". With root "/g/c", "/g/c/DATA/X.DAT"
    // gives {"DATA", "X.DAT"}, while "/g/cd/X" and "/g/c" itself give {} because the prefix
    // includes the slash.
    std::string root = drive.root == "/" ? "" : drive.root;
    if (hostPath.compare(0, root.size() + 1, root + "/") != 0) return {};
    std::vector<std::string> names = Components(hostPath.substr(root.size() + 1));
    return PlainNames(names) ? names : std::vector<std::string>{};
}

// Whether the manifest names only what an install of this program writes: files and directories
// below the drives' roots, configuration files beside the manifest, the menu entry and its icons
// under their own names.
bool Plausible(const Manifest& manifest, const std::string& manifestPath, std::string* error) {
    // Drive roots are checked before any item, and one bad root refuses the whole manifest.
    for (const ManifestDrive& drive : manifest.drives) {
        if (drive.root != "/" && !PlainAbsolute(drive.root)) {
            *error = "drive " + std::string(1, drive.letter) + ": " + drive.root +
                     " is not a plain absolute path";
            return false;
        }
    }
    // Configuration items must sit in the very directory that holds the manifest file.
    std::string configDir = DirectoryOf(manifestPath);
    for (const ManifestItem& item : manifest.items) {
        // Every kind must first be a plain absolute path; the switch then adds the kind's own
        // place. A file or directory must lie strictly below its drive's root, so the root itself
        // is refused.
        bool good = PlainAbsolute(item.hostPath);
        switch (item.kind) {
            case ManifestKind::kFile:
            case ManifestKind::kDirectory: {
                const ManifestDrive* drive = DriveOf(manifest, item);
                good = good && drive && !BelowRoot(*drive, item.hostPath).empty();
                break;
            }
            case ManifestKind::kConfig:
                good = good && DirectoryOf(item.hostPath) == configDir &&
                       (EndsWith(item.hostPath, ".conf") || EndsWith(item.hostPath, ".cue"));
                break;
            case ManifestKind::kEntry:
                good = good && EndsWith(item.hostPath, "/applications/morvante.desktop");
                break;
            case ManifestKind::kIcon:
                good = good && EndsWith(item.hostPath, "/apps/morvante.png") &&
                       item.hostPath.find("/icons/") != std::string::npos;
                break;
        }
        // The first failing item ends the check, and the error names its path.
        if (!good) {
            *error = "it names " + item.hostPath + ", which is not a place the install writes";
            return false;
        }
    }
    return true;
}

// The directory holding `names`' last, reached from the root one name at a time without
// following a symbolic link: a directory replaced by a link since the install leads nowhere.
Descriptor OpenParent(const std::string& root, const std::vector<std::string>& names) {
    // Only the root is opened by path; each further name except the last is opened with O_NOFOLLOW
    // from the previous descriptor. For {"DATA", "SUB", "X.DAT"} the result is SUB's descriptor,
    // and for a single name it is the root's. Any failed step leaves an invalid descriptor and
    // stops the loop.
    Descriptor at(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (size_t i = 0; at.valid() && i + 1 < names.size(); ++i)
        at = Descriptor(
            openat(at.get(), names[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    return at;
}

// The counts grow only after a successful unlink; the lists are filled in removal order and
// printed by Report.
struct Outcome {
    size_t files = 0;
    size_t directories = 0;
    std::vector<std::string> changed;  // the install's files the player changed
    std::vector<std::string> added;    // what the player put in the install's directories
    std::vector<std::string> failed;   // could not be removed, with the reason
};

// The fstat size check skips hashing a file whose length already differs. The hash reads the same
// open descriptor, so the content compared is that of the file actually opened, and the size
// HashDescriptor reports is checked again.
bool SameAsInstalled(int fd, const ManifestItem& item) {
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    if (static_cast<uint64_t>(info.st_size) != item.size) return false;
    uint64_t size = 0;
    std::string sha256;
    return HashDescriptor(fd, &size, &sha256) && size == item.size && sha256 == item.sha256;
}

// Removes `name` in `dir` if it is the file the install wrote.
void RemoveFile(int dir, const std::string& name, const ManifestItem& item, Outcome* outcome) {
    // O_NOFOLLOW makes a symbolic link fail to open, and O_NONBLOCK keeps a FIFO under that name
    // from blocking the open; SameAsInstalled then rejects anything not regular.
    Descriptor file(openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    // ENOENT means the file is already gone and is not reported; any other failure lists the path
    // as changed.
    if (!file.valid()) {
        if (errno != ENOENT)
            outcome->changed.push_back(item.hostPath);  // a link or a directory now
        return;
    }
    if (!SameAsInstalled(file.get(), item)) {
        outcome->changed.push_back(item.hostPath);
        return;
    }
    // The name is removed in the same directory descriptor it was opened through, and the count
    // grows only on success.
    if (unlinkat(dir, name.c_str(), 0) != 0) {
        outcome->failed.push_back(item.hostPath + ": " + std::strerror(errno));
        return;
    }
    ++outcome->files;
}

// DriveOf and BelowRoot cannot come back null or empty here: Plausible refused any file item
// lacking a drive or lying outside its root.
void RemoveDriveFile(const Manifest& manifest, const ManifestItem& item, Outcome* outcome) {
    const ManifestDrive* drive = DriveOf(manifest, item);
    std::vector<std::string> names = BelowRoot(*drive, item.hostPath);
    Descriptor dir = OpenParent(drive->root, names);
    if (!dir.valid()) return;  // gone, or behind a link: nothing of the install's is there
    RemoveFile(dir.get(), names.back(), item, outcome);
}

// Configuration, menu entry and icon paths have no drive root, so their directory is opened by
// path and only the final name goes through RemoveFile's no-follow open.
void RemoveHostFile(const ManifestItem& item, Outcome* outcome) {
    Descriptor dir(open(DirectoryOf(item.hostPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) return;
    RemoveFile(dir.get(), BaseNameOf(item.hostPath), item, outcome);
}

// What stays in a directory the install created: the player's, unless the manifest names it.
void ListAdded(int parent, const std::string& name, const std::string& hostPath,
               const std::set<std::string>& named, Outcome* outcome) {
    // fdopendir is given a dup because closedir closes the descriptor it takes, while `dir` closes
    // its own.
    Descriptor dir(openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    DIR* listing = dir.valid() ? fdopendir(dup(dir.get())) : nullptr;
    if (listing == nullptr) return;
    std::vector<std::string> found;
    while (dirent* entry = readdir(listing)) {
        std::string entryName = entry->d_name;
        if (entryName == "." || entryName == "..") continue;
        std::string path = hostPath + "/" + entryName;
        // Paths the manifest names are skipped: they belong to the install and were already
        // handled or reported.
        if (!named.count(path)) found.push_back(path);
    }
    closedir(listing);
    // Each directory's leftovers are sorted on their own and appended, so the output follows
    // directory order and then name order.
    std::sort(found.begin(), found.end());
    outcome->added.insert(outcome->added.end(), found.begin(), found.end());
}

// A directory is only ever removed when empty. ENOTEMPTY and EEXIST both mean it still holds
// entries, which ListAdded reports; ENOENT means it is already gone and is silent.
void RemoveDirectory(const Manifest& manifest, const ManifestItem& item,
                     const std::set<std::string>& named, Outcome* outcome) {
    const ManifestDrive* drive = DriveOf(manifest, item);
    std::vector<std::string> names = BelowRoot(*drive, item.hostPath);
    Descriptor dir = OpenParent(drive->root, names);
    if (!dir.valid()) return;
    if (unlinkat(dir.get(), names.back().c_str(), AT_REMOVEDIR) == 0) {
        ++outcome->directories;
    } else if (errno == ENOTEMPTY || errno == EEXIST) {
        ListAdded(dir.get(), names.back(), item.hostPath, named, outcome);
    } else if (errno != ENOENT) {
        outcome->failed.push_back(item.hostPath + ": " + std::strerror(errno));
    }
}

// Prints the counts first, then changed, added and failed paths, each group in the order it was
// recorded.
void Report(const Outcome& outcome) {
    std::printf("Removed %zu files and %zu directories of the install.\n", outcome.files,
                outcome.directories);
    for (const std::string& path : outcome.changed)
        std::printf("Kept, changed since the install: %s\n", path.c_str());
    for (const std::string& path : outcome.added)
        std::printf("Kept, not the install's: %s\n", path.c_str());
    for (const std::string& line : outcome.failed) std::printf("Not removed: %s\n", line.c_str());
}

// An empty file reads as success with empty text; false comes only from a failed open or a read
// that set badbit.
bool ReadWhole(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream out;
    out << in.rdbuf();
    *text = out.str();
    return !in.bad();
}

}  // namespace

int Uninstall(bool ask) {
    std::string path = ManifestPath();
    std::string text;
    if (!ReadWhole(path, &text)) {
        std::printf("Nothing to remove: no completed install is recorded (%s).\n", path.c_str());
        return 1;
    }
    Manifest manifest;
    std::string error;
    // Parsing and the plausibility check both run before the question, so a refused manifest never
    // prompts the player.
    if (!ParseManifest(text, &manifest, &error) || !Plausible(manifest, path, &error)) {
        Notify(NoticeKind::kError,
               "the manifest " + path + " is refused, nothing is removed: " + error);
        return 1;
    }
    if (ask) {
        HostAnswer answer = HostAskYesNo(
            "Uninstall Morvante",
            "Remove Morvante, its DOS emulator settings and its menu entry?\n\nSaved games and "
            "files you changed are kept.");
        // Any answer other than Yes counts as a refusal.
        if (answer != HostAnswer::kYes) {
            std::printf("Nothing removed.\n");
            return 1;
        }
    }

    // Every named path is collected first so ListAdded can tell the install's entries from the
    // player's.
    std::set<std::string> named;
    for (const ManifestItem& item : manifest.items) named.insert(item.hostPath);
    Outcome outcome;
    // Files go before any directory so the directories can be empty when they are removed. Every
    // kind other than file and directory takes the host-path route.
    for (const ManifestItem& item : manifest.items) {
        if (item.kind == ManifestKind::kFile)
            RemoveDriveFile(manifest, item, &outcome);
        else if (item.kind != ManifestKind::kDirectory)
            RemoveHostFile(item, &outcome);
    }
    // Deepest first: the manifest lists a directory before what it holds.
    for (auto item = manifest.items.rbegin(); item != manifest.items.rend(); ++item)
        if (item->kind == ManifestKind::kDirectory)
            RemoveDirectory(manifest, *item, named, &outcome);
    // The manifest is removed even when files were kept or failed; a manifest already gone is not
    // an error.
    if (unlink(path.c_str()) != 0 && errno != ENOENT)
        outcome.failed.push_back(path + ": " + std::strerror(errno));
    // The status is 0 once removal ran, whatever Report lists as kept or failed.
    Report(outcome);
    return 0;
}
