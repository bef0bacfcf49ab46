#include "settings/Settings.h"

#include "app/Globals.h"
#include "forms/Forms.h"
#include "forms/IniFiles.h"
#include "settings/SettingsPath.h"
#include "ui/MainForm.h"

namespace {

TIniFile OpenSettingsFile()
{
    return TIniFile(SettingsPathFor(Application->ExeName()));
}

} // namespace

StoredSettings ReadSettings()
{
    TIniFile ini = OpenSettingsFile();
    StoredSettings settings;
    settings.arcFile = ini.ReadString(kSettingsSection, kArcFileKey, "");
    settings.autoExit = ini.ReadString(kSettingsSection, kAutoExitKey, "OFF");
    return settings;
}

void SaveSettings(const std::string& name, bool exitTicked)
{
    TIniFile ini = OpenSettingsFile();
    ini.WriteString(kSettingsSection, kArcFileKey, name);
    ini.WriteString(kSettingsSection, kAutoExitKey, exitTicked ? "ON" : "OFF");
}

void TFormMain::LoadSettings()
{
    StoredSettings settings = ReadSettings();
    ArcFile = settings.arcFile;
    AutoExit = settings.autoExit;
}
