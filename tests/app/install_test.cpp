#include "app/install.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/completion.h"
#include "app/drive_screen.h"
#include "app/messages.h"
#include "app/wizard_state.h"
#include "assets/assets.h"
#include "gfx/font.h"
#include "gfx/image.h"
#include "gfx/palette.h"
#include "gfx/pointer.h"
#include "gfx/surface.h"
#include "gui/widget.h"
#include "platform/machine.h"
#include "platform/pc/mouse_driver.h"
#include "platform/pc/pit.h"
#include "support/grey_background.h"
#include "support/machine_fixture.h"
#include "support/program_services.h"
#include "support/temp_dir.h"
#include "sys/lifetime.h"
#include "sys/timer.h"

namespace {

namespace fs = std::filesystem;

using Tree = std::map<std::string, std::string>;  // relative host path -> content

// A medium file: where it lies on the host, how big it is, and which list finds it (-1: the
// common list, else the language; -2: no list names it).
struct MediumFile {
    const char* path;
    uint32_t size;
    LanguageId language;
};

constexpr LanguageId kCommon = -1;
constexpr LanguageId kNowhere = -2;

// Sizes around the transfer of 32768 bytes: none, exactly one, one and a byte, several.
// clang-format off
const MediumFile kMedium[] = {
    {"QTXSET.EXE",                100000, kCommon},
    {"SETUP.EXE",                  32768, kCommon},
    {"SETUP.PIF",                      0, kCommon},
    {"MV.EXE",                     65536, kCommon},
    {"MORVANTE.BAT",                  40, kCommon},
    {"MORVANTE.PIF",                 967, kCommon},
    {"HMIDET.386",                  5000, kCommon},
    {"HMIDRV.386",                 32769, kCommon},
    {"missions/morvante.msn",       1234, kCommon},
    {"weapons/axe.sif",               20, kCommon},
    {"weapons/bow.sif",              300, kCommon},
    {"weapons/gun.sif",                1, kCommon},
    {"weapons/notes.txt",             10, kNowhere},
    {"EXTRA.DAT",                     10, kNowhere},
    {"README.TXT",                  4000, kEnglish},
    {"missions/morvante/m1.eng",   50000, kEnglish},
    {"missions/morvante/m2.eng",       7, kEnglish},
    {"speech/english/s1.dsf",      70000, kEnglish},
    {"speech/english/s2.dsf",          5, kEnglish},
    {"README.GER",                  3000, kGerman},
    {"missions/morvante/m1.ger",   45000, kGerman},
    {"speech/german/g1.dsf",       33000, kGerman},
    {"speech/german/g2.dsf",           0, kGerman},
    {"README.ITA",                   100, kItalian},
    {"missions/morvante/m1.ita",     200, kItalian},
    {"speech/italian/i1.dsf",        300, kItalian},
};
// clang-format on

// Content that differs from file to file and from offset to offset, so a block copied twice,
// skipped or misplaced shows.
std::string ContentOf(const std::string& path, uint32_t size) {
    std::string content(size, '\0');
    uint32_t seed = static_cast<uint32_t>(std::hash<std::string>{}(path));
    for (uint32_t i = 0; i < size; ++i)
        content[i] = static_cast<char>((i * 131u + (i >> 8) * 7u + seed) & 0xFF);
    return content;
}

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Every file below a host directory, by relative path.
Tree HostTree(const std::string& root) {
    Tree tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        tree[fs::relative(entry.path(), root).string()] =
            std::string(std::istreambuf_iterator<char>(in), {});
    }
    return tree;
}

// What differs between two trees, by name only (contents can be large): "" when they are equal.
std::string TreeDifferences(const Tree& actual, const Tree& expected) {
    std::string report;
    for (const auto& [path, content] : expected) {
        auto found = actual.find(path);
        if (found == actual.end())
            report += "missing " + path + "\n";
        else if (found->second != content)
            report += "differs " + path + " (" + std::to_string(found->second.size()) + " bytes, " +
                      std::to_string(content.size()) + " expected)\n";
    }
    for (const auto& [path, content] : actual)
        if (expected.count(path) == 0) report += "extra " + path + "\n";
    return report;
}

// Whether anything below a host directory (a file, a staging directory) has a name ending in
// "$$$": what a copy uses on its way in, never left by a run that ended.
bool HasTemporary(const fs::path& root) {
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string name = entry.path().filename().string();
        if (name.size() >= 3 && name.compare(name.size() - 3, 3, "$$$") == 0) return true;
    }
    return false;
}

// One file copied and put in place, as a batch of its own.
uint32_t CopyOne(const char* base, const char* relative) {
    return CopyFile(base, relative) != 0 && PlaceCopies() != 0 ? 1 : 0;
}

