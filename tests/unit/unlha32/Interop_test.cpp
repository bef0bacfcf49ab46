// Archives written by the updater on a real disk, tested and extracted by
// independent extractors (lhasa, 7-Zip, jlha, bsdtar) and compared byte for
// byte, and tested by the library's own lzhtest, which must name every member
// OK. jlha exits 0 even on errors, so its output is searched instead. Names
// are UTF-8 on the disk and code page 932 in the archive: lhasa creates the
// 932 bytes as they are, 7-Zip on Linux also treats every 0x5C byte of a name
// as a separator, jlha (option y) and bsdtar (hdrcharset=CP932) give UTF-8.
// A name 932 lacks is stored under a stand-in that lhasa, 7-Zip and jlha
// extract, and exactly (0x44/0x45), which bsdtar extracts.
// lzhtest is also run on archives jlha wrote, intact and damaged, and on
// hand-made archives of writers we cannot run. Archives of only our members,
// in each of -lh5-, -lh6- and -lh7-, are extracted by unar as well (names
// read as Shift-JIS, so it sees the stand-ins); jlha's own members are not,
// since unar fails some of them (a fault of that reader the encoder avoids).
#include "HandMadeMembers.h"
#include "PosixFileSystem.h"
#include "TestText.h"
#include "Updater.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

namespace {

using Files = std::map<std::string, std::string>;  // relative path ('/') -> contents

using lha::test::U8;

// The 932 bytes of a UTF-8 path, as lhasa names what it extracts.
std::string Cp932Bytes(const std::string& utf8)
{
    std::string bytes;
    EXPECT_TRUE(lha::EncodeCp932(lha::test::Cp932(), utf8, bytes)) << utf8;
    return bytes;
}

std::string Generated(size_t size, unsigned seed, bool text)
{
    static const char* words[] = {"archive ", "member ", "header ", "window ", "folder ", "\n",  "LHA ",
                                  "CRC ",     "table ",  "level ",  "0123 ",   "the ",    "of ", "and "};
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < size)
        s += text ? std::string(words[rng() % 14]) : std::string(1, static_cast<char>(rng()));
    s.resize(size);
    return s;
}

class InteropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::system("command -v lhasa >/dev/null && command -v 7zz >/dev/null && command -v jlha >/dev/null") != 0)
            GTEST_SKIP() << "lhasa, 7zz or jlha missing";
        char tmpl[] = "/tmp/unlha-interop-XXXXXX";
        root_ = mkdtemp(tmpl);
    }
    void TearDown() override
    {
        if (!root_.empty())
            std::system(("rm -rf '" + root_ + "'").c_str());
    }

    // Every file gets the same modification time, 2024-06-01 12:00 UTC.
    // unar reads the two halves of the Windows times of the 0x41 header
    // swapped, and fails to extract a member (exit 1, "Unknown error") when
    // that gives a time before 1970: whenever the low 32 bits of the file's
    // FILETIME are below 0x019DB1DE, 2.7 s in every 429 s. Files written in
    // such a moment failed this test's unar check for reasons of the clock,
    // not of the data; this time's low half is 0x3A88A000.
    void Put(const std::string& rel, const std::string& data)
    {
        std::string path = root_ + "/" + rel;
        std::system(("mkdir -p \"$(dirname '" + path + "')\"").c_str());
        std::ofstream(path, std::ios::binary) << data;
        const timespec times[2] = {{1717243200, 0}, {1717243200, 0}};
        ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0)) << path;
    }

    // The Windows-style form of a path below the test folder.
    std::string Win(const std::string& rel) const
    {
        std::string p = root_ + "/" + rel;
        for (char& c : p)
            if (c == '/')
                c = '\\';
        return p;
    }

    void Run(const std::string& command)
    {
        lha::PosixFileSystem fs;
        lha::Progress none;
        lha::Status s = lha::RunCommand(fs, lha::test::Cp932(), command, none);
        ASSERT_TRUE(s.Ok()) << command << ": " << s.message;
    }

    static bool HaveBsdtar() { return std::system("command -v bsdtar >/dev/null") == 0; }
    static bool HaveUnar() { return std::system("command -v unar >/dev/null") == 0; }

    int Shell(const std::string& command, std::string& output)
    {
        FILE* p = popen((command + " 2>&1").c_str(), "r");
        char buf[4096];
        output.clear();
        while (size_t n = fread(buf, 1, sizeof buf, p))
            output.append(buf, n);
        int status = pclose(p);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return "<missing " + path + ">";
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    static bool IsFolder(const std::string& path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }

    // lzhtest's lines, stored path -> verdict.
    std::map<std::string, std::string> LzhTest(const std::string& archive, int& status)
    {
        std::string out;
        status = Shell(std::string(LZHTEST_PATH) + " '" + archive + "'", out);
        std::map<std::string, std::string> verdicts;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            size_t tab = line.rfind('\t');
            verdicts[tab == std::string::npos ? "" : line.substr(0, tab)] = line.substr(tab + 1);
        }
        return verdicts;
    }

    static std::string Stored(std::string rel)
    {
        std::replace(rel.begin(), rel.end(), '/', '\\');
        return rel;
    }

    // Tests and extracts with every extractor, comparing every file and
    // folder, and tests with lzhtest. Files and folders are named by their
    // exact paths; standIns gives the path the 932-only extractors see
    // where it differs.
    void ExpectExtractsIdentically(const std::string& archiveRel, const Files& files,
                                   const std::vector<std::string>& folders,
                                   const std::map<std::string, std::string>& standIns = {})
    {
        auto seen = [&](const std::string& rel) {
            auto it = standIns.find(rel);
            return it == standIns.end() ? rel : it->second;
        };
        std::string archive = root_ + "/" + archiveRel;
        int status = -1;
        std::map<std::string, std::string> verdicts = LzhTest(archive, status);
        EXPECT_EQ(0, status);
        for (const auto& [rel, data] : files)
            EXPECT_EQ("OK", verdicts[Stored(Cp932Bytes(seen(rel)))]) << "lzhtest " << rel;
        for (const std::string& rel : folders)
            EXPECT_EQ("OK", verdicts[Stored(Cp932Bytes(seen(rel)))]) << "lzhtest " << rel;

        std::string out;
        EXPECT_EQ(0, Shell("lhasa t '" + archive + "'", out)) << out;
        EXPECT_EQ(0, Shell("7zz t '" + archive + "'", out)) << out;
        EXPECT_EQ(0, Shell("jlha t '" + archive + "'", out));
        EXPECT_EQ(std::string::npos, out.find("SEVERE")) << out;
        EXPECT_EQ(std::string::npos, out.find("Exception")) << out;

        std::string lx = root_ + "/x-lhasa", sx = root_ + "/x-7z", jx = root_ + "/x-jlha";
        std::system(("rm -rf '" + lx + "' '" + sx + "' '" + jx + "'; mkdir -p '" + lx + "' '" + jx + "'").c_str());
        EXPECT_EQ(0, Shell("cd '" + lx + "' && lhasa x '" + archive + "'", out)) << out;
        EXPECT_EQ(0, Shell("7zz x -y '-o" + sx + "' '" + archive + "'", out)) << out;
        Shell("cd '" + jx + "' && LC_ALL=C.UTF-8 jlha xy '" + archive + "'", out);
        EXPECT_EQ(std::string::npos, out.find("SEVERE")) << out;

        auto split = [](std::string bytes) {
            std::replace(bytes.begin(), bytes.end(), '\\', '/');
            return bytes;
        };
        for (const auto& [rel, data] : files) {
            EXPECT_EQ(data, Read(lx + "/" + Cp932Bytes(seen(rel)))) << "lhasa " << rel;
            EXPECT_EQ(data, Read(sx + "/" + split(Cp932Bytes(seen(rel))))) << "7zz " << rel;
            EXPECT_EQ(data, Read(jx + "/" + seen(rel))) << "jlha " << rel;
        }
        for (const std::string& rel : folders) {
            EXPECT_TRUE(IsFolder(lx + "/" + Cp932Bytes(seen(rel)))) << "lhasa " << rel;
            EXPECT_TRUE(IsFolder(sx + "/" + split(Cp932Bytes(seen(rel))))) << "7zz " << rel;
            EXPECT_TRUE(IsFolder(jx + "/" + seen(rel))) << "jlha " << rel;
        }
        // The only extractor that reads 0x44/0x45: without it the exact
        // names would go unchecked (scripts/setup.sh installs it).
        ASSERT_TRUE(HaveBsdtar()) << "bsdtar (libarchive-tools) is needed";
        // Exact names: from 0x44/0x45 where the header has them, else from
        // 0x01/0x02 in 932.
        std::string bx = root_ + "/x-bsdtar";
        std::system(("rm -rf '" + bx + "'; mkdir -p '" + bx + "'").c_str());
        EXPECT_EQ(0, Shell("bsdtar --options hdrcharset=CP932 -xf '" + archive + "' -C '" + bx + "'", out)) << out;
        for (const auto& [rel, data] : files)
            EXPECT_EQ(data, Read(bx + "/" + rel)) << "bsdtar " << rel;
        for (const std::string& rel : folders)
            EXPECT_TRUE(IsFolder(bx + "/" + rel)) << "bsdtar " << rel;
    }

    // ExpectExtractsIdentically, then unar, for archives of our members only.
    void ExpectEveryReaderExtracts(const std::string& archiveRel, const Files& files,
                                   const std::vector<std::string>& folders,
                                   const std::map<std::string, std::string>& standIns = {})
    {
        ExpectExtractsIdentically(archiveRel, files, folders, standIns);
        auto seen = [&](const std::string& rel) {
            auto it = standIns.find(rel);
            return it == standIns.end() ? rel : it->second;
        };
        // It fails a member by "Unpacking failed!" and a file of 0 bytes.
        ASSERT_TRUE(HaveUnar()) << "unar is needed";
        // unar keeps its GNUstep defaults under HOME: each run gets the
        // test's own folder, so that tests running side by side share none.
        //
        // Runs of members failed with "Unknown error" (191 of 2,000 once, 43
        // another time): their files were written in a moment whose time
        // unar cannot set (Put gives every file a fixed time since). A
        // failing run is still run once more, saying so, and the second
        // run's result is the test's: a fault of ours fails both.
        std::string out, ux = root_ + "/x-unar";
        auto extract = [&] {
            std::system(("rm -rf '" + ux + "'").c_str());
            return Shell("HOME='" + root_ + "' unar -q -D -f -e shift_jis -o '" + ux + "' '" + root_ + "/" +
                             archiveRel + "'",
                         out);
        };
        auto whole = [&] {
            for (const auto& [rel, data] : files)
                if (Read(ux + "/" + seen(rel)) != data)
                    return false;
            for (const std::string& rel : folders)
                if (!IsFolder(ux + "/" + seen(rel)))
                    return false;
            return true;
        };
        int status = extract();
        if (status != 0 || !whole()) {
            std::fprintf(stderr, "note: unar failed %s (status %d), running it once more:\n%s\n",
                         archiveRel.c_str(), status, out.c_str());
            status = extract();
        }
        EXPECT_EQ(0, status) << out;
        for (const auto& [rel, data] : files)
            EXPECT_EQ(data, Read(ux + "/" + seen(rel))) << "unar " << rel;
        for (const std::string& rel : folders)
            EXPECT_TRUE(IsFolder(ux + "/" + seen(rel))) << "unar " << rel;
    }

    std::string root_;
};

