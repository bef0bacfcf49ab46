// The set of member names the archive cache keeps: a name added is always
// found, through every growth of the table, and one never added is not
// (the hashes of these few names do not meet).
#include "MemberKeySet.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Name(int i)
{
    return "D" + std::to_string(i / 1000) + "\\T" + std::to_string(i % 1000) + ".TXT";
}

TEST(MemberKeySet, HoldsEveryKeyAddedAndNoOther)
{
    lha::MemberKeySet keys;
    EXPECT_TRUE(keys.Empty());
    EXPECT_FALSE(keys.MayHold(""));
    for (int i = 0; i < 20000; i += 2) {
        keys.Add(Name(i));
        keys.Add(Name(i));  // a name twice (an archive of another writer may hold it so) is one key
    }
    EXPECT_FALSE(keys.Empty());
    for (int i = 0; i < 20000; ++i)
        ASSERT_EQ(i % 2 == 0, keys.MayHold(Name(i))) << Name(i);
    EXPECT_FALSE(keys.MayHold(""));
    keys.Add("");
    EXPECT_TRUE(keys.MayHold(""));
}

}  // namespace
