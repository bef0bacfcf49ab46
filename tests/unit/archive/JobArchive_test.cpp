#include "archive/JobArchive.h"

#include <gtest/gtest.h>

using namespace archive;

namespace {

TEST(JobArchive, NamesTellTheOwnerBack)
{
    JobOwner owner{0x1a4, 0x1db4c8f3a2b1c00};
    std::string name = JobArchiveName(owner, 3);
    EXPECT_EQ(name, "~sorvani-1a4-1db4c8f3a2b1c00-3.lzh");
    EXPECT_EQ(JobFileOwner(name), owner);
    // The library's temporary file beside a job's archive belongs to the job.
    EXPECT_EQ(JobFileOwner(name + ".unlha-3f2a.tmp"), owner);
    EXPECT_EQ(JobFileOwner(JobArchiveName(JobOwner{UINT32_MAX, UINT64_MAX}, 1)), (JobOwner{UINT32_MAX, UINT64_MAX}));
}

// A leftover is deleted: no name a user might give a file may pass for one.
TEST(JobArchive, OtherNamesBelongToNoJob)
{
    for (const char* name : {"arc.lzh", "~sorvani-notes.lzh", "~sorvani-1a4-1d-3.lzh.bak", "~sorvani-1a4-1d.lzh",
                             "~sorvani-1a4-1d-3-4.lzh", "~sorvani-1A4-1d-3.lzh", "~sorvani--1d-3.lzh",
                             "~sorvani-1a4-1d-3.txt", "~sorvani-1a4-1d-3.lzhx", "~sorvani-100000000-1d-3.lzh",
                             "~sorvani-1-11111111111111111-3.lzh", "x~sorvani-1a4-1d-3.lzh"})
        EXPECT_FALSE(JobFileOwner(name).has_value()) << name;
}

}  // namespace
