/*
 * Exercises the DOS file services over host directories mapped as drives: lookup whatever the
 * host's case, confinement of every path to its drive's directory, create, rename and delete with
 * DOS error codes, directory searches through the transfer area, free-space encoding, handles, the
 * environment block, device errors passed to the critical-error vector, and the record of what a
 * run made. Each test starts from MachineTest with C: mapped to a fixed directory, D: to a CD-ROM
 * one and C: selected. Drives, handles, current directories and the transfer area stay in the DOS
 * layer between calls, so each test's calls build on one another in order.
 */
#include "platform/dos/dos.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <vector>

#include "platform/dos/dos_paths.h"
#include "platform/dos/drives.h"
#include "support/machine_fixture.h"
#include "support/temp_dir.h"

namespace {

class DosTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        // Each drive maps a subdirectory, c or d, not its TempDir's root, so files can be put
        // beside a drive's directory and shown to stay out of reach.
        c_.MakeDir("c");
        d_.MakeDir("d");
        ASSERT_TRUE(DosMapDrive('C', c_ / "c", DriveKind::kFixed));
        ASSERT_TRUE(DosMapDrive('D', d_ / "d", DriveKind::kCdRom));
        // DosSelectDrive counts from 0 for A:, so 2 is C:; calls below that take 0 as the current
        // drive count C: as 3.
        DosSelectDrive(2);
    }

    std::string C(const std::string& relative) const { return "c/" + relative; }

    // Reads a whole DOS file, or returns "<error N>".
    std::string ReadDos(const char* name) {
        uint16_t handle;
        DosError error = DosOpenFile(name, kDosOpenRead, &handle);
        if (error != kDosOk) return "<error " + std::to_string(error) + ">";
        std::string content;
        char buffer[64];
        uint16_t got;
        // Reads in 64-byte pieces until a read gives 0 bytes or fails; a failure midway keeps what
        // was read so far.
        while (DosReadFile(handle, buffer, sizeof buffer, &got) == kDosOk && got > 0)
            content.append(buffer, got);
        EXPECT_EQ(DosCloseFile(handle), kDosOk);
        return content;
    }

    // The transfer area points at a local DosFindData only for the search and is unset after, so
    // no later call is left holding the address of a local that is gone.
    std::vector<std::string> Find(const char* pattern, uint8_t attributes) {
        std::vector<std::string> names;
        DosFindData dta;
        DosSetDta(&dta);
        for (DosError e = DosFindFirst(pattern, attributes); e == kDosOk; e = DosFindNext())
            names.push_back(dta.name);
        DosSetDta(nullptr);
        return names;
    }

    TempDir c_, d_;
};

// Host names that are not valid 8.3 names are not visible at all, not even through a shortened
// alias; error 2 is file not found, 3 path not found.
TEST_F(DosTest, NamesResolveWhateverTheirCaseOnTheHost) {
    c_.Write(C("ReadMe.Txt"), "mixed");
    c_.Write(C("missions/Morvante/m1.eng"), "deep");
    c_.Write(C("long_file_name.txt"), "invisible");
    c_.Write(C("two.dots.txt"), "invisible");
    struct Case {
        const char* dosName;
        const char* content;
    } cases[] = {
        {"README.TXT", "mixed"},
        {"readme.txt", "mixed"},
        {"C:\\ReadMe.TXT", "mixed"},
        {"missions\\morvante\\M1.ENG", "deep"},
        {"C:/MISSIONS/MORVANTE/m1.eng", "deep"},
        {"long_file_name.txt", "<error 2>"},
        {"LONG_FIL.TXT", "<error 2>"},
        {"two.dots.txt", "<error 2>"},
        {"NOPE.TXT", "<error 2>"},
        {"NODIR\\X.TXT", "<error 3>"},
        {"Q:\\README.TXT", "<error 3>"},  // no such drive
    };
    for (const Case& c : cases) EXPECT_EQ(ReadDos(c.dosName), c.content) << c.dosName;
}

// Of several host spellings that fold to one DOS name, the upper-case one is opened and the only
// one listed.
TEST_F(DosTest, UpperCaseSpellingWinsOverOtherCases) {
    c_.Write(C("readme.txt"), "lower");
    c_.Write(C("README.TXT"), "upper");
    c_.Write(C("ReadMe.txt"), "mixed");
    EXPECT_EQ(ReadDos("readme.txt"), "upper");
    EXPECT_EQ(Find("*.*", 0), std::vector<std::string>{"README.TXT"});
}

TEST_F(DosTest, NewEntriesAreUpperCaseAndExistingSpellingsAreReused) {
    uint16_t handle;
    ASSERT_EQ(DosCreateFile("c:\\new.txt", 0, &handle), kDosOk);
    // Handles below 5 never go to files here, as DOS keeps the first five for its standard
    // devices.
    EXPECT_GE(handle, 5);
    DosCloseFile(handle);
    EXPECT_TRUE(c_.Exists(C("NEW.TXT")));
    EXPECT_FALSE(c_.Exists(C("new.txt")));

    c_.Write(C("old.txt"), "previous content");
    // Creating over an existing lower-case file truncates and writes that same host file rather
    // than making an upper-case twin beside it.
    ASSERT_EQ(DosCreateFile("OLD.TXT", 0, &handle), kDosOk);
    uint16_t done;
    ASSERT_EQ(DosWriteFile(handle, "new", 3, &done), kDosOk);
    DosCloseFile(handle);
    EXPECT_EQ(c_.Read(C("old.txt")), "new");
    EXPECT_FALSE(c_.Exists(C("OLD.TXT")));

    ASSERT_EQ(DosMakeDirectory("games"), kDosOk);
    EXPECT_TRUE(c_.Exists(C("GAMES")));
}

