#include "archive/ArchiveJob.h"
#include "FakeFileLookup.h"
#include "unlha32/include/unlha32.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

using namespace archive;
using ::testing::ElementsAre;

namespace {

// Every batch's command, as the library would get it.
std::vector<std::string> Commands(const ArchiveJobPlan& plan)
{
    std::vector<std::string> commands;
    for (const ArchiveBatch& batch : plan.batches)
        commands.push_back(CommandText(plan, batch));
    return commands;
}

// A plan whose batches are told apart by their bases alone.
ArchiveJobPlan PlanWith(std::vector<std::string> bases, size_t memberCount, std::vector<std::string> problems = {},
                        std::vector<std::string> notFound = {})
{
    ArchiveJobPlan plan;
    for (std::string& base : bases)
        plan.batches.push_back(ArchiveBatch{std::move(base), {}});
    plan.memberCount = memberCount;
    plan.problems = std::move(problems);
    plan.notFound = std::move(notFound);
    return plan;
}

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
    ArchiveJobPlan plan =
        PlanArchiveJob(fs, "C:\\Out\\arc.lzh", {"C:\\Work\\a.txt", "C:\\Work\\b.txt", "C:\\Work\\My File.txt"});
    EXPECT_THAT(Commands(plan), ElementsAre("a -rxa1 C:\\Out\\arc.lzh  C:\\Work\\  a.txt b.txt \"My File.txt\""));
    EXPECT_EQ(plan.memberCount, 3u);
    EXPECT_TRUE(plan.problems.empty());
}

