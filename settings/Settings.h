// The two settings kept between runs, in section SETTING of the INI file
// beside the executable: ARC_FILE, the archive's full path (default empty:
// no archive configured), and AUTO_EXIT, "ON" or "OFF" (default "OFF"). The
// file is opened afresh at every access, so edits made while the program runs
// count at the next load.
#pragma once

#include <string>

inline constexpr const char* kSettingsSection = "SETTING";
inline constexpr const char* kArcFileKey = "ARC_FILE";
inline constexpr const char* kAutoExitKey = "AUTO_EXIT";

struct StoredSettings {
    std::string arcFile;
    std::string autoExit = "OFF";
};

StoredSettings ReadSettings();

// Writes ARC_FILE = name exactly as typed, then AUTO_EXIT = "ON" or "OFF".
// Throws EIniFileException when the file cannot be written; the key after the
// failing one is then not written.
void SaveSettings(const std::string& name, bool exitTicked);