std::string Bytes(std::initializer_list<uint8_t> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

const std::string kPathFileD = Bytes({'D', ':', '\\', 0});

std::string LanguageBytes(LanguageId language) {
    return Bytes({static_cast<uint8_t>(language), 0, 0, 0});
}

// The installer's clock: each idle point is one tick, which steps the fade and counts, and
// runs the test's script (what the user does at that moment).
uint32_t ticks = 0;
std::function<void(uint32_t)> script;
void TestTick() {
    FadeTick();
    TickCount.fetch_add(1);
    ++ticks;
    if (script) script(ticks);
}

// The medium at D: (current), the destination at C:, and the install screen's machinery: the
// timer, a BackBuffer, the font and a grey background.
class InstallTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        TimerResetForTesting();
        MouseResetForTest();  // no mouse: presenting hides and shows nothing
        TranslateMessages();
        BuildFont();
        savedBackBuffer_ = BackBuffer;
        BackBuffer = backBuffer_.data();
        SelectScreen();

        ticks = 0;
        script = nullptr;
        ASSERT_NO_FATAL_FAILURE(StartInstallerClock(TestTick));

        for (const MediumFile& file : kMedium)
            medium_.Write(file.path, ContentOf(file.path, file.size));
        medium_.MakeDir("weapons/dir.sif");  // a directory a pattern finds: not a file to copy
        ASSERT_TRUE(DosMapDrive('D', medium_.path(), DriveKind::kCdRom));
        ASSERT_TRUE(DosMapDrive('C', destination_.path(), DriveKind::kFixed));
        DosSelectDrive(3);
        savedStartDrive_ = StartDrive;
        StartDrive = 'D';              // as the drive scan records the medium
        destination_.MakeDir("MORV");  // the wizard creates the install directory itself
        std::strcpy(InstallPath, "C:\\MORV");
        CurrentLanguage = kEnglish;
        InstallTotal = 12345;
        InstallDone = 678;
    }
    void TearDown() override {
        script = nullptr;
        StopInstallerClock();
        BackBuffer = savedBackBuffer_;
        SelectScreen();
        CurrentLanguage = kEnglish;
        StartDrive = savedStartDrive_;
        InstallPath[0] = '\0';
        MachineTest::TearDown();
    }

    // The install directory's files after a complete install in `language`.
    static Tree Expected(LanguageId language) {
        Tree tree;
        for (const MediumFile& file : kMedium)
            if (file.language == kCommon || file.language == language)
                tree[Upper(file.path)] = ContentOf(file.path, file.size);
        tree["PATH.MV"] = kPathFileD;
        tree["LANG.MV"] = LanguageBytes(language);
        return tree;
    }

    static uint32_t ExpectedBytes(LanguageId language) {
        uint32_t total = 0;
        for (const MediumFile& file : kMedium)
            if (file.language == kCommon || file.language == language) total += file.size;
        return total;
    }

    Tree Installed() const { return HostTree(destination_ / "MORV"); }

    int ShadeOnScreen(uint32_t x, uint32_t y) const {
        return Screen()[y * kScreenWidth + x] - 33 - 9 * GreyAt(x, y);
    }

    TempDir medium_;
    TempDir destination_;
    std::vector<uint8_t> backBuffer_ = std::vector<uint8_t>(kSurfaceBytes);
    uint8_t* savedBackBuffer_ = nullptr;
    GreyBackground greyBackground_;
    char savedStartDrive_ = 'A';
};

