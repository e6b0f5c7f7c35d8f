// CUE sheets as they circulate (redump sets, GOG's .ins, hand-written ones in lower case, with a
// Windows path, CRLF and a byte order mark), the disc they lay out over their files, and the data
// sectors read from each kind of track.
#include "platform/volumes/cue_sheet.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/volumes/disc_tracks.h"
#include "platform/volumes/image_formats.h"
#include "support/temp_dir.h"

namespace {

// Parses text that must be accepted; on refusal the failure shows the parser's reason and the
// whole text, and the sheet is returned either way so the caller's assertions still run and report
// what differs.
CueSheet Parse(const std::string& text) {
    CueSheet sheet;
    std::string reason;
    EXPECT_TRUE(CueParse(text, &sheet, &reason)) << reason << "\n" << text;
    return sheet;
}

TEST(CueSheet, ReadsTheFormsThatCirculate) {
    // A redump set: one file per track, CRLF, the audio tracks' gaps in their files.
    CueSheet redump = Parse(
        "REM a comment\r\nCATALOG 0000000000000\r\n"
        "FILE \"Game (Europe) (Track 1).bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n"
        "    INDEX 01 00:00:00\r\n"
        "FILE \"Game (Europe) (Track 2).bin\" BINARY\r\n  TRACK 02 AUDIO\r\n  TITLE \"x\"\r\n"
        "    INDEX 00 00:00:00\r\n    INDEX 01 00:02:00\r\n"
        "FILE \"Game (Europe) (Track 3).bin\" BINARY\r\n  TRACK 03 AUDIO\r\n"
        "    INDEX 00 00:00:00\r\n    INDEX 01 00:02:00\r\n    INDEX 02 00:03:00\r\n");
    ASSERT_EQ(redump.files.size(), 3u);
    EXPECT_EQ(redump.files[1].name, "Game (Europe) (Track 2).bin");
    ASSERT_EQ(redump.tracks.size(), 3u);
    EXPECT_EQ(redump.tracks[0].mode, CueMode::kMode1_2352);
    EXPECT_EQ(redump.tracks[2].mode, CueMode::kAudio);
    // The file field is a 0-based index into files while track numbers start at 1: track 3 sits in
    // the third FILE, index 2.
    EXPECT_EQ(redump.tracks[2].file, 2u);
    // Index times go from minutes:seconds:frames to sectors at 75 frames a second: 00:00:00 is 0
    // and 00:02:00 is 2 × 75 = 150.
    EXPECT_EQ(redump.tracks[2].index0, 0);
    EXPECT_EQ(redump.tracks[2].index1, 150);
    // plain is expected true for this sheet and false for the lower-case one below, and the sheet
    // CueWrite produces must be plain again.
    EXPECT_TRUE(redump.plain);

    // Lower case, a byte order mark, an unquoted Windows path, gaps no file holds.
    CueSheet odd = Parse(
        "\xEF\xBB\xBF"
        "file C:\\GAMES\\My Game\\game.gog binary\n"
        "track 1 mode2/2352\nindex 1 00:00:00\n"
        "track 2 audio\npregap 00:02:00\nindex 01 12:34:56\npostgap 00:01:00\n");
    ASSERT_EQ(odd.files.size(), 1u);
    // The unquoted name runs up to the type word at the line's end, so the spaces and backslashes
    // of the path stay in it.
    EXPECT_EQ(odd.files[0].name, "C:\\GAMES\\My Game\\game.gog");
    // The type is stored upper case whatever case the line used.
    EXPECT_EQ(odd.files[0].type, "BINARY");
    ASSERT_EQ(odd.tracks.size(), 2u);
    EXPECT_EQ(odd.tracks[0].mode, CueMode::kMode2_2352);
    // mode holds the parsed enum and modeText the keyword upper-cased, which is what CueWrite
    // writes back.
    EXPECT_EQ(odd.tracks[0].modeText, "MODE2/2352");
    // PREGAP and POSTGAP are sectors the disc has but no file holds: 00:02:00 gives 150 and
    // 00:01:00 gives 75.
    EXPECT_EQ(odd.tracks[1].pregap, 150u);
    EXPECT_EQ(odd.tracks[1].postgap, 75u);
    // Traced: 12 × 60 + 34 = 754 seconds, × 75 = 56550, + 56 frames = 56606 sectors.
    EXPECT_EQ(odd.tracks[1].index1, (12 * 60 + 34) * 75 + 56);
    EXPECT_FALSE(odd.plain);

    // Written back for the emulator: the same layout, plain, with the paths given.
    std::string text, reason;
    // CueWrite takes one host path for each entry of files, in order, and writes them in place of
    // the names that were read.
    ASSERT_TRUE(CueWrite(odd, {"/home/u/My Game/game.gog"}, &text, &reason)) << reason;
    CueSheet again = Parse(text);
    EXPECT_TRUE(again.plain);
    EXPECT_EQ(again.files[0].name, "/home/u/My Game/game.gog");
    ASSERT_EQ(again.tracks.size(), 2u);
    // Only layout fields are compared, since the file name is meant to differ: it is now the host
    // path given.
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(again.tracks[i].modeText, odd.tracks[i].modeText);
        EXPECT_EQ(again.tracks[i].index0, odd.tracks[i].index0);
        EXPECT_EQ(again.tracks[i].index1, odd.tracks[i].index1);
        EXPECT_EQ(again.tracks[i].pregap, odd.tracks[i].pregap);
        EXPECT_EQ(again.tracks[i].postgap, odd.tracks[i].postgap);
    }
    // A path with a double quote cannot sit inside a quoted FILE name, so CueWrite refuses it.
    EXPECT_FALSE(CueWrite(odd, {"/a \"quoted\" name.bin"}, &text, &reason));

