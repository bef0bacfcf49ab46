// What an append that has not been committed looks like to the independent
// extractors: the archive as the updater leaves it on a real disk, with the
// new members' first header bytes still held back as they are until the
// commit, or cut off where a kill would stop the writing.
#include "PosixFileSystem.h"
#include "TestText.h"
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
        lha::Status s =
            lha::RunCommand(fs, lha::test::Cp932(), "a " + Win("arc.lzh") + " " + Win("") + " " + members, none);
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
    // Its header is longer than 255 bytes, so the second byte of its length
    // is not 0: appended after a short one, it shows that the held-back first
    // byte is all the extractors need.
    const std::string longName = std::string(240, 'n') + ".txt";
    Put("a.txt", "the old member, the old member, the old member");
    Put("b.txt", "a new member");
    Put(longName, "a new member with a long name");
    Add("a.txt");
    const std::string before = Get("arc.lzh");
    struct stat was {
    }, is{};
    stat(Path("arc.lzh").c_str(), &was);
    Add("b.txt " + longName);
    const std::string after = Get("arc.lzh");
    stat(Path("arc.lzh").c_str(), &is);
    ASSERT_EQ(was.st_ino, is.st_ino) << "appended in place";
    const size_t end = before.size() - 1;
    ASSERT_EQ(before.substr(0, end), after.substr(0, end));

    std::string held = after;
    held[end] = 0;
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"while the new members are written", held},
        {"killed halfway through them", held.substr(0, end + 1 + (after.size() - end) / 2)},
        {"killed just after the first byte", held.substr(0, end + 2)},
    };
    for (const Case& c : cases) {
        Put("state.lzh", c.bytes);
        const std::string archive = Path("state.lzh");
        std::string out;
        EXPECT_EQ(0, Shell("lhasa t '" + archive + "'", out)) << c.what << ": " << out;
        EXPECT_EQ(0, Shell("7zz t '" + archive + "'", out)) << c.what << ": " << out;
        for (const char* list : {"lhasa l", "jlha l", "7zz l"}) {
            Shell(std::string(list) + " '" + archive + "'", out);
            EXPECT_NE(std::string::npos, out.find("a.txt")) << c.what << ", " << list << ": " << out;
            EXPECT_EQ(std::string::npos, out.find("b.txt")) << c.what << ", " << list << ": " << out;
            EXPECT_EQ(std::string::npos, out.find("nnnn")) << c.what << ", " << list << ": " << out;
        }
    }
}

}  // namespace
