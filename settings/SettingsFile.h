// Reading and writing the settings file (Windows: the system's profile-string
// functions). The file is opened afresh at every access, so edits made while
// the program runs count at the next read.
#pragma once

#include "settings/Settings.h"

#include <string>

// A missing file, section or key gives the default.
StoredSettings ReadSettings(const std::string& settingsPath);

// Writes ARC_FILE = name exactly as typed, whatever its characters, then
// AUTO_EXIT = "ON" or "OFF"; the file is ANSI text while every value fits the
// ANSI code page, UTF-16 otherwise. Throws EIniFileException when the file
// cannot be written; the key after the failing one is then not written.
void SaveSettings(const std::string& settingsPath, const std::string& name, bool exitTicked);
