/*
 * Checks the conversion of DOS 8.3 names to the 11-character padded form a directory entry holds,
 * the refusal of names that do not fit it, and wildcard matching on that form. DosParseName and
 * DosParsePattern each fill a DosFcbName, and DosFcbMatches compares a parsed pattern with a
 * parsed name, so matching follows the padded fields rather than the text as typed.
 */
#include "platform/volumes/dos_names.h"

#include <gtest/gtest.h>

namespace {

// Copies exactly 11 characters, so each literal passed must be a whole padded entry: 8 name
// characters, then 3 extension characters, spaces filling each.
DosFcbName Fcb(const char* text) {
    DosFcbName fcb;
    std::copy(text, text + 11, fcb.begin());
    return fcb;
}

// Letters are upper-cased, the name padded with spaces to 8 and the extension to 3, and the dot
// dropped: README.TXT becomes README, two spaces, TXT.
TEST(DosNames, ValidNamesTakeTheirEntryForm) {
    struct Case {
        const char* name;
        const char* entry;
    } cases[] = {
        {"README.TXT", "README  TXT"}, {"readme.txt", "README  TXT"},
        {"ReadMe.Txt", "README  TXT"}, {"SETUP", "SETUP      "},
        {"A", "A          "},          {"12345678.123", "12345678123"},
        {"MV.EXE", "MV      EXE"},     {"$~!-_.{}", "$~!-_   {} "},
    };
    for (const Case& c : cases) {
        DosFcbName fcb;
        ASSERT_TRUE(DosParseName(c.name, &fcb)) << c.name;
        EXPECT_EQ(fcb, Fcb(c.entry)) << c.name;
        EXPECT_EQ(DosFcbToString(fcb), DosFcbToString(Fcb(c.entry)));
    }
}

// Refused: more than 8 or 3 characters, a second or a leading dot, blanks, wildcards, separators,
// bytes above 0x7F, the punctuation + = ; , : and, by default, a trailing dot.
TEST(DosNames, NamesThatAreNot83AreRefused) {
    for (const char* name :
         {"",        ".",      "..",    ".profile", "LONGNAME9.TXT", "A.TEXT", "A.B.C",
          "SPACE X", "TAB\tX", "STAR*", "Q?",       "x/y",           "x\\y",   "caf\xc3\xa9",
          "NAME.",   "a:b",    "PLUS+", "EQ=",      "SEMI;",         "COMMA,"}) {
        DosFcbName fcb;
        EXPECT_FALSE(DosParseName(name, &fcb)) << '"' << name << '"';
    }
}

TEST(DosNames, TrailingDotStandsForNoExtensionWhereAllowed) {
    DosFcbName fcb;
    // The third argument admits a trailing dot as an empty extension.
    ASSERT_TRUE(DosParseName("NAME.", &fcb, true));
    EXPECT_EQ(fcb, Fcb("NAME       "));
}

// Each pattern field is matched position by position against the padded name, so ? also matches a
// padding space and a short field needs spaces there: *.? takes X and X.C but not X.CC.
TEST(DosNames, WildcardsFollowThePaddedFields) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"*.*", "README.TXT", true},
        {"*.*", "SETUP", true},
        {"*", "SETUP", true},
        {"*", "README.TXT", false},  // "*" alone: no extension
        {"*.", "SETUP", true},
        {"*.SIF", "GUN.SIF", true},
        {"*.sif", "gun.SIF", true},
        {"*.SIF", "GUN.SIT", false},
        {"*.SIF", "GUN.SI", false},
        {"?.SIF", "A.SIF", true},
        {"?.SIF", "AB.SIF", false},
        {"??.SIF", "A.SIF", true},       // "?" also takes the padding
        {"A*B.TXT", "AXXXX.TXT", true},  // after "*" the field is ignored
        {"R?ADME.*", "README.TXT", true},
        {"R?ADME.*", "RADME.TXT", false},
        {"*.?", "X.C", true},
        {"*.?", "X.CC", false},
        {"*.?", "X", true},
        {"MV.EXE", "MV.EXE", true},
        {"MV.EXE", "MV.EX", false},
        {"*.ENG", "M1.ENG", true},
    };
    for (const Case& c : cases) {
        DosFcbName pattern, name;
        ASSERT_TRUE(DosParsePattern(c.pattern, &pattern)) << c.pattern;
        ASSERT_TRUE(DosParseName(c.name, &name)) << c.name;
        EXPECT_EQ(DosFcbMatches(pattern, name), c.matches) << c.pattern << " vs " << c.name;
    }
}

TEST(DosNames, BadPatternsAreRefused) {
    // Refused patterns: a name field too long before its *, a four-character extension, a blank,
    // more than one dot and a separator.
    for (const char* pattern : {"", "TOOLONGNAME*.X", "*.ABCD", "A B", "**.*.*", "A/B"}) {
        DosFcbName fcb;
        EXPECT_FALSE(DosParsePattern(pattern, &fcb)) << pattern;
    }
}

}  // namespace