// Lowers the file size limit, so writes past it come back short as on a full disk.
class FullDisk {
  public:
    explicit FullDisk(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        previous_ = signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old_;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, previous_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

  private:
    struct rlimit old_;
    sighandler_t previous_;
};

// ---- A whole install ----

class InstallLanguageTest : public InstallTest, public ::testing::WithParamInterface<LanguageId> {};

TEST_P(InstallLanguageTest, ReproducesTheMediumsFilesOfTheLanguageByteForByte) {
    CurrentLanguage = GetParam();
    ASSERT_TRUE(RunInstall());
    EXPECT_EQ(TreeDifferences(Installed(), Expected(GetParam())), "");
    EXPECT_STREQ(InstallPath, "C:\\MORV\\");
    // Everything was measured, so the count ends on the total and the bar is full.
    EXPECT_EQ(InstallTotal, ExpectedBytes(GetParam()));
    EXPECT_EQ(InstallDone, InstallTotal);
    EXPECT_EQ(ShadeOnScreen(32, 94), kTintRed - 24);
    EXPECT_EQ(ShadeOnScreen(287, 105), kTintRed - 24);
    EXPECT_NE(ShadeOnScreen(288, 100), kTintRed - 24);
    // The fades and the final pause took their ticks.
    EXPECT_GE(ticks, 40u);
}

INSTANTIATE_TEST_SUITE_P(Languages, InstallLanguageTest,
                         ::testing::Values(kEnglish, kGerman, kItalian));

TEST_F(InstallTest, APathWithOrWithoutItsFinalBackslashInstallsInTheSamePlace) {
    for (const char* path : {"C:\\MORV", "C:\\MORV\\"}) {
        std::strcpy(InstallPath, path);
        ASSERT_TRUE(RunInstall()) << path;
        EXPECT_STREQ(InstallPath, "C:\\MORV\\") << path;
        EXPECT_EQ(TreeDifferences(Installed(), Expected(kEnglish)), "") << path;
        fs::remove_all(destination_ / "MORV");
        destination_.MakeDir("MORV");
    }
}

// Some directories there, some missing; older versions of files and configuration files, and
// a temporary left by an interrupted run.
TEST_F(InstallTest, AReinstallCompletesTheTreeAndReplacesEveryFile) {
    destination_.MakeDir("MORV/MISSIONS");
    destination_.MakeDir("MORV/WEAPONS");
    destination_.Write("MORV/QTXSET.EXE", "an older and much longer version of the file");
    destination_.Write("MORV/WEAPONS/BOW.SIF", "old bow");
    destination_.Write("MORV/README.GER", "");
    destination_.Write("MORV/PATH.MV", "Z:\\ and more");
    destination_.Write("MORV/LANG.MV", Bytes({3, 0, 0, 0, 9}));
    destination_.Write(std::string("MORV/") + kCopyTemporaryName, "left over");
    CurrentLanguage = kGerman;
    ASSERT_TRUE(RunInstall());
    EXPECT_EQ(TreeDifferences(Installed(), Expected(kGerman)), "");

    // And once more over the complete tree.
    ASSERT_TRUE(RunInstall());
    EXPECT_EQ(TreeDifferences(Installed(), Expected(kGerman)), "");
}

TEST_F(InstallTest, WhatTheMediumLacksIsSkippedAndTheInstallSucceeds) {
    fs::remove(medium_ / "MV.EXE");
    fs::remove_all(medium_ / "speech");
    ASSERT_TRUE(RunInstall());
    Tree expected = Expected(kEnglish);
    expected.erase("MV.EXE");
    expected.erase("SPEECH/ENGLISH/S1.DSF");
    expected.erase("SPEECH/ENGLISH/S2.DSF");
    EXPECT_EQ(TreeDifferences(Installed(), expected), "");
    EXPECT_TRUE(fs::is_directory(destination_ / "MORV/SPEECH/ENGLISH"));
    EXPECT_EQ(InstallDone, InstallTotal);
}

// What an interrupted run can leave (a kill or a power cut between any two steps), and what the
// next run makes of it before it installs: each previous version back under its name unless its
// copy took the name, nothing staged left, each previous version's fate reported.
TEST_F(InstallTest, WhatAnInterruptedRunLeftIsSettledByTheNext) {
    const std::string copies = std::string("MORV/") + kCopyTemporaryName + "/";
    const std::string asides = std::string("MORV/") + kPreviousAsideName + "/";
    const std::string germanAsides = std::string("MORV/SPEECH/GERMAN/") + kPreviousAsideName + "/";
    struct Case {
        const char* name;
        Tree before;   // what the interrupted run left, below the drive
        Tree settled;  // what is there once settled, in the install directory
        std::vector<std::pair<RecoveredKind, std::string>> notes;
    } cases[] = {
        {"copies written, none placed",
         {{"MORV/MV.EXE", "old mv"}, {copies + "MV.EXE", "new mv"}, {copies + "SETUP.EXE", "new"}},
         {{"MV.EXE", "old mv"}},
         {}},
        {"the previous file aside, its copy still waiting",
         {{asides + "MV.EXE", "old mv"}, {copies + "MV.EXE", "new mv"}},
         {{"MV.EXE", "old mv"}},
         {{RecoveredKind::kRestored, "C:\\MORV\\MV.EXE"}}},
        {"the copy placed, the previous file not yet deleted",
         {{"MORV/MV.EXE", "new mv"}, {asides + "MV.EXE", "old mv"}},
         {{"MV.EXE", "new mv"}},
         {{RecoveredKind::kRemoved, "C:\\MORV\\MV.EXE"}}},
        {"in another language's directory",
         {{germanAsides + "G1.DSF", "old g1"}},
         {{"SPEECH/GERMAN/G1.DSF", "old g1"}},
         {{RecoveredKind::kRestored, "C:\\MORV\\speech\\german\\G1.DSF"}}},
        {"an older installer's temporaries, files of their own",
         {{"MORV/MVCOPY.$$$", "part"}, {"MORV/MVOLD.$$$", "whose?"}, {"MORV/MV.EXE", "old"}},
         {{"MV.EXE", "old"}},
         {}},
    };
    for (const Case& c : cases) {
        fs::remove_all(destination_ / "MORV");
        destination_.MakeDir("MORV");
        destination_.MakeDir("MORV/SPEECH/GERMAN");
        destination_.MakeDir(std::string("MORV/") + kCopyTemporaryName);  // empty ones go too
        for (const auto& [path, content] : c.before) destination_.Write(path, content);
        Recovered = {};
        EXPECT_EQ(ResolveLeftovers("C:\\MORV\\"), 1u) << c.name;
        EXPECT_FALSE(HasTemporary(destination_.path())) << c.name;
        EXPECT_EQ(TreeDifferences(Installed(), c.settled), "") << c.name;
        std::vector<std::pair<RecoveredKind, std::string>> notes;
        for (uint32_t i = 0; i < Recovered.count; ++i)
            notes.emplace_back(Recovered.files[i].kind, Recovered.files[i].path);
        EXPECT_EQ(notes, c.notes) << c.name;

        // Left as it is, the install itself settles it first and completes.
        fs::remove_all(destination_ / "MORV");
        destination_.MakeDir("MORV");
        destination_.MakeDir("MORV/SPEECH/GERMAN");
        for (const auto& [path, content] : c.before) destination_.Write(path, content);
        ASSERT_TRUE(RunInstall()) << c.name;
        Tree expected = Expected(kEnglish);
        for (const auto& [path, content] : c.settled)
            if (path.rfind("SPEECH/GERMAN/", 0) == 0) expected[path] = content;
        EXPECT_EQ(TreeDifferences(Installed(), expected), "") << c.name;
        EXPECT_FALSE(HasTemporary(destination_.path())) << c.name;
    }
}

// ---- Installs that fail ----

TEST_F(InstallTest, AReadOnlyFileInTheWayFailsTheInstallAndStaysAsItWas) {
    destination_.Write("MORV/WEAPONS/BOW.SIF", "old bow");
    chmod((destination_ / "MORV/WEAPONS/BOW.SIF").c_str(), 0444);
    EXPECT_FALSE(RunInstall());
    Tree installed = Installed();
    EXPECT_EQ(installed["WEAPONS/BOW.SIF"], "old bow");
    EXPECT_FALSE(HasTemporary(destination_.path()));
    // The copy stopped there: the file before it is in place, the ones after are not.
    EXPECT_EQ(installed["WEAPONS/AXE.SIF"], ContentOf("weapons/axe.sif", 20));
    EXPECT_EQ(installed.count("WEAPONS/GUN.SIF"), 0u);
    EXPECT_EQ(installed.count("README.TXT"), 0u);
    // The configuration files come before the copy.
    EXPECT_EQ(installed["PATH.MV"], kPathFileD);
    EXPECT_EQ(installed["LANG.MV"], LanguageBytes(kEnglish));
}

// QTXSET.EXE, the first file, is 100000 bytes; the disk fills after 50000.
TEST_F(InstallTest, AFullDiskFailsTheInstallAndLeavesNoPartialFile) {
    struct Case {
        const char* previous;  // null: no previous version
    } cases[] = {{"the previous version"}, {nullptr}};
    for (const Case& c : cases) {
        fs::remove_all(destination_ / "MORV");
        destination_.MakeDir("MORV");
        if (c.previous) destination_.Write("MORV/QTXSET.EXE", c.previous);
        bool complete;
        {
            FullDisk disk(50000);
            complete = RunInstall();
        }
        EXPECT_FALSE(complete);
        Tree installed = Installed();
        EXPECT_FALSE(HasTemporary(destination_.path()));
        if (c.previous)
            EXPECT_EQ(installed["QTXSET.EXE"], c.previous);
        else
            EXPECT_EQ(installed.count("QTXSET.EXE"), 0u);
        EXPECT_EQ(installed.count("SETUP.EXE"), 0u);
    }
}

TEST_F(InstallTest, ADirectoryThatCannotBeCreatedFailsTheInstall) {
    destination_.Write("MORV/WEAPONS", "a file where a directory goes");
    EXPECT_FALSE(RunInstall());
    EXPECT_TRUE(fs::is_regular_file(destination_ / "MORV/WEAPONS"));
    EXPECT_EQ(Installed().count("QTXSET.EXE"), 0u);

    EXPECT_EQ(CreateDirectories("C:\\MORV\\", CommonDirs), 0u);
    const char* const inMissingParent[] = {"NONE\\SUB", nullptr};
    EXPECT_EQ(CreateDirectories("C:\\MORV\\", inMissingParent), 0u);
}

TEST_F(InstallTest, AFileTheMediumCannotGiveIsNotCopied) {
    InstallDone = 0;
    EXPECT_EQ(CopyOne("C:\\MORV\\", "NONE.EXE"), 0u);
    destination_.MakeDir("MORV/WEAPONS");
    EXPECT_EQ(CopyOne("C:\\MORV\\", "weapons\\dir.sif"), 0u);  // a directory, not a file
    // Found by a pattern, the same directory is passed over.
    const char* const patterns[] = {"weapons\\d*.sif", nullptr};
    EXPECT_EQ(CopyList("C:\\MORV\\", patterns), 1u);
    EXPECT_EQ(PlaceCopies(), 1u);
    EXPECT_EQ(TreeDifferences(Installed(), Tree{}), "");
    EXPECT_EQ(InstallDone, 0u);
}

// DOS sizes are 32 bits: a file of 4 GiB cannot be measured (its size comes back as 0). It must
// fail the copy, not be installed as an empty file. Sparse, so it takes no room.
TEST_F(InstallTest, AFileTooBigForDosFailsTheCopyInsteadOfArrivingEmpty) {
    medium_.Write("HUGE.DAT", "");
    ASSERT_EQ(truncate((medium_ / "HUGE.DAT").c_str(), off_t{1} << 32), 0);
    EXPECT_EQ(CopyOne("C:\\MORV\\", "HUGE.DAT"), 0u);
    EXPECT_EQ(TreeDifferences(Installed(), Tree{}), "");
}

// ---- Configuration files ----

TEST_F(InstallTest, ConfigurationFilesHoldTheStartDriveAndTheLanguage) {
    destination_.Write("MORV/PATH.MV", "longer than four bytes");
    StartDrive = 'E';  // started from E, installing to C: the root of E, not the install path
    EXPECT_EQ(WritePathFile("C:\\MORV\\"), 1u);
    EXPECT_EQ(destination_.Read("MORV/PATH.MV"), Bytes({0x45, 0x3A, 0x5C, 0x00}));

    struct Case {
        LanguageId language;
        std::string bytes;
    } cases[] = {{kEnglish, Bytes({0, 0, 0, 0})},
                 {kFrench, Bytes({1, 0, 0, 0})},
                 {kGerman, Bytes({2, 0, 0, 0})},
                 {kSpanish, Bytes({3, 0, 0, 0})},
                 {kItalian, Bytes({4, 0, 0, 0})}};
    for (const Case& c : cases) {
        CurrentLanguage = c.language;
        EXPECT_EQ(WriteLanguageFile("C:\\MORV\\"), 1u);
        EXPECT_EQ(destination_.Read("MORV/LANG.MV"), c.bytes) << c.language;
    }
}

TEST_F(InstallTest, AConfigurationFileThatCannotBeWrittenIsAFailure) {
    EXPECT_EQ(WritePathFile("C:\\NONE\\"), 0u);
    EXPECT_EQ(WriteLanguageFile("C:\\NONE\\"), 0u);

    destination_.Write("MORV/LANG.MV", "old");
    chmod((destination_ / "MORV/LANG.MV").c_str(), 0444);
    EXPECT_EQ(WriteLanguageFile("C:\\MORV\\"), 0u);
    EXPECT_FALSE(RunInstall());
    EXPECT_EQ(destination_.Read("MORV/LANG.MV"), "old");
    EXPECT_EQ(Installed().count("QTXSET.EXE"), 0u);

    // A disk with room for less than the 4 bytes.
    chmod((destination_ / "MORV/LANG.MV").c_str(), 0644);
    FullDisk disk(2);
    EXPECT_EQ(WritePathFile("C:\\MORV\\"), 0u);
}

// ---- The hand-off ----

TEST_F(InstallTest, EnterInstallDirectoryMakesThePathCurrentWithOrWithoutItsBackslash) {
    destination_.MakeDir("MORV/SUB");
    struct Case {
        const char* path;
        const char* after;
        const char* host;  // below the destination's root
    } cases[] = {{"C:\\MORV\\SUB\\", "C:\\MORV\\SUB", "MORV/SUB"},
                 {"C:\\MORV\\SUB", "C:\\MORV\\SUB", "MORV/SUB"},
                 {"C:\\MORV\\", "C:\\MORV", "MORV"},
                 {"C:\\", "C:\\", ""}};
    for (const Case& c : cases) {
        DosSelectDrive(3);
        DosChangeDirectory("C:\\MORV");
        char path[256];
        std::strcpy(path, c.path);
        EnterInstallDirectory(path);
        EXPECT_STREQ(path, c.after);
        EXPECT_EQ(DosGetCurrentDrive(), 2) << c.path;
        EXPECT_EQ(fs::path(DosHostCurrentDirectory(2)),
                  fs::canonical(fs::path(destination_.path()) / c.host))
            << c.path;
    }
}

// ---- The completion screen ----

class CompletionTest : public InstallTest {
  protected:
    void SetUp() override {
        InstallTest::SetUp();
        MouseDriverInstall(true);
        ASSERT_EQ(MouseInit(), 0xFFFFu);
        SetPointerRange(319, 199);
        SetPointerCallbacks(PointerSave, PointerErase, PointerDraw, PointerMove);
    }
    void TearDown() override {
        ClearWidgets();
        MouseResetForTest();
        InstallTest::TearDown();
    }
};

TEST_F(CompletionTest, EndsOnOkOnly) {
    constexpr uint32_t kGiveUp = 5000;
    script = [](uint32_t tick) {
        if (tick == 30) {  // a click on the text
            MouseHostMoveTo(160, 120);
            MouseHostButton(0, true);
        }
        if (tick == 33) MouseHostButton(0, false);
        if (tick == 60) {  // a click near OK's right edge
            MouseHostMoveTo(199, 170);
            MouseHostButton(0, true);
        }
        if (tick == 63) MouseHostButton(0, false);
        if (tick == kGiveUp) AcceptFlag = 1;
    };
    CurrentLanguage = kGerman;
    RunCompletionScreen();
    EXPECT_GE(ticks, 63u);
    EXPECT_LT(ticks, 70u);
    EXPECT_EQ(DoneOkButton.label, MessageIn(kMsgOk, kGerman));
    EXPECT_EQ(WidgetList, &DoneOkButton);
    EXPECT_EQ(DoneOkButton.next, nullptr);
}

}  // namespace

