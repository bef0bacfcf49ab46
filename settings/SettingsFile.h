// Reading and writing the settings file (Windows: the system's profile-string
// functions). The file is opened afresh at every access, so edits made while
// the program runs count at the next read.
#pragma once

#include "settings/Settings.h"

#include <string>

// A missing file, section or key gives the default.
StoredSettings ReadSettings(const std::string& settingsPath);

// Writes ARC_FILE = name exactly as typed, then AUTO_EXIT = "ON" or "OFF".
// Throws EIniFileException when the file cannot be written; the key after the
// failing one is then not written.
void SaveSettings(const std::string& settingsPath, const std::string& name, bool exitTicked);
