/*
 * Turns a DOS path string into a drive number and a list of upper-case names from the drive's
 * root, then looks names up on the drive's volume. DosParsePath works only on the text, the
 * current drive and that drive's current directory. DosResolveDirectory hands the first names to
 * the volume through DriveResolve. DosResolveParent chains the two to give the drive and the
 * directory that holds the path's last name.
 */
#include "platform/dos/dos_paths.h"

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

}  // namespace

DosError DosParsePath(const char* text, LastName last, DosPath* path) {
    std::string_view rest(text);
    path->drive = CurrentDriveNumber();
    // A drive prefix is recognised only when the second character is a colon, and a lower-case
    // letter is folded first: "d:\X" gives drive 3. Something like "1:X" fails with
    // kDosInvalidDrive.
    if (rest.size() >= 2 && rest[1] == ':') {
        char letter = rest[0];
        if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
        if (letter < 'A' || letter > 'Z') return kDosInvalidDrive;
        path->drive = static_cast<uint8_t>(letter - 'A');
        rest.remove_prefix(2);
    }
    const Drive* drive = MappedDriveAt(path->drive);
    if (drive == nullptr) return kDosInvalidDrive;

    path->names.clear();
    // Without a leading separator the names start from a copy of the drive's current directory.
    // From \GAMES\MV, "..\X" gives GAMES, X.
    if (!rest.empty() && IsSeparator(rest[0])) {
        rest.remove_prefix(1);
    } else {
        path->names = drive->currentDirectory;
    }

    // Split at separators; an empty element (a doubled or trailing separator) is accepted only
    // at the very end, and only where the path may name a directory.
    std::vector<std::string_view> elements;
    // At least one element is always pushed. An empty rest ("A:") yields one empty final element,
    // and a trailing "\" leaves an empty last element, so both pass only under kOptional.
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
            // ".." at the root fails instead of staying there, so a path never climbs out of its
            // drive.
            if (path->names.empty()) return kDosPathNotFound;
            path->names.pop_back();
            continue;
        }
        DosFcbName fcb;
        // Only the final element may be a pattern, and only under kPattern. A bad final element
        // reports file not found; a bad earlier one reports path not found.
        bool ok = (final && last == LastName::kPattern) ? DosParsePattern(element, &fcb)
                                                        : DosParseName(element, &fcb, true);
        if (!ok) return final ? kDosFileNotFound : kDosPathNotFound;
        path->names.push_back(DosFcbToString(fcb));
    }
    // "\." or "C:\X\.." reduce to the root and fail here unless a directory path is allowed.
    if (path->names.empty() && last != LastName::kOptional) return kDosFileNotFound;
    return kDosOk;
}

DosError DosResolveDirectory(const DosPath& path, size_t count, VolumeEntry* dir) {
    Drive* drive = MappedDriveAt(path.drive);
    if (drive == nullptr) return kDosInvalidDrive;
    return DriveResolve(*drive, path.names, count, dir) ? kDosOk : kDosPathNotFound;
}

DosError DosResolveParent(const char* text, DosNamedEntry* named) {
    DosError error = DosParsePath(text, LastName::kName, &named->path);
    // A bad drive is reported as path not found by this entry point.
    if (error != kDosOk) return error == kDosInvalidDrive ? kDosPathNotFound : error;
    named->drive = MappedDriveAt(named->path.drive);
    // Every name but the last is resolved, so "C:\GAMES\MV\SETUP.EXE" resolves GAMES\MV.
    size_t parents = named->path.names.empty() ? 0 : named->path.names.size() - 1;
    return DosResolveDirectory(named->path, parents, &named->dir);
}
