/*
 * Checks the program's file calls through the emulated DOS. The fixture maps drive C onto a
 * scratch directory and selects it, so relative names like "OLD.TXT" land in the TempDir and can
 * be checked with its Read and Exists. Every call reports failure as 0. MachineTest resets the
 * machine before and after each test, so handle numbers start fresh each time.
 */
#include "sys/files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/machine_fixture.h"
#include "support/temp_dir.h"

namespace {

class FilesTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        ASSERT_TRUE(DosMapDrive('C', dir_.path(), DriveKind::kFixed));
        // Drive 2 is C when A is counted as 0; the relative names below resolve on it.
        DosSelectDrive(2);
    }
    TempDir dir_;
};

TEST_F(FilesTest, FailuresAreZero) {
    dir_.MakeDir("SUB");
    EXPECT_EQ(FileOpenRead("MISSING.TXT"), 0u);
    EXPECT_EQ(FileOpenRead("SUB"), 0u);  // a directory is not a file
    EXPECT_EQ(FileCreate("NODIR\\X.TXT"), 0u);
    // 77 is a handle that no call has opened.
    EXPECT_EQ(FileSize(77), 0u);
    char byte;
    EXPECT_EQ(FileRead(77, &byte, 1), 0u);
    EXPECT_EQ(FileWrite(77, &byte, 1), 0u);
    EXPECT_EQ(FileClose(77), 0u);
    EXPECT_EQ(FileSave("NODIR\\X.TXT", "abc", 3), 0u);
    // A failed save must not create the missing directory either.
    EXPECT_FALSE(dir_.Exists("NODIR"));
}

TEST_F(FilesTest, CreateEmptiesAnExistingFile) {
    dir_.Write("OLD.TXT", "old content");
    uint32_t handle = FileCreate("OLD.TXT");
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(FileSize(handle), 0u);
    EXPECT_EQ(FileClose(handle), 1u);
    EXPECT_EQ(dir_.Read("OLD.TXT"), "");
}

TEST_F(FilesTest, SizeRewindsToTheStart) {
    dir_.Write("DATA.BIN", "0123456789");
    dir_.Write("EMPTY.BIN", "");
    uint32_t handle = FileOpenRead("DATA.BIN");
    char buffer[4] = {};
    ASSERT_EQ(FileRead(handle, buffer, 3), 3u);
    // Asking for the size after reading 3 bytes moves the position back to 0, so the next read
    // gives "01" rather than "34".
    EXPECT_EQ(FileSize(handle), 10u);
    ASSERT_EQ(FileRead(handle, buffer, 2), 2u);
    EXPECT_EQ(std::string(buffer, 2), "01");
    FileClose(handle);

    handle = FileOpenRead("EMPTY.BIN");
    EXPECT_EQ(FileSize(handle), 0u);
    EXPECT_EQ(FileRead(handle, buffer, 1), 0u);
    FileClose(handle);
}

TEST_F(FilesTest, SaveWritesWholeFilesAndClosesItsHandle) {
    EXPECT_EQ(FileSave("PATH.MV", "D:\\", 4), 4u);
    // The length 4 carries the literal's terminating NUL along, and the file holds all four bytes.
    EXPECT_EQ(dir_.Read("PATH.MV"), std::string("D:\\\0", 4));
    EXPECT_EQ(FileSave("EMPTY.MV", "", 0), 0u);
    EXPECT_TRUE(dir_.Exists("EMPTY.MV"));
    EXPECT_EQ(dir_.Read("EMPTY.MV"), "");
    // Every save closed its handle: the next file gets the first handle again.
    uint32_t handle = FileCreate("NEXT.TXT");
    EXPECT_EQ(handle, 5u);
    FileClose(handle);
}

TEST_F(FilesTest, LargeTransfersGoThroughInPieces) {
    std::vector<uint8_t> data(100000);
    // i * 7 wraps within a byte, so a piece written or read at the wrong offset changes the
    // comparison. 100000 bytes is more than 65535, so the calls have to split the transfer.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    uint32_t handle = FileCreate("BIG.BIN");
    ASSERT_EQ(FileWrite(handle, data.data(), 100000), 100000u);
    FileClose(handle);
    std::vector<uint8_t> back(100000);
    handle = FileOpenRead("BIG.BIN");
    ASSERT_EQ(FileSize(handle), 100000u);
    ASSERT_EQ(FileRead(handle, back.data(), 100000), 100000u);
    EXPECT_EQ(FileRead(handle, back.data(), 10), 0u);  // end of file
    FileClose(handle);
    EXPECT_EQ(back, data);
}

TEST_F(FilesTest, ListingsGiveEveryMatchOnce) {
    for (const char* name : {"B.DSF", "a.dsf", "C.DSF", "D.TXT"}) dir_.Write(name, "x");
    DirListing listing;
    std::vector<std::string> names;
    // ListingOpen returns 0 when nothing matches and ListingNext returns 0 when the matches run
    // out. The lower-case a.dsf comes back upper-case, and the pattern leaves D.TXT out.
    for (uint32_t ok = ListingOpen(&listing, "*.DSF", 0x16); ok; ok = ListingNext(&listing))
        names.push_back(ListingName(&listing));
    ListingClose(&listing);
    EXPECT_EQ(names, (std::vector<std::string>{"A.DSF", "B.DSF", "C.DSF"}));
    EXPECT_EQ(ListingOpen(&listing, "*.NONE", 0x16), 0u);
}

}  // namespace
