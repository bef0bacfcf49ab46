#include "archive/LibraryEntry.h"

#include <gtest/gtest.h>

using namespace archive;

namespace {

std::string U8(const char8_t* s)
{
    return reinterpret_cast<const char*>(s);
}

ArchiveJobPlan PlanOf(const std::string& archive, const std::string& base, std::vector<std::string> names)
{
    ArchiveJobPlan plan;
    plan.archive = archive;
    ArchiveBatch batch{base, {}};
    for (std::string& name : names)
        batch.members.push_back(BatchMember{std::move(name), false, 0});
    plan.batches.push_back(std::move(batch));
    return plan;
}

TEST(LibraryEntry, CodePage932NamesKeepTheAnsiCallsByteForByte)
{
    const text::AnsiCodePage& cp = text::SystemAnsiCodePage();
    ArchiveJobPlan plan = PlanOf("C:\\o.lzh", U8(u8"C:\\資料表\\"), {U8(u8"ソ.txt"), "b.txt"});
    EXPECT_EQ(ChooseEntry(plan, cp), LibraryEntry::Ansi);
    EXPECT_EQ(cp.FromUtf8(CommandText(plan, plan.batches[0])),
              "a -rxa1 C:\\o.lzh  C:\\\x8E\x91\x97\xBF\x95\x5C\\  \x83\x5C.txt b.txt");
}

// One name outside code page 932, anywhere in the plan (a member of a later
// batch, a base, the archive, the file kept out): the whole job goes wide, so
// one archive is never written through both entry points.
TEST(LibraryEntry, OneNameOutside932MakesEveryCallWide)
{
    for (std::string name : {U8(u8"café.txt"), U8(u8"10〜20.txt"), U8(u8"1−2.txt"), U8(u8"😀.txt"), std::string("a\xED\xA0\x80.txt")}) {
        ArchiveJobPlan plan = PlanOf("C:\\o.lzh", "C:\\in\\", {"a.txt"});
        plan.batches.push_back(ArchiveBatch{"C:\\in\\", {BatchMember{name, false, 0}}});
        EXPECT_EQ(ChooseEntry(plan, text::SystemAnsiCodePage()), LibraryEntry::Wide) << name;
        EXPECT_EQ(ChooseEntry(PlanOf("C:\\" + name, "C:\\in\\", {"a.txt"}), text::SystemAnsiCodePage()), LibraryEntry::Wide) << name;
        EXPECT_EQ(ChooseEntry(PlanOf("C:\\o.lzh", "C:\\" + name + "\\", {"a.txt"}), text::SystemAnsiCodePage()), LibraryEntry::Wide) << name;
        ArchiveJobPlan keptOut = PlanOf("C:\\o.lzh", "C:\\in\\", {"a.txt"});
        keptOut.keptOut = "C:\\in\\" + name;
        EXPECT_EQ(ChooseEntry(keptOut, text::SystemAnsiCodePage()), LibraryEntry::Wide) << name;
    }
}

}  // namespace