// Both end in 0x5C in 932.
const std::string kHyo = U8(u8"表");
const std::string kSoft = U8(u8"ソフト");

TEST_F(InteropTest, EveryKindOfMemberInBatchesWithAReplacement)
{
    Files files = {
        {"empty", ""},
        {"one", "x"},
        {"random.bin", Generated(200000, 1, false)},
        {"text.txt", Generated(1500000, 2, true)},
        {"run.bin", std::string(300000, 'A')},
        {kHyo + ".txt", "hyo"},
        {kSoft + "/" + kHyo + ".txt", Generated(5000, 3, true)},
        {"My File.txt", "blanks in the name"},
        {"a/b/c/deep.txt", Generated(20000, 4, true)},
    };
    for (const auto& [rel, data] : files)
        Put("src/" + rel, data);
    std::system(("mkdir -p '" + root_ + "/src/emptydir' '" + root_ + "/out'").c_str());

    std::string head = "a -rxa1 " + Win("out/arc.lzh") + "  " + Win("src") + "\\ ";
    Run(head + "empty one random.bin text.txt");
    Run(head + "run.bin " + kHyo + ".txt " + kSoft + "\\*.* \"My File.txt\" a\\*.* emptydir");
    files["text.txt"] = Generated(700000, 5, true);
    Put("src/text.txt", files["text.txt"]);
    Run(head + "text.txt");

    ExpectEveryReaderExtracts("out/arc.lzh", files, {"emptydir", kSoft, "a/b/c"});
}

