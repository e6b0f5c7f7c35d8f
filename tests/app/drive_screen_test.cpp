#include "app/drive_screen.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/install_set.h"
#include "app/messages.h"
#include "assets/assets.h"
#include "gfx/font.h"
#include "gfx/image.h"
#include "gfx/palette.h"
#include "gfx/pointer.h"
#include "gfx/surface.h"
#include "platform/dos/dos_paths.h"
#include "platform/pc/mouse_driver.h"
#include "platform/pc/pit.h"
#include "platform/volumes/dos_names.h"
#include "support/machine_fixture.h"
#include "support/program_services.h"
#include "support/temp_dir.h"
#include "sys/pool.h"
#include "sys/timer.h"

// The demo medium tool, compiled in here so that its plan can be compared with what the
// installer measures on the medium it writes.
#define MORV_MAKE_MEDIUM_NO_MAIN
#include "tools/make_medium/make_medium.cpp"

namespace {

constexpr uint64_t kKiB = 1024;
constexpr uint64_t kTiB = kKiB * kKiB * kKiB * kKiB;
constexpr uint32_t kSaturated = 4294967295u;

std::string Letters() {
    return std::string(DriveLetters, DriveCount);
}

// Drives on scratch directories, and the messages in font codes as at start-up.
class DriveScreenTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        TranslateMessages();
    }
    void TearDown() override {
        CurrentLanguage = kEnglish;
        MachineTest::TearDown();
    }

    // A fixed drive on a fresh scratch directory.
    void MapFixed(char letter, uint64_t capKiB = 0) {
        ASSERT_TRUE(DosMapDrive(letter, Dir(), DriveKind::kFixed, capKiB)) << letter;
    }
    // The installer's medium, current as when the installer starts.
    void MapMedium(char letter, const std::string& dir) {
        ASSERT_TRUE(DosMapDrive(letter, dir, DriveKind::kCdRom));
        DosSelectDrive(static_cast<uint8_t>(letter - 'A'));
    }
    const std::string& Dir() { return dirs_[used_++].path(); }

    TempDir medium_;
    TempDir dirs_[8];
    size_t used_ = 0;
};

TEST_F(DriveScreenTest, ScanOffersFixedDrivesInOrderWithTheirFreeSpace) {
    MapFixed('H', 102400);
    MapFixed('C', 2048);
    MapFixed('E', 1);
    MapFixed('F', 1000);
    MapMedium('D', medium_.path());  // answers the removable question with a failure
    ScanDrives();
    EXPECT_EQ(Letters(), "CEFH");  // unmapped letters and the CD-ROM left out
    EXPECT_EQ(StartDrive, 'D');
    EXPECT_EQ(DriveFreeKB[0], 2048u);
    EXPECT_EQ(DriveFreeKB[1], 1u);
    EXPECT_EQ(DriveFreeKB[2], 1000u);
    EXPECT_EQ(DriveFreeKB[3], 102400u);

    // The start drive is whichever is current, a fixed one too.
    DosSelectDrive(4);
    ScanDrives();
    EXPECT_EQ(StartDrive, 'E');
    EXPECT_EQ(Letters(), "CEFH");
}

TEST_F(DriveScreenTest, ScanFindsNothingWithoutFixedDrives) {
    MapFixed('C');
    ScanDrives();
    ASSERT_EQ(DriveCount, 1u);
    DosReset();
    MapMedium('D', medium_.path());
    ScanDrives();
    EXPECT_EQ(DriveCount, 0u);
    ComposeDriveList();
    EXPECT_STREQ(DriveListText, "");
}

TEST_F(DriveScreenTest, AnUnwritableDriveHasNoFreeSpace) {
    std::string readOnly = Dir();
    ASSERT_EQ(chmod(readOnly.c_str(), 0555), 0);
    ASSERT_TRUE(DosMapDrive('C', readOnly, DriveKind::kFixed));
    ASSERT_TRUE(DosMapDrive('E', readOnly, DriveKind::kFixed, 2048));  // a cap adds nothing
    ScanDrives();
    ASSERT_EQ(Letters(), "CE");
    EXPECT_EQ(DriveFreeKB[0], 0u);
    EXPECT_EQ(DriveFreeKB[1], 0u);
}

