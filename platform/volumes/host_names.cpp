#include "platform/volumes/host_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>

#include "platform/volumes/dos_spellings.h"

namespace {

// A link is visible only when what it leads to lies inside the drive.
bool InsideDrive(const std::string& root, const std::string& hostPath) {
    char resolved[PATH_MAX];
    if (realpath(hostPath.c_str(), resolved) == nullptr) return false;
    std::string target(resolved);
    return target == root || target.rfind(root + "/", 0) == 0;
}

// `dirFd`, when given, is the open directory the entry lies in: the host then looks up one name
// instead of the whole path.
bool Visible(const std::string& root, HostName* entry, int dirFd = AT_FDCWD) {
    const char* name = dirFd == AT_FDCWD ? entry->hostPath.c_str() : entry->hostName.c_str();
    if (fstatat(dirFd, name, &entry->info, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISLNK(entry->info.st_mode)) {
        if (!InsideDrive(root, entry->hostPath)) return false;
        if (stat(entry->hostPath.c_str(), &entry->info) != 0) return false;
    }
    return S_ISDIR(entry->info.st_mode) || S_ISREG(entry->info.st_mode);
}

std::string Join(const std::string& dir, const std::string& name) {
    return dir + "/" + name;
}

// The host names of a directory that are valid 8.3 names, sorted by their entry form and, for
// names that differ only in case, by host spelling. Nothing is looked at beyond the names.
std::vector<HostName> ReadNames(const std::string& hostDir, DIR* dir) {
    std::vector<HostName> entries;
    while (dirent* item = readdir(dir)) {
        HostName entry;
        if (!DosParseName(item->d_name, &entry.fcb)) continue;
        entry.hostName = item->d_name;
        entry.hostPath = Join(hostDir, entry.hostName);
        entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(), [](const HostName& a, const HostName& b) {
        return a.fcb != b.fcb ? a.fcb < b.fcb : a.hostName < b.hostName;
    });
    return entries;
}

// Whether `hostName` is `upper` with any of its ASCII letters in lower case (the letters DOS
// names fold; whatever the host's locale says about other bytes).
bool SpellsUpper(const std::string& hostName, std::string_view upper) {
    if (hostName.size() != upper.size()) return false;
    for (size_t i = 0; i < upper.size(); ++i) {
        char h = hostName[i], c = upper[i];
        if (h != c && !(c >= 'A' && c <= 'Z' && h == c - 'A' + 'a')) return false;
    }
    return true;
}

}  // namespace

bool HostLookup(const std::string& root, const std::string& hostDir, const std::string& dosName,
                HostName* entry) {
    DosFcbName wanted;
    if (!DosParseName(dosName, &wanted)) return false;
    // Upper case is the byte-wise first spelling of any name, so trying it first gives the
    // same answer as the full scan, without reading the directory.
    entry->fcb = wanted;
    entry->hostName = dosName;
    entry->hostPath = Join(hostDir, dosName);
    if (Visible(root, entry)) return true;
    std::string upper = DosFcbToString(wanted);
    for (const std::string& spelling : DosOtherSpellings(hostDir)) {
        if (!SpellsUpper(spelling, upper)) continue;
        HostName candidate{wanted, spelling, Join(hostDir, spelling), {}};
        if (Visible(root, &candidate)) {
            *entry = std::move(candidate);
            return true;
        }
    }
    return false;
}

std::vector<HostName> HostList(const std::string& root, const std::string& hostDir) {
    std::vector<HostName> visible;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(hostDir.c_str()), closedir);
    if (!dir) return visible;
    for (HostName& entry : ReadNames(hostDir, dir.get())) {
        if (!visible.empty() && visible.back().fcb == entry.fcb) continue;
        if (Visible(root, &entry, dirfd(dir.get()))) visible.push_back(std::move(entry));
    }
    return visible;
}

bool HostReadOnly(const struct stat& info) {
    return (info.st_mode & 0222) == 0;
}
