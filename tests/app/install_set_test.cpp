/*
 * Checks how the installer names and measures what it copies. DirectoryPrefix keeps a pattern up
 * to its last backslash. LanguageFiles and LanguageDirs give null-terminated lists for a language.
 * PatternSize and ListSize add up the bytes of the files that patterns match on the current drive.
 * The fixture writes a medium of known sizes, maps it as D: and makes it current, so every
 * expected sum can be worked from the written files.
 */
#include "app/install_set.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/dos/dos.h"
#include "support/machine_fixture.h"
#include "support/temp_dir.h"

namespace {

// A small medium: every common file, and English files of known sizes.
class InstallSetTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        // The eight plain common names, at 100 bytes each, give the 800 in CommonFiles' total of
        // 800 + 1000 + 321.
        for (const char* name : {"QTXSET.EXE", "SETUP.EXE", "SETUP.PIF", "MV.EXE", "MORVANTE.BAT",
                                 "MORVANTE.PIF", "HMIDET.386", "HMIDRV.386"})
            medium_.Write(name, std::string(100, 'x'));
        medium_.Write("missions/morvante.msn", std::string(1000, 'm'));
        // Sizes 1, 20 and 300 make the weapons pattern sum to 321, so a match counted twice or
        // missed changes the total.
        medium_.Write("weapons/gun.sif", std::string(1, 'g'));
        medium_.Write("weapons/axe.sif", std::string(20, 'a'));
        medium_.Write("weapons/bow.sif", std::string(300, 'b'));
        medium_.Write("README.TXT", std::string(4000, 'r'));
        medium_.Write("missions/morvante/m1.eng", std::string(50000, 'e'));
        medium_.Write("speech/english/s1.dsf", std::string(70000, 's'));
        medium_.Write("speech/english/s2.dsf", std::string(5, 's'));
        // Patterns carry no drive, so they are measured on the current drive: D: is mapped and
        // then selected as drive 3.
        ASSERT_TRUE(DosMapDrive('D', medium_.path(), DriveKind::kCdRom));
        DosSelectDrive(3);
    }
    TempDir medium_;
};

TEST(InstallSet, DirectoryPrefixKeepsEverythingUpToTheLastBackslash) {
    struct Case {
        const char* pattern;
        const char* prefix;
    } cases[] = {{"weapons\\*.sif", "weapons\\"},
                 {"missions\\morvante\\*.eng", "missions\\morvante\\"},
                 {"SETUP.EXE", ""},
                 {"dir\\", "dir\\"},
                 {"\\X", ""},  // position 0 is never looked at
                 {"", ""}};
    for (const Case& c : cases) {
        char prefix[64];
        DirectoryPrefix(c.pattern, prefix);
        EXPECT_STREQ(prefix, c.prefix) << c.pattern;
    }
}

TEST(InstallSet, ListsFollowTheLanguageWithEnglishForAnythingElse) {
    struct Case {
        LanguageId language;
        const char* readme;
        const char* dir;
    } cases[] = {
        {kEnglish, "README.TXT", "speech\\english"}, {kFrench, "README.FRA", "speech\\french"},
        {kGerman, "README.GER", "speech\\german"},   {kSpanish, "README.SPA", "speech\\spanish"},
        {kItalian, "README.ITA", "speech\\italian"}, {5, "README.TXT", "speech\\english"},
        {-1, "README.TXT", "speech\\english"}};
    // Each language has three files and one directory; ids 5 and -1 lie outside the named
    // languages and get the English lists.
    for (const Case& c : cases) {
        EXPECT_STREQ(LanguageFiles(c.language)[0], c.readme);
        EXPECT_STREQ(LanguageDirs(c.language)[0], c.dir);
        EXPECT_EQ(LanguageFiles(c.language)[3], nullptr);
        EXPECT_EQ(LanguageDirs(c.language)[1], nullptr);
    }
    EXPECT_STREQ(CommonFiles[9], "weapons\\*.sif");
    EXPECT_EQ(CommonFiles[10], nullptr);
    EXPECT_EQ(CommonDirs[4], nullptr);
}

TEST_F(InstallSetTest, PatternsSumTheirMatches) {
    EXPECT_EQ(PatternSize("weapons\\*.sif"), 321u);
    EXPECT_EQ(PatternSize("SETUP.EXE"), 100u);
    // Both English speech files match (70000 + 5), while no French directory exists, so its
    // pattern sums to 0.
    EXPECT_EQ(PatternSize("speech\\english\\*.dsf"), 70005u);
    EXPECT_EQ(PatternSize("speech\\french\\*.dsf"), 0u);
    EXPECT_EQ(ListSize(CommonFiles), 8 * 100u + 1000 + 321);
    EXPECT_EQ(ListSize(LanguageFiles(kEnglish)), 4000u + 50000 + 70005);
}

// What cannot be measured adds nothing, and takes nothing away from the rest of its list.
TEST_F(InstallSetTest, MissingOrUnmeasurableEntriesAddNothing) {
    std::filesystem::remove(medium_ / "speech/english/s1.dsf");
    std::filesystem::remove(medium_ / "speech/english/s2.dsf");
    EXPECT_EQ(ListSize(LanguageFiles(kEnglish)), 4000u + 50000);

    // An empty file and a directory that both match *.sif add nothing, so the sum stays 1 + 20 +
    // 300.
    medium_.Write("weapons/empty.sif", "");
    medium_.MakeDir("weapons/dir.sif");
    EXPECT_EQ(PatternSize("weapons\\*.sif"), 321u);
    std::filesystem::remove(medium_ / "MV.EXE");
    EXPECT_EQ(ListSize(CommonFiles), 7 * 100u + 1000 + 321);

    // The French list: nothing at all on this medium.
    EXPECT_EQ(ListSize(LanguageFiles(kFrench)), 0u);
}

}  // namespace
