// The install without a user: the answers come from the command line instead of the screens,
// and go through the screens' own rules and the same install.
#pragma once

#include <cstdint>

#include "app/wizard_state.h"

// Status of a run refused for its answers (an unknown drive, a path the field would not take).
constexpr int kUnattendedBadAnswer = 2;

struct UnattendedAnswers {
    LanguageId language = kEnglish;
    const char* destination = "";  // a DOS path as the directory screen's field holds one
    bool overwrite = false;        // replace an existing directory instead of stopping
};

// A language by its English name or its two-letter code, in any case ("german", "de"). False
// for anything else.
bool ParseLanguageName(const char* text, LanguageId* language);

// Starts the services as AppMain does, then: the destination's drive must be one the drive scan
// offers and have room for the language's files (the drive screen's rule), the path must be one
// the directory screen's field would hold as typed, and an existing directory is replaced only
// when the answers say so. Then the install, with its progress on standard output: a bar that
// redraws itself on a terminal, a line at every tenth otherwise, 100 % at the end. Never returns:
// status 0 after a complete install (in the install directory, as after the window), 1 when
// nothing or not all was installed, kUnattendedBadAnswer for answers the screens would refuse.
[[noreturn]] void AppUnattended(const UnattendedAnswers& answers);