// A directory's other spellings are remembered between lookups; a change made by someone else
// must still be seen. The test moves the directory's time on by a second, as any change does on
// a kernel whose timestamps are finer than its clock tick (on older kernels a change within the
// same tick as the machine's last look can go unseen until the directory changes again).
TEST_F(DosTest, SpellingsAddedOrRemovedBesideTheMachineAreSeen) {
    std::string dir = c_ / "c";
    auto touchedByAnother = [&](const char* name, bool add) {
        std::string path = dir + "/" + name;
        if (add)
            c_.Write(C(name), name);
        else
            ASSERT_EQ(unlink(path.c_str()), 0);
        struct stat info;
        ASSERT_EQ(stat(dir.c_str(), &info), 0);
        // Keeps the access time as stat gave it and writes only the shifted modification time;
        // utimensat takes the pair in that order.
        timespec times[2] = {info.st_atim, info.st_mtim};
        times[1].tv_sec += 1;
        ASSERT_EQ(utimensat(AT_FDCWD, dir.c_str(), times, 0), 0);
    };

    // Looked up once while absent, so the directory's spellings have been read before late.txt
    // appears.
    EXPECT_EQ(ReadDos("LATE.TXT"), "<error 2>");
    touchedByAnother("late.txt", true);
    EXPECT_EQ(ReadDos("LATE.TXT"), "late.txt");

    // The machine's own changes are taken in without losing what it had seen.
    uint16_t handle;
    for (const char* name : {"A.TXT", "B.TXT"}) {
        ASSERT_EQ(DosCreateFile(name, 0, &handle), kDosOk);
        DosCloseFile(handle);
    }
    EXPECT_EQ(ReadDos("late.txt"), "late.txt");
    touchedByAnother("Later.txt", true);
    EXPECT_EQ(ReadDos("LATER.TXT"), "Later.txt");

    // Deleted by the machine: gone, and the name is free for an upper-case file.
    EXPECT_EQ(DosDeleteFile("LATE.TXT"), kDosOk);
    EXPECT_EQ(ReadDos("LATE.TXT"), "<error 2>");
    // The rename onto LATE.TXT succeeds because the deleted late.txt no longer holds the name, and
    // the result is spelled upper case.
    EXPECT_EQ(DosRenameFile("A.TXT", "LATE.TXT"), kDosOk);
    EXPECT_TRUE(c_.Exists(C("LATE.TXT")));
    // Renamed away from another spelling, and deleted by someone else.
    EXPECT_EQ(DosRenameFile("LATER.TXT", "B2.TXT"), kDosOk);
    EXPECT_EQ(ReadDos("LATER.TXT"), "<error 2>");
    EXPECT_EQ(ReadDos("B2.TXT"), "Later.txt");
    // Once another process removes B2.TXT, no remembered spelling may still resolve b2.txt.
    touchedByAnother("B2.TXT", false);
    EXPECT_EQ(ReadDos("b2.txt"), "<error 2>");
}

// Every way out is tried: .. above the root, a drive prefix then .., a host absolute path and
// symbolic links; only links whose target stays under the drive's directory resolve.
TEST_F(DosTest, PathsNeverLeaveTheirDrive) {
    d_.Write("secret.txt", "outside");   // beside drive D's directory, not in it
    c_.Write("outside.txt", "outside");  // beside drive C's directory
    c_.Write(C("SUB/INSIDE.TXT"), "inside");
    ASSERT_EQ(symlink((c_ / "outside.txt").c_str(), (c_ / C("LINKOUT.TXT")).c_str()), 0);
    // SUB\UP leads back to the drive's own directory, so it stays inside and is followed.
    ASSERT_EQ(symlink((c_ / "c").c_str(), (c_ / C("SUB/UP")).c_str()), 0);
    ASSERT_EQ(symlink((c_ / C("SUB/INSIDE.TXT")).c_str(), (c_ / C("LINKIN.TXT")).c_str()), 0);
    struct Case {
        std::string dosName;
        const char* content;
    } cases[] = {
        {"..\\outside.txt", "<error 3>"},
        {"C:\\..\\outside.txt", "<error 3>"},
        {"SUB\\..\\..\\outside.txt", "<error 3>"},
        {"SUB\\..\\SUB\\INSIDE.TXT", "inside"},
        {"SUB\\.\\INSIDE.TXT", "inside"},
        {"LINKOUT.TXT", "<error 2>"},  // a link that leads out is invisible
        {"LINKIN.TXT", "inside"},      // one that stays inside is followed
        {"SUB\\UP\\SUB\\INSIDE.TXT", "inside"},
        {"/tmp/secret.txt", "<error 3>"},  // "/" is a DOS separator: C:\TMP does not exist
        {c_ / "outside.txt", "<error 3>"},
        {"D:\\..\\secret.txt", "<error 3>"},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadDos(c.dosName.c_str()), c.content) << c.dosName;

    uint16_t handle;
    // Writes through .. are refused too and leave nothing beside the drive's directory.
    EXPECT_NE(DosCreateFile("..\\ESCAPE.TXT", 0, &handle), kDosOk);
    EXPECT_NE(DosMakeDirectory("C:\\..\\ESCAPE"), kDosOk);
    EXPECT_FALSE(c_.Exists("ESCAPE.TXT"));
    EXPECT_FALSE(c_.Exists("ESCAPE"));
}