// The plan is data until the call: each batch's base and members, a file
// with the size the search saw (the progress display counts from it, with
// no second search).
TEST_F(ArchiveJobTest, ThePlanHoldsEachBatchAsData)
{
    fs.Add("C:\\Work\\big.bin", 5'000'000'000);
    ArchiveJobPlan plan = PlanArchiveJob(fs, "C:\\o.lzh", {"C:\\Work\\big.bin", "C:\\Work\\Docs\\", "C:\\Work\\My File.txt"});
    EXPECT_EQ(plan.archive, "C:\\o.lzh");
    EXPECT_EQ(plan.switches, "-rxa1");
    ASSERT_EQ(plan.batches.size(), 1u);
    const ArchiveBatch& batch = plan.batches[0];
    EXPECT_EQ(batch.base, "C:\\Work\\");
    ASSERT_EQ(batch.members.size(), 3u);
    EXPECT_EQ(batch.members[0].name, "big.bin");
    EXPECT_FALSE(batch.members[0].isFolder);
    EXPECT_EQ(batch.members[0].size, 5'000'000'000u);
    EXPECT_EQ(batch.members[1].name, "Docs\\*.*");
    EXPECT_TRUE(batch.members[1].isFolder);
    EXPECT_EQ(batch.members[2].name, "My File.txt");  // quoted only in the command
    EXPECT_EQ(CommandText(plan, batch), "a -rxa1 C:\\o.lzh  C:\\Work\\  big.bin Docs\\*.* \"My File.txt\"");
}

// METHOD: lh5 asks for nothing, so its calls are the ones always sent; lh6
// and lh7 add the library's method switch to every call, and the batches are
// cut for the longer command.
TEST_F(ArchiveJobTest, TheMethodAddsItsSwitchToEveryCommand)
{
    struct Case {
        const char* name;
        std::optional<Method> method;
        const char* switches;
    } cases[] = {
        {"lh5", Method::Lh5, "-rxa1"}, {"LH6", Method::Lh6, "-rxa1m6"}, {"Lh7", Method::Lh7, "-rxa1m7"},
        {"lh8", std::nullopt, ""},     {"lh", std::nullopt, ""},        {" lh5", std::nullopt, ""},
        {"-lh5-", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MethodNamed(c.name), c.method) << c.name;
        if (!c.method)
            continue;
        EXPECT_EQ(SwitchesFor(*c.method), c.switches) << c.name;
        ArchiveJobPlan plan = PlanArchiveJob(fs, "C:\\o.lzh", {"C:\\Work\\a.txt"}, {}, SwitchesFor(*c.method));
        EXPECT_THAT(Commands(plan), ElementsAre(std::string("a ") + c.switches + " C:\\o.lzh  C:\\Work\\  a.txt"))
            << c.name;
    }
    EXPECT_EQ(Commands(PlanArchiveJob(fs, "C:\\o.lzh", {"C:\\Work\\a.txt"}, {}, SwitchesFor(Method::Lh5))),
              Commands(PlanArchiveJob(fs, "C:\\o.lzh", {"C:\\Work\\a.txt"})));
}

TEST_F(ArchiveJobTest, FolderBecomesWildcardMemberWithItsParentAsBase)
{
    ArchiveJobPlan plan = PlanArchiveJob(fs, "C:\\Out\\arc.lzh", {"C:\\Work\\Docs\\", "C:\\Work\\Old.Files"});
    EXPECT_THAT(Commands(plan), ElementsAre("a -rxa1 C:\\Out\\arc.lzh  C:\\Work\\  Docs\\*.* Old.Files\\*.*"));
}

TEST_F(ArchiveJobTest, BlanksInArchiveAndBaseAreQuoted)
{
    ArchiveJobPlan plan = PlanArchiveJob(fs, "C:\\My Out\\arc.lzh", {"C:\\PROGRA~1\\REPORT~1.TXT"});
    EXPECT_THAT(Commands(plan),
                ElementsAre("a -rxa1 \"C:\\My Out\\arc.lzh\"  \"C:\\Program Files\\\"  \"Report 1998.txt\""));
}

// A pattern (from the command line) stands for its matches in its own folder,
// each as if it had been named. Sent on as a pattern, the library would match
// it in every folder below too, as every command recurses: C:\Work\*.txt
// would take Docs\x.txt.
TEST_F(ArchiveJobTest, APatternStandsForItsMatchesInItsFolderOnly)
{
    const std::string p = "a -rxa1 C:\\o.lzh  ";
    struct Case {
        const char* what;
        std::vector<std::string> paths;
        std::string command;
        size_t members;
    } cases[] = {
        {"files of one kind", {"C:\\Work\\*.txt"}, p + "C:\\Work\\  \"My File.txt\" a.txt b.txt", 3},
        {"any case, stored by long names", {"c:\\WORK\\*.TXT"}, p + "c:\\Work\\  \"My File.txt\" a.txt b.txt", 3},
        {"folders whole, dot files too",
         {"C:\\Work\\*"},
         p + "C:\\Work\\  .profile Docs\\*.* \"My File.txt\" Old.Files\\*.* a.txt b.txt",
         6},
        {"beside a named path",
         {"C:\\Work\\Docs\\x.txt", "C:\\Work\\?.txt"},
         p + "C:\\Work\\  Docs\\x.txt a.txt b.txt",
         3},
        {"no match, as a missing path", {"C:\\Work\\*.doc"}, p + "C:\\Work\\ ", 0},
    };
    for (const Case& c : cases) {
        ArchiveJobPlan plan = PlanArchiveJob(fs, "C:\\o.lzh", c.paths);
        EXPECT_THAT(Commands(plan), ElementsAre(c.command)) << c.what;
        EXPECT_EQ(plan.memberCount, c.members) << c.what;
        EXPECT_TRUE(plan.problems.empty()) << c.what;
    }
}

TEST_F(ArchiveJobTest, MissingPathsAreSkippedAndTheBaseComesFromTheFirstThatExists)
{
    ArchiveJobPlan plan = PlanArchiveJob(
        fs, "C:\\o.lzh", {"C:\\Gone\\x.txt", "C:\\Work\\a.txt", "C:\\Work\\no.txt", "C:\\Work\\*.doc", "C:\\Work\\NUL"});
    EXPECT_THAT(Commands(plan), ElementsAre("a -rxa1 C:\\o.lzh  C:\\Work\\  a.txt"));
    EXPECT_EQ(plan.memberCount, 1u);
    // Skipped, but named in the report: a pattern that matched nothing too.
    EXPECT_THAT(plan.notFound,
                ElementsAre("C:\\Gone\\x.txt", "C:\\Work\\no.txt", "C:\\Work\\*.doc", "C:\\Work\\NUL"));
}

TEST(NotFoundNotice, NamesTheFirstFewAndCountsAll)
{
    EXPECT_EQ(NotFoundNotice({}), "");
    EXPECT_EQ(NotFoundNotice({"C:\\a.txt"}), "次のパスは見つからないため圧縮していません (1 件):\r\nC:\\a.txt");
    // A surrogate without its pair is shown as U+FFFD, as the messages say.
    EXPECT_EQ(NotFoundNotice({"C:\\a\xED\xA0\x80.txt"}),
              "次のパスは見つからないため圧縮していません (1 件):\r\nC:\\a\uFFFD.txt");
    std::vector<std::string> many;
    for (char c = 'a'; c <= 'h'; ++c)
        many.push_back(std::string("C:\\") + c);
    EXPECT_EQ(NotFoundNotice(many), "次のパスは見つからないため圧縮していません (8 件):\r\nC:\\a\r\nC:\\b\r\nC:\\c\r\n"
                                    "C:\\d\r\nC:\\e\r\nほか 3 件");
    auto result = RunPlannedJob(PlanWith({"cmd"}, 1, {}, {"C:\\gone"}), [](const ArchiveBatch&) {
        return ArchiverResult{};
    });
    EXPECT_TRUE(result.succeeded);
    EXPECT_EQ(result.notice, NotFoundNotice({"C:\\gone"}));
}

// The job writes its own file beside the archive it replaces; that archive
// must never go into the new one, whichever way the job reaches it.
TEST_F(ArchiveJobTest, TheReplacedArchiveIsNeverAMember)
{
    fs.Add("C:\\Work\\Out\\arc.lzh");
    fs.Alias("arc.lzh", "ARC~1.LZH");
    const std::string job = "C:\\Work\\Out\\~job.lzh";
    const std::string arc = "C:\\Work\\Out\\arc.lzh";
    struct Case {
        const char* what;
        std::vector<std::string> paths;
        std::string replaced;
        std::vector<std::string> commands;
    } cases[] = {
        {"named outright, by its short name too",
         {"C:\\Work\\a.txt", "C:\\WORK\\OUT\\ARC~1.LZH", arc},
         arc,
         {"a -rxa1 " + job + "  C:\\Work\\  a.txt"}},
        {"matched by a pattern", {"C:\\Work\\Out\\*"}, arc, {"a -rxa1 " + job + "  C:\\Work\\Out\\ "}},
        {"in a named folder: kept out of the walk",
         {"C:\\Work\\a.txt", "c:\\work\\"},
         arc,
         {"a -rxa1 -e " + arc + " " + job + "  C:\\  Work\\a.txt Work\\*.*"}},
        {"in a folder below a named one", {"C:\\Work\\"}, arc, {"a -rxa1 -e " + arc + " " + job + "  C:\\  Work\\*.*"}},
        {"quoted when it holds a blank",
         {"C:\\Program Files\\"},
         "C:\\Program Files\\Report 1998.txt",
         {"a -rxa1 -e \"C:\\Program Files\\Report 1998.txt\" " + job + "  C:\\  \"Program Files\\*.*\""}},
        {"a folder beside it: the command as ever", {"C:\\Work\\Docs\\"}, arc, {"a -rxa1 " + job + "  C:\\Work\\  Docs\\*.*"}},
        {"no such archive yet: nothing to keep out", {"C:\\Other\\"}, "C:\\Other\\new.lzh", {"a -rxa1 " + job + "  C:\\  Other\\*.*"}},
    };
    for (const Case& c : cases) {
        ArchiveJobPlan plan = PlanArchiveJob(fs, job, c.paths, c.replaced);
        EXPECT_EQ(Commands(plan), c.commands) << c.what;
        EXPECT_TRUE(plan.notFound.empty()) << c.what;
    }
}

TEST(ReplacePath, WholeCharactersOnly)
{
    EXPECT_EQ(ReplacePath("書けません: C:\\o\\~j.lzh: 容量不足", "C:\\o\\~j.lzh", "C:\\o\\arc.lzh"),
              "書けません: C:\\o\\arc.lzh: 容量不足");
    EXPECT_EQ(ReplacePath("書けません: C:\\폴더é\\~j.lzh", "C:\\폴더é\\~j.lzh", "C:\\폴더é\\a.lzh"),
              "書けません: C:\\폴더é\\a.lzh");
    EXPECT_EQ(ReplacePath("abc", "", "Y"), "abc");
}

TEST_F(ArchiveJobTest, NothingThatExistsStillMakesOnePrefixOnlyCall)
{
    ArchiveJobPlan plan = PlanArchiveJob(fs, "C:\\o.lzh", {"C:\\Work\\gone.txt"});
    EXPECT_THAT(Commands(plan), ElementsAre("a -rxa1 C:\\o.lzh  C:\\Work\\ "));
    EXPECT_EQ(plan.memberCount, 0u);
}

// Paths from several folders: one base per root, the deepest folder holding
// every path under it; members keep the folders below it. Files of one name
// from two folders must stay two members.
TEST(PlanAcrossFolders, BaseAndMembers)
{
    FakeFileLookup fs;
    for (const char* path : {"C:\\Work\\a.txt",
                             "C:\\Work\\b.txt",
                             "C:\\Work\\Docs\\Deep\\y.txt",
                             "C:\\Other\\c.txt",
                             "C:\\A\\same.txt",
                             "C:\\A\\Sub\\deep.txt",
                             "C:\\B\\same.txt",
                             "C:\\B\\My Docs\\m.txt",
                             "C:\\資料表\\表.txt",
                             "C:\\ソフト\\表\\x.txt",
                             "C:\\ソフト\\y.txt",
                             "C:\\폴더é\\café.txt",
                             "C:\\한\\10〜20.txt",
                             "C:\\한\\😀.txt",
                             "D:\\Data\\same.txt",
                             "D:\\Data\\other.txt",
                             "D:\\Z\\A\\Sub\\deep.txt",
                             "D:\\Z\\A\\Sub\\new.txt",
                             "D:\\Z\\other.txt",
                             "D:\\Z\\A\\",
                             "D:\\Y\\Docs",
                             "\\\\srv\\one\\a.txt",
                             "\\\\srv\\one\\A\\x.txt",
                             "\\\\srv\\one\\B\\x.txt",
                             "\\\\srv\\two\\a.txt"})
        fs.Add(path);
    const std::string p = "a -rxa1 C:\\o.lzh  ";
    struct Case {
        const char* what;
        std::vector<std::string> paths;
        std::vector<std::string> commands;
        std::vector<std::string> leftOut;  // paths named in a problem, later one first
    } cases[] = {
        {"one folder", {"C:\\Work\\a.txt", "C:\\Work\\b.txt"}, {p + "C:\\Work\\  a.txt b.txt"}, {}},
        {"one folder spelt in two cases", {"C:\\Work\\a.txt", "c:\\WORK\\b.txt"}, {p + "C:\\Work\\  a.txt b.txt"}, {}},
        {"two sibling folders", {"C:\\A\\same.txt", "C:\\B\\same.txt"}, {p + "C:\\  A\\same.txt B\\same.txt"}, {}},
        {"the order given is kept",
         {"C:\\Work\\a.txt", "C:\\Other\\c.txt", "C:\\Work\\b.txt"},
         {p + "C:\\  Work\\a.txt Other\\c.txt Work\\b.txt"},
         {}},
        {"nested", {"C:\\Work\\a.txt", "C:\\Work\\Docs\\Deep\\y.txt"}, {p + "C:\\Work\\  a.txt Docs\\Deep\\y.txt"}, {}},
        {"a folder and a file inside it",
         {"C:\\A\\", "C:\\A\\Sub\\deep.txt"},
         {p + "C:\\  A\\*.* A\\Sub\\deep.txt"},
         {}},
        {"a folder and a file beside it", {"C:\\A\\Sub", "C:\\B\\same.txt"}, {p + "C:\\  A\\Sub\\*.* B\\same.txt"}, {}},
        {"a blank below the base",
         {"C:\\A\\same.txt", "C:\\B\\My Docs\\m.txt"},
         {p + "C:\\  A\\same.txt \"B\\My Docs\\m.txt\""},
         {}},
        {"Japanese folders", {"C:\\資料表\\表.txt", "C:\\A\\same.txt"}, {p + "C:\\  資料表\\表.txt A\\same.txt"}, {}},
        {"names ending in ソ and 表",
         {"C:\\ソフト\\表\\x.txt", "C:\\ソフト\\y.txt"},
         {p + "C:\\ソフト\\  表\\x.txt y.txt"},
         {}},
        {"names code page 932 lacks",
         {"C:\\폴더é\\café.txt", "C:\\한\\10〜20.txt", "C:\\한\\😀.txt"},
         {p + "C:\\  폴더é\\café.txt 한\\10〜20.txt 한\\😀.txt"},
         {}},
        {"two drives",
         {"C:\\Work\\a.txt", "D:\\Data\\other.txt"},
         {p + "C:\\Work\\  a.txt", p + "D:\\Data\\  other.txt"},
         {}},
        {"two drives, one name",
         {"C:\\A\\same.txt", "D:\\Data\\same.txt"},
         {p + "C:\\A\\  same.txt"},
         {"D:\\Data\\same.txt", "C:\\A\\same.txt"}},
        {"a batch per drive, in the order the drives come",
         {"C:\\A\\same.txt", "D:\\Data\\other.txt", "C:\\B\\same.txt"},
         {p + "C:\\  A\\same.txt B\\same.txt", p + "D:\\Data\\  other.txt"},
         {}},
        {"a file that a folder from another drive holds too",
         {"C:\\A\\", "D:\\Z\\A\\Sub\\deep.txt", "D:\\Z\\A\\Sub\\new.txt", "D:\\Z\\other.txt"},
         {p + "C:\\  A\\*.*", p + "D:\\Z\\  A\\Sub\\new.txt other.txt"},
         {"D:\\Z\\A\\Sub\\deep.txt", "C:\\A\\"}},
        {"two folders of one name", {"C:\\A\\", "D:\\Z\\A\\"}, {p + "C:\\  A\\*.*"}, {"D:\\Z\\A\\", "C:\\A\\"}},
        {"a file where a folder of its name goes",
         {"C:\\Work\\Docs\\", "D:\\Y\\Docs"},
         {p + "C:\\Work\\  Docs\\*.*"},
         {"D:\\Y\\Docs", "C:\\Work\\Docs\\"}},
        {"one network share",
         {"\\\\srv\\one\\A\\x.txt", "\\\\srv\\one\\B\\x.txt"},
         {p + "\\\\srv\\one\\  A\\x.txt B\\x.txt"},
         {}},
        {"two network shares, one name",
         {"\\\\srv\\one\\a.txt", "\\\\srv\\two\\a.txt"},
         {p + "\\\\srv\\one\\  a.txt"},
         {"\\\\srv\\two\\a.txt", "\\\\srv\\one\\a.txt"}},
    };
    for (const Case& c : cases) {
        fs.done = false;
        fs.asksAfterDone = 0;
        ArchiveJobPlan plan = PlanArchiveJob(fs, "C:\\o.lzh", c.paths);
        EXPECT_EQ(Commands(plan), c.commands) << c.what;
        EXPECT_EQ(plan.memberCount, c.paths.size() - (c.leftOut.empty() ? 0 : 1)) << c.what;
        // The lookup is told when it may free its listings (before the
        // batches are built), and nothing is asked after, not even to see
        // which members of two bases meet.
        EXPECT_TRUE(fs.done) << c.what;
        EXPECT_EQ(fs.asksAfterDone, 0) << c.what;
        if (c.leftOut.empty()) {
            EXPECT_TRUE(plan.problems.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(plan.problems.size(), 1u) << c.what;
        EXPECT_EQ(plan.problems[0],
                  "同じ名前で格納されるため圧縮していません: " + c.leftOut[0] + " (" + c.leftOut[1] + " と同じ名前)")
            << c.what;
        // The job then fails with that line, though every call succeeded.
        ArchiveJobResult result = RunPlannedJob(plan, [](const ArchiveBatch&) { return ArchiverResult{}; });
        EXPECT_FALSE(result.succeeded) << c.what;
        EXPECT_EQ(result.message, plan.problems[0]) << c.what;
    }
}

TEST_F(ArchiveJobTest, PathTooLongForTheFileFunctionsIsReportedNotCut)
{
    std::string longPath = "C:\\Work\\" + std::string(260, 'x') + ".txt";
    ArchiveJobPlan plan = PlanArchiveJob(fs, "C:\\o.lzh", {"C:\\Work\\a.txt", longPath});
    EXPECT_EQ(plan.memberCount, 1u);
    ASSERT_EQ(plan.problems.size(), 1u);
    EXPECT_NE(plan.problems[0].find(longPath), std::string::npos);
}

// A name with a surrogate without its pair is refused by name before any
// call: the library would refuse the whole command without naming the file.
TEST_F(ArchiveJobTest, ANameWithALoneSurrogateIsRefusedByName)
{
    const std::string bad = "C:\\Work\\a\xED\xA0\x80.txt";
    fs.Add(bad);
    ArchiveJobPlan plan = PlanArchiveJob(fs, "C:\\o.lzh", {"C:\\Work\\a.txt", bad});
    ASSERT_EQ(plan.problems.size(), 1u);
    EXPECT_EQ(plan.problems[0],
              "ファイル名に対になっていないサロゲート (U+FFFD で表示) があるため格納できません: C:\\Work\\a\uFFFD.txt");
    EXPECT_FALSE(RunPlannedJob(plan, [](const ArchiveBatch&) { return ArchiverResult{}; }).succeeded);
}

// The limit is Windows' 259 UTF-16 units, not bytes: a path of 200 Japanese
// characters (600 bytes of UTF-8, 400 of Shift-JIS) is archived.
TEST_F(ArchiveJobTest, PathLengthIsCountedInCharactersAsWindowsCountsThem)
{
    auto repeat = [](const std::string& c, size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i)
            s += c;
        return s;
    };
    std::string fits = "C:\\Work\\" + repeat("表", 246) + ".txt";    // 8 + 246 + 4 = 258 units
    std::string over = "C:\\Work\\" + repeat("😀", 124) + ".txt";  // 8 + 248 + 4 = 260 units, 4 bytes each
    fs.Add(fits);
    fs.Add(over);
    ArchiveJobPlan plan = PlanArchiveJob(fs, "C:\\o.lzh", {fits, over});
    EXPECT_EQ(plan.memberCount, 1u);
    ASSERT_EQ(plan.problems.size(), 1u);
    EXPECT_EQ(plan.problems[0], "パスが長すぎます: " + over);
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
    ASSERT_EQ(Commands(plan).size(), 1u);
    EXPECT_EQ(Commands(plan)[0].size(), kCommandSize - 1);
}

// Commands are measured as code page 932 holds them, so that a job of such
// names is cut into the very calls it always made: 表 takes two bytes there
// (three in UTF-8), ｶ one.
TEST_F(BatchingTest, JapaneseNamesAreMeasuredInCodePage932Bytes)
{
    auto named = [&](const std::string& name) {
        fs.Add("C:\\B\\" + name);
        return "C:\\B\\" + name;
    };
    // 24 + (2 * 56 + 4 + 1) + (60 + 56 + 1 + 1) = 259 bytes in 932.
    std::string kanji, kana;
    for (int i = 0; i < 56; ++i)
        kanji += "表";
    for (int i = 0; i < 60; ++i)
        kana += "ｶ";
    ArchiveJobPlan fits = PlanArchiveJob(fs, "C:\\o.lzh", {named(kanji + ".txt"), named(kana + std::string(56, 'k') + "x")});
    EXPECT_EQ(Commands(fits).size(), 1u);
    ArchiveJobPlan over = PlanArchiveJob(fs, "C:\\o.lzh", {named(kanji + ".txt"), named(kana + std::string(56, 'k') + "xy")});
    EXPECT_EQ(Commands(over).size(), 2u);
}

TEST_F(BatchingTest, OneByteOverOpensTheNextBatch)
{
    ArchiveJobPlan plan = PlanArchiveJob(fs, "C:\\o.lzh", {Name(116, 'a'), Name(118, 'b')});
    ASSERT_EQ(Commands(plan).size(), 2u);
    EXPECT_EQ(Commands(plan)[1], "a -rxa1 C:\\o.lzh  C:\\B\\  " + std::string(114, 'b') + ".txt");
}

TEST_F(BatchingTest, AMemberThatFitsNowhereIsSentAloneNotDropped)
{
    std::string big = Name(240, 'z');
    ArchiveJobPlan plan = PlanArchiveJob(fs, "C:\\o.lzh", {Name(10, 'a'), big, Name(10, 'c')});
    ASSERT_EQ(Commands(plan).size(), 3u);
    EXPECT_GT(Commands(plan)[1].size(), kCommandSize - 1);
    EXPECT_EQ(Commands(plan)[1], "a -rxa1 C:\\o.lzh  C:\\B\\  " + std::string(236, 'z') + ".txt");
}

// The members of a plan's commands, in order, each command checked to start
// with prefix and to fit with its terminator.
std::vector<std::string> MembersOf(const std::vector<std::string>& commands, const std::string& prefix)
{
    std::vector<std::string> seen;
    for (const std::string& command : commands) {
        EXPECT_LE(command.size() + 1, kCommandSize);
        EXPECT_EQ(command.compare(0, prefix.size(), prefix), 0) << command;
        std::string rest = command.substr(prefix.size());
        size_t start = 0;
        while ((start = rest.find_first_not_of(' ', start)) != std::string::npos) {
            size_t end = rest.find(' ', start);
            seen.push_back(rest.substr(start, end - start));
            start = end;
        }
    }
    return seen;
}

// The job writes into its own file beside the archive, under a longer name:
// it must make the calls a job writing the archive directly makes, each
// command longer by the difference.
TEST_F(BatchingTest, TheJobsOwnArchiveCutsTheBatchesOfTheArchiveItReplaces)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 50; ++i) {
        paths.push_back("C:\\B\\" + std::string(16 + i % 7, static_cast<char>('a' + i % 26)) + std::to_string(i) + ".txt");
        fs.Add(paths.back());
    }
    const std::string job = "C:\\~sorvani-130-1dd8ae7c2d1cf2c-1.lzh";
    ArchiveJobPlan direct = PlanArchiveJob(fs, "C:\\o.lzh", paths);
    ArchiveJobPlan viaJob = PlanArchiveJob(fs, job, paths, "C:\\o.lzh");
    ASSERT_GT(Commands(direct).size(), 3u);
    ASSERT_EQ(Commands(viaJob).size(), Commands(direct).size());
    for (size_t i = 0; i < Commands(direct).size(); ++i)
        EXPECT_EQ(Commands(viaJob)[i], ReplacePath(Commands(direct)[i], "C:\\o.lzh", job));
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
    EXPECT_GT(Commands(plan).size(), 10u);
    std::vector<std::string> seen = MembersOf(Commands(plan), "a -rxa1 C:\\o.lzh  C:\\B\\ ");
    ASSERT_EQ(seen.size(), paths.size());
    for (size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ("C:\\B\\" + seen[i], paths[i]);
}

TEST_F(BatchingTest, MembersBelowACommonBaseAreBatchedTheSameWay)
{
    // Two folders under C:\B\: the members carry X\ or Y\, and the limit holds.
    std::vector<std::string> paths;
    for (int i = 0; i < 120; ++i) {
        std::string path = std::string("C:\\B\\") + (i % 2 ? "Y" : "X") + "\\file" + std::to_string(i) +
                           std::string(i % 50, 'q') + ".txt";
        fs.Add(path);
        paths.push_back(path);
    }
    std::string big = "C:\\B\\X\\" + std::string(240, 'z') + ".txt";
    fs.Add(big);
    paths.insert(paths.begin() + 60, big);
    ArchiveJobPlan plan = PlanArchiveJob(fs, "C:\\o.lzh", paths);
    EXPECT_GT(Commands(plan).size(), 10u);
    // The one member too long for any batch is sent alone, not dropped.
    std::vector<std::string> commands = Commands(plan);
    auto alone = std::find(commands.begin(), commands.end(),
                           "a -rxa1 C:\\o.lzh  C:\\B\\  X\\" + std::string(240, 'z') + ".txt");
    ASSERT_NE(alone, commands.end());
    commands.erase(alone);
    std::vector<std::string> seen = MembersOf(commands, "a -rxa1 C:\\o.lzh  C:\\B\\ ");
    paths.erase(paths.begin() + 60);
    ASSERT_EQ(seen.size(), paths.size());
    for (size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ("C:\\B\\" + seen[i], paths[i]);
}

TEST(RunPlannedJob, SucceedsOnlyWhenEveryCallDidAndStopsAtTheFirstFailure)
{
    ArchiveJobPlan plan = PlanWith({"one", "two", "three"}, 3);
    std::vector<std::string> sent;
    auto result = RunPlannedJob(plan, [&](const ArchiveBatch& b) {
        sent.push_back(b.base);
        return b.base == "two" ? ArchiverResult{UNLHA_ERROR_READ, "x.txt を読めません。"} : ArchiverResult{};
    });
    // The job is all or nothing: nothing after the failed call could help.
    EXPECT_THAT(sent, ElementsAre("one", "two"));
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.message, "x.txt を読めません。");

    auto ok = RunPlannedJob(plan, [](const ArchiveBatch&) { return ArchiverResult{}; });
    EXPECT_TRUE(ok.succeeded);
    EXPECT_EQ(ok.message, "");
}

TEST(RunPlannedJob, StopsAfterACancelledCall)
{
    ArchiveJobPlan plan = PlanWith({"one", "two", "three"}, 3);
    std::vector<std::string> sent;
    auto result = RunPlannedJob(plan, [&](const ArchiveBatch& b) {
        sent.push_back(b.base);
        return b.base == "two" ? ArchiverResult{UNLHA_ERROR_CANCELLED, "キャンセルされました。"} : ArchiverResult{};
    });
    EXPECT_THAT(sent, ElementsAre("one", "two"));
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.message, "キャンセルされました。");
}

TEST(RunPlannedJob, NoMemberOrARefusedPathIsAFailure)
{
    auto none = RunPlannedJob(PlanWith({"prefix"}, 0), [](const ArchiveBatch&) {
        return ArchiverResult{UNLHA_ERROR_COMMAND, "no member"};
    });
    EXPECT_FALSE(none.succeeded);
    EXPECT_EQ(none.message, "圧縮するファイルが見つかりません。");

    int calls = 0;
    auto refused = RunPlannedJob(PlanWith({"cmd"}, 1, {"パスが長すぎます: X"}), [&](const ArchiveBatch&) {
        ++calls;
        return ArchiverResult{};
    });
    EXPECT_FALSE(refused.succeeded);
    EXPECT_EQ(refused.message, "パスが長すぎます: X");
    EXPECT_EQ(calls, 0);  // the job fails anyway: its archive would be thrown away

    auto silent = RunPlannedJob(PlanWith({"cmd"}, 1), [](const ArchiveBatch&) {
        return ArchiverResult{UNLHA_ERROR_WRITE, ""};
    });
    EXPECT_EQ(silent.message, "圧縮ライブラリがエラー 4 を返しました。");
}

}  // namespace
