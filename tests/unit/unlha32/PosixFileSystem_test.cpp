// An open file is measured as itself: what it holds now, whatever its name
// has come to mean since it was opened.
#include "PosixFileSystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

class PosixFileSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/unlha-posixfs-XXXXXX";
        // mkdtemp replaces the X's with a unique suffix and creates the folder, so each test gets
        // its own root, which TearDown removes.
        root_ = mkdtemp(tmpl);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    std::string Path(const std::string& name) const { return root_ + "/" + name; }
    // Joins with a backslash, the separator the file system's paths use.
    std::string Win(const std::string& name) const { return root_ + "\\" + name; }
    void Put(const std::string& name, const std::string& data, std::ios::openmode mode = std::ios::trunc)
    {
        // The default trunc mode rewrites the file; passing std::ios::app adds to its end instead.
        std::ofstream(Path(name), std::ios::binary | std::ios::out | mode) << data;
    }

    lha::PosixFileSystem fs_;
    std::string root_;
};

TEST_F(PosixFileSystemTest, AnOpenFileIsMeasuredAsItStands)
{
    Put("a.txt", "12345");
    std::unique_ptr<lha::InputFile> in;
    ASSERT_EQ(lha::IoError::None, fs_.OpenRead(Win("a.txt"), in));
    lha::FileInfo byName;
    ASSERT_EQ(lha::IoError::None, fs_.Stat(Win("a.txt"), byName));
    uint64_t size = 0, lastWrite = 0;
    ASSERT_EQ(lha::IoError::None, in->Measure(size, lastWrite));
    EXPECT_EQ(5u, size);
    EXPECT_EQ(byName.times.lastWrite, lastWrite);

    Put("a.txt", "678", std::ios::app);  // another program appends while it is open
    // The same open handle now sees the 5 original bytes plus the 3 appended, 8 in all.
    ASSERT_EQ(lha::IoError::None, in->Measure(size, lastWrite));
    EXPECT_EQ(8u, size);
}

TEST_F(PosixFileSystemTest, AFileReplacedUnderItsNameIsNotTheOneMeasured)
{
    Put("a.txt", "the file that was opened");
    std::unique_ptr<lha::InputFile> in;
    ASSERT_EQ(lha::IoError::None, fs_.OpenRead(Win("a.txt"), in));
    Put("new.txt", "another");
    // rename puts the 7-byte file under the old name, while the open handle still refers to the
    // 24-byte file it opened.
    ASSERT_EQ(0, std::rename(Path("new.txt").c_str(), Path("a.txt").c_str()));
    uint64_t size = 0, lastWrite = 0;
    ASSERT_EQ(lha::IoError::None, in->Measure(size, lastWrite));
    EXPECT_EQ(24u, size);
}

}  // namespace
