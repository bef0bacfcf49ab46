// What an append that has not been committed looks like to the independent
// extractors: the archive as the updater leaves it on a real disk, with the
// new members' first header bytes still held back as they are until the
// commit, or cut off where a kill would stop the writing.
#include "PosixFileSystem.h"
#include "Updater.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

namespace {

class CommitInteropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::system("command -v lhasa >/dev/null && command -v 7zz >/dev/null && command -v jlha >/dev/null") != 0)
            GTEST_SKIP() << "lhasa, 7zz or jlha missing";
        char tmpl[] = "/tmp/unlha-commit-XXXXXX";
        root_ = mkdtemp(tmpl);
    }
    void TearDown() override
    {
        if (!root_.empty())
            std::system(("rm -rf '" + root_ + "'").c_str());
    }

    std::string Path(const std::string& rel) const { return root_ + "/" + rel; }
    std::string Win(const std::string& rel) const
    {
        std::string p = Path(rel);
        std::replace(p.begin(), p.end(), '/', '\\');
        return p;
    }
    void Put(const std::string& rel, const std::string& data) { std::ofstream(Path(rel), std::ios::binary) << data; }
    std::string Get(const std::string& rel) const
    {
        std::stringstream ss;
        ss << std::ifstream(Path(rel), std::ios::binary).rdbuf();
        return ss.str();
    }
    void Add(const std::string& members)
    {
        lha::PosixFileSystem fs;
        lha::Progress none;
        lha::Status s = lha::RunCommand(fs, lha::CodePage::Cp932(), "a " + Win("arc.lzh") + " " + Win("") + " " +
                                                                            members, none);
        ASSERT_TRUE(s.Ok()) << s.message;
    }
    static int Shell(const std::string& command, std::string& output)
    {
        FILE* p = popen((command + " 2>&1").c_str(), "r");
        char buf[4096];
        output.clear();
        while (size_t n = fread(buf, 1, sizeof buf, p))
            output.append(buf, n);
        int status = pclose(p);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string root_;
};

TEST_F(CommitInteropTest, AnAppendNotYetCommittedReadsAsTheOldArchiveEverywhere)
{
    // A name this long makes the first new header longer than 255 bytes, so
    // the second byte of its length is not 0: 7-Zip reads on past one zero.
    const std::string longName = std::string(240, 'n') + ".txt";
    Put("a.txt", "the old member, the old member, the old member");
    Put(longName, "a new member with a long name");
    Put("b.txt", "another new member");
    Add("a.txt");
    const std::string before = Get("arc.lzh");
    struct stat was {}, is {};
    stat(Path("arc.lzh").c_str(), &was);
    Add(longName + " b.txt");
    const std::string after = Get("arc.lzh");
    stat(Path("arc.lzh").c_str(), &is);
    ASSERT_EQ(was.st_ino, is.st_ino) << "appended in place";
    ASSERT_EQ(before.substr(0, before.size() - 1), after.substr(0, before.size() - 1));
    const size_t end = before.size() - 1;
    ASSERT_NE(0, after[end + 1]);

    std::string held = after;
    held[end] = held[end + 1] = 0;
    std::string betweenCommitWrites = after;
    betweenCommitWrites[end] = 0;
    struct Case {
        const char* what;
        std::string bytes;
        bool sevenZipSeesNew;
    } cases[] = {
        {"while the new members are written", held, false},
        {"killed halfway through them", held.substr(0, end + 2 + (after.size() - end) / 2), false},
        // The new members are complete and checked by then.
        {"between the two commit writes", betweenCommitWrites, true},
    };
    for (const Case& c : cases) {
        Put("state.lzh", c.bytes);
        const std::string archive = Path("state.lzh");
        std::string out;
        EXPECT_EQ(0, Shell("lhasa t '" + archive + "'", out)) << c.what << ": " << out;
        EXPECT_EQ(0, Shell("lhasa l '" + archive + "'", out)) << c.what;
        EXPECT_NE(std::string::npos, out.find("a.txt")) << c.what << ": " << out;
        EXPECT_EQ(std::string::npos, out.find("b.txt")) << c.what << ": " << out;
        Shell("jlha l '" + archive + "'", out);
        EXPECT_NE(std::string::npos, out.find("a.txt")) << c.what << ": " << out;
        EXPECT_EQ(std::string::npos, out.find("b.txt")) << c.what << ": " << out;
        EXPECT_EQ(0, Shell("7zz t '" + archive + "'", out)) << c.what << ": " << out;
        EXPECT_EQ(0, Shell("7zz l '" + archive + "'", out)) << c.what;
        EXPECT_NE(std::string::npos, out.find("a.txt")) << c.what << ": " << out;
        EXPECT_EQ(c.sevenZipSeesNew, out.find("b.txt") != std::string::npos) << c.what << ": " << out;
    }
}

}  // namespace
