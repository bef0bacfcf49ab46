#include "settings/SettingsFile.h"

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

void SaveSettings(const std::string& settingsPath, const std::string& name, bool exitTicked)
{
    TIniFile ini(settingsPath);
    ini.WriteString(kSettingsSection, kArcFileKey, name);
    ini.WriteString(kSettingsSection, kAutoExitKey, exitTicked ? "ON" : "OFF");
}