// A directory a DOS path led to is kept for the next call. Whatever another process does to the
// way there in between, the next call finds what a walk name by name finds, and never more.
TEST_F(DosTest, ChangesBesideTheMachineToAPathItUsedAreSeen) {
    namespace fs = std::filesystem;
    std::string drive = c_ / "c";
    std::string outside = c_ / "outside";
    fs::create_directories(outside);
    struct Case {
        const char* top;  // each case has its own directory, TOP\DATA\X.TXT
        std::function<void(const std::string& top)> change;
        const char* content;  // what TOP\DATA\X.TXT reads afterwards
    } cases[] = {
        {"RENAMED", [](const std::string& top) { fs::rename(top, top + "2"); }, "<error 3>"},
        {"REMOVED", [](const std::string& top) { fs::remove_all(top + "/DATA"); }, "<error 3>"},
        {"REMADE",
         [&](const std::string& top) {
             // The kept directory is the removed one, so the lookup must see it no longer lies on
             // the path and find the new DATA.
             fs::remove_all(top + "/DATA");
             c_.Write(C("REMADE/DATA/X.TXT"), "remade");
         },
         "remade"},
        {"RESPELT",
         [&](const std::string& top) {
             fs::rename(top + "/DATA", top + "/OLD");
             // Data differs from DATA only in case, so the walk has to be redone to find the new
             // spelling.
             c_.Write(C("RESPELT/Data/X.TXT"), "respelt");
         },
         "respelt"},
        // The very directory moved out of the drive, and a link to it put in its place.
        {"MOVEDOUT",
         [&](const std::string& top) {
             // Through the link TOP\DATA now reaches a directory outside the drive; reusing what
             // was kept would read it, so the result must be path not found.
             fs::rename(top + "/DATA", outside + "/DATA");
             fs::create_directory_symlink(outside + "/DATA", top + "/DATA");
         },
         "<error 3>"},
        {"LINKEDIN",
         [](const std::string& top) {
             fs::rename(top + "/DATA", top + "/REAL");
             // A relative link to REAL stays inside the drive, so the file is still found with its
             // old content.
             fs::create_directory_symlink("REAL", top + "/DATA");
         },
         "before"},
    };
    for (const Case& c : cases) {
        std::string top = drive + "/" + c.top;
        std::string dosName = std::string(c.top) + "\\DATA\\X.TXT";
        // Each case gets fresh files and is read twice before the change, so the second read goes
        // through whatever the first one kept.
        c_.Write(C(std::string(c.top) + "/DATA/X.TXT"), "before");
        EXPECT_EQ(ReadDos(dosName.c_str()), "before") << c.top;
        EXPECT_EQ(ReadDos(dosName.c_str()), "before") << c.top;
        c.change(top);
        EXPECT_EQ(ReadDos(dosName.c_str()), c.content) << c.top;
    }
    uint16_t handle;
    // Creating through the moved-out directory fails as well, and nothing appears outside the
    // drive.
    EXPECT_EQ(DosCreateFile("MOVEDOUT\\DATA\\NEW.TXT", 0, &handle), kDosPathNotFound);
    EXPECT_FALSE(fs::exists(outside + "/DATA/NEW.TXT"));

    // A path spelled otherwise on the host is walked each time: an upper-case twin made beside
    // it is the one DOS sees from then on.
    c_.Write(C("Mixed/DATA/X.TXT"), "mixed");
    EXPECT_EQ(ReadDos("MIXED\\DATA\\X.TXT"), "mixed");
    c_.Write(C("MIXED/DATA/X.TXT"), "upper");
    EXPECT_EQ(ReadDos("MIXED\\DATA\\X.TXT"), "upper");

    // The drive's own directory moved away: nothing below it is found.
    c_.Write(C("KEPT/DATA/X.TXT"), "kept");
    EXPECT_EQ(ReadDos("KEPT\\DATA\\X.TXT"), "kept");
    // Directories kept below the drive's directory still exist on the host after the move, but DOS
    // must no longer reach them.
    fs::rename(drive, c_ / "moved");
    EXPECT_EQ(ReadDos("KEPT\\DATA\\X.TXT"), "<error 3>");
    EXPECT_NE(DosCreateFile("KEPT\\DATA\\NEW.TXT", 0, &handle), kDosOk);
    EXPECT_FALSE(fs::exists(c_ / "moved/KEPT/DATA/NEW.TXT"));
}