namespace {

int servicePoints = 0;

// Ends the run from the platform's side part-way through a copy, as a signal would.
void TerminateMidCopy(bool) {
    if (++servicePoints == 12) MachineRequestTermination(128 + SIGTERM);
}

TEST_F(InstallTest, AnEndForcedDuringACopyLeavesNoPartFile) {
    medium_.Write("BIG.DAT", std::string(200000, 'b'));
    EXPECT_EXIT(
        {
            SetShutdownSteps({nullptr, nullptr, nullptr, AbandonInstall});
            SetExitRoutine(Shutdown);
            TerminationHookInstall();
            MachineStart(MachineMode::kHeadless,
                         MachineBackend{TerminateMidCopy, nullptr, nullptr});
            CopyOne("C:\\MORV\\", "BIG.DAT");
            std::_Exit(99);  // the copy must not have finished
        },
        ::testing::ExitedWithCode(128 + SIGTERM), "");
    EXPECT_FALSE(destination_.Exists("MORV/BIG.DAT"));
    EXPECT_FALSE(destination_.Exists("MORV/MVCOPY.$$$"));
}

// Forced ends at chosen service points of a copy (0: none), counted from its start.
int endAt = 0;
int secondEndAt = 0;
// Set to the destination directory: the first DOS call after the previous file stepped aside
// there (the copy's rename into place) finds the directory read-only, and fails.
std::string failRenameIn;
bool readOnlyNow = false;
bool renameFailed = false;
void EndAtServicePoint(bool) {
    ++servicePoints;
    if (readOnlyNow) {
        chmod(failRenameIn.c_str(), 0755);
        readOnlyNow = false;
    } else if (!failRenameIn.empty() && !renameFailed &&
               fs::exists(failRenameIn + "/" + kPreviousAsideName + "/BIG.DAT")) {
        chmod(failRenameIn.c_str(), 0555);
        readOnlyNow = renameFailed = true;
    }
    if (servicePoints == endAt || servicePoints == secondEndAt)
        MachineRequestTermination(128 + SIGTERM);
}

// In a child process, as the installer runs a copy: the shutdown's first step abandons it. When
// the copy returns, the child writes how many service points it took to `countFile` and ends
// with 0; a forced end ends it with 128 + SIGTERM.
void CopyBigInChild(const std::string& countFile) {
    SetShutdownSteps({nullptr, nullptr, nullptr, AbandonInstall});
    SetExitRoutine(Shutdown);
    TerminationHookInstall();
    MachineStart(MachineMode::kHeadless, MachineBackend{EndAtServicePoint, nullptr, nullptr});
    servicePoints = 0;
    CopyOne("C:\\MORV\\", "BIG.DAT");
    std::ofstream(countFile) << servicePoints;
    std::_Exit(0);
}

// Wherever the end comes, the destination holds the new file whole or what was there before
// (the previous version, or nothing), and no temporary; a second end that comes while the
// shutdown runs does not cut it short, nor does one that comes while a failed copy is taken back.
TEST_F(InstallTest, AnEndForcedAtAnyPointOfACopyLeavesTheNewFileWholeOrTheOldOne) {
    const std::string content = ContentOf("BIG.DAT", 100000);
    medium_.Write("BIG.DAT", content);
    const std::string countFile = medium_ / "count.txt";

    struct Case {
        const char* name;
        const char* previous;  // null: no previous file
        bool twice;
        bool renameFails;
    } cases[] = {
        {"into an empty place", nullptr, false, false},
        {"over a previous version", "the previous version", false, false},
        {"over a previous version, ended twice", "the previous version", true, false},
        {"over a previous version, the rename failing", "the previous version", false, true},
    };
    for (const Case& c : cases) {
        auto prepare = [&] {
            fs::remove_all(destination_ / "MORV");
            destination_.MakeDir("MORV");
            if (c.previous) destination_.Write("MORV/BIG.DAT", c.previous);
            failRenameIn = c.renameFails ? destination_ / "MORV" : "";
        };
        prepare();
        endAt = secondEndAt = 0;
        EXPECT_EXIT(CopyBigInChild(countFile), ::testing::ExitedWithCode(0), "") << c.name;
        int points = 0;
        std::ifstream(countFile) >> points;
        ASSERT_GT(points, 10) << c.name;
        ASSERT_EQ(destination_.Read("MORV/BIG.DAT"), c.renameFails ? c.previous : content)
            << c.name;

        for (int at = 1; at <= points; ++at) {
            prepare();
            endAt = at;
            secondEndAt = c.twice ? at + 1 : 0;
            EXPECT_EXIT(CopyBigInChild(countFile), ::testing::ExitedWithCode(128 + SIGTERM), "")
                << c.name << ", at service point " << at;
            bool present = destination_.Exists("MORV/BIG.DAT");
            std::string now = destination_.Read("MORV/BIG.DAT");
            bool old = c.previous ? present && now == c.previous : !present;
            EXPECT_TRUE(old || now == content)
                << c.name << ", at service point " << at << ": " << now.size() << " bytes";
            EXPECT_FALSE(destination_.Exists(std::string("MORV/") + kCopyTemporaryName))
                << c.name << ", at service point " << at;
            EXPECT_FALSE(destination_.Exists(std::string("MORV/") + kPreviousAsideName))
                << c.name << ", at service point " << at;
        }
    }
    failRenameIn.clear();
    endAt = secondEndAt = 0;
}

}  // namespace

