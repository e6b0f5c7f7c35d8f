// The two operations the wizard runs on an accepted path: whether it exists, and making it
// level by level.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/directory_screen.h"
#include "platform/dos/dos.h"
#include "support/machine_fixture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Every entry below a host directory, directories with a final "/".
std::set<std::string> HostEntries(const std::string& root) {
    std::set<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        entries.insert(fs::relative(entry.path(), root).string() +
                       (entry.is_directory() ? "/" : ""));
    return entries;
}

class DirectoryTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        ASSERT_TRUE(DosMapDrive('C', drive_.path(), DriveKind::kFixed));
    }
    // Entries named as HostEntries names them: directories end in "/", the rest are files.
    void Make(const std::vector<std::string>& entries) const {
        for (const std::string& entry : entries) {
            if (entry.back() == '/')
                drive_.MakeDir(entry);
            else
                drive_.Write(entry, "a file");
        }
    }
    TempDir drive_;
};

TEST_F(DirectoryTest, AnEntryOfThePathsNameExistsWhetherDirectoryOrFile) {
    Make({"GAMES/MORV/", "GAMES/NOTES.TXT", "lower/"});
    struct Case {
        const char* path;
        uint32_t exists;
    } cases[] = {
        {"C:\\GAMES", 1},
        {"C:\\GAMES\\MORV", 1},
        {"C:\\GAMES\\MORV\\", 1},     // a final "\" names the same directory
        {"C:\\GAMES\\NOTES.TXT", 1},  // an ordinary file counts as existing
        {"C:\\LOWER", 1},             // names are found in any case
        {"C:\\GAMES\\NONE", 0},
        {"C:\\NONE\\MORV", 0},           // a missing parent
        {"C:\\GAMES\\NOTES.TXT\\X", 0},  // a file is no directory to look into
        {"Q:\\GAMES", 0},                // a drive that is not there
        {"C:\\", 0},                     // a root has no entry of its own
    };
    for (const Case& c : cases) EXPECT_EQ(DirectoryExists(c.path), c.exists) << c.path;
}

TEST_F(DirectoryTest, TheTreeIsMadeLevelByLevelAndAFailureKeepsTheLevelsBeforeIt) {
    struct Case {
        const char* name;
        std::vector<std::string> before;
        const char* path;
        uint32_t result;
        std::vector<std::string> made;  // what is there afterwards besides `before`
    } cases[] = {
        {"the drive part is skipped", {}, "C:\\MORV", 1, {"MORV/"}},
        {"missing middle levels are made",
         {},
         "C:\\A\\B\\C\\MORV",
         1,
         {"A/", "A/B/", "A/B/C/", "A/B/C/MORV/"}},
        {"with a final backslash", {}, "C:\\GAMES\\MORV\\", 1, {"GAMES/", "GAMES/MORV/"}},
        // Made again, an existing level would fail the whole tree.
        {"an existing middle level is kept as it is",
         {"GAMES/", "GAMES/OLD.SAV"},
         "C:\\GAMES\\MORV",
         1,
         {"GAMES/MORV/"}},
        {"an existing middle level in another case",
         {"games/"},
         "C:\\GAMES\\MORV",
         1,
         {"games/MORV/"}},
        // The last level is made without asking: the wizard asks first, and overwrites.
        {"the last level exists", {"GAMES/", "GAMES/MORV/"}, "C:\\GAMES\\MORV", 0, {}},
        // A name DOS cannot hold stops the tree at that level; the ones before stay.
        {"a failing level keeps the levels before it",
         {},
         "C:\\A\\B\\TOOLONGNAME\\MORV",
         0,
         {"A/", "A/B/"}},
        {"an ordinary file counts as an existing level", {"GAMES"}, "C:\\GAMES\\MORV", 0, {}},
        {"a drive that is not there", {}, "Q:\\GAMES\\MORV", 0, {}},
        {"the bare drive: its root cannot be made", {}, "C:\\", 0, {}},
    };
    for (const Case& c : cases) {
        fs::remove_all(drive_.path());
        fs::create_directory(drive_.path());
        Make(c.before);
        std::set<std::string> expected = HostEntries(drive_.path());
        expected.insert(c.made.begin(), c.made.end());
        EXPECT_EQ(CreateDirectoryTree(c.path), c.result) << c.name;
        EXPECT_EQ(HostEntries(drive_.path()), expected) << c.name;
    }
}

}  // namespace
