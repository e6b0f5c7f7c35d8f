#include "platform/dos_paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "platform/dos_spellings.h"

namespace {

std::array<DosDrive, 26> drives;
uint8_t currentDrive = 2;  // C:

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

std::string UpperName(const DosFcbName& fcb) {
    return DosFcbToString(fcb);
}

// A link is visible only when what it leads to lies inside the drive.
bool InsideDrive(const DosDrive& drive, const std::string& hostPath) {
    char resolved[PATH_MAX];
    if (realpath(hostPath.c_str(), resolved) == nullptr) return false;
    std::string target(resolved);
    return target == drive.root || target.rfind(drive.root + "/", 0) == 0;
}

bool Visible(const DosDrive& drive, DosHostEntry* entry) {
    if (lstat(entry->hostPath.c_str(), &entry->info) != 0) return false;
    if (S_ISLNK(entry->info.st_mode)) {
        if (!InsideDrive(drive, entry->hostPath)) return false;
        if (stat(entry->hostPath.c_str(), &entry->info) != 0) return false;
    }
    return S_ISDIR(entry->info.st_mode) || S_ISREG(entry->info.st_mode);
}

std::string Join(const std::string& dir, const std::string& name) {
    return dir + "/" + name;
}

// The host names of a directory that are valid 8.3 names, sorted by their entry form and, for
// names that differ only in case, by host spelling. Nothing is looked at beyond the names.
std::vector<DosHostEntry> ReadNames(const std::string& hostDir) {
    std::vector<DosHostEntry> entries;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(hostDir.c_str()), closedir);
    if (!dir) return entries;
    while (dirent* item = readdir(dir.get())) {
        DosHostEntry entry;
        if (!DosParseName(item->d_name, &entry.fcb)) continue;
        entry.hostName = item->d_name;
        entry.hostPath = Join(hostDir, entry.hostName);
        entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(), [](const DosHostEntry& a, const DosHostEntry& b) {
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

DosDrive* DosDriveAt(uint8_t drive) {
    return drive < drives.size() ? &drives[drive] : nullptr;
}

uint8_t& DosCurrentDriveNumber() {
    return currentDrive;
}

DosError DosParsePath(const char* text, LastName last, DosPath* path) {
    std::string_view rest(text);
    path->drive = currentDrive;
    if (rest.size() >= 2 && rest[1] == ':') {
        char letter = rest[0];
        if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
        if (letter < 'A' || letter > 'Z') return kDosInvalidDrive;
        path->drive = static_cast<uint8_t>(letter - 'A');
        rest.remove_prefix(2);
    }
    const DosDrive* drive = DosDriveAt(path->drive);
    if (drive == nullptr || !drive->mapped) return kDosInvalidDrive;

    path->names.clear();
    if (!rest.empty() && IsSeparator(rest[0])) {
        rest.remove_prefix(1);
    } else {
        path->names = drive->currentDirectory;
    }

    // Split at separators; an empty element (a doubled or trailing separator) is accepted only
    // at the very end, and only where the path may name a directory.
    std::vector<std::string_view> elements;
    for (size_t start = 0;;) {
        size_t end = start;
        while (end < rest.size() && !IsSeparator(rest[end])) ++end;
        elements.push_back(rest.substr(start, end - start));
        if (end == rest.size()) break;
        start = end + 1;
    }
    for (size_t i = 0; i < elements.size(); ++i) {
        std::string_view element = elements[i];
        bool final = i + 1 == elements.size();
        if (element.empty()) {
            if (final && last == LastName::kOptional) break;
            return final ? kDosFileNotFound : kDosPathNotFound;
        }
        if (element == ".") continue;
        if (element == "..") {
            if (path->names.empty()) return kDosPathNotFound;
            path->names.pop_back();
            continue;
        }
        DosFcbName fcb;
        bool ok = (final && last == LastName::kPattern) ? DosParsePattern(element, &fcb)
                                                        : DosParseName(element, &fcb, true);
        if (!ok) return final ? kDosFileNotFound : kDosPathNotFound;
        path->names.push_back(UpperName(fcb));
    }
    if (path->names.empty() && last != LastName::kOptional) return kDosFileNotFound;
    return kDosOk;
}

DosError DosResolveDirectory(const DosPath& path, size_t count, std::string* hostDir) {
    const DosDrive* drive = DosDriveAt(path.drive);
    if (drive == nullptr || !drive->mapped) return kDosInvalidDrive;
    std::string dir = drive->root;
    for (size_t i = 0; i < count && i < path.names.size(); ++i) {
        DosHostEntry entry;
        if (!DosLookup(*drive, dir, path.names[i], &entry) || !S_ISDIR(entry.info.st_mode))
            return kDosPathNotFound;
        dir = entry.hostPath;
    }
    *hostDir = dir;
    return kDosOk;
}

bool DosLookup(const DosDrive& drive, const std::string& hostDir, const std::string& dosName,
               DosHostEntry* entry) {
    DosFcbName wanted;
    if (!DosParseName(dosName, &wanted)) return false;
    // Upper case is the byte-wise first spelling of any name, so trying it first gives the
    // same answer as the full scan, without reading the directory.
    entry->fcb = wanted;
    entry->hostName = dosName;
    entry->hostPath = Join(hostDir, dosName);
    if (Visible(drive, entry)) return true;
    std::string upper = DosFcbToString(wanted);
    for (const std::string& spelling : DosOtherSpellings(hostDir)) {
        if (!SpellsUpper(spelling, upper)) continue;
        DosHostEntry candidate{wanted, spelling, Join(hostDir, spelling), {}};
        if (Visible(drive, &candidate)) {
            *entry = std::move(candidate);
            return true;
        }
    }
    return false;
}

std::vector<DosHostEntry> DosListDirectory(const DosDrive& drive, const std::string& hostDir) {
    std::vector<DosHostEntry> visible;
    for (DosHostEntry& entry : ReadNames(hostDir)) {
        if (!visible.empty() && visible.back().fcb == entry.fcb) continue;
        if (Visible(drive, &entry)) visible.push_back(std::move(entry));
    }
    return visible;
}

bool DosHostReadOnly(const struct stat& info) {
    return (info.st_mode & 0222) == 0;
}

void DosPathsReset() {
    drives = {};
    currentDrive = 2;
    DosSpellingsReset();
}
