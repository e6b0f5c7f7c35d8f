// The install set: which directories and files go from the medium to the install directory,
// by relative name ("\" between names), for every language, and how much they weigh.
#pragma once

#include <cstdint>

#include "app/wizard_state.h"

// Null-terminated list of relative names or wildcard patterns.
using NameList = const char* const*;

// Bound on every walk of a NameList; no list comes near it.
constexpr uint32_t kNameListLimit = 65535;

extern const char* const CommonDirs[];
extern const char* const CommonFiles[];

// The lists of a language: 1..4 pick French, German, Spanish, Italian; anything else English.
NameList LanguageDirs(LanguageId language);
NameList LanguageFiles(LanguageId language);

// The directory part of a pattern, up to and including its last "\"; empty when it has none.
// `prefix` must hold at least as many bytes as the pattern.
void DirectoryPrefix(const char* pattern, char* prefix);

// Total size in bytes of the files that match one name or pattern on the current drive.
uint32_t PatternSize(const char* pattern);

// Total size in bytes of every file the list names that can be measured (sums wrap at 2^32).
uint32_t ListSize(NameList list);