namespace {

// ---- Putting a copy in place ----

// Faults from the host's side, at the service point that opens each DOS call of a copy, before
// the call acts: the destination directory loses its write permission for the calls numbered
// faultFrom to faultFrom + faultLength - 1, so each of them that creates, renames or deletes
// there fails, as on a disk that reports an error.
std::string faultDir;
int faultFrom = 0;
int faultLength = 0;
void FaultAtServicePoint(bool) {
    if (faultDir.empty()) return;
    ++servicePoints;
    bool fault = servicePoints >= faultFrom && servicePoints < faultFrom + faultLength;
    chmod(faultDir.c_str(), fault ? 0555 : 0755);
}

class PlacingTest : public InstallTest {
  protected:
    void SetUp() override {
        faultDir.clear();
        MachineStart(MachineMode::kHeadless, MachineBackend{FaultAtServicePoint, nullptr, nullptr});
        InstallTest::SetUp();
        medium_.Write("BIG.DAT", kNew);
    }
    void TearDown() override {
        faultDir.clear();
        MachineStart(MachineMode::kHeadless, MachineBackend{});
        InstallTest::TearDown();
    }

    // One copy of BIG.DAT over `previous` (null: none), with the faults set; the number of DOS
    // calls it made and what it left, named.
    std::string CopyOver(const char* previous, int from, int length, int* calls) {
        fs::remove_all(destination_ / "MORV");
        destination_.MakeDir("MORV");
        if (previous) destination_.Write("MORV/BIG.DAT", previous);
        faultDir = destination_ / "MORV";
        faultFrom = from;
        faultLength = length;
        servicePoints = 0;
        InstallDone = 0;
        uint32_t result = CopyOne("C:\\MORV\\", "BIG.DAT");
        faultDir.clear();
        chmod((destination_ / "MORV").c_str(), 0755);
        if (calls) *calls = servicePoints;
        return Outcome(result, previous);
    }

