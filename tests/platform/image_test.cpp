// A disc image as a drive: the names DOS sees on an ISO 9660 image made at test time by Debian's
// xorriso with Joliet and Rock Ridge names (which must not be used), reads at any offset, and the
// reasons an image is refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/volumes/image_names.h"
#include "support/machine_fixture.h"
#include "support/temp_dir.h"

namespace {

class ImageTest : public MachineTest {
  protected:
    // Makes an image of the tree at `dir`; -l and -allow-lowercase let primary names be long
    // and lower case, as some mastering tools wrote them.
    std::string MakeImage(const std::string& dir) {
        // The image is written into the test's own work directory. -J adds Joliet names, -R adds
        // Rock Ridge names and -V sets the volume label. Output is discarded, so a failure shows
        // only as a nonzero exit status.
        std::string iso = work_ / "disc.iso";
        std::string command = "xorriso -as mkisofs -l -allow-lowercase -J -R -V TEST -o '" + iso +
                              "' '" + (work_ / dir) + "' >/dev/null 2>&1";
        // EXPECT and not ASSERT, because gtest's ASSERT needs a function that returns void. A
        // failed build still returns the path, and mapping that file then fails in MapImage.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return iso;
    }

    void MapImage(const std::string& iso) {
        std::string reason;
        // ASSERT in a helper returns only from the helper. The test goes on with drive D left
        // unmapped, and its later checks fail there.
        ASSERT_TRUE(DosMapImage('D', iso, &reason)) << reason;
        // DosSelectDrive counts from 0 for A, so 3 selects the D just mapped. Later calls then
        // resolve relative patterns on the image.
        DosSelectDrive(3);
    }

    std::vector<std::string> Find(const char* pattern, uint8_t attributes) {
        std::vector<std::string> names;
        DosFindData dta;
        // The found entries are written into the local dta, which is why it must be set before
        // DosFindFirst.
        DosSetDta(&dta);
        // Every entry is collected until FindFirst or FindNext returns any error, so "no match"
        // and "not found" both give an empty list. Directories get a "/" so the expected lists can
        // tell them apart.
        for (DosError e = DosFindFirst(pattern, attributes); e == kDosOk; e = DosFindNext())
            names.push_back(dta.name + std::string(dta.attribute & kDosAttrDirectory ? "/" : ""));
        // The DTA is cleared before dta goes out of scope, so no later search writes into a dead
        // stack object.
        DosSetDta(nullptr);
        return names;
    }