TEST(DriveFreeSpace, KilobytesRoundDownAndSaturate) {
    struct Case {
        DosFreeSpace space;
        uint32_t kb;
    } cases[] = {
        {{0xFFFF, 100, 512, 100}, 0},  // no such drive
        {{1, 0, 512, 0}, 0},
        {{1, 1, 512, 1}, 0},  // half a KiB
        {{2, 1, 512, 1}, 1},
        {{3, 1, 512, 1}, 1},
        {{64, 65535, 512, 65535}, 2097120},
        // The byte count passes 2^32 while the KiB still fit: no 32-bit product.
        {{128, 65535, 4096, 65535}, 33553920},
        // 4 TiB is 2^32 KiB: one past the largest figure, not 0.
        {DosEncodeSpace(4 * kTiB), kSaturated},
        {DosEncodeSpace(5 * kTiB), kSaturated},
        {{0xFFFE, 0xFFFF, 32768, 0xFFFF}, kSaturated},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FreeSpaceKB(c.space), c.kb)
            << c.space.sectorsPerCluster << " x " << c.space.freeClusters << " x "
            << c.space.bytesPerSector;
}

// A cap above 4 TiB only caps: the drive reports what its host disk has free, and only a disk
// with more than 4 TiB free shows the saturated figure.
TEST_F(DriveScreenTest, ACapBeyondFourTebibytesLeavesTheDiskFigure) {
    MapFixed('C');
    MapFixed('E', 5 * kTiB / kKiB);
    ScanDrives();
    ASSERT_EQ(Letters(), "CE");
    EXPECT_GT(DriveFreeKB[1], 0u);
    // Both measure the same host disk, a moment apart.
    uint64_t difference = DriveFreeKB[0] > DriveFreeKB[1] ? DriveFreeKB[0] - DriveFreeKB[1]
                                                          : DriveFreeKB[1] - DriveFreeKB[0];
    EXPECT_LT(difference, 65536u);
    struct statvfs fs;
    ASSERT_EQ(statvfs(dirs_[1].path().c_str(), &fs), 0);
    if (uint64_t{fs.f_bavail} * fs.f_frsize >= 4 * kTiB) {
        EXPECT_EQ(DriveFreeKB[1], kSaturated);
    }
}

TEST_F(DriveScreenTest, ListShowsEachDriveInTheChosenLanguage) {
    MapFixed('C', 2048);
    MapMedium('D', medium_.path());
    MapFixed('F', 1000);
    struct Case {
        LanguageId language;
        const char* text;
    } cases[] = {
        {kEnglish, "Drive C: 2048K Free\nDrive F: 1000K Free\n"},
        {kGerman, "Laufwerk C: 2048K Frei\nLaufwerk F: 1000K Frei\n"},
    };
    for (const Case& c : cases) {
        CurrentLanguage = c.language;
        BuildDriveList();
        EXPECT_STREQ(DriveListText, c.text) << c.language;
    }
}

// The figure a person reads is the disk's, rounded down: KiB as long as the line has room for
// them, GiB beyond, and a "+" where the answer cannot say more.
TEST(DriveFreeSpace, TheListFigureIsTrueAtEveryMagnitude) {
    const DosFreeSpace largest{0xFFFE, 0xFFFF, 32768, 0xFFFF};
    struct Case {
        DosFreeSpace space;
        const char* figure;
    } cases[] = {
        {{0xFFFF, 100, 512, 100}, "0K"},  // no such drive
        {{1, 1, 512, 1}, "0K"},
        {{128, 65535, 4096, 65535}, "33553920K"},
        {{30517, 32768, 1024, 32768}, "999981056K"},
        {{30518, 32768, 1024, 32768}, "953G"},  // 1000013824K
        // Where the KiB no longer fit 32 bits, the figure goes on.
        {{4096, 32768, 32768, 32768}, "4096G"},
        {DosEncodeSpace(5 * kTiB), "5120G"},
        {{40000, 65535, 32768, 65535}, "79998G"},  // 79998.8
        {{0xFFFE, 0xFFFF, 16384, 0xFFFF}, "65533G"},
        {largest, "131066G+"},
        {DosEncodeSpace(200 * kTiB), "131066G+"},
        {DosEncodeSpace(UINT64_MAX), "131066G+"},
    };
    for (const Case& c : cases) {
        char figure[32];
        FreeSpaceFigure(c.space, figure, sizeof figure);
        EXPECT_STREQ(figure, c.figure) << c.space.sectorsPerCluster << " x " << c.space.freeClusters
                                       << " x " << c.space.bytesPerSector;
    }
}