// Matches come sorted by DOS name; directories are listed only when the attributes ask for them,
// and names that are not 8.3 never.
TEST_F(DosTest, FindListsMatchesSortedWithDirectoriesOnlyWhenAsked) {
    c_.Write(C("weapons/gun.sif"), "1");
    c_.Write(C("weapons/Axe.SIF"), "22");
    c_.Write(C("weapons/bow.sif"), "333");
    c_.Write(C("weapons/notes.txt"), "x");
    c_.Write(C("weapons/a.sif"), "");
    c_.Write(C("weapons/very_long_name.sif"), "x");
    c_.MakeDir(C("weapons/extra.sif"));
    c_.MakeDir(C("weapons/sub"));
    EXPECT_EQ(Find("weapons\\*.sif", 0),
              (std::vector<std::string>{"A.SIF", "AXE.SIF", "BOW.SIF", "GUN.SIF"}));
    EXPECT_EQ(Find("weapons\\*.sif", kDosAttrDirectory),
              (std::vector<std::string>{"A.SIF", "AXE.SIF", "BOW.SIF", "EXTRA.SIF", "GUN.SIF"}));
    // 0x16 asks for hidden, system and directory entries by their DOS attribute bits; ?.SIF takes
    // only one-letter names.
    EXPECT_EQ(Find("weapons\\?.SIF", 0x16), (std::vector<std::string>{"A.SIF"}));
    EXPECT_EQ(Find("weapons\\*.*", 0x16),
              (std::vector<std::string>{".", "..", "A.SIF", "AXE.SIF", "BOW.SIF", "EXTRA.SIF",
                                        "GUN.SIF", "NOTES.TXT", "SUB"}));
    // * with no dot means a blank extension, so only entries without one match: the two dot
    // entries and SUB.
    EXPECT_EQ(Find("weapons\\*", 0x10), (std::vector<std::string>{".", "..", "SUB"}));
    // A pattern naming a directory finds it only when the directory attribute is asked for.
    EXPECT_EQ(Find("WEAPONS", 0x10), std::vector<std::string>{"WEAPONS"});
    EXPECT_EQ(Find("WEAPONS", 0), std::vector<std::string>{});
    EXPECT_EQ(Find("nothing\\*.*", 0x16), std::vector<std::string>{});
    EXPECT_EQ(Find("*.*", 0x10), std::vector<std::string>{"WEAPONS"});  // no dots at the root

    DosFindData dta;
    DosSetDta(&dta);
    ASSERT_EQ(DosFindFirst("weapons\\bow.sif", 0), kDosOk);
    EXPECT_EQ(uint32_t{dta.size}, 3u);  // a copy: the field is packed
    // A plain host file reports the archive bit alone.
    EXPECT_EQ(dta.attribute, kDosAttrArchive);
    ASSERT_EQ(DosFindFirst("weapons", kDosAttrDirectory), kDosOk);
    EXPECT_EQ(dta.attribute, kDosAttrDirectory);
    DosSetDta(nullptr);
}

// Search progress is kept in each DosFindData, so changing the transfer area changes which search
// DosFindNext continues; a zeroed area holds no search to go on with.
TEST_F(DosTest, TwoSearchesInTheirOwnTransferAreasDoNotDisturbEachOther) {
    for (const char* name : {"A1", "A2", "A3", "B1", "B2"}) c_.Write(C(name), "");
    DosFindData first, second;
    std::vector<std::string> seen;
    DosSetDta(&first);
    ASSERT_EQ(DosFindFirst("A*", 0), kDosOk);
    DosSetDta(&second);
    ASSERT_EQ(DosFindFirst("B*", 0), kDosOk);
    // The area is pointed back at first on each pass, since DosFindNext works on whichever area is
    // current.
    do {
        seen.push_back(first.name);
        DosSetDta(&first);
    } while (DosFindNext() == kDosOk);
    DosSetDta(&second);
    // The search in second resumes at B2 although the one in first ran to its end in between.
    ASSERT_EQ(DosFindNext(), kDosOk);
    EXPECT_STREQ(second.name, "B2");
    EXPECT_EQ(seen, (std::vector<std::string>{"A1", "A2", "A3"}));
    DosFindData stranger{};
    DosSetDta(&stranger);
    EXPECT_EQ(DosFindNext(), kDosNoMoreFiles);
    DosSetDta(nullptr);
}

TEST_F(DosTest, DirectoriesAreNotFilesAndReadOnlyFilesStayUntouched) {
    c_.MakeDir(C("GAMES"));
    c_.Write(C("LOCKED.TXT"), "keep");
    chmod((c_ / C("LOCKED.TXT")).c_str(), 0444);
    uint16_t handle;
    // A directory cannot be opened or created over as a file: access denied, not file not found.
    EXPECT_EQ(DosOpenFile("GAMES", kDosOpenRead, &handle), kDosAccessDenied);
    EXPECT_EQ(DosCreateFile("GAMES", 0, &handle), kDosAccessDenied);
    // Creating truncates, so a read-only file refuses it just as it refuses an open for writing.
    EXPECT_EQ(DosCreateFile("LOCKED.TXT", 0, &handle), kDosAccessDenied);
    EXPECT_EQ(DosOpenFile("LOCKED.TXT", kDosOpenWrite, &handle), kDosAccessDenied);
    EXPECT_EQ(ReadDos("LOCKED.TXT"), "keep");
    EXPECT_EQ(Find("LOCKED.TXT", 0).size(), 1u);
    DosFindData dta;
    DosSetDta(&dta);
    ASSERT_EQ(DosFindFirst("LOCKED.TXT", 0), kDosOk);
    // The host's read-only permission shows as the read-only bit beside archive.
    EXPECT_EQ(dta.attribute, kDosAttrArchive | kDosAttrReadOnly);
    DosSetDta(nullptr);

    // A directory without write permission takes no new entries, for root as for anyone.
    chmod((c_ / C("GAMES")).c_str(), 0555);
    EXPECT_EQ(DosCreateFile("GAMES\\NEW.TXT", 0, &handle), kDosAccessDenied);
    EXPECT_EQ(DosMakeDirectory("GAMES\\SUB"), kDosAccessDenied);
}