// A tree copied from Linux holds files whose names differ only in case
// (Debian's linux/netfilter has xt_CONNMARK.h beside xt_connmark.h): each is
// stored under its exact name, named outright or met in a folder, and every
// extractor gives both back.
TEST_F(InteropTest, FilesWhoseNamesDifferOnlyInCaseAreAllStored)
{
    Files files = {
        {"xt_CONNMARK.h", "#define XT_CONNMARK_TARGET\n"},
        {"xt_connmark.h", "#define XT_CONNMARK_MATCH, another length\n"},
        {"Docs/Index.html", "<h1>Index</h1>"},
        {"Docs/index.html", "<h1>index, lower</h1>"},
        {"docs/FAQ.html", "FAQ"},
        {"docs/faq.html", "faq, lower"},
    };
    for (const auto& [rel, data] : files)
        Put("src/" + rel, data);
    std::system(("mkdir -p '" + root_ + "/out'").c_str());
    Run("a -rxa1 " + Win("out/arc.lzh") + "  " + Win("src") + "\\ xt_CONNMARK.h xt_connmark.h Docs docs");
    ExpectExtractsIdentically("out/arc.lzh", files, {"Docs", "docs"});
}

// Names code page 932 lacks, beside names that share their stand-ins, in two
// calls: bsdtar extracts every one under its exact name, the others every
// one under a stand-in of its own.
TEST_F(InteropTest, NamesThatCodePage932LacksReachEveryExtractor)
{
    const std::string folder = U8(u8"폴더é");
    Files files = {
        {U8(u8"café.txt"), "accent"},
        {"cafe.txt", "plain"},
        {"caf_.txt", "underscore"},
        {U8(u8"10〜20.txt"), "wave dash"},
        {U8(u8"1−2.txt"), "minus sign"},
        {U8(u8"简.txt"), "simplified"},
        {U8(u8"😀.txt"), "emoji"},
        {kHyo + ".txt", "hyo"},
        {folder + "/a.txt", Generated(20000, 11, true)},
        {folder + U8(u8"/ü.txt"), "umlaut"},
        {folder + U8(u8"/한.txt"), "added by the second call"},
    };
    // The stand-ins of one call are made unique among each other and the
    // names 932 holds; the second call finds the folder's in the archive.
    std::map<std::string, std::string> standIns = {
        {U8(u8"café.txt"), "caf_~2.txt"},
        {U8(u8"10〜20.txt"), "10_20.txt"},
        {U8(u8"1−2.txt"), "1_2.txt"},
        {U8(u8"简.txt"), "_.txt"},
        {U8(u8"😀.txt"), "_~2.txt"},
        {folder, "___"},
        {folder + "/a.txt", "___/a.txt"},
        {folder + U8(u8"/ü.txt"), "___/_.txt"},
        {folder + U8(u8"/한.txt"), "___/_~2.txt"},
    };
    for (const auto& [rel, data] : files)
        Put("src/" + rel, data);
    std::system(("mkdir -p '" + root_ + "/out'").c_str());
    // Once per method: the names do not depend on it, the data's ends do.
    for (const std::string method : {"", "m6", "m7"}) {
        SCOPED_TRACE("switches -rxa1" + method);
        const std::string archive = "out/arc" + method + ".lzh";
        std::filesystem::rename(root_ + "/src/" + folder + U8(u8"/한.txt"), root_ + "/later.txt");
        std::string head = "a -rxa1" + method + " " + Win(archive) + " " + Win("src") + "\\ ";
        Run(head + "*.*");
        std::filesystem::rename(root_ + "/later.txt", root_ + "/src/" + folder + U8(u8"/한.txt"));
        Run(head + folder + U8(u8"\\한.txt"));
        ExpectEveryReaderExtracts(archive, files, {folder}, standIns);
    }
}