    // What a copy left: the new version in place, or the previous one, or both under names of
    // their own; anything else (a version lost, a part file) is named for the failure message.
    std::string Outcome(uint32_t result, const char* previous) const {
        auto at = [&](const std::string& name) {
            std::string path = "MORV/" + name;
            return destination_.Exists(path) ? std::optional(destination_.Read(path))
                                             : std::nullopt;
        };
        std::optional<std::string> destination = at("BIG.DAT"),
                                   temporary = at(std::string(kCopyTemporaryName) + "/BIG.DAT"),
                                   aside = at(std::string(kPreviousAsideName) + "/BIG.DAT");
        // An empty staging directory that could not be removed is no version lost: the next
        // run removes it.
        bool stagingLeft =
            (!temporary && destination_.Exists(std::string("MORV/") + kCopyTemporaryName)) ||
            (!aside && destination_.Exists(std::string("MORV/") + kPreviousAsideName));
        std::string left = stagingLeft ? ", staging left" : "";
        std::optional<std::string> old =
            previous ? std::optional<std::string>(previous) : std::nullopt;
        bool whole = InstallDone == kNew.size();
        if (result == 1 && destination == kNew && !temporary && !aside && !stagingLeft)
            return "copied";
        if (result == 1) return "LOST: reported as copied";
        if (destination == old && !temporary && !aside)
            return (whole ? "taken back" : "failed while writing") + left;
        if (destination == old && temporary == kNew && !aside) return "taken back, copy kept";
        if (destination == kNew && !temporary && !aside) return "placed" + left;
        if (destination == kNew && aside == old && old && !temporary)
            return "placed, previous kept" + left;
        if (!destination && aside == old && old && temporary == kNew) return "both kept";
        return std::string("LOST: ") + (destination ? std::to_string(destination->size()) : "-") +
               " / " + (temporary ? std::to_string(temporary->size()) : "-") + " / " +
               (aside ? std::to_string(aside->size()) : "-");
    }