// Every language's line stays inside its row, with as much room on the right as the text has on
// the left, for the widest figure of every length up to the largest the answer can give.
TEST_F(DriveScreenTest, EveryLanguagesLineStaysInsideItsRow) {
    BuildFont();
    const int32_t rowLeft = DriveList.left + 2, rowWidth = DriveList.width - 14;
    const int32_t textLeft = DriveList.left + 5;
    // The last column a line may reach, its shadow included.
    const int32_t lastColumn = rowLeft + rowWidth - 1 - (textLeft - rowLeft);
    std::vector<DosFreeSpace> spaces = {{0xFFFE, 0xFFFF, 32768, 0xFFFF}};
    // Nines are the widest digits; every length from 1 to 12 digits of KiB, in bytes.
    for (uint64_t nines = 9; nines < 1000000000000; nines = nines * 10 + 9)
        spaces.push_back(DosEncodeSpace(nines * kKiB));
    DriveCount = 26;
    for (LanguageId language : {kEnglish, kFrench, kGerman, kSpanish, kItalian}) {
        CurrentLanguage = language;
        for (const DosFreeSpace& space : spaces) {
            for (uint32_t i = 0; i < DriveCount; ++i) {
                DriveLetters[i] = static_cast<char>('A' + i);
                DriveSpace[i] = space;
            }
            ComposeDriveList();
            const char* item = DriveListText;
            char line[256];
            for (uint32_t i = 0; i < DriveCount; ++i) {
                ASSERT_NE(item, nullptr);
                item = CopyLine(item, line);
                uint32_t width = 0, height = 0;
                MeasureText(line, &width, &height);
                // A glyph's advance ends in one blank column, which its shadow fills.
                EXPECT_LE(textLeft + static_cast<int32_t>(width) - 1, lastColumn)
                    << "language " << language << ": " << line;
            }
        }
    }
}

// Messages long enough to overflow the buffer or a list line: whole lines only, each short
// enough for the list box, the text inside its buffer.
TEST_F(DriveScreenTest, ListKeepsToItsBufferAndToTheListBoxLine) {
    MessageTable& english = *MessageTables[kEnglish];
    char* saved = english[kMsgDrive];
    for (size_t length : {size_t{90}, size_t{300}}) {
        std::string longName(length, 'w');
        english[kMsgDrive] = longName.data();
        DriveCount = 26;
        for (uint32_t i = 0; i < 26; ++i) {
            DriveLetters[i] = static_cast<char>('A' + i);
            DriveSpace[i] = {14, 1, 512, 1};  // 7 KiB
        }
        ComposeDriveList();
        std::string text(DriveListText, strnlen(DriveListText, sizeof DriveListText));
        ASSERT_LT(text.size(), sizeof DriveListText) << length;
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n') << length;
        size_t lines = 0;
        for (size_t start = 0; start < text.size(); ++lines) {
            size_t end = text.find('\n', start);
            std::string line = text.substr(start, end - start);
            EXPECT_LT(line.size() + 1, 256u) << length;
            // An uncut line is whole: it ends with its message 10.
            if (length == 90) {
                EXPECT_EQ(line.substr(line.size() - 9), ": 7K Free") << line;
            }
            start = end + 1;
        }
        // Lines of 102 bytes: 25 fit in 2559; lines cut to 255 bytes: ten.
        EXPECT_EQ(lines, length == 90 ? 25u : 10u) << length;
    }
    english[kMsgDrive] = saved;
}

TEST(DriveRequiredSpace, KilobytesRoundDownPlusOne) {
    struct Case {
        uint32_t bytes;
        uint32_t kb;
    } cases[] = {
        {0, 1},
        {1023, 1},
        {1024, 2},
        {1048576, 1025},
        {1049599, 1025},
        {1049600, 1026},
        {0xFFFFFFFF, 4194304},
    };
    for (const Case& c : cases) EXPECT_EQ(RequiredKB(c.bytes), c.kb) << c.bytes;
}

