/*
 * Checks that SettingsPathFor swaps the executable's extension for ".ini" and keeps its folder,
 * even with spaces or non-ASCII characters.
 */
#include "settings/SettingsPath.h"

#include <gtest/gtest.h>

TEST(SettingsPath, SitsBesideTheExecutableUnderItsName)
{
    EXPECT_EQ(SettingsPathFor("C:\\Tools\\Sorvani.exe"), "C:\\Tools\\Sorvani.ini");
    EXPECT_EQ(SettingsPathFor("C:\\Tools\\Sorvani.bin"), "C:\\Tools\\Sorvani.ini");
    EXPECT_EQ(SettingsPathFor("C:\\My Tools\\表\\Sorvani.exe"), "C:\\My Tools\\表\\Sorvani.ini");
    // The dot in "v1.2" is a folder's, not an extension, so the extensionless name just gains
    // ".ini".
    EXPECT_EQ(SettingsPathFor("C:\\v1.2\\Sorvani"), "C:\\v1.2\\Sorvani.ini");
}