    const std::string kNew = ContentOf("BIG.DAT", 100000);
};

// Every DOS call of a copy fails in turn (one at a time, and two in a row): each step that
// creates, renames or deletes fails once. Whatever fails, a whole version stays, the previous
// one under its name wherever that can be, and the copy reports the failure.
TEST_F(PlacingTest, AFailureAtAnyStepOfPuttingACopyInPlaceKeepsAWholeVersion) {
    constexpr const char* kPrevious = "the previous version";
    using Outcomes = std::map<std::string, int>;
    struct Case {
        const char* name;
        const char* previous;
        int length;
        Outcomes failures;  // how many of the faulted runs ended how, besides "copied"
    } cases[] = {
        // Making the staging directory or creating the copy fails; the reset, moving the
        // previous file aside or renaming the copy into place fails and the copy is taken back;
        // removing a staging directory fails once everything is in place (the next run does).
        {"over a previous file",
         kPrevious,
         1,
         {{"failed while writing", 1}, {"taken back", 3}, {"placed, staging left", 2}}},
        {"into an empty place",
         nullptr,
         1,
         {{"failed while writing", 1}, {"taken back", 1}, {"placed, staging left", 1}}},
        // Two in a row: also the steps that take the copy back after a failed one.
        {"over a previous file, two calls in a row",
         kPrevious,
         2,
         {{"failed while writing", 2}, {"taken back", 4}, {"placed, staging left", 4}}},
    };
    for (const Case& c : cases) {
        int calls = 0;
        ASSERT_EQ(CopyOver(c.previous, 0, 0, &calls), "copied") << c.name;
        ASSERT_GT(calls, 10) << c.name;
        Outcomes failures;
        for (int at = 1; at <= calls; ++at) {
            std::string outcome = CopyOver(c.previous, at, c.length, nullptr);
            EXPECT_EQ(outcome.find("LOST"), std::string::npos)
                << c.name << ", DOS call " << at << ": " << outcome;
            if (outcome != "copied") ++failures[outcome];
            // The next run settles whatever was left: one whole version under the name, the
            // previous one wherever the copy had not taken its place.
            EXPECT_EQ(ResolveLeftovers("C:\\MORV\\"), 1u) << c.name << ", DOS call " << at;
            EXPECT_FALSE(HasTemporary(destination_.path())) << c.name << ", DOS call " << at;
            std::string now = destination_.Read("MORV/BIG.DAT");
            bool placed = outcome.rfind("placed", 0) == 0 || outcome == "copied";
            EXPECT_EQ(now, placed ? kNew : std::string(c.previous ? c.previous : ""))
                << c.name << ", DOS call " << at << ": " << outcome;
        }
        EXPECT_EQ(failures, c.failures) << c.name;
    }
}

// Another spelling of the name appears once the previous file has stepped aside: the copy
// cannot take the name, nor can the previous file take it back. Both stay whole, under names of
// their own, and the stranger is left alone.
void PlantOtherSpelling(bool) {
    if (faultDir.empty() || !fs::exists(faultDir + "/" + kPreviousAsideName + "/BIG.DAT") ||
        fs::exists(faultDir + "/big.dat"))
        return;
    std::ofstream(faultDir + "/big.dat") << "a stranger";
    // Dated apart from the machine's own rename just before, which may share its clock tick.
    struct timespec times[2] = {{1, 0}, {1, 0}};
    utimensat(AT_FDCWD, faultDir.c_str(), times, 0);
}

TEST_F(PlacingTest, AnotherSpellingOfTheNameAppearingKeepsBothVersions) {
    MachineStart(MachineMode::kHeadless, MachineBackend{PlantOtherSpelling, nullptr, nullptr});
    destination_.Write("MORV/BIG.DAT", "the previous version");
    faultDir = destination_ / "MORV";
    EXPECT_EQ(CopyOne("C:\\MORV\\", "BIG.DAT"), 0u);
    faultDir.clear();
    EXPECT_EQ(destination_.Read("MORV/big.dat"), "a stranger");
    EXPECT_EQ(destination_.Read(std::string("MORV/") + kPreviousAsideName + "/BIG.DAT"),
              "the previous version");
    EXPECT_EQ(destination_.Read(std::string("MORV/") + kCopyTemporaryName + "/BIG.DAT"), kNew);
    EXPECT_FALSE(destination_.Exists("MORV/BIG.DAT"));
}

// DOS would rename a directory aside as readily as a file; one under the name is not replaced.
TEST_F(PlacingTest, ADirectoryUnderTheNameIsNotReplaced) {
    destination_.Write("MORV/BIG.DAT/INSIDE.TXT", "kept");
    EXPECT_EQ(CopyOne("C:\\MORV\\", "BIG.DAT"), 0u);
    EXPECT_EQ(TreeDifferences(Installed(), Tree{{"BIG.DAT/INSIDE.TXT", "kept"}}), "");
}

}  // namespace
