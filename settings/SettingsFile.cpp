#include "settings/SettingsFile.h"

#include "common/Utf8.h"
#include "forms/IniFiles.h"

StoredSettings ReadSettings(const std::string& settingsPath)
{
    TIniFile ini(settingsPath);
    StoredSettings settings;
    settings.arcFile = ini.ReadString(kSettingsSection, kArcFileKey, "");
    settings.autoExit = ini.ReadString(kSettingsSection, kAutoExitKey, "OFF");
    settings.method = ini.ReadString(kSettingsSection, kMethodKey, "");
    return settings;
}

// The file stays in the ANSI code page, as every version and other tools read
// it, while every value fits the code page exactly; a name that does not (an
// archive in a folder 폴더é) is written into the file in UTF-16, which the
// profile functions then keep. A file in UTF-16 whose values all fit goes back
// to ANSI after the write.
void SaveSettings(const std::string& settingsPath, const std::string& name, bool exitTicked)
{
    TIniFile ini(settingsPath);
    if (!text::SystemAnsiCodePage().FromUtf8(name))
        ini.ConvertTo(IniEncoding::Utf16);
    ini.WriteString(kSettingsSection, kArcFileKey, name);
    ini.WriteString(kSettingsSection, kAutoExitKey, exitTicked ? "ON" : "OFF");
    if (ini.Encoding() == IniEncoding::Utf16)
        ini.ConvertTo(IniEncoding::Ansi);
}