    TempDir work_;
};

using Names = std::vector<std::string>;

TEST_F(ImageTest, DosSeesThePrimaryNamesIn83FormSortedAsOnADirectory) {
    for (const char* name : {"Setup.Exe", "readme.txt", "LongFileName.txt", "NOEXT", "A.B",
                             "Sub/x.dat", "Sub/Deeper/y", "DATA/File.Dat", "v1.2.txt"})
        work_.Write(std::string("tree/") + name, name);
    MapImage(MakeImage("tree"));
    struct Case {
        const char* pattern;
        uint8_t attributes;
        Names found;
    } cases[] = {
        // "v1.2.txt" is mastered as "V1_2.TXT": the primary name counts, not the Rock Ridge one.
        {"*.*", 0, {"A.B", "NOEXT", "README.TXT", "SETUP.EXE", "V1_2.TXT"}},
        {"*.*",
         kDosAttrDirectory,
         {"A.B", "DATA/", "NOEXT", "README.TXT", "SETUP.EXE", "SUB/", "V1_2.TXT"}},
        {"V1.2.TXT", 0, {}},
        {"*", 0, {"NOEXT"}},
        {"?.*", 0, {"A.B"}},
        {"setup.exe", 0, {"SETUP.EXE"}},
        {"S*.E?E", 0, {"SETUP.EXE"}},
        {"LONGFILE.TXT", 0, {}},
        {"LongFileName.txt", 0, {}},
        {"SUB\\*.*", kDosAttrDirectory, {"./", "../", "DEEPER/", "X.DAT"}},
        {"sub\\deeper\\Y", 0, {"Y"}},
        {"D:\\DATA\\*.DAT", 0, {"FILE.DAT"}},
        {"NOWHERE\\*.*", 0, {}},
    };
    // The expected lists depend on these matching rules. A bare "*" leaves the extension empty and
    // so matches only NOEXT. Names too long for 8.3 are not shortened and are found by neither
    // spelling. Only subdirectories list "." and "..".
    for (const Case& c : cases) EXPECT_EQ(Find(c.pattern, c.attributes), c.found) << c.pattern;

    DosFindData dta;
    DosSetDta(&dta);
    ASSERT_EQ(DosFindFirst("README.TXT", 0), kDosOk);
    // Every file on the disc reads as read-only, with the archive bit set.
    EXPECT_EQ(dta.attribute, kDosAttrArchive | kDosAttrReadOnly);
    uint32_t size = dta.size;  // a packed field: no reference to it
    EXPECT_EQ(size, 10u);
    DosSetDta(nullptr);
}

TEST_F(ImageTest, FilesReadAtAnyOffsetAndTheDriveTakesNoWrites) {
    std::string content;
    // Appending "0,", "1,", and so on until there are at least 70000 bytes makes the file pass 64
    // KiB. Every offset then holds text that differs from its neighbours.
    for (int i = 0; content.size() < 70000; ++i) content += std::to_string(i) + ",";
    work_.Write("tree/BIG.DAT", content);
    MapImage(MakeImage("tree"));
    uint16_t handle;
    ASSERT_EQ(DosOpenFile("BIG.DAT", kDosOpenRead, &handle), kDosOk);
    uint32_t position;
    ASSERT_EQ(DosSeekFile(handle, kDosSeekEnd, 0, &position), kDosOk);
    EXPECT_EQ(position, content.size());
    // Reads that start and end inside sectors, cross them, and run past the end of the file.
    for (uint32_t offset : {0u, 1u, 2047u, 2048u, 4095u, 65535u, 69990u}) {
        // With 2048-byte sectors, 2047/2048 and 4095 sit on sector edges and 65535 sits on the 64
        // KiB edge. At 69990 the 5000-byte read reaches the end of the file and returns fewer
        // bytes.
        ASSERT_EQ(DosSeekFile(handle, kDosSeekStart, static_cast<int32_t>(offset), &position),
                  kDosOk);
        char buffer[5000];
        uint16_t got;
        ASSERT_EQ(DosReadFile(handle, buffer, sizeof buffer, &got), kDosOk);
        // substr clamps at the end of content, so a short read compares equal only if got stops
        // exactly at the end of the file.
        EXPECT_EQ(std::string(buffer, got), content.substr(offset, sizeof buffer)) << offset;
    }
    EXPECT_EQ(DosCloseFile(handle), kDosOk);
    // The image drive refuses every kind of write, including opening an existing file for writing.
    EXPECT_EQ(DosOpenFile("BIG.DAT", kDosOpenReadWrite, &handle), kDosAccessDenied);
    EXPECT_EQ(DosCreateFile("NEW.DAT", 0, &handle), kDosAccessDenied);
    bool removable;
    // These calls count drives from 1 for A, as DOS does, so 4 is D here.
    EXPECT_EQ(DosIsDriveRemovable(4, &removable), kDosInvalidFunction);
    EXPECT_EQ(DosGetFreeSpace(4).freeClusters, 0);
}

TEST_F(ImageTest, WhatIsNotADiscIsRefusedWithItsReason) {
    // This is 100000 bytes with no volume descriptor anywhere.
    work_.Write("junk.iso", std::string(100000, 'x'));
    // These are twenty sectors of the raw 2352-byte size, all zero.
    work_.Write("zeros.bin", std::string(2352 * 20, '\0'));
    work_.Write(
        "gone.cue",
        "FILE \"Gone (Track 1).bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
    work_.Write("empty.cue", "");
    work_.Write("tree/A.TXT", "a");
    std::string iso = MakeImage("tree");
    // The real ISO is renamed so the sheets below can point at it as a raw .bin.
    std::rename(iso.c_str(), (work_ / "audio.bin").c_str());
    work_.Write("audio.cue",
                "FILE \"audio.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    work_.Write("cooked.cue",
                "FILE \"audio.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
    // The FIFO is made directly, because the work directory's Write only makes regular files.
    ASSERT_EQ(mkfifo((work_ / "fifo.iso").c_str(), 0600), 0);
    struct Case {
        const char* file;
        const char* reason;
    } cases[] = {
        {"junk.iso", "no ISO 9660 primary volume descriptor: give an ISO image, a CUE sheet"},
        {"zeros.bin", "a raw image whose first track is audio needs its CUE sheet"},
        {"gone.cue", "\"Gone (Track 1).bin\" is not in"},
        {"empty.cue", "holds no track"},
        {"audio.cue", "its tracks are AUDIO: none holds data"},
        // An ISO's sectors read as raw ones: the descriptor is not where the sheet puts it.
        {"cooked.cue", "no ISO 9660 file system on its first data track"},
        {"missing.iso", "No such file or directory"},
        {"tree", "neither a file nor a disc device"},
        {"fifo.iso", "a FIFO, not a file"},
    };
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_FALSE(DosMapImage('D', work_ / c.file, &reason)) << c.file;
        // Only the given fragment has to appear in the reason. For missing.iso, that fragment is
        // the system's own error text.
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.file << ": " << reason;
    }
}

std::string Msf(size_t frames) {
    char text[64];
    // The sheet time is minutes:seconds:frames, at 75 frames a second. For example, 152 frames
    // gives "00:02:02".
    std::snprintf(text, sizeof text, "%02zu:%02zu:%02zu", frames / 75 / 60, frames / 75 % 60,
                  frames % 75);
    return text;
}

// The ISO's 2048-byte sectors as raw MODE1 ones of 2352 bytes.
std::string RawSectors(const std::string& iso) {
    std::string out;
    for (size_t at = 0; at < iso.size(); at += 2048) {
        std::string sector(2352, '\0');
        // This builds a MODE1 raw sector: the 12-byte sync (00, ten FF, 00), then the mode byte 1
        // at offset 15, then 2048 data bytes at offset 16. The address bytes and the trailing 288
        // bytes stay zero.
        std::memset(sector.data() + 1, 0xFF, 10);
        sector[15] = 1;
        sector.replace(16, 2048, iso.substr(at, 2048));
        out += sector.substr(0, 2352);
    }
    return out;
}

TEST_F(ImageTest, RawImagesAndSheetsByAnyNameAreReadAndTheEmulatorGetsAPlainSheet) {
    work_.Write("tree/SETUP.EXE", "setup");
    MakeImage("tree");
    std::string raw = RawSectors(work_.Read("disc.iso"));
    // The data track's length in raw sectors. It is also where track 02 starts in game.ins.
    size_t sectors = raw.size() / 2352;
    // Ten more sectors after the data track make up the span of the audio track.
    work_.Write("GAME.GOG", raw + std::string(2352 * 10, '\x5A'));
    // Track 02 has INDEX 00 at the end of the data and INDEX 01 two frames later.
    work_.Write("game.ins",
                "file \"game.gog\" binary\r\ntrack 01 mode1/2352\r\nindex 01 00:00:00\r\n"
                "track 02 audio\r\nindex 00 " +
                    Msf(sectors) + "\r\nindex 01 " + Msf(sectors + 2) + "\r\n");
    work_.Write("plain.bin", raw);
    work_.Write("plain.cue",
                "FILE \"plain.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
    // This is a raw image with no sheet at all. It is recognised by its sectors, and the emulator
    // gets a sheet written for it.
    work_.Write("alone.img", raw);
    struct Case {
        const char* file;
        std::string sheet;  // what the emulator mounts instead; empty: the file itself
    } cases[] = {
        {"disc.iso", ""},
        {"plain.cue", ""},
        {"alone.img", "FILE \"" + (work_ / "alone.img") +
                          "\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"},
    };
    for (const Case& c : cases) {
        // sheet starts as "unset" so the check shows that DosMapImage writes it even when it is
        // empty.
        std::string reason, sheet = "unset";
        // Each case remaps D over the previous mapping on the same drive letter.
        ASSERT_TRUE(DosMapImage('D', work_ / c.file, &reason, &sheet)) << c.file << ": " << reason;
        EXPECT_EQ(sheet, c.sheet) << c.file;
        DosSelectDrive(3);
        EXPECT_EQ(Find("*.*", 0), Names{"SETUP.EXE"}) << c.file;
    }
    // GOG's pair, in lower case with CRLF, naming its file in another case: the emulator's sheet
    // names it as it is spelled on disk, keeps the audio track, and says it in upper case.
    std::string reason, sheet;
    ASSERT_TRUE(DosMapImage('D', work_ / "game.ins", &reason, &sheet)) << reason;
    // The sheet names the file with its full path and its on-disk case, GAME.GOG. The sheet itself
    // says game.gog.
    EXPECT_NE(sheet.find("FILE \"" + (work_ / "GAME.GOG") + "\" BINARY\n"), std::string::npos)
        << sheet;
    EXPECT_NE(sheet.find("  TRACK 02 AUDIO\n"), std::string::npos) << sheet;
    // Both indexes of track 02 carry over unchanged. The INDEX lines follow each other with the
    // sheet's own indentation.
    EXPECT_NE(sheet.find("    INDEX 00 " + Msf(sectors) + "\n    INDEX 01 " + Msf(sectors + 2)),
              std::string::npos)
        << sheet;
    DosSelectDrive(3);
    EXPECT_EQ(Find("*.*", 0), Names{"SETUP.EXE"});
}

TEST_F(ImageTest, AReadErrorNamesTheDosFileTheImageFileAndTheSector) {
    // 300000 bytes spread over about 147 ISO sectors. Most of them lie beyond the 40 raw sectors
    // kept below.
    std::string content(300000, 'm');
    work_.Write("tree/BIG.DAT", content);
    MakeImage("tree");
    work_.Write("Disc (Track 1).bin", RawSectors(work_.Read("disc.iso")));
    work_.Write(
        "disc.cue",
        "FILE \"Disc (Track 1).bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
    MapImage(work_ / "disc.cue");
    // The image loses its end after it was opened, as a disc that fails under the read.
    ASSERT_EQ(truncate((work_ / "Disc (Track 1).bin").c_str(), 2352 * 40), 0);
    uint16_t handle;
    ASSERT_EQ(DosOpenFile("BIG.DAT", kDosOpenRead, &handle), kDosOk);
    char buffer[30000];
    uint16_t got = 0;
    DosError error = kDosOk;
    // 20 reads of 30000 bytes ask for 600000 bytes, more than the whole file, so the loop must
    // reach the cut-off part. It stops at the first error.
    for (int i = 0; i < 20 && error == kDosOk; ++i)
        error = DosReadFile(handle, buffer, sizeof buffer, &got);
    EXPECT_NE(error, kDosOk);
    // The message is taken right after the failing read, before DosCloseFile can do anything to
    // it.
    const std::string& failure = DosLastHostFailure();
    for (const char* part :
         {"reading D:\\BIG.DAT", "Disc (Track 1).bin, sector ", "the file ends there"})
        EXPECT_NE(failure.find(part), std::string::npos) << part << " in: " << failure;
    DosCloseFile(handle);
}

TEST(ImageNames, RecordedNamesBecomeDosNamesOrNothing) {
    struct Case {
        const char* recorded;
        const char* dos;  // null: invisible
    } cases[] = {
        {"SETUP.EXE;1", "SETUP.EXE"},
        {"readme.txt;1", "README.TXT"},
        {"NOEXT.;1", "NOEXT"},
        {"DATA", "DATA"},
        {"A.B;32767", "A.B"},
        {"NOVERSION.TX", nullptr},
        {"LONGFILENAME.TXT;1", nullptr},
        {"TWO.DOTS.TXT;1", nullptr},
        {"SP ACE.TXT;1", nullptr},
        {"", nullptr},
        {";1", nullptr},
        {"\x01", nullptr},
    };
    // A recorded name is visible only if it fits 8.3 once its ";n" version and trailing dot are
    // dropped. NOVERSION is nine characters, so it fails whatever its version.
    for (const Case& c : cases) {
        DosFcbName fcb;
        bool visible = ImageEntryName(c.recorded, &fcb);
        EXPECT_EQ(visible, c.dos != nullptr) << c.recorded;
        // The c.dos check keeps a null from reaching the string comparison.
        if (visible && c.dos) {
            EXPECT_EQ(DosFcbToString(fcb), c.dos) << c.recorded;
        }
    }
}

}  // namespace
