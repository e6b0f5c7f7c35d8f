/*
 * Defines the install set as lists of relative names and wildcard patterns, and measures how many
 * bytes they hold on the current drive. CommonDirs and CommonFiles apply to every install, and
 * LanguageDirs and LanguageFiles add the lists for one language. The directory lists put each
 * parent before its children, such as "missions" before "missions\morvante" and "speech" before
 * "speech\english", so creating them in order works. PatternSize uses DirectoryPrefix to turn each
 * bare listing name back into a relative path, and ListSize adds up PatternSize over a list.
 */
#include "app/install_set.h"

#include <cstdio>
#include <cstring>

#include "sys/files.h"

// clang-format off
const char* const CommonDirs[] = {
    "missions",
    "missions\\morvante",
    "weapons",
    "speech",
    nullptr,
};

// Mixes exact names with patterns; "weapons\*.sif" counts and copies every file that matches,
// whatever their number.
const char* const CommonFiles[] = {
    "QTXSET.EXE", "SETUP.EXE", "SETUP.PIF", "MV.EXE", "MORVANTE.BAT", "MORVANTE.PIF",
    "HMIDET.386", "HMIDRV.386", "missions\\morvante.msn", "weapons\\*.sif",
    nullptr,
};

namespace {

// Each language directory sits under "speech", which comes from CommonDirs, so the common
// directories must be created first.
const char* const kEnglishDirs[] = {"speech\\english", nullptr};
const char* const kFrenchDirs[]  = {"speech\\french",  nullptr};
const char* const kGermanDirs[]  = {"speech\\german",  nullptr};
const char* const kSpanishDirs[] = {"speech\\spanish", nullptr};
const char* const kItalianDirs[] = {"speech\\italian", nullptr};

const char* const kEnglishFiles[] = {"README.TXT", "missions\\morvante\\*.eng", "speech\\english\\*.dsf", nullptr};
const char* const kFrenchFiles[]  = {"README.FRA", "missions\\morvante\\*.fra", "speech\\french\\*.dsf",  nullptr};
const char* const kGermanFiles[]  = {"README.GER", "missions\\morvante\\*.ger", "speech\\german\\*.dsf",  nullptr};
const char* const kSpanishFiles[] = {"README.SPA", "missions\\morvante\\*.spa", "speech\\spanish\\*.dsf", nullptr};
const char* const kItalianFiles[] = {"README.ITA", "missions\\morvante\\*.ita", "speech\\italian\\*.dsf", nullptr};
// clang-format on

// Every match of a pattern: ordinary, hidden and system files and subdirectories.
constexpr uint8_t kListingAttributes = kDosAttrHidden | kDosAttrSystem | kDosAttrDirectory;

}  // namespace

// The default branch covers kEnglish and any id outside French, German, Spanish and Italian.
NameList LanguageDirs(LanguageId language) {
    switch (language) {
        case kFrench:
            return kFrenchDirs;
        case kGerman:
            return kGermanDirs;
        case kSpanish:
            return kSpanishDirs;
        case kItalian:
            return kItalianDirs;
        default:
            return kEnglishDirs;
    }
}

NameList LanguageFiles(LanguageId language) {
    switch (language) {
        case kFrench:
            return kFrenchFiles;
        case kGerman:
            return kGermanFiles;
        case kSpanish:
            return kSpanishFiles;
        case kItalian:
            return kItalianFiles;
        default:
            return kEnglishFiles;
    }
}

void DirectoryPrefix(const char* pattern, char* prefix) {
    size_t length = std::strlen(pattern);
    prefix[0] = '\0';
    // Scans backwards from the terminator and stops at index 1, so index 0 is never tested. For
    // "weapons\*.sif" (length 13), the "\" at index 7 copies 8 bytes, giving "weapons\".
    for (size_t k = length; k >= 1; --k) {
        if (pattern[k] == '\\') {
            std::memcpy(prefix, pattern, k + 1);
            prefix[k + 1] = '\0';
            return;
        }
    }
}

uint32_t PatternSize(const char* pattern) {
    DirListing listing;
    if (!ListingOpen(&listing, pattern, kListingAttributes)) return 0;
    char prefix[256];
    char name[256];
    DirectoryPrefix(pattern, prefix);
    uint32_t total = 0;
    do {
        // The listing returns bare names, so the pattern's directory part is put back before
        // opening.
        std::snprintf(name, sizeof name, "%s%s", prefix, ListingName(&listing));
        // A match that is not a file (a directory) cannot be opened and weighs nothing.
        uint32_t handle = FileOpenRead(name);
        // Inside do-while, continue still reaches ListingNext, so a skipped match does not end the
        // walk.
        if (handle == 0) continue;
        total += FileSize(handle);
        FileClose(handle);
    } while (ListingNext(&listing));
    ListingClose(&listing);
    return total;
}

uint32_t ListSize(NameList list) {
    uint32_t total = 0;
    for (uint32_t i = 0; i < kNameListLimit && list[i] != nullptr; ++i)
        total += PatternSize(list[i]);
    return total;
}