    // Gaps at the end of the file before, as some rippers write audio: the track moves to the
    // file with its INDEX 01, its gap counted with the track before.
    CueSheet gaps = Parse(
        "FILE \"1.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n"
        "INDEX 00 00:10:00\nFILE \"2.bin\" BINARY\nINDEX 01 00:00:00\n");
    ASSERT_EQ(gaps.tracks.size(), 2u);
    EXPECT_EQ(gaps.tracks[1].file, 1u);
    // An index0 of -1 marks a track with no INDEX 00 of its own; the gap written in the first file
    // stays with track 1's sectors.
    EXPECT_EQ(gaps.tracks[1].index0, -1);
    EXPECT_EQ(gaps.tracks[1].index1, 0);

    // Nothing but comments: a sheet, with no track.
    EXPECT_TRUE(Parse("REM only\n\n").tracks.empty());
    // An empty text parses as a sheet with no tracks; refusing a trackless sheet is left to
    // DiscTracks::FromSheet.
    EXPECT_TRUE(Parse("").tracks.empty());
}

TEST(CueSheet, ALineThatMattersAndCannotBeReadIsNamed) {
    // Each reason must contain the given text, led by the 1-based line the parser stopped on; a
    // missing INDEX 01 is reported where its track ends, at the next TRACK or one past the last
    // line.
    struct Case {
        const char* text;
        const char* reason;
    } cases[] = {
        {"TRACK 01 MODE1/2352\n", "line 1: TRACK comes before any FILE"},
        {"FILE \"a.bin\" BINARY\nTRACK 01 MODE1/2352\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n",
         "line 3: TRACK 1 has no INDEX 01"},
        {"FILE \"a.bin\" BINARY\nTRACK 01 MODE1/2352\n", "line 3: TRACK 1 has no INDEX 01"},
        {"FILE \"a.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:60:00\n", "line 3: INDEX"},
        {"FILE \"a.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:75\n", "line 3: INDEX"},
        {"FILE \"a.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 1:2\n", "line 3: INDEX"},
        {"FILE \"a.bin\" BINARY\nTRACK 02 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n",
         "line 4: TRACK 02 does not follow TRACK 2"},
        {"FILE \"a.bin\" BINARY\nTRACK 01 MODE9/17\n", "line 2: TRACK 01 has a mode unknown"},
        {"FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:02:00\nINDEX 00 00:00:00\n",
         "line 4: INDEX 00 comes after INDEX 01"},
        {"FILE \"a.bin\"\n", "line 1: FILE needs a name and a type"},
        {"FILE \"a.bin\" \"\"\n", "line 1: FILE has a type that is no word"},
        {"FILE a.bin \"BIN ARY\n", "line 1: FILE has a type that is no word"},
        {"INDEX 01 00:00:00\n", "line 1: INDEX comes before any TRACK"},
        {"FILE a.bin BINARY\nTRACK 01 AUDIO\nPREGAP soon\n", "line 3: PREGAP needs a time"},
    };
    // The cases cover times out of range (seconds from 60, frames from 75), a time without three
    // fields, track numbers that do not rise by one, an unknown mode, INDEX 00 after INDEX 01, and
    // FILE lines without a name and one-word type.
    for (const Case& c : cases) {
        CueSheet sheet;
        std::string reason;
        EXPECT_FALSE(CueParse(c.text, &sheet, &reason)) << c.text;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.text << "\ngot: " << reason;
    }
}