// Files shaped like the benchmark corpus (prose, markup, tables, records,
// already-compressed bytes, one long file) and a drop of many small pieces,
// packed with each method: every reader, unar included, extracts every
// member byte for byte, and the methods name themselves in the headers.
// Many members of many sizes end in every way a last block can end.
TEST_F(InteropTest, EveryMethodReachesEveryReader)
{
    std::mt19937 rng(21);
    auto markup = [&](size_t size) {
        static const char* tags[] = {
            "<div class=\"item\">", "</div>\n", "<a href=\"/p/", "\">", "</a>", "<td>", "</td>"};
        std::string s;
        while (s.size() < size)
            s += rng() % 3 == 0 ? std::string(tags[rng() % 7]) : Generated(rng() % 40 + 5, unsigned(rng()), true);
        s.resize(size);
        return s;
    };
    auto table = [&](size_t size) {
        std::string s;
        while (s.size() < size)
            s += std::to_string(rng() % 1000) + "," + std::to_string(rng() % 100000) + ",0,0," +
                 std::to_string(rng() % 7) + "\r\n";
        s.resize(size);
        return s;
    };
    Files corpus = {
        {"prose.txt", Generated(150000, 31, true)},
        {"page.html", markup(100000)},
        {"table.gtb", table(120000)},
        {"records.bin", Generated(30000, 32, false) + Generated(30000, 32, false)},
        {"photo.jpeg", Generated(60000, 33, false)},
        {"long.txt", markup(700000) + Generated(500000, 34, true)},
    };
    // Pieces of 1 to 3,000 bytes cut from the corpus's files end to end.
    std::string whole;
    for (const auto& [rel, data] : corpus)
        whole += data;
    Files pieces;
    for (int i = 0; i < 2000; ++i) {
        const size_t size = 1 + rng() % 3000;
        char name[16];
        std::snprintf(name, sizeof name, "p%04d", i);
        pieces[name] = whole.substr(rng() % (whole.size() - size), size);
    }
    for (const auto& [rel, data] : corpus)
        Put("corpus/" + rel, data);
    for (const auto& [rel, data] : pieces)
        Put("pieces/" + rel, data);
    for (const std::string method : {"", "m6", "m7"}) {
        SCOPED_TRACE("switch -" + method);
        const std::string id = method.empty() ? "-lh5-" : "-lh" + method.substr(1) + "-";
        for (const char* set : {"corpus", "pieces"}) {
            const std::string archive = std::string(set) + method + ".lzh";
            Run("a " + (method.empty() ? "" : "-" + method + " ") + Win(archive) + " " + Win(set) + "\\ *.*");
            const Files& files = std::string(set) == "corpus" ? corpus : pieces;
            const std::string bytes = Read(root_ + "/" + archive);
            EXPECT_NE(std::string::npos, bytes.find(id)) << archive;
            for (const char* other : {"-lh5-", "-lh6-", "-lh7-"})
                if (other != id)
                    EXPECT_EQ(std::string::npos, bytes.find(other)) << archive << " holds " << other;
            ExpectEveryReaderExtracts(archive, files, {});
        }
    }
}

TEST_F(InteropTest, AddsToAnArchiveJlhaWrote)
{
    Put("j/x.txt", Generated(30000, 6, true));
    Put("j/y.txt", "why");
    std::string out;
    ASSERT_EQ(0, Shell("cd '" + root_ + "/j' && jlha a ../j.lzh x.txt y.txt", out)) << out;
    Files files = {{"x.txt", Generated(10000, 7, true)}, {"y.txt", "why"}, {"z.txt", Generated(9000, 8, true)}};
    Put("j/x.txt", files["x.txt"]);
    Put("j/z.txt", files["z.txt"]);
    Run("a -rxa1 " + Win("j.lzh") + " " + Win("j") + "\\ z.txt x.txt");
    ExpectExtractsIdentically("j.lzh", files, {});
}

// A 190-byte name makes the header exactly 256 bytes long, whose low byte
// would read as the end marker; the lengthened CRC header avoids it.
TEST_F(InteropTest, HeaderOfExactly256Bytes)
{
    Files files = {{std::string(190, 'n'), "content"}, {"after.txt", "still there"}};
    for (const auto& [rel, data] : files)
        Put("s/" + rel, data);
    Run("a -x " + Win("h.lzh") + " " + Win("s") + "\\ " + std::string(190, 'n') + " after.txt");
    ExpectExtractsIdentically("h.lzh", files, {});
}

