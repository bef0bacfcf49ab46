#include "archive/ArchiveJob.h"
#include "FakeFileLookup.h"
#include "unlha32/include/unlha32.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace archive;
using ::testing::ElementsAre;

namespace {

class ArchiveJobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs.Add("C:\\Work\\a.txt");
        fs.Add("C:\\Work\\b.txt");
        fs.Add("C:\\Work\\My File.txt");
        fs.Add("C:\\Work\\Docs\\x.txt");
        fs.Add("C:\\Work\\Old.Files\\");
        fs.Add("C:\\Work\\.profile");
        fs.Add("C:\\Program Files\\Report 1998.txt");
        fs.Alias("Program Files", "PROGRA~1");
        fs.Alias("Report 1998.txt", "REPORT~1.TXT");
        fs.Add("C:\\Other\\c.txt");
        fs.Add("C:\\資料表\\表.txt");
    }
    FakeFileLookup fs;
};

TEST_F(ArchiveJobTest, PathExistsHonoursWildcardsAndRejectsDriveRoot)
{
    EXPECT_TRUE(PathExists(fs, "C:\\Work\\a.txt"));
    EXPECT_TRUE(PathExists(fs, "C:\\Work\\*.txt"));
    EXPECT_FALSE(PathExists(fs, "C:\\Work\\*.doc"));
    EXPECT_FALSE(PathExists(fs, "C:\\Work\\missing.txt"));
    EXPECT_FALSE(PathExists(fs, "C:\\"));
}

TEST_F(ArchiveJobTest, ExpandLongPathRebuildsLongNames)
{
    EXPECT_EQ(ExpandLongPath(fs, "C:\\PROGRA~1\\REPORT~1.TXT"), "C:\\Program Files\\Report 1998.txt");
    EXPECT_EQ(ExpandLongPath(fs, "c:\\work\\docs\\"), "c:\\Work\\Docs\\");
    EXPECT_EQ(ExpandLongPath(fs, "C:\\work\\docs"), "C:\\Work\\Docs\\");
    EXPECT_EQ(ExpandLongPath(fs, "C:\\資料表\\表.txt"), "C:\\資料表\\表.txt");
    EXPECT_EQ(ExpandLongPath(fs, "C:\\Work\\.profile"), "C:\\Work\\.profile");
    EXPECT_EQ(ExpandLongPath(fs, "C:\\Work\\nothing\\a.txt"), "");
    EXPECT_EQ(ExpandLongPath(fs, "a.txt"), "");
}

TEST_F(ArchiveJobTest, ExpandLongPathGivesUpOnADotComponent)
{
    // A path ending in "." or ".." (a drop may carry one; the find functions
    // resolve it) once sent the loop round the same text forever, its tail
    // growing until memory ran out.
    EXPECT_EQ(ExpandLongPath(fs, "C:\\Work\\."), "");
    EXPECT_EQ(ExpandLongPath(fs, "C:\\Work\\Docs\\.."), "");
}

TEST_F(ArchiveJobTest, ExpandLongPathKeepsAWildcardPatternAsWritten)
{
    // Expanding it would archive the first match only.
    EXPECT_EQ(ExpandLongPath(fs, "C:\\WORK\\*.txt"), "C:\\Work\\*.txt");
}