// CueLooksLikeSheet judges only a file's head: a FILE line must come with nothing but sheet
// keywords, comments and blank lines before it, a byte order mark and lower case allowed; prose,
// NUL bytes, a data image's head or nothing at all make it no sheet.
TEST(CueSheet, IsKnownByItsContentNotItsName) {
    struct Case {
        std::string head;
        bool sheet;
    } cases[] = {
        {"FILE \"game.gog\" BINARY\r\n  TRACK 01 MODE1/2352\r\n", true},
        {"\xEF\xBB\xBFrem made by hand\n\nfile game.bin binary\n", true},
        {"TITLE \"x\"\nPERFORMER \"y\"\nFILE \"z.bin\" BINARY\n", true},
        {"REM no file line at all\n", false},
        {"Hello, this is a README.\nFILE \"x\" BINARY\n", false},
        {std::string("FILE \"x\" BINARY\n\0\0\0", 20), false},
        {std::string(32768, '\0') + "\1CD001", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(CueLooksLikeSheet(c.head), c.sheet) << c.head;
}

// DiscResolveFile looks for the name in the given directory: an exact spelling sets exact, a
// case-insensitive match is found with exact false, and a path that leads elsewhere is reduced to
// its last component and looked for there; a name ending in a separator is not found.
TEST(DiscFiles, AFileIsFoundAsDosBoxFindsIt) {
    TempDir dir;
    dir.Write("Game (Track 1).bin", "x");
    dir.Write("GAME.GOG", "x");
    dir.Write("sub/inner.bin", "x");
    struct Case {
        std::string spelled;
        std::string found;  // empty: not found
        bool exact;
    } cases[] = {
        {"Game (Track 1).bin", "Game (Track 1).bin", true},
        {"game (track 1).BIN", "Game (Track 1).bin", false},
        {"game.gog", "GAME.GOG", false},
        {"sub/inner.bin", "sub/inner.bin", true},
        {"C:\\GAMES\\MORVANTE\\game.gog", "GAME.GOG", false},
        {"/nowhere/at/all/Game (Track 1).bin", "Game (Track 1).bin", false},
        {dir / "GAME.GOG", "GAME.GOG", true},
        {"Game (Track 2).bin", "", false},
        {"C:\\GAMES\\", "", false},
    };
    for (const Case& c : cases) {
        std::string path;
        bool exact = false;
        bool found = DiscResolveFile(dir.path(), c.spelled, &path, &exact);
        EXPECT_EQ(found, !c.found.empty()) << c.spelled;
        // Path and exact are only compared for a file that should and did turn up, so an unset
        // path is never checked.
        if (!found || c.found.empty()) continue;
        EXPECT_EQ(path, dir / c.found) << c.spelled;
        EXPECT_EQ(exact, c.exact) << c.spelled;
    }
}

// A sector of `mode` whose 2048 data bytes are all `fill`, the rest of it 0xEE.
std::string Sector(CueMode mode, uint8_t fill) {
    // Every byte starts as 0xEE so a read that takes bytes outside the data area shows up as a
    // mixed sector, -2 in ReadFills.
    std::string sector(CueSectorBytes(mode), '\xEE');
    // Audio sectors have no data area, so fill is ignored and they stay all 0xEE.
    if (mode == CueMode::kAudio) return sector;
    // CueDataOffset gives where the 2048 data bytes begin within a sector of this mode; for
    // 2048-byte sectors it must be 0.
    std::memset(sector.data() + CueDataOffset(mode), fill, 2048);
    return sector;
}

std::string Sectors(CueMode mode, int count, uint8_t first) {
    std::string out;
    // Sector i gets fill first + i, wrapping past 255 through the cast, so each sector is told
    // apart by its byte: Sectors(mode, 40, 1) fills 1 to 40.
    for (int i = 0; i < count; ++i) out += Sector(mode, static_cast<uint8_t>(first + i));
    return out;
}

// The data byte each of `count` sectors from `lsn` reads as; -1 where the read fails.
std::vector<int> ReadFills(DiscTracks& disc, uint32_t lsn, uint32_t count) {
    // size_t{count} widens before the multiply so a large count cannot overflow 32 bits.
    std::vector<uint8_t> buffer(size_t{count} * 2048);
    std::string failure;
    // A failed read collapses the whole result to {-1}, so a check learns only that the read
    // failed, not at which sector.
    if (!disc.Read(lsn, buffer.data(), count, &failure)) return {-1};
    std::vector<int> fills;
    for (uint32_t i = 0; i < count; ++i) {
        bool same = std::all_of(buffer.begin() + i * 2048, buffer.begin() + (i + 1) * 2048,
                                [&](uint8_t b) { return b == buffer[i * 2048]; });
        // -2 marks a sector whose 2048 bytes are not all the same.
        fills.push_back(same ? buffer[i * 2048] : -2);
    }
    return fills;
}

TEST(DiscTracks, EveryTrackStartsWhereItDoesOnTheDisc) {
    TempDir dir;
    // Track 1: 40 data sectors. Track 2 in the same file: 5 sectors of gap (INDEX 00), then 20
    // of audio. Track 3 in its own file after a PREGAP no file holds: 3 gap sectors, 10 audio.
    // Track 4: MODE2/2352 data after 2 seconds of pregap.
    dir.Write("one.bin", Sectors(CueMode::kMode1_2352, 40, 1) + Sectors(CueMode::kAudio, 25, 0));
    dir.Write("three.bin", Sectors(CueMode::kAudio, 13, 0));
    dir.Write("four.bin", Sectors(CueMode::kMode2_2352, 30, 100));
    CueSheet sheet = Parse(
        "FILE one.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
        "TRACK 02 AUDIO\nINDEX 00 00:00:40\nINDEX 01 00:00:45\n"
        "FILE three.bin BINARY\nTRACK 03 AUDIO\nPREGAP 00:00:07\nINDEX 00 00:00:00\n"
        "INDEX 01 00:00:03\n"
        "FILE four.bin BINARY\nTRACK 04 MODE2/2352\nPREGAP 00:02:00\nINDEX 01 00:00:00\n");
    std::string reason;
    auto disc = DiscTracks::FromSheet(sheet, dir.path(), &reason);
    ASSERT_TRUE(disc) << reason;
    // lba is where the track's INDEX 01 falls on the disc, sectors how many follow it in its file,
    // offset the byte of its file where they start.
    struct Laid {
        int64_t lba;
        uint32_t sectors;
        uint64_t offset;
    } want[] = {
        {0, 40, 0},
        {45, 20, 45 * 2352},
        {45 + 20 + 7 + 3, 10, 3 * 2352},
        {45 + 20 + 7 + 3 + 10 + 150, 30, 0},
    };
    // Traced: track 2's INDEX 01 is 45 into one.bin, which holds 65 raw sectors, leaving 20; track
    // 3 follows 65 with 7 unstored sectors and 3 stored ones, so it is at 75 with its data 3
    // sectors into three.bin; track 4 follows 85 after 150 pregap sectors, at 235.
    ASSERT_EQ(disc->tracks().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(disc->tracks()[i].lba, want[i].lba) << i;
        EXPECT_EQ(disc->tracks()[i].sectors, want[i].sectors) << i;
        EXPECT_EQ(disc->tracks()[i].offset, want[i].offset) << i;
    }
    // FirstData points into tracks(), here at track 1, the one data track before the audio.
    EXPECT_EQ(disc->FirstData(), &disc->tracks()[0]);
    EXPECT_EQ(ReadFills(*disc, 0, 3), (std::vector<int>{1, 2, 3}));
    // Reads go by logical sector from the disc's start: 38 and 39 are track 1's last two, filled
    // 39 and 40.
    EXPECT_EQ(ReadFills(*disc, 38, 2), (std::vector<int>{39, 40}));
    // 235 is track 4's first sector, filled from 100; in the reads that must fail, 39 for 2 runs
    // past track 1's end, 50 falls in track 2's audio and 264 is track 4's last sector, so the
    // second is past the disc.
    EXPECT_EQ(ReadFills(*disc, 235, 3), (std::vector<int>{100, 101, 102}));
    // Past a data track's end, in an audio track, past the disc.
    for (uint32_t lsn : {39u, 50u, 234u + 30u})
        EXPECT_EQ(ReadFills(*disc, lsn, 2), std::vector<int>{-1}) << lsn;
}

// The track is built by hand, with sectorBytes set from the mode, so each of the four data layouts
// is read without going through the parser.
TEST(DiscTracks, EachDataLayoutGivesItsSectorsData) {
    for (CueMode mode :
         {CueMode::kMode1_2048, CueMode::kMode1_2352, CueMode::kMode2_2336, CueMode::kMode2_2352}) {
        TempDir dir;
        // More sectors than one read of raw sectors takes, so reads cross batches.
        dir.Write("d.bin", Sectors(mode, 70, 10));
        CueTrack track;
        track.number = 1;
        track.mode = mode;
        track.sectorBytes = CueSectorBytes(mode);
        track.index1 = 0;
        CueSheet sheet;
        sheet.files.push_back({"d.bin", "BINARY"});
        sheet.tracks.push_back(track);
        std::string reason;
        auto disc = DiscTracks::FromSheet(sheet, dir.path(), &reason);
        ASSERT_TRUE(disc) << reason;
        std::vector<int> all;
        for (int i = 0; i < 70; ++i) all.push_back(10 + i);
        // All 70 fills back in order show each layout's data area is found across batch
        // boundaries; sector 69 alone checks the last one by itself.
        EXPECT_EQ(ReadFills(*disc, 0, 70), all) << static_cast<int>(mode);
        EXPECT_EQ(ReadFills(*disc, 69, 1), std::vector<int>{79}) << static_cast<int>(mode);
    }
}

// FromSheet checks what each file is when the disc is built, not at its first read, and names the
// directory it looked in.
TEST(DiscTracks, AFileThatIsNotOneIsRefusedAtOnce) {
    TempDir dir;
    // A named pipe would block an open for reading until a writer came, so it has to be refused by
    // its type.
    ASSERT_EQ(mkfifo((dir / "fifo.bin").c_str(), 0600), 0);
    dir.MakeDir("dir.bin");
    struct Case {
        const char* name;
        const char* reason;
    } cases[] = {
        {"fifo.bin", "a FIFO, not a file"},
        {"dir.bin", "a directory, not a file"},
        {"Lost Track.bin", "\"Lost Track.bin\" is not in "},
    };
    for (const Case& c : cases) {
        CueSheet sheet = Parse(std::string("FILE \"") + c.name +
                               "\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n");
        std::string reason;
        EXPECT_FALSE(DiscTracks::FromSheet(sheet, dir.path(), &reason)) << c.name;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
        EXPECT_NE(reason.find(dir.path()), std::string::npos) << c.name << ": " << reason;
    }
    std::string reason;
    // A sheet CueParse accepted with no track is refused here.
    EXPECT_FALSE(DiscTracks::FromSheet(Parse("REM nothing\n"), dir.path(), &reason));
    EXPECT_NE(reason.find("holds no track"), std::string::npos) << reason;
}

// CloneCdSheet turns the control file's sections into a sheet whose one file is the image name
// passed in, with tracks in number order whatever order their sections come in.
TEST(CloneCd, TheControlFileStandsForTheSheetOfItsImage) {
    // The header section matches without regard to case, and leading blank lines are skipped.
    EXPECT_TRUE(CloneCdLooksLike("\r\n[CloneCD]\r\nVersion=3\r\n"));
    EXPECT_TRUE(CloneCdLooksLike("[clonecd]\n"));
    EXPECT_FALSE(CloneCdLooksLike("FILE \"x.img\" BINARY\n"));
    CueSheet sheet;
    std::string reason;
    // MODE=2 becomes MODE2/2352 and MODE=0 audio; INDEX values are taken as sector counts as they
    // stand, spaces around '=' are allowed, and the Entry section's keys do not make tracks.
    ASSERT_TRUE(CloneCdSheet(
        "[CloneCD]\r\nVersion=3\r\n[Entry 0]\r\nPoint=0xa0\r\nMODE=7\r\n"
        "[TRACK 2]\r\nMODE=0\r\nINDEX 0=1000\r\nINDEX 1=1150\r\n"
        "[TRACK 1]\r\nMODE=2\r\nINDEX 1=0\r\n[TRACK 3]\r\nMODE = 0\r\nINDEX 1 = 2000\r\n",
        "Game.img", &sheet, &reason))
        << reason;
    ASSERT_EQ(sheet.files.size(), 1u);
    EXPECT_EQ(sheet.files[0].name, "Game.img");
    ASSERT_EQ(sheet.tracks.size(), 3u);
    struct Want {
        int number;
        CueMode mode;
        // An index0 of -1 stands for a track with no INDEX 0 line.
        int64_t index0, index1;
    } want[] = {{1, CueMode::kMode2_2352, -1, 0},
                {2, CueMode::kAudio, 1000, 1150},
                {3, CueMode::kAudio, -1, 2000}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sheet.tracks[i].number, want[i].number);
        EXPECT_EQ(sheet.tracks[i].mode, want[i].mode);
        EXPECT_EQ(sheet.tracks[i].index0, want[i].index0);
        EXPECT_EQ(sheet.tracks[i].index1, want[i].index1);
    }
    // An INDEX 1 that lies before its INDEX 0 (5 against 10) is refused as if INDEX 1 were absent.
    struct Case {
        const char* text;
        const char* reason;
    } cases[] = {
        {"[CloneCD]\n[TRACK 1]\nINDEX 1=0\n", "TRACK 1 has no MODE"},
        {"[CloneCD]\n[TRACK 1]\nMODE=1\n", "TRACK 1 has no INDEX 1"},
        {"[CloneCD]\n[TRACK 1]\nMODE=1\nINDEX 0=10\nINDEX 1=5\n", "TRACK 1 has no INDEX 1"},
        {"[CloneCD]\n[Disc]\nSessions=1\n", "holds no track"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(CloneCdSheet(c.text, "x.img", &sheet, &reason)) << c.text;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.text << ": " << reason;
    }
}

// Writes value as bytes big-endian bytes, high byte first, as the image's chunks store numbers:
// Be(4000, 4) is 00 00 0F A0.
std::string Be(uint64_t value, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>(value >> (8 * i)));
    return out;
}

// NeroLooksLike reads a 12-byte footer in one of two layouts, a 4-byte tag then an 8-byte offset,
// or 4 bytes of anything, a tag and a 4-byte offset, and gives the offset where the chunk list
// starts.
TEST(Nero, TheFooterLeadsToTheTrackList) {
    uint64_t chunks = 0;
    EXPECT_TRUE(NeroLooksLike("NER5" + Be(123456789012, 8), &chunks));
    EXPECT_EQ(chunks, 123456789012u);
    EXPECT_TRUE(NeroLooksLike("xxxxNERO" + Be(4000, 4), &chunks));
    EXPECT_EQ(chunks, 4000u);
    // Twelve zero bytes carry neither tag, so they are not taken as a footer.
    EXPECT_FALSE(NeroLooksLike(std::string(12, '\0'), &chunks));

    // Track at once, 32-bit: MODE1/2048 data at 0, then audio straight after it.
    std::string etnf = Be(0, 4) + Be(2048 * 30, 4) + Be(0, 4) + Be(0, 4) + Be(0, 4) +
                       Be(2048 * 30, 4) + Be(2352 * 10, 4) + Be(7, 4) + Be(30, 4) + Be(0, 4);
    // Disc at once, 64-bit: raw MODE2 data after a stored 2-second gap.
    std::string daox = Be(0, 4) + std::string(14, '\0') + std::string{'\0', '\0', 1, 1} +
                       std::string(12, '\0') + Be(2352, 2) + Be(6, 1) + std::string(3, '\0') +
                       Be(0, 8) + Be(150 * 2352, 8) + Be(170 * 2352, 8);
    // Each chunk is a 4-byte tag, a 4-byte big-endian length and that many bytes, and END! closes
    // the list; each 20-byte track entry holds a byte offset, a length, a mode code and a start
    // sector, so track 2's start sector 30 becomes its INDEX 01.
    struct Case {
        std::string chunks;
        std::vector<std::pair<int64_t, int64_t>> indexes;  // INDEX 00, INDEX 01 of each track
        std::vector<CueMode> modes;
        const char* reason;  // when refused
    } cases[] = {
        {"ETNF" + Be(etnf.size(), 4) + etnf + "END!" + Be(0, 4),
         {{-1, 0}, {-1, 30}},
         {CueMode::kMode1_2048, CueMode::kAudio},
         nullptr},
        {"SINF" + Be(4, 4) + Be(1, 4) + "DAOX" + Be(daox.size(), 4) + daox + "END!" + Be(0, 4),
         {{0, 150}},
         {CueMode::kMode2_2352},
         nullptr},
        {"ETNF" + Be(20, 4) + Be(0, 4) + Be(2048, 4) + Be(9, 4) + Be(0, 8), {}, {}, "mode"},
        {"ETNF" + Be(20, 4) + Be(100, 4) + Be(2048, 4) + Be(0, 4) + Be(0, 8),
         {},
         {},
         "does not start on a sector"},
        {"END!" + Be(0, 4), {}, {}, "no track list"},
        {"ETNF" + Be(9999, 4), {}, {}, "no track list"},
    };
    // In the 64-bit entry the stored positions 0 and 150 × 2352 become INDEX 00 at 0 and INDEX 01
    // at 150, divided by the 2352-byte sector size the entry gives; mode code 9 is refused, an
    // offset of 100 is not a multiple of 2048, and a length of 9999 overruns the data.
    for (const Case& c : cases) {
        CueSheet sheet;
        std::string reason;
        bool read = NeroSheet(c.chunks, "x.nrg", &sheet, &reason);
        // A case with a reason must be refused with that text; one with nullptr must be read.
        EXPECT_EQ(read, c.reason == nullptr) << reason;
        if (!read) {
            EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
            continue;
        }
        ASSERT_EQ(sheet.tracks.size(), c.indexes.size());
        for (size_t i = 0; i < c.indexes.size(); ++i) {
            EXPECT_EQ(sheet.tracks[i].index0, c.indexes[i].first) << i;
            EXPECT_EQ(sheet.tracks[i].index1, c.indexes[i].second) << i;
            EXPECT_EQ(sheet.tracks[i].mode, c.modes[i]) << i;
        }
    }
}

}  // namespace