// lzhtest reads what jlha writes at every header level, and names the member
// whose data was damaged while the others stay OK.
TEST_F(InteropTest, LzhTestReadsJlhaArchives)
{
    Files files = {{"text.txt", Generated(60000, 9, true)},
                   {"sub/random.bin", Generated(3000, 10, false)},
                   {"sub/run.txt", std::string(5000, 'r')},
                   {"empty", ""}};
    for (const auto& [rel, data] : files)
        Put("j/" + rel, data);
    for (const char* level : {"0", "1", "2"}) {
        SCOPED_TRACE(std::string("level ") + level);
        const std::string archive = root_ + "/j" + level + ".lzh";
        std::string out;
        ASSERT_EQ(0, Shell("cd '" + root_ + "/j' && jlha a" + level + " '" + archive + "' text.txt sub empty", out))
            << out;
        int status = -1;
        std::map<std::string, std::string> verdicts = LzhTest(archive, status);
        EXPECT_EQ(0, status);
        for (const auto& [rel, data] : files)
            EXPECT_EQ("OK", verdicts[Stored(rel)]) << rel;
        EXPECT_EQ("OK", verdicts["sub"]);

        // One byte in the middle of text.txt's packed data.
        std::string bytes = Read(archive);
        size_t at = bytes.find("text.txt") + 8 + 1000;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
        std::ofstream(archive, std::ios::binary) << bytes;
        verdicts = LzhTest(archive, status);
        EXPECT_EQ(1, status);
        EXPECT_NE("OK", verdicts["text.txt"]);
        EXPECT_EQ("OK", verdicts[Stored("sub/run.txt")]);
    }
}

