// Saving replaces a file whole or not at all.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "progress/RecordMapping.h"
#include "progress/SafeFile.h"

using namespace progress;
namespace fs = std::filesystem;

namespace {

class SafeFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("spinshot_safefile_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

}  // namespace

TEST_F(SafeFileTest, ReplacesALongerOldFileWholeAndLeavesNoTempFile) {
    const std::string p = path("save1.ffr");
    const std::vector<uint8_t> big(5000, 0xAB), small = {1, 2, 3};
    writeFileAtomically(p, big);
    writeFileAtomically(p, small);
    EXPECT_EQ(readWholeFile(p), small);  // no old bytes behind the new content
    EXPECT_FALSE(fs::exists(p + ".tmp"));
}

TEST_F(SafeFileTest, SaveInterruptedBeforeTheRenameLeavesTheOldFileLoadable) {
    const std::string p = path("save1.ffr");
    saved::GameSave old;
    old.crystalsCount = 41;
    saved::saveRecordFile(p, old);
    // A crash after writing part of the temp file, before the rename.
    { std::ofstream(p + ".tmp", std::ios::binary) << "\x00\x01\x00"; }
    saved::GameSave loaded;
    saved::loadRecordFile(p, loaded);
    EXPECT_EQ(loaded.crystalsCount, 41);
    // The next save simply overwrites the stale temp file.
    old.crystalsCount = 42;
    saved::saveRecordFile(p, old);
    saved::loadRecordFile(p, loaded);
    EXPECT_EQ(loaded.crystalsCount, 42);
    EXPECT_FALSE(fs::exists(p + ".tmp"));
}

TEST_F(SafeFileTest, FailedSaveReportsThePathAndKeepsTheOldContent) {
    // The target is a folder, so the final rename cannot succeed.
    const std::string p = path("occupied");
    fs::create_directories(fs::path(p) / "child");
    try {
        writeFileAtomically(p, std::vector<uint8_t>{1});
        ADD_FAILURE() << "save into a folder succeeded";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(p), std::string::npos) << e.what();
    }
    EXPECT_TRUE(fs::is_directory(fs::path(p) / "child"));
    EXPECT_FALSE(fs::exists(p + ".tmp"));
    // A folder that does not exist fails at the temp file.
    EXPECT_THROW(writeFileAtomically(path("missing/save1.ffr"), std::vector<uint8_t>{1}), std::runtime_error);
}

TEST_F(SafeFileTest, LoadErrorsNameTheFileAndTouchNothing) {
    saved::StatSave s;
    s.gamesPlayed = 9;
    EXPECT_THROW(saved::loadRecordFile(path("absent.ffr"), s), std::runtime_error);
    const std::string corrupt = path("stat1.ffr");
    { std::ofstream(corrupt, std::ios::binary) << "not a stream"; }
    try {
        saved::loadRecordFile(corrupt, s);
        ADD_FAILURE() << "corrupt file loaded";
    } catch (const nrbf::FormatError& e) {
        EXPECT_NE(std::string(e.what()).find(corrupt), std::string::npos) << e.what();
    }
    EXPECT_EQ(s.gamesPlayed, 9);
    EXPECT_THROW(readWholeFile(corrupt, 4), std::runtime_error);  // over the size cap
}