TEST(PathOperations, ParentAndMemberNames)
{
    struct Case {
        const char* path;
        const char* parent;
        const char* member;
    } cases[] = {
        {"C:\\Data\\Report.txt", "C:\\Data\\", "Report.txt"},
        {"C:\\Data\\Sub\\", "C:\\Data\\", "Sub\\*.*"},
        {"C:\\Data\\Old.Files\\", "C:\\Data\\", "Old.Files\\*.*"},
        {"C:\\Data\\Report 1998.txt", "C:\\Data\\", "Report 1998.txt"},
        {"C:\\Data\\.profile", "C:\\Data\\", ".profile"},
        {"C:\\資料表\\", "C:\\", "資料表\\*.*"},
        {"C:\\資料表\\ソ", "C:\\資料表\\", "ソ"},
        {"C:\\a.txt", "C:\\", "a.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParentDirectoryOf(c.path), c.parent) << c.path;
        EXPECT_EQ(MemberNameOf(c.path), c.member) << c.path;
    }
}

TEST_F(ArchiveJobTest, ThreeFilesInOneFolderMakeOneCommand)
{
    ArchiveJobPlan plan = PlanArchiveJob(fs, "C:\\Out\\arc.lzh",
                                         {"C:\\Work\\a.txt", "C:\\Work\\b.txt", "C:\\Work\\My File.txt"});
    EXPECT_THAT(plan.commands, ElementsAre("a -rxa1 C:\\Out\\arc.lzh  C:\\Work\\  a.txt b.txt \"My File.txt\""));
    EXPECT_EQ(plan.memberCount, 3u);
    EXPECT_TRUE(plan.problems.empty());
}

TEST_F(ArchiveJobTest, FolderBecomesWildcardMemberWithItsParentAsBase)
{
    ArchiveJobPlan plan = PlanArchiveJob(fs, "C:\\Out\\arc.lzh", {"C:\\Work\\Docs\\", "C:\\Work\\Old.Files"});
    EXPECT_THAT(plan.commands, ElementsAre("a -rxa1 C:\\Out\\arc.lzh  C:\\Work\\  Docs\\*.* Old.Files\\*.*"));
}

TEST_F(ArchiveJobTest, BlanksInArchiveAndBaseAreQuoted)
{
    ArchiveJobPlan plan = PlanArchiveJob(fs, "C:\\My Out\\arc.lzh", {"C:\\PROGRA~1\\REPORT~1.TXT"});
    EXPECT_THAT(plan.commands,
                ElementsAre("a -rxa1 \"C:\\My Out\\arc.lzh\"  \"C:\\Program Files\\\"  \"Report 1998.txt\""));
}

TEST_F(ArchiveJobTest, MissingPathsAreSkippedAndTheBaseComesFromTheFirstThatExists)
{
    ArchiveJobPlan plan = PlanArchiveJob(fs, "C:\\o.lzh", {"C:\\Gone\\x.txt", "C:\\Work\\a.txt", "C:\\Work\\no.txt"});
    EXPECT_THAT(plan.commands, ElementsAre("a -rxa1 C:\\o.lzh  C:\\Work\\  a.txt"));
    EXPECT_EQ(plan.memberCount, 1u);
}

TEST_F(ArchiveJobTest, NothingThatExistsStillMakesOnePrefixOnlyCall)
{
    ArchiveJobPlan plan = PlanArchiveJob(fs, "C:\\o.lzh", {"C:\\Work\\gone.txt"});
    EXPECT_THAT(plan.commands, ElementsAre("a -rxa1 C:\\o.lzh  C:\\Work\\ "));
    EXPECT_EQ(plan.memberCount, 0u);
}

TEST_F(ArchiveJobTest, PathsFromAnotherFolderGetTheirOwnBase)
{
    // A member is a bare name relative to the base; c.txt is not in C:\Work\,
    // so naming it there would archive nothing, or another file of that name.
    ArchiveJobPlan plan = PlanArchiveJob(fs, "C:\\o.lzh", {"C:\\Work\\a.txt", "C:\\Other\\c.txt", "C:\\Work\\b.txt"});
    EXPECT_THAT(plan.commands, ElementsAre("a -rxa1 C:\\o.lzh  C:\\Work\\  a.txt", "a -rxa1 C:\\o.lzh  C:\\Other\\  c.txt",
                                           "a -rxa1 C:\\o.lzh  C:\\Work\\  b.txt"));
}

TEST_F(ArchiveJobTest, PathTooLongForTheAnsiFunctionsIsReportedNotCut)
{
    std::string longPath = "C:\\Work\\" + std::string(260, 'x') + ".txt";
    ArchiveJobPlan plan = PlanArchiveJob(fs, "C:\\o.lzh", {"C:\\Work\\a.txt", longPath});
    EXPECT_EQ(plan.memberCount, 1u);
    ASSERT_EQ(plan.problems.size(), 1u);
    EXPECT_NE(plan.problems[0].find(longPath), std::string::npos);
}

// Batching: the prefix "a -rxa1 C:\o.lzh  C:\B\ " is 24 bytes; each member of
// n bytes adds n + 1, and the command must leave room for its terminator.
class BatchingTest : public ::testing::Test {
protected:
    static constexpr size_t kPrefix = 24;
    std::string Name(size_t bytes, char c)
    {
        std::string name = std::string(bytes - 4, c) + ".txt";
        fs.Add("C:\\B\\" + name);
        return "C:\\B\\" + name;
    }
    FakeFileLookup fs;
};

TEST_F(BatchingTest, MembersThatExactlyFillTheCommandStayInOneBatch)
{
    // 24 + (116 + 1) + (117 + 1) = 259 bytes + terminator = 260.
    ArchiveJobPlan plan = PlanArchiveJob(fs, "C:\\o.lzh", {Name(116, 'a'), Name(117, 'b')});
    ASSERT_EQ(plan.commands.size(), 1u);
    EXPECT_EQ(plan.commands[0].size(), kCommandSize - 1);
}

TEST_F(BatchingTest, OneByteOverOpensTheNextBatch)
{
    ArchiveJobPlan plan = PlanArchiveJob(fs, "C:\\o.lzh", {Name(116, 'a'), Name(118, 'b')});
    ASSERT_EQ(plan.commands.size(), 2u);
    EXPECT_EQ(plan.commands[1], "a -rxa1 C:\\o.lzh  C:\\B\\  " + std::string(114, 'b') + ".txt");
}

TEST_F(BatchingTest, AMemberThatFitsNowhereIsSentAloneNotDropped)
{
    std::string big = Name(240, 'z');
    ArchiveJobPlan plan = PlanArchiveJob(fs, "C:\\o.lzh", {Name(10, 'a'), big, Name(10, 'c')});
    ASSERT_EQ(plan.commands.size(), 3u);
    EXPECT_GT(plan.commands[1].size(), kCommandSize - 1);
    EXPECT_EQ(plan.commands[1], "a -rxa1 C:\\o.lzh  C:\\B\\  " + std::string(236, 'z') + ".txt");
}

TEST_F(BatchingTest, ManyNamesLoseNoMemberAndRepeatNone)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 200; ++i) {
        std::string name = "file" + std::to_string(i) + std::string(i % 40, 'q') + ".txt";
        fs.Add("C:\\B\\" + name);
        paths.push_back("C:\\B\\" + name);
    }
    ArchiveJobPlan plan = PlanArchiveJob(fs, "C:\\o.lzh", paths);
    EXPECT_GT(plan.commands.size(), 10u);
    std::vector<std::string> seen;
    const std::string prefix = "a -rxa1 C:\\o.lzh  C:\\B\\ ";
    for (const std::string& command : plan.commands) {
        EXPECT_LE(command.size() + 1, kCommandSize);
        ASSERT_EQ(command.compare(0, prefix.size(), prefix), 0);
        std::string rest = command.substr(prefix.size());
        size_t start = 0;
        while ((start = rest.find_first_not_of(' ', start)) != std::string::npos) {
            size_t end = rest.find(' ', start);
            seen.push_back(rest.substr(start, end - start));
            start = end;
        }
    }
    ASSERT_EQ(seen.size(), paths.size());
    for (size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ("C:\\B\\" + seen[i], paths[i]);
}

