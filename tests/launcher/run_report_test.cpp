/*
 * Checks the lines RunReportLines gives at the end of a run: the host failure noted through
 * DosNoteHostFailure while InstallComplete is zero, and lines for each previous version recorded
 * in the shared Recovered record. Recovered, InstallComplete and the noted failure are globals
 * that outlive a test, so the fixture resets all three before and after each one. Recover plays
 * the recording side: it stores an entry only while the array has room, but counts every call.
 */
#include "launcher/run_report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/install.h"
#include "platform/dos/dos.h"

namespace {

class RunReportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Recovered = {};
        InstallComplete = 0;
        DosNoteHostFailure("");
    }
    // Reusing SetUp means state left by one test never reaches the next one in the same process.
    void TearDown() override { SetUp(); }

    static void Recover(RecoveredKind kind, const char* path) {
        if (Recovered.count < kRecoveredNames) {
            Recovered.files[Recovered.count].kind = kind;
            // snprintf bounds the copy by the field's size and terminates it, so a longer path is
            // cut rather than overrunning the entry.
            std::snprintf(Recovered.files[Recovered.count].path, sizeof(RecoveredFile::path), "%s",
                          path);
        }
        // The count grows even when no entry was stored, which is what lets the report say how
        // many more there were.
        ++Recovered.count;
    }
};

// The failure's reason only when the run ends without a completed install; what happened to
// previous versions always, each named (code page 437 shown as UTF-8) up to a count, then summed.
TEST_F(RunReportTest, NamesTheFailureAndEveryPreviousVersionSettled) {
    DosNoteHostFailure("writing C:\\MORV\\MVCOPY.$$$\\MV.EXE: No space left on device");
    const std::string failed =
        "the installation failed writing C:\\MORV\\MVCOPY.$$$\\MV.EXE: No space left on device";
    EXPECT_EQ(RunReportLines(1), std::vector<std::string>{failed});
    // Both non-zero statuses tried give the same single line while no install has completed.
    EXPECT_EQ(RunReportLines(130), std::vector<std::string>{failed});
    // With the install marked complete, the failure line is gone for a non-zero status and for
    // zero alike.
    InstallComplete = 1;
    EXPECT_TRUE(RunReportLines(130).empty());
    EXPECT_TRUE(RunReportLines(0).empty());

    Recover(RecoveredKind::kRestored, "C:\\M\x82RV\\MV.EXE");
    Recover(RecoveredKind::kRemoved, "C:\\MORV\\SETUP.EXE");
    std::vector<std::string> lines = RunReportLines(0);
    ASSERT_EQ(lines.size(), 2u);
    // The one byte above 0x7F in the recorded path comes back as two bytes, so lines are converted
    // rather than copied byte for byte.
    EXPECT_EQ(lines[0],
              "the previous version of C:\\M\xC3\xA9RV\\MV.EXE, set aside by an interrupted "
              "installation, has its name back");
    EXPECT_EQ(lines[1],
              "the previous version of C:\\MORV\\SETUP.EXE, set aside by an interrupted "
              "installation, is deleted: its new version had replaced it");

    while (Recovered.count < kRecoveredNames + 3) Recover(RecoveredKind::kRemoved, "C:\\X");
    lines = RunReportLines(0);
    // The loop makes kRecoveredNames + 3 calls: each stored entry gets its own line, then one
    // summary line covers the 3 that found no room, so kRecoveredNames + 1 lines.
    ASSERT_EQ(lines.size(), kRecoveredNames + 1);
    EXPECT_EQ(lines.back(),
              "and 3 more previous versions set aside by an interrupted installation");
}

}  // namespace