TEST(DriveRequiredSpace, OkNeedsAtLeastTheRequiredKilobytes) {
    struct Case {
        uint32_t required;
        uint32_t free;
        bool room;
    } cases[] = {
        {1025, 1025, true},       {1025, 1024, false},       {1025, 0, false},
        {1025, kSaturated, true}, {4194304, 4194303, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DriveHasRoom(c.required, c.free), c.room) << c.required << " on " << c.free;
}

// Nothing on the medium: the reserve alone, 1025K, and a drive of exactly that much will do.
TEST_F(DriveScreenTest, AnEmptyMediumNeedsTheReserveAlone) {
    MapMedium('D', medium_.path());
    MapFixed('C', 1025);
    MapFixed('E', 1024);
    EXPECT_EQ(MeasureRequiredBytes(kEnglish), 1048576u);
    uint32_t required = RequiredKB(MeasureRequiredBytes(kEnglish));
    EXPECT_EQ(required, 1025u);
    ScanDrives();
    ASSERT_EQ(Letters(), "CE");
    EXPECT_TRUE(DriveHasRoom(required, DriveFreeKB[0]));
    EXPECT_FALSE(DriveHasRoom(required, DriveFreeKB[1]));
}

// ---- The screen itself ----

// The installer's clock: one tick at every service point, which steps the fade and runs the
// test's mouse script for that tick.
uint32_t ticks = 0;
std::function<void(uint32_t)> script;
constexpr uint32_t kGiveUp = 3000;

void ScreenTick() {
    FadeTick();
    TickCount.fetch_add(1);
    ++ticks;
    if (script) script(ticks);
    MouseService();
}

// Left clicks at (x, y) pressed on the given ticks, each released three ticks later.
struct Click {
    uint32_t tick;
    int32_t x, y;
};

void ScriptClicks(std::vector<Click> clicks) {
    script = [clicks](uint32_t tick) {
        for (const Click& c : clicks) {
            if (tick == c.tick) {
                MouseHostMoveTo(c.x, c.y);
                MouseHostButton(0, true);
            }
            if (tick == c.tick + 3) MouseHostButton(0, false);
        }
        // A screen that never returns ends as by a Cancel, at a tick no test expects.
        if (tick == kGiveUp) DeclineFlag = 1;
    };
}

constexpr int32_t kOkX = 60, kOkY = 170;
constexpr int32_t kRowX = 100;
int32_t RowY(int32_t row) {
    return 70 + 2 + 9 * row + 4;
}

// The drive screen on a machine with a mouse, a timer and a BackBuffer; the medium at D: is
// empty, so 1025K are required.
class DriveScreenRunTest : public DriveScreenTest {
  protected:
    void SetUp() override {
        DriveScreenTest::SetUp();
        TimerResetForTesting();
        ticks = 0;
        script = nullptr;
        ASSERT_TRUE(PoolInit(262144));
        ASSERT_NO_FATAL_FAILURE(StartPointer());
        SetPointerPosition(10, 10);
        BuildFont();
        savedBackBuffer_ = BackBuffer;
        BackBuffer = backBuffer_.data();
        SelectScreen();
        ASSERT_NO_FATAL_FAILURE(StartInstallerClock(ScreenTick));
        MapMedium('D', medium_.path());
    }
    void TearDown() override {
        StopInstallerClock();
        script = nullptr;
        ClearWidgets();
        MouseResetForTest();
        PoolRelease();
        BackBuffer = savedBackBuffer_;
        SelectScreen();
        DriveScreenTest::TearDown();
    }

    // Runs the screen; returns the tick at which it returned.
    uint32_t Run(uint32_t* result) {
        ticks = 0;
        *result = RunDriveScreen();
        return ticks;
    }

    std::vector<uint8_t> backBuffer_ = std::vector<uint8_t>(kSurfaceBytes);
    uint8_t* savedBackBuffer_ = nullptr;
};

// OK on a drive one KiB short does nothing; picking the next drive and OK leaves the screen.
// Shown again, the screen starts from the first drive and the figures of the first scan.
TEST_F(DriveScreenRunTest, OkLeavesOnlyForADriveWithRoom) {
    MapFixed('C', 1024);
    MapFixed('E', 1025);
    BuildDriveList();
    uint32_t result = 99;
    ScriptClicks({{100, kOkX, kOkY}, {130, kRowX, RowY(1)}, {160, kOkX, kOkY}});
    uint32_t returned = Run(&result);
    EXPECT_EQ(result, 1u);
    EXPECT_EQ(SelectedDrive, 1u);
    EXPECT_EQ(RequiredBytes, 1048576u);
    EXPECT_GT(returned, 160u);
    EXPECT_LT(returned, 200u);
    EXPECT_EQ(DriveList.count, 2);

    // C: now has room, but the screen keeps the first scan: OK on it is refused again.
    ASSERT_TRUE(DosMapDrive('C', dirs_[0].path(), DriveKind::kFixed, 4096));
    ScriptClicks({{100, kOkX, kOkY}, {130, kRowX, RowY(1)}, {160, kOkX, kOkY}});
    returned = Run(&result);
    EXPECT_EQ(result, 1u);
    EXPECT_GT(returned, 160u);
    EXPECT_LT(returned, 200u);
}

// Clicking below the last drive changes nothing: the first drive stays selected, and it has
// room.
TEST_F(DriveScreenRunTest, TheFirstDriveIsSelectedAndTakenWhenItHasRoom) {
    MapFixed('C', 1025);
    MapFixed('E', 1024);
    BuildDriveList();
    uint32_t result = 99;
    ScriptClicks({{100, kRowX, RowY(3)}, {130, kOkX, kOkY}});
    uint32_t returned = Run(&result);
    EXPECT_EQ(result, 0u);
    EXPECT_GT(returned, 130u);
    EXPECT_LT(returned, 170u);
}

// ---- The demo medium ----

uint64_t PlannedBytes(const std::vector<MediumFile>& plan, int language) {
    uint64_t total = 0;
    for (const MediumFile& file : plan)
        if (file.language == kCommon || file.language == language) total += file.size;
    return total;
}

uint64_t HostBytes(const std::string& dir) {
    uint64_t total = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        if (entry.is_regular_file() && entry.path().filename() != kMarkerName)
            total += entry.file_size();
    return total;
}

TEST(DemoMedium, PlanAddsUpToTheSizeWithTheSpeechTheBulk) {
    for (uint32_t mebibytes : {4u, 24u, 500u, 4096u}) {
        std::vector<MediumFile> plan = PlanMedium(mebibytes);
        uint64_t total = 0, speech = 0, largest = 0;
        for (const MediumFile& file : plan) {
            EXPECT_GT(file.size, 0u) << file.path;
            total += file.size;
            if (file.path.starts_with("SPEECH/")) speech += file.size;
            largest = std::max(largest, file.size);
        }
        EXPECT_EQ(total, mebibytes * uint64_t{1048576}) << mebibytes;
        if (mebibytes >= 24) {
            EXPECT_GT(speech, total * 3 / 4) << mebibytes;
        }
        // One language's install must stay countable in the installer's 32-bit sizes.
        for (int language = 0; language < kLanguages; ++language)
            EXPECT_LT(PlannedBytes(plan, language) + 1048576, uint64_t{1} << 32) << mebibytes;
    }
}

// Shaped like a real disc: many short speech files, a tenth of them longer, a few long ones,
// whatever the count; the largest count still fits one language's install in 32 bits.
TEST(DemoMedium, DiscShapeHasManySmallSpeechFiles) {
    std::vector<MediumFile> plan = PlanMedium(MediumShape(0, 1660));
    uint32_t lines = 0, scenes = 0, longer = 0;
    for (const MediumFile& file : plan) {
        if (!file.path.starts_with("SPEECH/ENGLISH/")) continue;
        if (file.size < 50000)
            ++lines;
        else if (file.size < 350000)
            ++scenes;
        else
            ++longer;
    }
    EXPECT_EQ(lines, 1506u);
    EXPECT_EQ(scenes, 150u);
    EXPECT_EQ(longer, 4u);
    std::vector<MediumFile> most = PlanMedium(MediumShape(0, 9999));
    for (int language = 0; language < kLanguages; ++language)
        EXPECT_LT(PlannedBytes(most, language) + 1048576, uint64_t{1} << 32);
}

TEST(DemoMedium, NamesAreUpperCaseEightThreeNames) {
    for (const MediumFile& file : PlanMedium(24)) {
        std::string path = file.path;
        for (size_t start = 0; start <= path.size();) {
            size_t end = std::min(path.find('/', start), path.size());
            std::string name = path.substr(start, end - start);
            DosFcbName fcb;
            EXPECT_TRUE(DosParseName(name, &fcb)) << path;
            EXPECT_EQ(DosFcbToString(fcb), name) << path;  // already in upper case
            start = end + 1;
        }
    }
}

// The installer measures on the written medium exactly what the tool planned for each
// language, and every name and pattern of the install set finds something.
TEST_F(DriveScreenTest, DemoMediumMeasuresItsPlannedSize) {
    std::string dir = medium_ / "cd";
    std::string error;
    ASSERT_EQ(WriteMedium(dir, 5, &error), 0) << error;
    EXPECT_EQ(HostBytes(dir), 5u * 1048576);
    MapMedium('D', dir);
    std::vector<MediumFile> plan = PlanMedium(5);
    for (LanguageId language = 0; language < kLanguageCount; ++language) {
        EXPECT_EQ(MeasureRequiredBytes(language), 1048576 + PlannedBytes(plan, language))
            << language;
        for (NameList list : {NameList{CommonFiles}, LanguageFiles(language)})
            for (size_t i = 0; list[i] != nullptr; ++i)
                EXPECT_GT(PatternSize(list[i]), 0u) << list[i];
    }
    // The marker is no DOS name: the installer cannot open it.
    uint16_t handle;
    EXPECT_NE(DosOpenFile(kMarkerName, kDosOpenRead, &handle), kDosOk);
}

TEST(DemoMedium, SameCommandSameBytes) {
    TempDir scratch;
    std::string error;
    ASSERT_EQ(WriteMedium(scratch / "a", 4, &error), 0) << error;
    ASSERT_EQ(WriteMedium(scratch / "b", 4, &error), 0) << error;
    size_t files = 0;
    for (const MediumFile& file : PlanMedium(4)) {
        std::string a = scratch.Read("a/" + file.path), b = scratch.Read("b/" + file.path);
        ASSERT_EQ(a.size(), file.size) << file.path;
        EXPECT_TRUE(a == b) << file.path;
        ++files;
    }
    EXPECT_GT(files, 200u);
    // Seeded by name: two speech files of one size differ all the same.
    std::string one = scratch.Read("a/SPEECH/ENGLISH/VOX0001.DSF");
    std::string other = scratch.Read("a/SPEECH/FRENCH/VOX0001.DSF");
    size_t shared = std::min(one.size(), other.size());
    EXPECT_NE(one.substr(0, shared), other.substr(0, shared));
    EXPECT_EQ(scratch.Read("a/MV.EXE").substr(0, 2), "MZ");
    EXPECT_EQ(scratch.Read("a/MORVANTE.BAT"), "@ECHO OFF\r\nMV.EXE %1 %2 %3 %4\r\n");
}

TEST(DemoMedium, WritesOnlyIntoAnEmptyDirectoryOrItsOwnMedium) {
    TempDir scratch;
    std::string error;
    // Someone else's files are left alone.
    scratch.Write("user/KEEP.TXT", "mine");
    EXPECT_EQ(WriteMedium(scratch / "user", 4, &error), 2);
    EXPECT_NE(error.find("not empty"), std::string::npos) << error;
    EXPECT_EQ(scratch.Read("user/KEEP.TXT"), "mine");
    EXPECT_FALSE(scratch.Exists("user/MV.EXE"));
    // A file where the directory should be.
    scratch.Write("plain", "x");
    EXPECT_EQ(WriteMedium(scratch / "plain", 4, &error), 2);
    // An empty directory, then the tool's own medium again: replaced whole.
    scratch.MakeDir("empty");
    ASSERT_EQ(WriteMedium(scratch / "empty", 4, &error), 0) << error;
    scratch.Write("empty/SPEECH/ENGLISH/VOX9999.DSF", "stale");
    ASSERT_EQ(WriteMedium(scratch / "empty", 4, &error), 0) << error;
    EXPECT_FALSE(scratch.Exists("empty/SPEECH/ENGLISH/VOX9999.DSF"));
    EXPECT_EQ(HostBytes(scratch / "empty"), 4u * 1048576);
}

TEST(DemoMedium, CommandLine) {
    TempDir scratch;
    std::string out = scratch / "cd";
    struct Case {
        std::vector<const char*> arguments;
        int status;
    } cases[] = {
        {{"--size", "4"}, 2},  // no --out
        {{"--out", out.c_str(), "--size", "3"}, 2},
        {{"--out", out.c_str(), "--size", "4097"}, 2},
        {{"--out", out.c_str(), "--size", "12x"}, 2},
        {{"--out", out.c_str(), "--size", ""}, 2},
        {{"--out", out.c_str(), "--size"}, 2},
        {{"--out", out.c_str(), "--bogus"}, 2},
        {{"--out", out.c_str(), "--speech-files", "0"}, 2},
        {{"--out", out.c_str(), "--speech-files", "10000"}, 2},
        {{"--out", out.c_str(), "--size", "4", "--speech-files", "2"}, 2},
        {{"--help"}, 0},
        {{"--out", out.c_str(), "--size", "4"}, 0},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"morv_make_medium"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(MakeMediumMain(static_cast<int>(argv.size()), argv.data()), c.status)
            << (c.arguments.empty() ? "" : c.arguments.back());
    }
    EXPECT_EQ(HostBytes(out), 4u * 1048576);
}

}  // namespace