TEST(RunPlannedJob, SucceedsOnlyWhenEveryCallDid)
{
    ArchiveJobPlan plan{{"one", "two", "three"}, 3, {}};
    std::vector<std::string> sent;
    auto result = RunPlannedJob(plan, [&](const std::string& c) {
        sent.push_back(c);
        return c == "two" ? ArchiverResult{UNLHA_ERROR_READ, "x.txt を読めません。"} : ArchiverResult{};
    });
    EXPECT_THAT(sent, ElementsAre("one", "two", "three"));
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.message, "x.txt を読めません。");

    auto ok = RunPlannedJob(plan, [](const std::string&) { return ArchiverResult{}; });
    EXPECT_TRUE(ok.succeeded);
    EXPECT_EQ(ok.message, "");
}

TEST(RunPlannedJob, StopsAfterACancelledCall)
{
    ArchiveJobPlan plan{{"one", "two", "three"}, 3, {}};
    std::vector<std::string> sent;
    auto result = RunPlannedJob(plan, [&](const std::string& c) {
        sent.push_back(c);
        return c == "two" ? ArchiverResult{UNLHA_ERROR_CANCELLED, "キャンセルされました。"} : ArchiverResult{};
    });
    EXPECT_THAT(sent, ElementsAre("one", "two"));
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.message, "キャンセルされました。");
}

TEST(RunPlannedJob, NoMemberOrARefusedPathIsAFailure)
{
    auto none = RunPlannedJob(ArchiveJobPlan{{"prefix"}, 0, {}},
                              [](const std::string&) { return ArchiverResult{UNLHA_ERROR_COMMAND, "no member"}; });
    EXPECT_FALSE(none.succeeded);
    EXPECT_EQ(none.message, "圧縮するファイルが見つかりません。");

    auto refused = RunPlannedJob(ArchiveJobPlan{{"cmd"}, 1, {"パスが長すぎます: X"}},
                                 [](const std::string&) { return ArchiverResult{}; });
    EXPECT_FALSE(refused.succeeded);
    EXPECT_EQ(refused.message, "パスが長すぎます: X");

    auto silent = RunPlannedJob(ArchiveJobPlan{{"cmd"}, 1, {}},
                                [](const std::string&) { return ArchiverResult{UNLHA_ERROR_WRITE, ""}; });
    EXPECT_EQ(silent.message, "圧縮ライブラリがエラー 4 を返しました。");
}

} // namespace
