#include "platform/volumes/dos_spellings.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>

#include "platform/services.h"
#include "platform/volumes/dos_names.h"

namespace {

struct Remembered {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified = {};
    std::vector<std::string> names;
};

// An install touches a handful of directories; the bound only keeps a long run in check.
constexpr size_t kMostDirectories = 256;
std::map<std::string, Remembered> remembered;

bool SameState(const Remembered& entry, const struct stat& info) {
    return entry.device == info.st_dev && entry.inode == info.st_ino &&
           entry.modified.tv_sec == info.st_mtim.tv_sec &&
           entry.modified.tv_nsec == info.st_mtim.tv_nsec;
}

void TakeState(Remembered* entry, const struct stat& info) {
    entry->device = info.st_dev;
    entry->inode = info.st_ino;
    entry->modified = info.st_mtim;
}

std::vector<std::string> ReadOtherSpellings(const std::string& hostDir) {
    std::vector<std::string> names;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(hostDir.c_str()), closedir);
    if (!dir) return names;
    while (dirent* item = readdir(dir.get())) {
        DosFcbName fcb;
        if (DosParseName(item->d_name, &fcb) && DosFcbToString(fcb) != item->d_name)
            names.emplace_back(item->d_name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Directories looked at in the current DOS call; a call looks at one or two.
struct LookedAt {
    uint64_t call = 0;  // the machine's service count then
    std::string hostDir;
    struct stat info;
};
std::array<LookedAt, 2> lookedAt;
size_t nextLook = 0;

// Whether the names remembered for `hostDir` are those of the directory in state `info`.
bool Remembers(const std::string& hostDir, const struct stat& info) {
    auto found = remembered.find(hostDir);
    return found != remembered.end() && SameState(found->second, info);
}

}  // namespace

bool DosDirectoryNow(const std::string& hostDir, struct stat* info) {
    for (const LookedAt& look : lookedAt) {
        if (look.call == MachineServiceCount() && look.hostDir == hostDir) {
            *info = look.info;
            return true;
        }
    }
    if (stat(hostDir.c_str(), info) != 0) return false;
    lookedAt[nextLook] = {MachineServiceCount(), hostDir, *info};
    nextLook = (nextLook + 1) % lookedAt.size();
    return true;
}

const std::vector<std::string>& DosOtherSpellings(const std::string& hostDir) {
    static const std::vector<std::string> kNone;
    struct stat info;
    if (!DosDirectoryNow(hostDir, &info)) return kNone;
    if (Remembers(hostDir, info)) return remembered[hostDir].names;
    if (remembered.size() >= kMostDirectories) remembered.clear();
    // The state is taken before the names are read: a change in between makes the next call
    // read them again rather than trust names older than the state.
    Remembered& entry = remembered[hostDir];
    TakeState(&entry, info);
    entry.names = ReadOtherSpellings(hostDir);
    return entry.names;
}

DosOwnChange::DosOwnChange(const std::string& hostDir, const struct stat& before)
    : hostDir_(hostDir), known_(Remembers(hostDir, before)) {}

void DosOwnChange::Done(const std::string& removed) {
    // The change made a new state: what this call saw before it is gone.
    for (LookedAt& look : lookedAt)
        if (look.hostDir == hostDir_) look.call = 0;
    auto found = remembered.find(hostDir_);
    if (found == remembered.end()) return;
    struct stat info;
    if (!known_ || !DosDirectoryNow(hostDir_, &info)) {
        remembered.erase(found);
        return;
    }
    TakeState(&found->second, info);
    std::vector<std::string>& names = found->second.names;
    names.erase(std::remove(names.begin(), names.end(), removed), names.end());
}

void DosSpellingsReset() {
    remembered.clear();
    lookedAt = {};
}
