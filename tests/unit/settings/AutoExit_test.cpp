#include "settings/Settings.h"

#include <gtest/gtest.h>

// The drop and the settings page read one value two ways; a single rule for
// both would either end the program on a hand-edited "on" or leave the box
// unticked for it.
TEST(AutoExit, ADropAndTheSettingsPageReadTheValueTheirOwnWay)
{
    struct Case {
        const char* value;
        bool endsAfterDrop;
        bool ticksExitBox;
    } cases[] = {
        {"ON", true, true}, {"OFF", false, false}, {"on", false, true},   {"off", false, true},
        {"", false, true},  {"ON ", false, true},  {" OFF", false, true}, {"yes", false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AutoExitEndsAfterDrop(c.value), c.endsAfterDrop) << '"' << c.value << '"';
        EXPECT_EQ(AutoExitTicksExitBox(c.value), c.ticksExitBox) << '"' << c.value << '"';
    }
}