std::string Text(const lha::test::Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// jlha writes -lh6- and -lh7- when asked (o6, o7). lzhtest checks them and
// names a damaged member; it used to call both methods unknown and fail. The
// repeat 41,000 bytes back is out of -lh6-'s reach and within -lh7-'s.
TEST_F(InteropTest, Lh6AndLh7FromJlhaAreCheckedAndKeptWhenAdding)
{
    const std::string random = Generated(40000, 11, false);
    const Files old = {{"text.txt", Generated(120000, 12, true)},
                       {"far.bin", random + Generated(1000, 13, false) + random}};
    for (const char* method : {"6", "7"}) {
        SCOPED_TRACE(std::string("-lh") + method + "-");
        const std::string dir = std::string("j") + method, archive = root_ + "/" + dir + ".lzh";
        for (const auto& [rel, data] : old)
            Put(dir + "/" + rel, data);
        std::string out;
        ASSERT_EQ(
            0, Shell("cd '" + root_ + "/" + dir + "' && jlha ao" + method + " '" + archive + "' text.txt far.bin", out))
            << out;
        const std::string before = Read(archive);
        const size_t wide = std::string(method) == "7" ? 2 : 1;  // -lh6- stores far.bin
        size_t count = 0;
        for (size_t at = before.find(std::string("-lh") + method + "-"); at != std::string::npos;
             at = before.find(std::string("-lh") + method + "-", at + 1))
            ++count;
        ASSERT_EQ(wide, count);

        Files files = old;
        files["z.txt"] = Generated(9000, 14, true);
        Put(dir + "/z.txt", files["z.txt"]);
        Run("a -rxa1 " + Win(dir + ".lzh") + " " + Win(dir) + "\\ z.txt");
        EXPECT_EQ(before.substr(0, before.size() - 1), Read(archive).substr(0, before.size() - 1));
        ExpectExtractsIdentically(dir + ".lzh", files, {});

        std::string bytes = Read(archive);
        const size_t at = bytes.find("text.txt") + 8 + 2000;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
        std::ofstream(archive, std::ios::binary) << bytes;
        int status = -1;
        std::map<std::string, std::string> verdicts = LzhTest(archive, status);
        EXPECT_EQ(1, status);
        EXPECT_NE("OK", verdicts["text.txt"]);
        EXPECT_EQ("OK", verdicts["far.bin"]);
    }
}

// Built by hand as those writers lay them out: a level-2 header from
// LHA for OS-9/68K (its length two bytes short) and Unix symbolic links at
// every level. lhasa reads them as we do (links by the name before '|'), and
// after an addition still does, with every old member byte for byte.
TEST_F(InteropTest, Os9_68kHeadersAndSymbolicLinks)
{
    using namespace lha::test;
    const std::pair<uint8_t, std::string> mode = {0x50, UnixMode(kUnixSymlink)};
    const struct {
        const char* name;
        lha::test::Bytes archive;
        std::vector<std::string> lhasaLines;  // in `lhasa v`
        std::vector<std::string> stored;      // lzhtest's paths
    } cases[] = {
        {"k.lzh",
         Concat({Build({.ext = {{0x01, "os9.txt"}, {0x02, std::string("dir\xFF")}}, .data = "from OS-9\n", .os = 'K'}),
                 Level2Member("after.txt", "after\n"), lha::test::Bytes{0}}),
         {"dir/os9.txt", "after.txt"},
         {"dir\\os9.txt", "after.txt"}},
        {"links.lzh",
         Concat({Level0Member("l0|t0", "", "-lhd-", UnixArea0(kUnixSymlink)),
                 Level1Member("d1", "l1|t1", "", "-lhd-", {{0x50, {kUnixSymlink & 0xFF, kUnixSymlink >> 8}}}),
                 Build({.method = "-lhd-", .ext = {{0x01, "l2|t2"}, {0x02, std::string("d2\xFF")}, mode}}),
                 Build({.method = "-lhd-", .ext = {{0x01, "t3"}, {0x02, std::string("d3\xFFl3|..\xFF")}, mode}}),
                 lha::test::Bytes{0}}),
         {"l0 -> t0", "d1/l1 -> t1", "d2/l2 -> t2", "d3/l3 -> ../t3"},
         {"l0", "d1\\l1", "d2\\l2", "d3\\l3"}},
    };
    Put("new/new.txt", "new member\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string archive = root_ + "/" + c.name;
        std::ofstream(archive, std::ios::binary) << Text(c.archive);
        for (int round = 0; round < 2; ++round) {
            std::string out;
            EXPECT_EQ(0, Shell("lhasa t '" + archive + "'", out)) << out;
            EXPECT_EQ(0, Shell("7zz t '" + archive + "'", out)) << out;
            EXPECT_EQ(0, Shell("lhasa v '" + archive + "'", out)) << out;
            for (const std::string& line : c.lhasaLines)
                EXPECT_NE(std::string::npos, out.find(line)) << line << "\n" << out;
            int status = -1;
            std::map<std::string, std::string> verdicts = LzhTest(archive, status);
            EXPECT_EQ(0, status);
            for (const std::string& path : c.stored)
                EXPECT_EQ("OK", verdicts[path]) << path;
            if (round == 0)
                Run("a -rxa1 " + Win(c.name) + " " + Win("new") + "\\ new.txt");
        }
        EXPECT_EQ(Text(c.archive).substr(0, c.archive.size() - 1), Read(archive).substr(0, c.archive.size() - 1));
    }
}

// Methods lzhtest does not decode are named, and have an exit status of
// their own unless something else is wrong.
TEST_F(InteropTest, LzhTestSaysWhatItDidNotCheck)
{
    using namespace lha::test;
    const lha::test::Bytes lh1 = Level0Member("old.txt", "stand-in -lh1- data", "-lh1-");
    const lha::test::Bytes good = Level0Member("good.txt", "good");
    lha::test::Bytes bad = Level0Member("bad.txt", "data");
    bad.back() ^= 1;
    const struct {
        lha::test::Bytes archive;
        int status;
    } cases[] = {
        {Concat({lh1, good, lha::test::Bytes{0}}), 3},
        {Concat({lh1, good, bad, lha::test::Bytes{0}}), 1},
        {Concat({good, lha::test::Bytes{0}}), 0},
    };
    const std::string archive = root_ + "/m.lzh";
    for (const auto& c : cases) {
        std::ofstream(archive, std::ios::binary) << Text(c.archive);
        int status = -1;
        std::map<std::string, std::string> verdicts = LzhTest(archive, status);
        EXPECT_EQ(c.status, status);
        EXPECT_EQ("OK", verdicts["good.txt"]);
        if (c.status != 0)
            EXPECT_EQ("not checked -lh1-", verdicts["old.txt"]);
    }
    std::string out;
    EXPECT_EQ(2, Shell(std::string(LZHTEST_PATH) + " --help", out));
    EXPECT_NE(std::string::npos, out.find("3  nothing damaged")) << out;
}

}  // namespace