TEST_F(DosTest, MakeDirectoryFailsWhenTheNameIsTakenOrTheParentIsMissing) {
    c_.MakeDir(C("exists"));
    c_.Write(C("FILE"), "");
    // An entry that exists, file or directory, gives access denied; a missing parent, an invalid
    // name or the root itself gives path not found.
    EXPECT_EQ(DosMakeDirectory("EXISTS"), kDosAccessDenied);
    EXPECT_EQ(DosMakeDirectory("file"), kDosAccessDenied);
    EXPECT_EQ(DosMakeDirectory("MISSING\\CHILD"), kDosPathNotFound);
    EXPECT_EQ(DosMakeDirectory("BAD NAME"), kDosPathNotFound);
    EXPECT_EQ(DosMakeDirectory("TOOLONGNAME"), kDosPathNotFound);
    EXPECT_EQ(DosMakeDirectory("C:\\"), kDosPathNotFound);
    EXPECT_EQ(DosMakeDirectory("EXISTS\\CHILD"), kDosOk);
    EXPECT_TRUE(c_.Exists(C("exists/CHILD")));
}

TEST_F(DosTest, EachDriveKeepsItsOwnCurrentDirectory) {
    c_.Write(C("GAMES/MORVANTE/FILE.TXT"), "c");
    d_.Write("d/SETUP/FILE.TXT", "d");
    // A trailing backslash is accepted on the directory changed to.
    EXPECT_EQ(DosChangeDirectory("GAMES\\MORVANTE\\"), kDosOk);
    EXPECT_EQ(DosChangeDirectory("D:\\SETUP"), kDosOk);
    EXPECT_EQ(DosGetCurrentDrive(), 2);  // changing D's directory does not select D
    EXPECT_EQ(ReadDos("FILE.TXT"), "c");
    // A bare drive letter with a name is relative to that drive's current directory.
    EXPECT_EQ(ReadDos("D:FILE.TXT"), "d");
    EXPECT_EQ(ReadDos("..\\MORVANTE\\FILE.TXT"), "c");
    EXPECT_EQ(DosChangeDirectory("NOWHERE"), kDosPathNotFound);
    // A file is not a directory to change into.
    EXPECT_EQ(DosChangeDirectory("FILE.TXT"), kDosPathNotFound);
    DosSelectDrive(3);
    EXPECT_EQ(ReadDos("FILE.TXT"), "d");
    DosSelectDrive(20);  // not mapped: the current drive stays
    EXPECT_EQ(DosGetCurrentDrive(), 3);
    // DosHostCurrentDirectory takes the 0-based drive number and gives the host path of that
    // drive's current directory.
    EXPECT_EQ(DosHostCurrentDirectory(2), (c_ / C("GAMES/MORVANTE")));
}

TEST_F(DosTest, DriveKindsAnswerTheRemovableQuestionAsDosDoes) {
    bool removable = true;
    // These calls number drives from 1 for A:, so 3 is C:, 4 is D: and 5 is the unmapped E:.
    EXPECT_EQ(DosIsDriveRemovable(3, &removable), kDosOk);  // C:
    EXPECT_FALSE(removable);
    EXPECT_EQ(DosIsDriveRemovable(4, &removable), kDosInvalidFunction);  // D:, the CD-ROM
    EXPECT_EQ(DosIsDriveRemovable(5, &removable), kDosInvalidDrive);     // E:
    // An unmapped drive reports 0xFFFF sectors per cluster, the DOS sign of an invalid drive.
    EXPECT_EQ(DosGetFreeSpace(5).sectorsPerCluster, 0xFFFF);
    EXPECT_EQ(DosGetFreeSpace(4).freeClusters, 0);  // nothing can be written to a CD
}

// Multiplies in 64 bits, as the largest figures are near 2^47 bytes.
uint64_t Bytes(const DosFreeSpace& s) {
    return uint64_t{s.sectorsPerCluster} * s.freeClusters * s.bytesPerSector;
}

// DosEncodeSpace picks sectors per cluster, free clusters and bytes per sector whose product is
// the byte count where one exists, and the largest product below it otherwise.
TEST_F(DosTest, FreeSpaceIsExactWhereTheThreeValuesCanSayIt) {
    constexpr uint64_t kKiB = 1024, kTiB = kKiB << 30;
    // kLargest is 0xFFFE × 0xFFFF × 32768, about 1.4 × 10^14 bytes; any larger figure comes out as
    // exactly this.
    const uint64_t kLargest = uint64_t{0xFFFE} * 0xFFFF * 32768;
    struct Case {
        uint64_t bytes;
        uint64_t expected;
    } cases[] = {
        {0, 0},
        {100, 0},  // less than a sector
        {512, 512},
        {12345 * kKiB, 12345 * kKiB},
        {1025 * kKiB, 1025 * kKiB},
        {500'000 * kKiB, 500'000 * kKiB},
        {4'000'000 * kKiB, 4'000'000 * kKiB},
        {5 * kTiB, 5 * kTiB},
        {kLargest, kLargest},
        {kLargest + 1, kLargest},  // beyond: the largest figure, never a wrapped small one
        {1000 * kTiB, kLargest},
    };
    for (const Case& c : cases) {
        DosFreeSpace space = DosEncodeSpace(c.bytes);
        EXPECT_EQ(Bytes(space), c.expected) << c.bytes;
        // No encoding may use 0xFFFF sectors per cluster, which would read as an invalid drive.
        EXPECT_NE(space.sectorsPerCluster, 0xFFFF) << c.bytes;
        EXPECT_LE(Bytes(space), c.bytes) << c.bytes;
    }
    // Figures no geometry can hold exactly (an odd byte count, a prime number of KiB beyond
    // 65535 clusters) come out as the nearest below, within one cluster.
    for (uint64_t awkward : {uint64_t{3'000'000'017}, 1'000'003 * kKiB}) {
        DosFreeSpace space = DosEncodeSpace(awkward);
        EXPECT_LE(Bytes(space), awkward);
        // The shortfall is below one cluster: one more cluster's bytes would pass the real figure.
        EXPECT_GT(Bytes(space) + uint64_t{space.sectorsPerCluster} * space.bytesPerSector, awkward);
    }
}

TEST_F(DosTest, FreeSpaceHonoursTheCapAndUnwritableDrives) {
    TempDir e;
    ASSERT_TRUE(DosMapDrive('E', e.path(), DriveKind::kFixed, 12345));
    // The cap is in KiB: 12345 gives 12345 × 1024 = 12,641,280 bytes; once the directory loses
    // write permission the drive reports none.
    EXPECT_EQ(Bytes(DosGetFreeSpace(5)), 12345u * 1024);
    chmod(e.path().c_str(), 0555);
    EXPECT_EQ(Bytes(DosGetFreeSpace(5)), 0u);
    EXPECT_EQ(DosGetFreeSpace(0).sectorsPerCluster != 0xFFFF, true);  // 0 = the current drive
}

TEST_F(DosTest, WritingNothingCutsTheFileAtThePosition) {
    c_.Write(C("DATA.BIN"), "0123456789");
    uint16_t handle, done;
    uint32_t position;
    ASSERT_EQ(DosOpenFile("DATA.BIN", kDosOpenReadWrite, &handle), kDosOk);
    ASSERT_EQ(DosSeekFile(handle, kDosSeekStart, 4, &position), kDosOk);
    // After seeking to 4, the zero-length write leaves the end at 4 and the host file with 0123.
    ASSERT_EQ(DosWriteFile(handle, "", 0, &done), kDosOk);
    ASSERT_EQ(DosSeekFile(handle, kDosSeekEnd, 0, &position), kDosOk);
    EXPECT_EQ(position, 4u);
    // A negative absolute position is a seek error, and 7 is not a seek method, so it is invalid
    // function.
    EXPECT_EQ(DosSeekFile(handle, kDosSeekStart, -1, &position), kDosSeekError);
    EXPECT_EQ(DosSeekFile(handle, 7, 0, &position), kDosInvalidFunction);
    DosCloseFile(handle);
    EXPECT_EQ(c_.Read(C("DATA.BIN")), "0123");
}

// A host file of 4 GiB has an end DOS cannot report: the seek fails and the file stays where it
// was. Sparse, so it takes no room.
TEST_F(DosTest, ASeekToAPositionDosCannotReportFailsAndDoesNotMove) {
    c_.Write(C("HUGE.DAT"), "0123456789");
    // truncate to 2^32 bytes makes the file sparse, with an end offset too big for the 32-bit
    // position a seek returns.
    ASSERT_EQ(truncate((c_ / C("HUGE.DAT")).c_str(), off_t{1} << 32), 0);
    uint16_t handle, done;
    uint32_t position;
    char byte = 0;
    ASSERT_EQ(DosOpenFile("HUGE.DAT", kDosOpenRead, &handle), kDosOk);
    ASSERT_EQ(DosSeekFile(handle, kDosSeekStart, 3, &position), kDosOk);
    EXPECT_EQ(DosSeekFile(handle, kDosSeekEnd, 0, &position), kDosSeekError);
    // The failed seek left the position at 3, so the next byte read is '3'.
    EXPECT_EQ(DosReadFile(handle, &byte, 1, &done), kDosOk);
    EXPECT_EQ(byte, '3');
    DosCloseFile(handle);
}

TEST_F(DosTest, AFullDiskGivesAShortWriteNotAnError) {
    uint16_t handle, done = 0;
    ASSERT_EQ(DosCreateFile("BIG.BIN", 0, &handle), kDosOk);
    // A file size limit makes the host refuse past 1000 bytes, as a full disk would.
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    small.rlim_cur = 1000;
    // SIGXFSZ would end the process when the limit is passed; ignored, the host write comes back
    // short instead.
    sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    std::vector<char> buffer(4000, 'x');
    DosError error = DosWriteFile(handle, buffer.data(), 4000, &done);
    // Limit and handler are restored before any assertion, so a failing check cannot leave them
    // set for later tests.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);
    EXPECT_EQ(error, kDosOk);
    // The write reports success with the 1000 bytes the host took.
    EXPECT_EQ(done, 1000);
    DosCloseFile(handle);
}

TEST_F(DosTest, HandlesAreCheckedAndRunOut) {
    c_.Write(C("A.TXT"), "a");
    uint16_t handle, done;
    char byte;
    // Handle 4 is not an open file and 99 is out of range, both invalid handle.
    EXPECT_EQ(DosCloseFile(4), kDosInvalidHandle);
    EXPECT_EQ(DosReadFile(99, &byte, 1, &done), kDosInvalidHandle);
    ASSERT_EQ(DosOpenFile("A.TXT", kDosOpenRead, &handle), kDosOk);
    EXPECT_EQ(DosWriteFile(handle, "x", 1, &done), kDosAccessDenied);
    // Access mode 3 is none of read, write or read-write, so it is invalid access.
    EXPECT_EQ(DosOpenFile("A.TXT", 3, &handle), kDosInvalidAccess);
    std::set<uint16_t> handles;
    while (DosOpenFile("A.TXT", kDosOpenRead, &handle) == kDosOk) handles.insert(handle);
    EXPECT_EQ(DosOpenFile("A.TXT", kDosOpenRead, &handle), kDosTooManyOpenFiles);
    // More than 20 handles fit before the table is full.
    EXPECT_GT(handles.size(), 20u);
    EXPECT_EQ(*handles.begin(), 5 + 1);  // the first open above still holds handle 5
}

TEST_F(DosTest, EnvironmentBlockEndsWithAnEmptyEntry) {
    const char* entries[] = {"PATH=C:\\", "", "QTXDEBUG=1", nullptr};
    // Takes a null-terminated array and drops the empty string, which inside the block would end
    // it early; the block then ends with an empty entry.
    DosSetEnvironment(entries);
    const char* block = DosGetEnvironment();
    EXPECT_STREQ(block, "PATH=C:\\");
    block += std::strlen(block) + 1;
    EXPECT_STREQ(block, "QTXDEBUG=1");
    block += std::strlen(block) + 1;
    EXPECT_STREQ(block, "");
}

}  // namespace

namespace {

TEST_F(DosTest, DeleteAndRenameKeepDosRules) {
    c_.Write(C("a.tmp"), "new");
    c_.Write(C("OLD.TXT"), "old");
    c_.Write(C("LOCKED.TXT"), "locked");
    chmod((c_ / C("LOCKED.TXT")).c_str(), 0444);
    c_.MakeDir(C("SUB"));
    EXPECT_EQ(DosRenameFile("A.TMP", "OLD.TXT"), kDosAccessDenied);  // the new name exists
    EXPECT_EQ(DosDeleteFile("LOCKED.TXT"), kDosAccessDenied);
    // A directory cannot be deleted as a file.
    EXPECT_EQ(DosDeleteFile("SUB"), kDosAccessDenied);
    EXPECT_EQ(DosDeleteFile("NONE.TXT"), kDosFileNotFound);
    EXPECT_EQ(DosDeleteFile("OLD.TXT"), kDosOk);
    // A rename can move a file into another directory on the same drive.
    EXPECT_EQ(DosRenameFile("A.TMP", "SUB\\NEW.TXT"), kDosOk);
    EXPECT_EQ(c_.Read(C("SUB/NEW.TXT")), "new");
    EXPECT_FALSE(c_.Exists(C("a.tmp")));
    // To another drive it is not same device; out of the drive through .. it is path not found.
    EXPECT_EQ(DosRenameFile("SUB\\NEW.TXT", "D:\\NEW.TXT"), kDosNotSameDevice);
    EXPECT_EQ(DosRenameFile("SUB\\NEW.TXT", "..\\OUT.TXT"), kDosPathNotFound);
}

TEST_F(DosTest, ACdRomDriveRefusesEveryWrite) {
    d_.Write("d/SETUP.EXE", "setup");
    d_.MakeDir("d/DATA");
    uint16_t handle;
    struct Case {
        const char* what;
        DosError result;
    } cases[] = {
        {"create", DosCreateFile("D:\\NEW.TXT", 0, &handle)},
        {"create over a file", DosCreateFile("D:\\SETUP.EXE", 0, &handle)},
        {"make directory", DosMakeDirectory("D:\\NEWDIR")},
        {"delete", DosDeleteFile("D:\\SETUP.EXE")},
        {"rename", DosRenameFile("D:\\SETUP.EXE", "D:\\OTHER.EXE")},
        {"open to write", DosOpenFile("D:\\SETUP.EXE", kDosOpenWrite, &handle)},
        {"open to read and write", DosOpenFile("D:\\SETUP.EXE", kDosOpenReadWrite, &handle)},
    };
    // Each call was made while the cases array was built, in order; every write on D: is access
    // denied and nothing changes on the host.
    for (const Case& c : cases) EXPECT_EQ(c.result, kDosAccessDenied) << c.what;
    EXPECT_EQ(ReadDos("D:\\SETUP.EXE"), "setup");
    EXPECT_FALSE(d_.Exists("d/NEW.TXT"));
    EXPECT_FALSE(d_.Exists("d/NEWDIR"));
    EXPECT_FALSE(d_.Exists("d/OTHER.EXE"));
}

// A disc whose every open or read is a device error, as a scratched one's would be.
class FailingVolume : public ReadOnlyVolume {
  public:
    // opens chooses where the failure comes: false fails Open itself with EIO, true lets Open
    // succeed so that every read fails.
    explicit FailingVolume(bool opens) : opens_(opens) {}
    bool Fixed() const override { return false; }
    VolumeEntry Root() const override {
        VolumeEntry root;
        root.directory = true;
        return root;
    }
    void Space(uint64_t* free, uint64_t* total) override { *free = *total = 0; }
    // Lists a single entry, FILE.DAT, so a lookup reaches Open.
    std::vector<VolumeEntry> List(const VolumeEntry&) override { return {File()}; }
    bool Lookup(const VolumeEntry&, const std::string& name, VolumeEntry* entry) override {
        *entry = File();
        // entry is filled whatever the name, but only FILE.DAT counts as found.
        return name == "FILE.DAT";
    }
    int Open(const VolumeEntry&, VolumeAccess, std::unique_ptr<VolumeFile>* opened) override {
        if (!opens_) return EIO;
        *opened = std::make_unique<FailingFile>();
        return 0;
    }

  private:
    class FailingFile : public ReadOnlyFile {
      public:
        // Fails each read with EIO while Size reports 100 bytes, so the file has content that
        // cannot be read.
        long ReadAt(uint64_t, void*, size_t, int* error) override {
            *error = EIO;
            return -1;
        }
        int Size(uint64_t* size) override {
            *size = 100;
            return 0;
        }
    };

    static VolumeEntry File() {
        VolumeEntry file;
        // The parsed form lets the entry match FILE.DAT by its DOS name.
        DosParseName("FILE.DAT", &file.fcb);
        file.where = "FILE.DAT";
        file.size = 100;
        return file;
    }

    bool opens_;
};

// Set before each case; 0, 1 and 3 are the ignore, retry and fail answers of the DOS
// critical-error convention.
int criticalReply = 0;
// Counts handler calls within one operation, reset before each.
int criticalAsked = 0;

// Installed on vector 0x24 as the critical-error handler: counts each call and answers with
// criticalReply in eax.
void AnswerCriticalError(CpuRegisters& regs) {
    ++criticalAsked;
    regs.eax = static_cast<uint32_t>(criticalReply);
}

TEST_F(DosTest, ADeviceErrorFailsTheCallWhateverTheCriticalErrorHandlerAnswers) {
    CpuSetVector(0x24, AnswerCriticalError);
    struct Case {
        int reply;
        int asked;  // "retry" is honoured a bounded number of times
    } cases[] = {{0, 1}, {1, 1 + kDosCriticalRetries}, {3, 1}};
    for (const Case& c : cases) {
        criticalReply = c.reply;
        SCOPED_TRACE(c.reply);
        // Mounted again for each case on index 4, E:, so nothing from the last case carries over.
        DriveMount(4, std::make_unique<FailingVolume>(false));  // E:
        criticalAsked = 0;
        uint16_t handle = 0;
        // Whatever the answer, even ignore, the open ends in general failure and leaves handle at
        // 0.
        EXPECT_EQ(DosOpenFile("E:\\FILE.DAT", kDosOpenRead, &handle), kDosGeneralFailure);
        EXPECT_EQ(handle, 0);
        // Retry asks the handler again up to kDosCriticalRetries more times, then fails anyway: 1
        // + kDosCriticalRetries calls.
        EXPECT_EQ(criticalAsked, c.asked);

        DriveMount(4, std::make_unique<FailingVolume>(true));
        ASSERT_EQ(DosOpenFile("E:\\FILE.DAT", kDosOpenRead, &handle), kDosOk);
        criticalAsked = 0;
        char buffer[16];
        uint16_t got = 1;
        EXPECT_EQ(DosReadFile(handle, buffer, sizeof buffer, &got), kDosGeneralFailure);
        // A failed read reports 0 bytes, overwriting the 1 set before.
        EXPECT_EQ(got, 0);
        EXPECT_EQ(criticalAsked, c.asked);
        EXPECT_EQ(DosCloseFile(handle), kDosOk);
    }
}

}  // namespace

namespace {

// What the run made and left is what a later removal may take: a file under its final name
// (a copy's temporary renamed into place), a directory made, and not a file that was only moved
// aside and deleted, nor anything on the CD-ROM drive.
TEST_F(DosTest, TheRecordOfWhatWasMadeFollowsRenamesAndDeletes) {
    // This file existed before the run, so moving it aside and deleting it leaves no trace in the
    // record.
    c_.Write("c/OLD.EXE", "before the run");
    uint16_t handle;
    ASSERT_EQ(DosMakeDirectory("C:\\GAMES"), kDosOk);
    ASSERT_EQ(DosCreateFile("C:\\GAMES\\MVCOPY.$$$", 0, &handle), kDosOk);
    ASSERT_EQ(DosCloseFile(handle), kDosOk);
    ASSERT_EQ(DosRenameFile("C:\\GAMES\\MVCOPY.$$$", "C:\\GAMES\\SETUP.EXE"), kDosOk);
    ASSERT_EQ(DosRenameFile("C:\\OLD.EXE", "C:\\MVOLD.$$$"), kDosOk);
    ASSERT_EQ(DosDeleteFile("C:\\MVOLD.$$$"), kDosOk);
    ASSERT_EQ(DosCreateFile("C:\\GONE.TMP", 0, &handle), kDosOk);
    ASSERT_EQ(DosCloseFile(handle), kDosOk);
    ASSERT_EQ(DosDeleteFile("C:\\GONE.TMP"), kDosOk);
    // Recorded with the upper-case DOS path and host path, as new entries are upper case on the
    // host.
    ASSERT_EQ(DosCreateFile("c:\\games\\lang.mv", 0, &handle), kDosOk);
    ASSERT_EQ(DosCloseFile(handle), kDosOk);
    // A refused write on D: records nothing.
    EXPECT_NE(DosMakeDirectory("D:\\X"), kDosOk);

    std::vector<std::string> made;
    for (const DosMadeEntry& entry : DosMadeEntries())
        made.push_back(std::string(entry.directory ? "dir " : "file ") + entry.dosPath + " " +
                       entry.hostPath.substr(c_.path().size()));
    // Entries come in the order they were made, the directory first.
    EXPECT_EQ(made, (std::vector<std::string>{"dir C:\\GAMES /c/GAMES",
                                              "file C:\\GAMES\\SETUP.EXE /c/GAMES/SETUP.EXE",
                                              "file C:\\GAMES\\LANG.MV /c/GAMES/LANG.MV"}));
}

}  // namespace
